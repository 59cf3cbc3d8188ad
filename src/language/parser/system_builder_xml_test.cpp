// Model documents read by the XML reader into a system builder: the two front ends together.
#include <gtest/gtest.h>

#include <string>

#include "language/parser/system_builder_test_support.h"
#include "language/parser/xml_reader.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;

// The directory comes from a macro that the build has to define as a string.
std::string document(const char* name) { return std::string(KORVEL_XML_TESTDATA) + "/" + name; }

TEST(SystemBuilderXml, NetworkOfTwoTemplates) {
  Model model;
  // The temporary string from document() lives until the call has returned, so the pointer from
  // c_str() stays valid while the file is read.
  ASSERT_EQ(QELT::readXMLFile(document("network.xml").c_str(), model.builder.get(), true), 0);
  ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{});
  // Every label in the document pushes expressions, and the callbacks that consume them have to
  // leave none behind.
  EXPECT_TRUE(model.builder->getExpressions().empty());
  QELT::TimedAutomataSystem& system = *model.system;
  ASSERT_EQ(system.getTemplates().size(), 2u);
  const QELT::template_t& sender = system.getTemplates().front();
  EXPECT_EQ(sender.parameters.getSize(), 1u);
  ASSERT_EQ(sender.edges.size(), 1u);
  const QELT::edge_t& edge = sender.edges.front();
  EXPECT_EQ(edge.guard.toString(), "x >= 2");
  EXPECT_EQ(edge.sync.toString(), "go!");
  EXPECT_EQ(edge.assign.toString(), "n = n + id, x = 0");
  EXPECT_EQ(sender.states[0].invariant.toString(), "x <= 5");
  EXPECT_EQ(sender.states[1].uid.getType().getKind(), QELT::COMMITTED);
  const QELT::edge_t& received = system.getTemplates().back().edges.front();
  EXPECT_FALSE(received.control);
  EXPECT_EQ(received.actname, "recv");
  ASSERT_EQ(system.getProcesses().size(), 2u);
  EXPECT_EQ(system.getProcesses().front().mapping.begin()->second.toString(), "1");
}

// Reads a scenario chart, which fills instance lines, messages, conditions and updates in place of
// the edges of an automaton.
TEST(SystemBuilderXml, ScenarioChart) {
  Model model;
  ASSERT_EQ(QELT::readXMLFile(document("scenario.xml").c_str(), model.builder.get(), true), 0);
  ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{});
  QELT::template_t& chart = model.system->getTemplates().back();
  EXPECT_FALSE(chart.isTA);
  EXPECT_TRUE(chart.isInvariant());
  ASSERT_EQ(chart.instanceLines.size(), 2u);
  ASSERT_EQ(chart.messages.size(), 2u);
  EXPECT_EQ(chart.messages[0].label.toString(), "req?");
  // A message points at the chart's own instance line, so the address is compared and not merely
  // the name.
  EXPECT_EQ(chart.messages[1].src, &chart.instanceLines[1]);
  ASSERT_EQ(chart.conditions.size(), 1u);
  EXPECT_EQ(chart.conditions[0].label.toString(), "v > 0");
  EXPECT_EQ(chart.conditions[0].anchors.size(), 2u);
  ASSERT_EQ(chart.updates.size(), 1u);
  EXPECT_EQ(chart.updates[0].label.toString(), "v = 1");
}

// An unknown identifier in a declaration is a fault of the model and not of the document: reading
// goes on and returns 0, and the error carries the path of the element that held the text.
TEST(SystemBuilderXml, ModelFaultsAreRecordedAtTheirElement) {
  Model model;
  const char* text = R"(<nta>
  <declaration>int a = b;</declaration>
  <template><name>P</name><location id="l"/><init ref="l"/></template>
  <system>system P;</system>
</nta>)";
  ASSERT_EQ(QELT::readXMLBuffer(text, model.builder.get(), true), 0);
  ASSERT_EQ(errorsOf(*model.system), std::vector<std::string>{"$Unknown_identifier: b"});
  // Neither step has an index, because nta and declaration are not numbered among their siblings.
  EXPECT_EQ(model.system->getErrors()[0].start.path, "/nta/declaration");
  // The template and the system line after the faulty declaration are still processed.
  EXPECT_EQ(model.system->getProcesses().size(), 1u);
}

}  // namespace
