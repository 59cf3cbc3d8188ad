// Templates, locations, branchpoints and transitions read from model documents.
#include "language/parser/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "language/parser/xml_reader_test_support.h"

namespace {

using QELT::PART_ASSIGN;
using QELT::PART_DECLARATION;
using QELT::PART_EXPONENTIALRATE;
using QELT::PART_GUARD;
using QELT::PART_INST;
using QELT::PART_INVARIANT;
using QELT::PART_PARAMETERS;
using QELT::PART_PROBABILITY;
using QELT::PART_SELECT;
using QELT::PART_SYNC;
using QELT::PART_SYSTEM;

// A template document around the given template children.
std::string templateDocument(const std::string& children) {
  // The children follow the name directly, so they may start with a parameter or declaration. No
  // init is added: a test that leaves it out gets the missing initial location error. The fixed
  // system line accounts for process(P) in the traces.
  return "<nta><template><name>P</name>" + children + "</template><system>system P;</system></nta>";
}

// Checks the complete trace of a document with two templates. A text is expected as the trace the
// grammar gives for it, so both the text and the part it is parsed with are compared.
TEST(XmlTemplates, NetworkIsAnnouncedInDocumentOrderWithEveryTextParsedByItsPart) {
  const XmlReading r = readXmlFile("network.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.builder.errors.empty());
  // Parameters come before procBegin, and the invariant before procState(idle,1,0), because
  // readLocation has to parse the labels to know the flags it passes on. The second template has a
  // location without a name, which becomes _r1; its transition is not controllable and names the
  // action recv.
  const std::string expected = joinTrace({
      grammarTrace("chan go;\nint n = 0;", PART_DECLARATION),
      grammarTrace("const int id", PART_PARAMETERS),
      "procBegin(Sender,1,,)",
      grammarTrace("clock x;", PART_DECLARATION),
      grammarTrace("x <= 5", PART_INVARIANT),
      "procState(idle,1,0) procState(sent,0,0) procStateCommit(sent) procStateInit(idle)",
      "procEdgeBegin(idle,sent,1,SKIP)",
      grammarTrace("x >= 2", PART_GUARD),
      grammarTrace("go!", PART_SYNC),
      grammarTrace("n = n + id, x = 0", PART_ASSIGN),
      "procEdgeEnd(idle,sent) procEnd()",
      "procBegin(Receiver,1,,) procState(wait,0,0) procState(_r1,0,0) procStateInit(wait)",
      "procEdgeBegin(wait,_r1,0,recv)",
      grammarTrace("go?", PART_SYNC),
      "procEdgeEnd(wait,_r1) procEnd()",
      grammarTrace("S = Sender(1);", PART_INST),
      grammarTrace("system S, Receiver;", PART_SYSTEM),
      "done()",
  });
  EXPECT_EQ(r.builder.trace(), expected);
}

TEST(XmlTemplates, EveryAnnouncementAndLabelMapsBackToItsElement) {
  const XmlReading r = readXmlFile("network.xml");
  ASSERT_EQ(r.fault, "");
  struct Case {
    const char* call;
    const char* path;
  };
  // Siblings that can repeat are numbered from 1 by tag, so the sync of the second template is in
  // transition[1] of template[2]. procStateInit maps to the template, whose path readTemplate
  // registers just before readInit. procSync(1) belongs to go! and procSync(0) to go?, which keeps
  // the two calls distinct.
  const Case cases[] = {
      {"typeChannel(0)", "/nta/declaration"},
      {"declParameter(id,0)", "/nta/template[1]/parameter"},
      {"procBegin(Sender,1,,)", "/nta/template[1]"},
      {"typeClock()", "/nta/template[1]/declaration"},
      {"exprBinary(LE)", "/nta/template[1]/location[1]/label[1]"},
      {"procState(idle,1,0)", "/nta/template[1]/location[1]"},
      {"procState(sent,0,0)", "/nta/template[1]/location[2]"},
      {"procStateInit(idle)", "/nta/template[1]"},
      {"procGuard()", "/nta/template[1]/transition[1]/label[1]"},
      {"procSync(1)", "/nta/template[1]/transition[1]/label[2]"},
      {"procUpdate()", "/nta/template[1]/transition[1]/label[3]"},
      {"procEnd()", "/nta/template[1]"},
      {"procState(_r1,0,0)", "/nta/template[2]/location[2]"},
      {"procSync(0)", "/nta/template[2]/transition[1]/label[1]"},
      {"instantiationBegin(S,0,Sender)", "/nta/instantiation"},
      {"process(S)", "/nta/system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(pathOf(r.builder, c.call), c.path);
  }
  // Names are registered as texts of their own, covering the whole name.
  bool locationName = false;
  // No builder call is tied to the location's name, so the registered lines are searched for its
  // path.
  for (const RecordedLine& line : r.builder.lines) {
    if (line.path == "/nta/template[2]/location[1]/name") locationName = true;
  }
  EXPECT_TRUE(locationName);
  // A second line of a declaration maps to line 2 of its element.
  const RecordedLine second = lineAt(r.builder, r.builder.positionOf("declVar(n,1)").start);
  EXPECT_EQ(second.path, "/nta/declaration");
  EXPECT_EQ(second.line, 2u);
}

TEST(XmlTemplates, BranchpointsAndProbabilisticEdges) {
  const XmlReading r = readXmlFile("branchpoints.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_TRUE(r.builder.errors.empty());
  // The location start has both labels and thus both flags, 1 and 1. The location and the
  // branchpoint without names become _id2 and _id3, and the edges refer to them by these names.
  // The weights 3 and 1 arrive as probability texts between the begin and end of their edges.
  const std::string expected = joinTrace({
      grammarTrace("int heads;", PART_DECLARATION),
      "procBegin(Coin,1,,)",
      grammarTrace("true", PART_INVARIANT),
      grammarTrace("2", PART_EXPONENTIALRATE),
      "procState(start,1,1) procStateUrgent(start)",
      "procState(heads,0,0) procState(_id2,0,0) procBranchpoint(_id3) procStateInit(start)",
      "procEdgeBegin(start,_id3,1,SKIP)",
      grammarTrace("i : int[0,1]", PART_SELECT),
      "procEdgeEnd(start,_id3)",
      "procEdgeBegin(_id3,heads,1,SKIP)",
      grammarTrace("3", PART_PROBABILITY),
      grammarTrace("heads++", PART_ASSIGN),
      "procEdgeEnd(_id3,heads)",
      "procEdgeBegin(_id3,_id2,1,SKIP)",
      grammarTrace("1", PART_PROBABILITY),
      "procEdgeEnd(_id3,_id2) procEnd()",
      grammarTrace("system Coin;", PART_SYSTEM),
      "done()",
  });
  EXPECT_EQ(r.builder.trace(), expected);
  EXPECT_EQ(pathOf(r.builder, "procBranchpoint(_id3)"), "/nta/template[1]/branchpoint[1]");
  EXPECT_EQ(pathOf(r.builder, "procSelect(i)"), "/nta/template[1]/transition[1]/label[1]");
  // The first transition has no probability label, so the first procProb() comes from the second
  // one.
  EXPECT_EQ(pathOf(r.builder, "procProb()"), "/nta/template[1]/transition[2]/label[1]");
}

TEST(XmlTemplates, LocationsTheirNamesLabelsAndFlags) {
  struct Case {
    const char* name;
    const char* children;
    const char* structure;
  };
  // In the invariant case the parse error leaves the flag at 0 while the location is still
  // announced. White space around a name is dropped: the text with two leading blanks and a line
  // end gives idle. Without an id the made-up name is just an underscore, and an init without ref
  // is reported as a missing initial location.
  const Case cases[] = {
      {"both flags: committed before urgent",
       "<location id='a'><name>start</name><urgent/><committed/></location><init ref='a'/>",
       "procBegin(P,1,,) procState(start,0,0) procStateCommit(start) procStateUrgent(start) "
       "procStateInit(start) procEnd() process(P) done()"},
      {"no name element: named after its id",
       "<location id='id3'/><init ref='id3'/><transition><source ref='id3'/><target "
       "ref='id3'/></transition>",
       "procBegin(P,1,,) procState(_id3,0,0) procStateInit(_id3) procEdgeBegin(_id3,_id3,1,SKIP) "
       "procEdgeEnd(_id3,_id3) procEnd() process(P) done()"},
      {"white space around the name",
       "<location id='a'><name>  idle\n</name></location><init ref='a'/>",
       "procBegin(P,1,,) procState(idle,0,0) procStateInit(idle) procEnd() process(P) done()"},
      {"an invariant that does not parse",
       "<location id='a'><label kind='invariant'>x &lt;=</label></location><init ref='a'/>",
       "procBegin(P,1,,) error($syntax_error: $unexpected $end) procState(_a,0,0) "
       "procStateInit(_a) "
       "procEnd() process(P) done()"},
      {"labels of other kinds and empty labels are passed over",
       "<location id='a'><label kind='comments'>x</label><label kind='invariant'/><label>y</label>"
       "</location><init ref='a'/>",
       "procBegin(P,1,,) procState(_a,0,0) procStateInit(_a) procEnd() process(P) done()"},
      {"elements without id are read without an entry in the id map",
       "<location><name>a</name></location><location/><branchpoint/><init/>",
       "procBegin(P,1,,) procState(a,0,0) procState(_,0,0) procBranchpoint(_) "
       "error($Missing_initial_location) "
       "procEnd() process(P) done()"},
      {"an init without ref", "<location id='a'/><init/>",
       "procBegin(P,1,,) procState(_a,0,0) error($Missing_initial_location) procEnd() process(P) "
       "done()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const XmlReading r = readXml(templateDocument(c.children));
    // Not an ASSERT, so the remaining cases still run when one fails.
    EXPECT_EQ(r.fault, "");
    EXPECT_EQ(structure(r.builder), c.structure);
  }
}

TEST(XmlTemplates, TransitionAttributesAndLabelKinds) {
  // The first transition spells out controllable and leaves the action out, which gives 1 and
  // SKIP. In the second, the text no counts as not controllable, hence 0 and act. Its five known
  // labels are parsed in document order; the comments label, the label without kind and the nail
  // leave no call.
  const XmlReading r = readXml(templateDocument(
      "<location id='a'/><init ref='a'/>"
      "<transition controllable='true'><source ref='a'/><target ref='a'/></transition>"
      "<transition controllable='no' action='act'><source ref='a'/><target ref='a'/>"
      "<label kind='select'>i : int[0,2]</label><label kind='guard'>i &gt; 0</label>"
      "<label kind='synchronisation'>c[i]!</label><label kind='assignment'>v = i</label>"
      "<label kind='probability'>2</label><label kind='comments'>ignored</label><label>no "
      "kind</label>"
      "<nail x='1' y='2'/></transition>"));
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(structure(r.builder),
            "procBegin(P,1,,) procState(_a,0,0) procStateInit(_a) procEdgeBegin(_a,_a,1,SKIP) "
            "procEdgeEnd(_a,_a) procEdgeBegin(_a,_a,0,act) procSelect(i) procGuard() procSync(1) "
            "procUpdate() procProb() procEdgeEnd(_a,_a) procEnd() process(P) done()");
  EXPECT_EQ(pathOf(r.builder, "procSelect(i)"), "/nta/template[1]/transition[2]/label[1]");
  // Labels are numbered across kinds, so the probability label, fifth in the transition, is
  // label[5].
  EXPECT_EQ(pathOf(r.builder, "procProb()"), "/nta/template[1]/transition[2]/label[5]");
}

// A missing init is no fault: the error stands between the locations and the transitions, where
// readInit runs, and the edge and procEnd() still follow.
TEST(XmlTemplates, MissingInitialLocationIsReportedAtTheTemplateAndReadingGoesOn) {
  const XmlReading r = readXmlFile("fault_missing_init.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(structure(r.builder),
            "procBegin(P,1,,) procState(_a,0,0) procState(_b,0,0) error($Missing_initial_location) "
            "procEdgeBegin(_a,_b,1,SKIP) procEdgeEnd(_a,_b) procEnd() process(P) done()");
  ASSERT_EQ(r.builder.errors.size(), 1u);
  EXPECT_EQ(lineAt(r.builder, r.builder.errors[0].position.start).path, "/nta/template[1]");
}

// A rejected name is replaced by one made from the id, so _a, _b and _c are announced and the init
// can refer to _a. The error comes before its procState because the name is read first.
TEST(XmlTemplates, NamesThatAreNotIdentifiersAreReportedAtTheirText) {
  const XmlReading r = readXmlFile("fault_invalid_identifier.xml");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(
      structure(r.builder),
      "procBegin(P,1,,) error(Invalid identifier) procState(_a,0,0) error(Invalid identifier) "
      "procState(_b,0,0) error($Keywords_are_not_allowed_here) procState(_c,0,0) procStateInit(_a) "
      "procEnd() process(P) done()");
  ASSERT_EQ(r.builder.errors.size(), 3u);
  const char* const paths[] = {"/nta/template[1]/location[1]/name",
                               "/nta/template[1]/location[2]/name",
                               "/nta/template[1]/location[3]/name"};
  // The errors cover the whole rejected text: end minus start is 5, 9 and 4.
  const int32_t lengths[] = {5, 9, 4};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const RecordedError& error = r.builder.errors[i];
    EXPECT_EQ(lineAt(r.builder, error.position.start).path, paths[i]);
    EXPECT_EQ(error.position.end - error.position.start, lengths[i]);
  }
}

// These faults pass the handlers in readTransition and readTemplate, so the trace stops where it
// was: the transition is not begun, and neither procEnd() nor done() follows. No error is recorded
// with the builder either; the text is in r.fault.
TEST(XmlTemplates, StructureFaultsOfTransitionsEndTheReading) {
  struct Case {
    const char* file;
    const char* fault;
    const char* structure;
  };
  const Case cases[] = {
      {"fault_missing_source.xml", "Missing source element",
       "procBegin(P,1,,) procState(_a,0,0) "
       "procState(_b,0,0) procStateInit(_a)"},
      {"fault_missing_target.xml", "Missing target element",
       "procBegin(P,1,,) procState(_a,0,0) "
       "procStateInit(_a)"},
      {"fault_missing_reference.xml", "Missing reference",
       "procBegin(P,1,,) procState(_a,0,0) "
       "procStateInit(_a)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const XmlReading r = readXmlFile(c.file);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_EQ(structure(r.builder), c.structure);
  }
}

// The id map is not cleared between templates. B has no location x of its own and gets first from
// A; in C the later x has replaced the entry, so its init gives second.
TEST(XmlTemplates, ReferencesResolveAcrossTemplatesToTheLastElementWithTheId) {
  const XmlReading r = readXml(
      "<nta><template><name>A</name><location id='x'><name>first</name></location><init "
      "ref='x'/></template>"
      "<template><name>B</name><location id='y'/><init ref='x'/></template>"
      "<template><name>C</name><location id='x'><name>second</name></location><init "
      "ref='x'/></template>"
      "<system>system A;</system></nta>");
  ASSERT_EQ(r.fault, "");
  EXPECT_EQ(
      structure(r.builder),
      "procBegin(A,1,,) procState(first,0,0) procStateInit(first) procEnd() "
      "procBegin(B,1,,) procState(_y,0,0) procStateInit(first) procEnd() "
      "procBegin(C,1,,) procState(second,0,0) procStateInit(second) procEnd() process(A) done()");
}

TEST(XmlTemplates, ABuilderFaultSkipsTheRestOfItsElementOnly) {
  XmlReading r;
  // The builder notes the call and then throws, so the trace below shows the call followed by
  // error($test_failure).
  r.builder.throwOn = {"procState(_b,0,0)"};
  // The init refers to b, whose procState fails. It still resolves to _b because readLocation
  // stores the id before it calls the builder.
  r.result = QELT::readXMLBuffer(
      templateDocument(
          "<location id='a'/><location id='b'><committed/></location><location id='c'/>"
          "<init ref='b'/>")
          .c_str(),
      &r.builder, true);
  EXPECT_EQ(r.result, 0);
  // The committed mark of b is not announced; c and the initial location still are.
  EXPECT_EQ(
      structure(r.builder),
      "procBegin(P,1,,) procState(_a,0,0) procState(_b,0,0) error($test_failure) procState(_c,0,0) "
      "procStateInit(_b) procEnd() process(P) done()");
  // The error maps to location b, the path registered right before procState.
  EXPECT_EQ(lineAt(r.builder, r.builder.errors[0].position.start).path,
            "/nta/template[1]/location[2]");
}

// Unlike a fault inside a location, one in procBegin is caught by readTemplate itself, so all that
// follows in its try block, procEnd() included, is skipped. The result is still 0.
TEST(XmlTemplates, ATemplateInterruptedInItsBeginGetsNoEnd) {
  XmlReading r;
  r.builder.throwOn = {"procBegin(P,1,,)"};
  r.result = QELT::readXMLBuffer(
      templateDocument("<declaration>int x;</declaration><location id='a'/><init ref='a'/>")
          .c_str(),
      &r.builder, true);
  EXPECT_EQ(r.result, 0);
  // The walk resumes inside the template, where the declaration is nothing it looks for next.
  EXPECT_EQ(structure(r.builder),
            "procBegin(P,1,,) error($test_failure) error($Missing_system_tag) done()");
}

TEST(XmlTemplates, TextsAreParsedInTheSyntaxTheCallerAsks) {
  // Parameters without a type are old syntax only.
  const std::string document =
      "<nta><template><name>P</name><parameter>const c, d</parameter><location id='a'/><init "
      "ref='a'/>"
      "</template><system>system P;</system></nta>";
  // Read as old syntax, const c, d declares two parameters, c and d, without an error.
  const XmlReading old = readXml(document, false);
  ASSERT_EQ(old.fault, "");
  EXPECT_TRUE(old.builder.errors.empty());
  EXPECT_EQ(
      structure(old.builder),
      "declParameter(c,0) declParameter(d,0) procBegin(P,1,,) procState(_a,0,0) procStateInit(_a) "
      "procEnd() process(P) done()");

  const XmlReading current = readXml(document, true);
  ASSERT_EQ(current.fault, "");
  // The first error is accessed next, so the test has to stop here if there is none.
  ASSERT_FALSE(current.builder.errors.empty());
  EXPECT_EQ(lineAt(current.builder, current.builder.errors[0].position.start).path,
            "/nta/template[1]/parameter");
}

}  // namespace
