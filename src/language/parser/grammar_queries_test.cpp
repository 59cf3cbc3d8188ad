// Queries: every property form and its builder calls.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Parses property text and checks the builder calls of the query forms, from path formulas to
// statistical and MITL queries. In each successful trace the operands come first, then the call
// that names the query form, then property(), which closes one query. Unlike model fragments, the
// text goes through parsePropertyBuffer, where words such as Pr and sup are keywords. The helper
// requires a clean parse; the tests that expect errors use a builder directly, so they can check
// the return value and the error count.
std::string query(const char* text) {
  RecordingBuilder builder;
  EXPECT_EQ(QELT::parsePropertyBuffer(text, &builder), 0) << text;
  EXPECT_TRUE(builder.errors.empty()) << text << ": " << builder.errors.front().message;
  return builder.trace();
}

struct Case {
  const char* text;
  const char* trace;
};

TEST(GrammarQueries, PathPropertiesAndLists) {
  // Empty text and bare newlines make no calls, and newlines separate queries, each closed by its
  // own property(). Path operators may be nested, as in "A[] (p and A<> q)". For sup and inf the
  // condition is pushed before the list: exprTrue() fills the place when no braces are given, and
  // "inf{c}: x" pushes c. The LIST count is the number of listed expressions.
  const Case cases[] = {
      {"", ""},
      {"\n\n", ""},
      {"A[] not deadlock", "exprDeadlock() exprUnary(NOT) exprUnary(AG) property()"},
      {"E<> x\nA<> y\n\nE[] z",
       "exprId(x) exprUnary(EF) property() exprId(y) exprUnary(AF) property() exprId(z) "
       "exprUnary(EG) "
       "property()"},
      {"A[] (p and A<> q)",
       "exprId(p) exprId(q) exprUnary(AF) exprBinary(AND) exprUnary(AG) property()"},
      {"A[] (p && q)", "exprId(p) exprId(q) exprBinary(AND) exprUnary(AG) property()"},
      {"p --> q", "exprId(p) exprId(q) exprBinary(LEADSTO) property()"},
      {"A[ p U q ]", "exprId(p) exprId(q) exprBinary(A_UNTIL) property()"},
      {"A[ p W q ]", "exprId(p) exprId(q) exprBinary(A_WEAKUNTIL) property()"},
      {"A[]* x", "exprId(x) exprUnary(AG_MULT) property()"},
      {"E<>* x", "exprId(x) exprUnary(EF_MULT) property()"},
      {"Pmax x", "exprId(x) exprUnary(UNPRINTED_UNARY_66) property()"},
      {"sat: chart", "scenario(chart) exprScenario(chart) property()"},
      {"sup: x, y",
       "exprTrue() exprId(x) exprId(y) exprNary(LIST,2) exprBinary(SUP_VAR) property()"},
      {"inf{c}: x", "exprId(c) exprId(x) exprNary(LIST,1) exprBinary(INF_VAR) property()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(query(c.text), c.trace);
  }
}

TEST(GrammarQueries, StatisticalQueries) {
  // The first argument of the probability calls tells how the run is bounded: 0 for "#<=", 1 for
  // "<=" and 2 for an expression, which is then pushed before its limit. In exprSimulate the
  // arguments are the run count, this bound kind, the number of watched expressions, 1 if a final
  // condition was pushed, and the number written before that condition, or 0. So "simulate 5
  // [<=10] {x, y} : 2 : done" gives (5,1,2,1,2). In "[x <= a <= 3]" the last "<=" is the bound,
  // and "x <= a" is the bounded expression.
  const Case cases[] = {
      {"Pr[<=10](<> x > 3)",
       "exprNar(10) exprId(x) exprNar(3) exprBinary(GT) exprProbaQuantitative(1,76,0) property()"},
      {"Pr[#<=10]([] ok) >= 0.9",
       "exprNar(10) exprId(ok) exprProbaQualitative(0,75,GE,0.9) property()"},
      {"Pr[c<=5](<> a) <= 0.1",
       "exprId(c) exprNar(5) exprId(a) exprProbaQualitative(2,76,LE,0.1) property()"},
      {"Pr[<=10](a U b)",
       "exprNar(10) exprId(a) exprId(b) exprProbaQuantitative(1,76,1) property()"},
      {"Pr[<=1](<> a) >= Pr[#<=2]([] b)",
       "exprNar(1) exprId(a) exprNar(2) exprId(b) exprProbaCompare(1,76,0,75) property()"},
      {"E[<=10; 100](max: x)",
       "exprNar(10) exprNar(100) exprId(x) exprProbaExpected(1,max) property()"},
      {"simulate 5 [<=10] {x, y}",
       "exprNar(10) exprId(x) exprId(y) exprSimulate(5,1,2,0,0) property()"},
      {"simulate 5 [<=10] {x} : done",
       "exprNar(10) exprId(x) exprId(done) exprSimulate(5,1,1,1,0) property()"},
      {"simulate 5 [<=10] {x, y} : 2 : done",
       "exprNar(10) exprId(x) exprId(y) exprId(done) exprSimulate(5,1,2,1,2) property()"},
      {"simulate 5 [x <= a <= 3] {x}",
       "exprId(x) exprId(a) exprBinary(LE) exprNar(3) exprId(x) exprSimulate(5,2,1,0,0) "
       "property()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(query(c.text), c.trace);
  }
}

TEST(GrammarQueries, MitlFormulas) {
  // "&&" stays inside one atom, while "/\" joins two formulas that are atoms already, so the
  // number of exprMitlAtom() calls tells them apart. Interval limits go into the call as numbers
  // and are not pushed as expressions. Nested dynamic quantifiers close from the inside out, and
  // here the body keeps ".x", unlike the dynamic forms of plain expressions.
  const Case cases[] = {
      {"Pr (a && b)",
       "exprId(a) exprId(b) exprBinary(AND) exprMitlAtom() exprMitlFormula() property()"},
      {"Pr ((a) /\\ (b))",
       "exprId(a) exprMitlAtom() exprId(b) exprMitlAtom() exprMitlConj() exprMitlFormula() "
       "property()"},
      {"Pr (a \\/ (X b))",
       "exprId(a) exprMitlAtom() exprId(b) exprMitlAtom() exprMitlNext() exprMitlDisj() "
       "exprMitlFormula() "
       "property()"},
      {"Pr (a U[0;5] b)",
       "exprId(a) exprMitlAtom() exprId(b) exprMitlAtom() exprMitlUntil(0,5) exprMitlFormula() "
       "property()"},
      {"Pr (a R[1;2] b)",
       "exprId(a) exprMitlAtom() exprId(b) exprMitlAtom() exprMitlRelease(1,2) exprMitlFormula() "
       "property()"},
      {"Pr (<>[0;3] a)",
       "exprId(a) exprMitlAtom() exprMitlDiamond(0,3) exprMitlFormula() property()"},
      {"Pr ([][2;4] a)", "exprId(a) exprMitlAtom() exprMitlBox(2,4) exprMitlFormula() property()"},
      {"Pr forall {p : P} exists {q : Q} p.x",
       "exprId(P) exprMITLDynamicForAllBegin(p,P) exprId(Q) exprMITLDynamicExistsBegin(q,Q) "
       "exprId(p) "
       "exprDot(x) "
       "exprMitlAtom() exprMITLDynamicExistsEnd() exprMITLDynamicForAllEnd() exprMitlFormula() "
       "property()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(query(c.text), c.trace);
  }
}

TEST(GrammarQueries, AggregatesRefusedByTheBuilderMakeNoProperty) {
  RecordingBuilder builder;
  // A call refused by the builder is still traced and counts as one error, but its query gets no
  // property(). The parse goes on with the next line and returns 0, so callers cannot rely on the
  // return value alone to notice a refusal.
  builder.throwOn = {"exprProbaExpected(1,avg)"};
  EXPECT_EQ(QELT::parsePropertyBuffer("E[<=10; 100](avg: x)\nE<> y", &builder), 0);
  ASSERT_EQ(builder.errors.size(), 1u);
  EXPECT_EQ(builder.trace(),
            "exprNar(10) exprNar(100) exprId(x) exprProbaExpected(1,avg) exprId(y) exprUnary(EF) "
            "property()");
}

TEST(GrammarQueries, MalformedQueriesEndTheParse) {
  // A syntax error, unlike a refusal by the builder, ends with -1 and one error. The last text
  // shows that a good first query does not change the result.
  const char* bad[] = {"x == 1", "A[] x y",     "A[1] > 0", "simulate 5 [x < 5] {x}",
                       "A[]+ x", "E<> x\nE<> ("};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    RecordingBuilder builder;
    EXPECT_EQ(QELT::parsePropertyBuffer(text, &builder), -1);
    EXPECT_EQ(builder.errors.size(), 1u);
  }
}

TEST(GrammarQueries, PropertyKeywordsAreNamesInsideAModel) {
  RecordingBuilder builder;
  // The property keywords apply just to the query parser; in a model expression the same words
  // come out as exprId.
  EXPECT_EQ(QELT::parseSystemText("sup + Pr", &builder, true, QELT::PART_EXPRESSION, ""), 0);
  EXPECT_EQ(builder.trace(), "exprId(sup) exprId(Pr) exprBinary(PLUS)");
}

}  // namespace
