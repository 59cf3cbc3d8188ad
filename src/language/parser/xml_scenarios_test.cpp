// Scenario charts read from model documents.
#include "language/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "language/parser/xml_reader_test_support.h"

namespace {

using QELT::PART_CONDITION;
using QELT::PART_DECLARATION;
using QELT::PART_INSTANCELINE;
using QELT::PART_MESSAGE;
using QELT::PART_SYSTEM;
using QELT::PART_UPDATE;

// A document with one chart around the given chart children, after two instance lines i1 (A) and
// i2 (B).
std::string chartDocument(const std::string& head, const std::string& body) {
  // The head lands between the chart name and the instances, where readLsc looks for parameters,
  // type and mode; the body follows the instances, so it may start with a prechart and refer to i1
  // and i2. The system line names A, which gives the process(A) near the end of the traces.
  return "<project><lsc><name>C</name>" + head +
         "<instance id='i1'><name>A</name></instance><instance id='i2'><name>B</name></instance>" +
         body + "</lsc><system>system A;</system></project>";
}

// Builds a complete message from i1 to i2, so message(3) shows up as procMessage(A,B,3,...)
// followed by procMessage(0) from its label m.
std::string message(int location) {
  return "<message><source ref='i1'/><target ref='i2'/><lsclocation>" + std::to_string(location) +
         "</lsclocation><label kind='message'>m</label></message>";
}

TEST(XmlScenarios, ChartIsAnnouncedInDocumentOrder) {
  const XmlReading r = readXmlFile("scenario.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_TRUE(r.builder.errors.empty());
  // The two templates begin with flag 1 and the chart with flag 0. The message at 1 lies in the
  // prechart and the one at 3 does not, so the prechart location must be 2 or 3.
  const std::string expected = joinTrace({
      grammarTrace("chan req, ack;\nint v;", PART_DECLARATION),
      "procBegin(Client,1,,) procState(_c0,0,0) procStateInit(_c0) procEnd()",
      "procBegin(Server,1,,) procState(_v0,0,0) procStateInit(_v0) procEnd()",
      "procBegin(Handshake,0,Universal,invariant)",
      "procInstanceLine()",
      grammarTrace("Client", PART_INSTANCELINE),
      "procInstanceLine()",
      grammarTrace("Server", PART_INSTANCELINE),
      "hasPrechart(1)",
      "procMessage(Client,Server,1,1)",
      grammarTrace("req", PART_MESSAGE),
      "procMessage(Server,Client,3,0)",
      grammarTrace("ack", PART_MESSAGE),
      "procCondition(Client|Server,4,0,1)",
      grammarTrace("v > 0", PART_CONDITION),
      "procLscUpdate(Server,5,0)",
      grammarTrace("v = 1", PART_UPDATE),
      "procEnd()",
      grammarTrace("system Client, Server;", PART_SYSTEM),
      "done()",
  });
  EXPECT_EQ(r.builder.trace(), expected);
  EXPECT_EQ(r.builder.lscTemplateNames, std::vector<std::string>{"Handshake"});

  struct Case {
    const char* call;
    const char* path;
  };
  // For calls that occur more than once the path of the first is expected: procEnd() belongs to
  // the first template, and procMessage(0) to the first message. The condition maps to its
  // temperature, whose text was registered last before the call.
  const Case paths[] = {
      {"procBegin(Handshake,0,Universal,invariant)", "/project/lscTemplate[1]"},
      {"procInstanceLine()", "/project/lscTemplate[1]/instance[1]"},
      {"instanceName(Client,0)", "/project/lscTemplate[1]/instance[1]/name"},
      {"procMessage(Server,Client,3,0)", "/project/lscTemplate[1]/message[2]"},
      {"procMessage(0)", "/project/lscTemplate[1]/message[1]/label[1]"},
      {"procCondition(Client|Server,4,0,1)", "/project/lscTemplate[1]/condition[1]/temperature[1]"},
      {"procCondition()", "/project/lscTemplate[1]/condition[1]/label[1]"},
      {"procLscUpdate(Server,5,0)", "/project/lscTemplate[1]/update[1]"},
      {"procLscUpdate()", "/project/lscTemplate[1]/update[1]/label[1]"},
      {"procEnd()", "/project/template[1]"},
  };
  for (const Case& c : paths) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(pathOf(r.builder, c.call), c.path);
  }
}

// The comparison is strict: with the prechart at 5, the message at 3 gives 1 and those at 5 and 7
// give 0. Without a prechart its location is -1, so even 0 < -1 is false.
TEST(XmlScenarios, PrechartDecidesWhichElementsLieInIt) {
  struct Case {
    const char* name;
    std::string head;
    std::string body;
    const char* structure;
  };
  // An existential chart is reported but still announced with hasPrechart(1), and the error comes
  // first because readPrechart checks the type before it calls the builder. The text 4th is
  // accepted as a number, so the message at 3 counts as inside.
  const Case cases[] = {
      {"prechart at 5", "",
       "<prechart><lsclocation>5</lsclocation></prechart>" + message(3) + message(5) + message(7),
       "hasPrechart(1) procMessage(A,B,3,1) procMessage(0) procMessage(A,B,5,0) procMessage(0) "
       "procMessage(A,B,7,0) procMessage(0)"},
      {"no prechart", "", message(0) + message(3),
       "hasPrechart(0) procMessage(A,B,0,0) procMessage(0) procMessage(A,B,3,0) procMessage(0)"},
      {"existential chart with prechart", "<type>existential</type>",
       "<prechart><lsclocation>2</lsclocation></prechart>",
       "error($Existential_charts_must_not_have_prechart) hasPrechart(1)"},
      {"location text with trailing letters", "",
       "<prechart><lsclocation>4th</lsclocation></prechart>" + message(3),
       "hasPrechart(1) procMessage(A,B,3,1) procMessage(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XmlReading r = readXml(chartDocument(c.head, c.body));
    ASSERT_EQ(r.fault, "");
    const std::string all = structure(r.builder);
    const std::string lines = "instanceName(B,0) ";
    const std::string chart = all.substr(all.find(lines) + lines.size());
    EXPECT_EQ(chart, std::string(c.structure) + " procEnd() process(A) done()");
  }
}

// A missing label is an error record, not a fault: the element has already been announced, the
// error follows it, and the chart goes on to the next element and to procEnd().
TEST(XmlScenarios, ConditionsUpdatesAndMissingLabels) {
  // The anchors are given as i2, i1 and expected as B|A, so document order is kept, not the order
  // of the instance lines.
  const XmlReading r = readXml(chartDocument(
      "",
      "<condition><anchor instanceid='i2'/><anchor instanceid='i1'/><lsclocation>1</lsclocation>"
      "<temperature>cold</temperature></condition>"
      "<update><anchor instanceid='i1'/><lsclocation>2</lsclocation></update>"));
  ASSERT_EQ(r.fault, "");
  const std::string all = structure(r.builder);
  EXPECT_NE(all.find("hasPrechart(0) procCondition(B|A,1,0,0) error($Condition_label_is_required) "
                     "procLscUpdate(A,2,0) error($Update_label_is_required) procEnd()"),
            std::string::npos)
      << all;

  const XmlReading m = readXml(chartDocument(
      "", "<message><source ref='i1'/><target ref='i2'/><lsclocation>1</lsclocation></message>"));
  ASSERT_EQ(m.fault, "");
  EXPECT_NE(
      structure(m.builder).find("procMessage(A,B,1,0) error($Message_label_is_required) procEnd()"),
      std::string::npos);
}

// Names of chart and instances may be missing. The chart then gets an empty name; an instance gets
// an error and its empty text fails in the grammar as well. i1 accounts for two errors and i3 for
// three, because the keyword init is reported first, which makes the five checked below.
TEST(XmlScenarios, ChartAndInstanceNames) {
  const XmlReading r = readXml(
      "<project><lsc><instance id='i1'/><instance id='i2'><name>P(1, 2)</name></instance>"
      "<instance id='i3'><name>init</name></instance>"
      "<update><anchor instanceid='i2'/><lsclocation>1</lsclocation><label kind='update'>v = "
      "1</label></update>"
      "</lsc><system>system P;</system></project>");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(r.builder.lscTemplateNames, std::vector<std::string>{""});
  EXPECT_EQ(
      structure(r.builder),
      "procBegin(,0,,) error($Instance_name_is_required) procInstanceLine() "
      "error($syntax_error: $unexpected $end) procInstanceLine() instanceNameBegin(P) "
      "instancNameEnd(P,2) "
      "error($Keywords_are_not_allowed_here) error($Instance_name_is_required) procInstanceLine() "
      "error($syntax_error: $unexpected $end) hasPrechart(0) procLscUpdate(P(1, 2),1,0) "
      "procLscUpdate() procEnd() process(P) done()");
  // The empty instance line text is still handed to the grammar, under the instance's path.
  ASSERT_EQ(r.builder.errors.size(), 5u);
  EXPECT_EQ(lineAt(r.builder, r.builder.errors[0].position.start).path,
            "/project/lscTemplate[1]/instance[1]");
  EXPECT_EQ(lineAt(r.builder, r.builder.errors[1].position.start).path,
            "/project/lscTemplate[1]/instance[1]");
  EXPECT_EQ(lineAt(r.builder, r.builder.errors[2].position.start).path,
            "/project/lscTemplate[1]/instance[3]/name");
}

// Missing structure raises an exception the chart readers do not catch, so the reading stops and
// the fault holds its message.
TEST(XmlScenarios, StructureFaultsOfCharts) {
  struct Case {
    const char* file;
    const char* fault;
  };
  const Case cases[] = {
      {"fault_missing_lsclocation.xml", "Missing LSC location"},
      {"fault_missing_anchor.xml", "Missing anchor element"},
      {"fault_missing_temperature.xml", "Missing temperature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(readXmlFile(c.file).fault, c.fault);
  }
  struct Inline {
    const char* name;
    std::string body;
    const char* fault;
  };
  // Parts are looked for in order, so the first missing one decides the fault: without an anchor
  // the location element stops readAnchors with an empty list, and i9 or x match neither i1 nor
  // i2.
  const Inline inlines[] = {
      {"prechart without location", "<prechart></prechart>", "Missing LSC location"},
      {"condition without anchor", "<condition><lsclocation>1</lsclocation></condition>",
       "Missing anchor element"},
      {"anchor to no instance", "<update><anchor instanceid='i9'/></update>", "Missing reference"},
      {"message source to no instance", "<message><source ref='x'/></message>",
       "Missing reference"},
      {"message without target",
       "<message><source ref='i1'/><lsclocation>1</lsclocation></message>",
       "Missing target element"},
  };
  for (const Inline& c : inlines) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readXml(chartDocument("", c.body)).fault, c.fault);
  }
}

// readLsc is done with its message loop before it reads conditions. The late message is therefore
// not consumed, the chart ends, and the reader still stands on it when the system element is
// expected, hence the missing system error.
TEST(XmlScenarios, AMessageAfterAConditionIsNotPartOfTheChart) {
  const XmlReading r = readXml(
      chartDocument("",
                    "<condition><anchor "
                    "instanceid='i1'/><lsclocation>1</lsclocation><temperature>hot</temperature>"
                    "<label kind='condition'>true</label></condition>" +
                        message(2)));
  ASSERT_EQ(r.fault, "");
  const std::string all = structure(r.builder);
  EXPECT_EQ(all.substr(all.find("hasPrechart")),
            "hasPrechart(0) procCondition(A,1,0,1) procCondition() procEnd() "
            "error($Missing_system_tag) done()");
}

// The walk resumes inside the interrupted message, whose label is no element the chart looks for
// next.
TEST(XmlScenarios, ABuilderFaultInAMessageEndsTheChartAtItsLabel) {
  XmlReading r;
  r.builder.throwOn = {"procMessage(A,B,1,0)"};
  r.result =
      QELT::readXMLBuffer(chartDocument("", message(1) + message(2)).c_str(), &r.builder, true);
  // The exception was caught in readMessage, so the result is still 0. The second message is not
  // announced, since the message loop stops at the label left over from the first.
  EXPECT_EQ(r.result, 0);
  const std::string all = structure(r.builder);
  EXPECT_EQ(all.substr(all.find("hasPrechart")),
            "hasPrechart(0) procMessage(A,B,1,0) error($test_failure) procEnd() "
            "error($Missing_system_tag) "
            "done()");
}

}  // namespace
