// Templates, processes, the system line and the scenario-chart labels.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Checks the builder calls made for templates, the system line and the sections after it, with
// their ranges and what survives a syntax error. model() parses text as a whole model with
// PART_XTA, templateBody() as a single process with PART_XTA_PROCESS. Both return the complete
// trace, which the table tests compare as one string, so a missing, extra or reordered call fails
// the case. Tests of ranges and recovery use a RecordingBuilder of their own.
std::string model(const char* text, size_t expectedErrors = 0) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  QELT::parseSystemText(text, &builder, true, QELT::PART_XTA, "");
  EXPECT_EQ(builder.errors.size(), expectedErrors) << text;
  return builder.trace();
}

std::string templateBody(const char* text) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  QELT::parseSystemText(text, &builder, true, QELT::PART_XTA_PROCESS, "");
  // The message is evaluated only when the check fails, and then the error list has a first
  // element to read.
  EXPECT_TRUE(builder.errors.empty()) << text << ": " << builder.errors.front().message;
  return builder.trace();
}

struct Case {
  const char* text;
  const char* trace;
};

// The expressions of a state come before its procState, whose last two arguments tell whether it
// had a part in braces and a part in brackets: "t { x < 2 }" gives procState(t,1,0) and "u [ 3 : 4
// ]" gives procState(u,0,1). A state may be named in both an urgent and a commit list, as b is;
// the parser passes both calls on to the builder.
TEST(GrammarTemplates, TemplatesWithLocationsAndEdges) {
  // The third argument of procEdgeBegin is 1 for "->" and 0 for "-u->"; procSync gets 1 for "!"
  // and 0 for "?". An edge may leave out its source: after "a -> b { }" the edge "-> a" starts
  // from a. It also starts from a in the case where "b -> c [ 2 ]" stands in between.
  const Case cases[] = {
      {"process P() { }", "procBegin(P,1,,) procEnd()"},
      {"process P(int a) { clock x; state s, t { x < 2 }, u [ 3 : 4 ]; init s; }",
       "typeInt(0) declParameter(a,0) procBegin(P,1,,) typeClock() typeDuplicate() declVar(x,0) "
       "typePop() "
       "procState(s,0,0) exprId(x) exprNar(2) exprBinary(LT) procState(t,1,0) exprNar(3) "
       "exprNar(4) "
       "exprBinary(FRACTION) procState(u,0,1) procStateInit(s) procEnd()"},
      {"process P() { state a, b; branch c; commit a; urgent b; commit b; init a; }",
       "procBegin(P,1,,) procState(a,0,0) procState(b,0,0) procBranchpoint(c) procStateCommit(a) "
       "procStateUrgent(b) procStateCommit(b) procStateInit(a) procEnd()"},
      {"process P() { state a, b; init a; trans a -> b { select i : int[0,1]; guard x > 0; sync "
       "c[i]!; "
       "assign x = i; }, -> a { sync d?; }, b -u-> a { }; }",
       "procBegin(P,1,,) procState(a,0,0) procState(b,0,0) procStateInit(a) procEdgeBegin(a,b,1,) "
       "exprNar(0) "
       "exprNar(1) typeBoundedInt(0) procSelect(i) exprId(x) exprNar(0) exprBinary(GT) procGuard() "
       "exprId(c) "
       "exprId(i) exprArray() procSync(1) exprId(x) exprId(i) exprAssignment(ASSIGN) procUpdate() "
       "procEdgeEnd(a,b) procEdgeBegin(a,a,1,) exprId(d) procSync(0) procEdgeEnd(a,a) "
       "procEdgeBegin(b,a,0,) "
       "procEdgeEnd(b,a) procEnd()"},
      {"process P() { state a, b, c; init a; trans a -> b { }, b -> c [ 2 ], -> a { }; }",
       "procBegin(P,1,,) procState(a,0,0) procState(b,0,0) procState(c,0,0) procStateInit(a) "
       "procEdgeBegin(a,b,1,) procEdgeEnd(a,b) procEdgeBegin(b,c,1,) exprNar(2) procProb() "
       "procEdgeEnd(b,c) "
       "procEdgeBegin(a,a,1,) procEdgeEnd(a,a)"
       " procEnd()"},
      {"process P() { int f() { return 1; } state a; init a; }",
       "procBegin(P,1,,) typeInt(0) declFuncBegin(f) exprNar(1) returnStatement(1) declFuncEnd() "
       "procState(a,0,0) "
       "procStateInit(a) procEnd()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(templateBody(c.text), c.trace);
  }
}

// Each gantt entry lies between ganttStart() and ganttEntryEnd(), and its for binding is reported
// inside that pair by ganttEntrySelect(j). The binding of the whole declaration, "i : T", comes
// earlier, after ganttDeclStart(G). An empty progress section makes no calls.
TEST(GrammarTemplates, SystemLineIoProgressAndGantt) {
  // Each "<" in the system line adds incProcPriority() and a comma adds nothing, so "P1, P2 < P3 <
  // P4" has two such calls and none between P1 and P2. declIO(Q,1,3) counts one parameter and
  // three channels. exprSync gets 1 for "c!", 0 for "d[1]?" and 2 for a bare e. declProgress gets
  // 1 when an expression and a colon come first, as in "g : y".
  const Case cases[] = {
      {"system P;", "process(P) done()"},
      {"system P1, P2 < P3 < P4;",
       "process(P1) process(P2) incProcPriority() process(P3) incProcPriority() process(P4) "
       "done()"},
      {"system P; IO Q(int a) { c!, d[1]?, e } progress { x; g : y; } gantt { G(i : T) : a -> 1, "
       "for (j : int[0,1]) b -> 2; }",
       "process(P) typeInt(0) declParameter(a,0) exprId(c) exprSync(1) exprId(d) exprNar(1) "
       "exprArray() "
       "exprSync(0) "
       "exprId(e) exprSync(2) declIO(Q,1,3) exprId(x) declProgress(0) exprId(g) exprId(y) "
       "declProgress(1) "
       "ganttDeclStart(G) typeName(0,T) ganttDeclSelect(i) exprId(a) exprNar(1) ganttStart() "
       "ganttEntryEnd() "
       "ganttStart() exprNar(0) exprNar(1) typeBoundedInt(0) ganttEntrySelect(j) exprId(b) "
       "exprNar(2) "
       "ganttEntryEnd() ganttDeclEnd() done()"},
      {"system P; progress { }", "process(P) done()"},
      {"int x; process P() { } Q = P(); system Q;",
       "typeInt(0) typeDuplicate() declVar(x,0) typePop() procBegin(P,1,,) procEnd() "
       "instantiationBegin(Q,0,P) "
       "instantiationEnd(Q,0,P,0) process(Q) done()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model(c.text), c.trace);
  }
}

TEST(GrammarTemplates, StructureErrors) {
  struct ErrorCase {
    const char* text;
    int32_t part;
  };
  // The first two texts lack a system line, and the third puts progress before it. The fourth
  // declares a state but no init, although a process with no states at all is accepted. The last
  // gives a comma-separated list where a single guard is expected.
  const ErrorCase cases[] = {
      {"", QELT::PART_XTA},
      {"int x;", QELT::PART_XTA},
      {"progress { } system P;", QELT::PART_XTA},
      {"process P() { state a; }", QELT::PART_XTA_PROCESS},
      {"x = 1, y = 2", QELT::PART_GUARD},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingBuilder builder;
    QELT::parseSystemText(c.text, &builder, true, c.part, "");
    EXPECT_FALSE(builder.errors.empty());
  }
}

TEST(GrammarTemplates, EdgeRanges) {
  RecordingBuilder builder;
  QELT::parseSystemText("process P() { state a, b; init a; trans a -> b [ 2 ]; }", &builder, true,
                        QELT::PART_XTA_PROCESS, "");
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  EXPECT_EQ(builder.positionOf("procBegin(P,1,,)"), QELT::position_t(p, p + 13));
  EXPECT_EQ(builder.positionOf("procEdgeBegin(a,b,1,)"), QELT::position_t(p + 40, p + 46));
  // Covers the arrow, not the weight 2, which stands at p + 49.
  EXPECT_EQ(builder.positionOf("procProb()"), QELT::position_t(p + 42, p + 44));
  // Runs from the source a to the end of the weight and leaves out the closing bracket at p + 51.
  EXPECT_EQ(builder.positionOf("procEdgeEnd(a,b)"), QELT::position_t(p + 40, p + 50));
  // The body starts with the empty list of local declarations, at the end of the opening brace.
  EXPECT_EQ(builder.positionOf("procEnd()"), QELT::position_t(p + 13, p + 55));
}

TEST(GrammarTemplates, RecoveryInsideTemplates) {
  // A faulty guard keeps what was read before the error; the edge completes.
  RecordingBuilder builder;
  QELT::parseSystemText("process P() { state a; init a; trans a -> a { guard x > 1 y; }; }",
                        &builder, true, QELT::PART_XTA_PROCESS, "");
  EXPECT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.trace(),
            "procBegin(P,1,,) procState(a,0,0) procStateInit(a) procEdgeBegin(a,a,1,) exprId(x) "
            "exprNar(1) "
            "exprBinary(GT) procGuard() procEdgeEnd(a,a) procEnd()");

  // With the error inside its braces, state a is still declared, but as if it had no part in
  // braces: procState(a,0,0). The exprId(x) read before the error remains in the trace, and the
  // list goes on with b.
  RecordingBuilder states;
  QELT::parseSystemText("process P() { state a { x < }, b; init a; }", &states, true,
                        QELT::PART_XTA_PROCESS, "");
  EXPECT_EQ(states.errors.size(), 1u);
  EXPECT_EQ(
      states.trace(),
      "procBegin(P,1,,) exprId(x) procState(a,0,0) procState(b,0,0) procStateInit(a) procEnd()");
}

}  // namespace
