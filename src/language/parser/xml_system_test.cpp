// Whole model documents read into a parsed system through the system builder: the model as text and
// the error records with the element paths and lines they map back to.
#include "language/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "language/parser/system_builder_test_support.h"
#include "language/parser/xml_reader_test_support.h"

namespace {

// Runs the XML reader with a system builder and checks what ends up in the parsed system: its text
// dump, its template records and its errors. A test makes a builder_test::Model, hands its builder
// to the reader and then looks at model.system. errorTexts turns the error records into strings,
// so that message, element path, lines and columns are compared together. A result of 0 means that
// the reading got to its end; wrong model content shows up as error records, while broken
// structure is thrown.
std::string errorText(const QELT::error_t& error) {
  std::ostringstream out;
  out << error;
  return out.str();
}

std::vector<std::string> errorTexts(const QELT::TimedAutomataSystem& system) {
  std::vector<std::string> texts;
  for (const QELT::error_t& error : system.getErrors()) texts.push_back(errorText(error));
  return texts;
}

TEST(XmlSystem, NetworkBecomesTheParsedModel) {
  builder_test::Model model;
  ASSERT_EQ(QELT::readXMLFile(testdataPath("network.xml").c_str(), model.builder.get(), true), 0);
  EXPECT_EQ(errorTexts(*model.system), std::vector<std::string>{});
  // The transition of Receiver that is not controllable is printed as -u->, and its unnamed
  // location as _r1. Its missing guard and assignment labels come out as the default 1.
  EXPECT_EQ(builder_test::dumpModel(*model.system),
            "// constants\n\n\n// variables\nchan go;\nint n = 0;\n\n"
            "process Sender(const int id) {\n// constants\n\n\n// variables\nclock x;\n\n"
            "state idle { x <= 5 }, sent;\ncommit sent;\ninit idle;\n"
            "trans\n    idle -> sent { guard x >= 2; sync go!; assign n = n + id, x = 0; };\n}\n"
            "process Receiver() {\n\n\n\nstate wait, _r1;\ninit wait;\n"
            "trans\n    wait -u-> _r1 { guard 1; sync go?; assign 1; };\n}\n"
            "S() = Sender(1);\nsystem S, Receiver;\n");
}

TEST(XmlSystem, BranchpointsAndWeightsReachTheirEdges) {
  builder_test::Model model;
  ASSERT_EQ(QELT::readXMLFile(testdataPath("branchpoints.xml").c_str(), model.builder.get(), true),
            0);
  EXPECT_EQ(errorTexts(*model.system), std::vector<std::string>{});
  EXPECT_EQ(
      builder_test::dumpModel(*model.system),
      "// constants\n\n\n// variables\nint heads;\n\n"
      "process Coin() {\n\n\n\nstate start { true } [ 2 ], heads, _id2;\nbranch _id3;\nurgent "
      "start;\n"
      "init start;\ntrans\n    start -> _id3 { select i : const int[0,1]; guard 1; assign 1; },\n"
      "    _id3 -> heads { guard 1; assign heads++; },\n    _id3 -> _id2 { guard 1; assign 1; "
      "};\n}\n"
      "system Coin;\n");
  // The dump does not show the weights, so they are read from the edges. Edge 0 leads from start
  // to the branchpoint; edges 1 and 2 leave it with weights 3 and 1, and srcb points at the
  // branchpoint in the template's own list.
  const QELT::template_t& coin = model.system->getTemplates().front();
  ASSERT_EQ(coin.edges.size(), 3u);
  EXPECT_EQ(coin.edges[1].prob.toString(), "3");
  EXPECT_EQ(coin.edges[2].prob.toString(), "1");
  EXPECT_EQ(coin.edges[1].srcb, &coin.branchpoints[0]);
}

TEST(XmlSystem, ScenarioChartRecords) {
  builder_test::Model model;
  ASSERT_EQ(QELT::readXMLFile(testdataPath("scenario.xml").c_str(), model.builder.get(), true), 0);
  EXPECT_EQ(errorTexts(*model.system), std::vector<std::string>{});
  // Two ordinary templates come before the chart, which is therefore the last of three.
  ASSERT_EQ(model.system->getTemplates().size(), 3u);
  const QELT::template_t& chart = model.system->getTemplates().back();
  EXPECT_FALSE(chart.isTA);
  EXPECT_EQ(chart.uid.getName(), "Handshake");
  EXPECT_EQ(chart.type, "Universal");
  EXPECT_EQ(chart.mode, "invariant");
  EXPECT_TRUE(chart.hasPrechart);
  ASSERT_EQ(chart.instanceLines.size(), 2u);
  ASSERT_EQ(chart.messages.size(), 2u);
  // Messages refer to instance lines by pointer into the chart's own list. The first, at location
  // 1, lies in the prechart; the second does not.
  EXPECT_EQ(chart.messages[0].src, &chart.instanceLines[0]);
  EXPECT_EQ(chart.messages[0].dst, &chart.instanceLines[1]);
  EXPECT_EQ(chart.messages[0].location, 1);
  EXPECT_TRUE(chart.messages[0].isInPrechart);
  EXPECT_FALSE(chart.messages[1].isInPrechart);
  EXPECT_FALSE(chart.messages[1].label.empty());
  ASSERT_EQ(chart.conditions.size(), 1u);
  EXPECT_EQ(chart.conditions[0].anchors.size(), 2u);
  EXPECT_TRUE(chart.conditions[0].isHot);
  EXPECT_EQ(chart.conditions[0].label.toString(), "v > 0");
  ASSERT_EQ(chart.updates.size(), 1u);
  EXPECT_EQ(chart.updates[0].anchor, &chart.instanceLines[1]);
  EXPECT_EQ(chart.updates[0].label.toString(), "v = 1");
}

TEST(XmlSystem, ErrorsOfTheModelCarryTheirElementPathAndLine) {
  builder_test::Model model;
  const char* document = R"(<nta><declaration>int n;
clock x;</declaration>
<template><name>P</name>
<location id="a"><name>a</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>a</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">n &gt; 1 &amp;&amp;
undeclared &gt; 2</label><label kind="synchronisation">go!</label></transition>
</template><system>system P, Q;</system></nta>)";
  ASSERT_EQ(QELT::readXMLBuffer(document, model.builder.get(), true), 0);
  EXPECT_EQ(errorTexts(*model.system),
            (std::vector<std::string>{
                "$Duplicate_definition_of a in /nta/template[1]/location[2] at line 1 column 0 to "
                "line 1 column 1",
                "$Unknown_identifier: undeclared in /nta/template[1]/transition[1]/label[1] at "
                "line 2 column 0 to "
                "line 2 column 10",
                "$Unknown_identifier: go in /nta/template[1]/transition[1]/label[2] at line 1 "
                "column 0 to line 1 "
                "column 2",
                "$No_such_process: Q in /nta/system at line 1 column 10 to line 1 column 11",
            }));
}

// A missing initial location is reported to the builder and ends as an error record; a truncated
// document is an exception and leaves no record.
TEST(XmlSystem, ReaderFaultsAndReportsLandInTheSystem) {
  builder_test::Model missingInit;
  ASSERT_EQ(QELT::readXMLFile(testdataPath("fault_missing_init.xml").c_str(),
                              missingInit.builder.get(), true),
            0);
  const std::vector<std::string> errors = errorTexts(*missingInit.system);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0],
            "$Missing_initial_location in /nta/template[1] at line 1 column 0 to line 1 column 1");

  // A structure fault ends the reading; what was built so far stays in the system.
  builder_test::Model truncated;
  EXPECT_THROW(
      QELT::readXMLFile(testdataPath("fault_truncated.xml").c_str(), truncated.builder.get(), true),
      std::runtime_error);
  EXPECT_EQ(truncated.system->getErrors().size(), 0u);
  // P is present because procBegin runs before the locations are read; no location had been
  // announced when the reading broke off.
  ASSERT_EQ(truncated.system->getTemplates().size(), 1u);
  EXPECT_EQ(truncated.system->getTemplates().front().uid.getName(), "P");
  EXPECT_TRUE(truncated.system->getTemplates().front().states.empty());
}

}  // namespace
