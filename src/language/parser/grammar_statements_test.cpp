// Functions and statements: builder call traces.
#include <gtest/gtest.h>

#include <climits>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Checks which builder calls the parser makes for function bodies, in what order and with what
// source ranges. body() wraps statements in void f() { }, parses them as a declaration part into a
// RecordingBuilder, checks the error count and returns the trace without the two calls that open
// f, so the tables hold only what the body adds. T is registered as a type name because the
// scanner asks the builder whether a word is a type. Tests of ranges or whole traces drive a
// builder of their own.
std::string body(const char* statements, size_t expectedErrors = 0) {
  std::string text = std::string("void f() { ") + statements + " }";
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  QELT::parseSystemText(text.c_str(), &builder, true, QELT::PART_DECLARATION, "");
  EXPECT_EQ(builder.errors.size(), expectedErrors) << statements;
  std::string trace = builder.trace();
  const std::string head = "typeVoid() declFuncBegin(f)";
  EXPECT_EQ(trace.rfind(head, 0), 0u) << trace;
  // Skips the space after the head too. If the trace were the head alone, substr would start past
  // the end and throw, so that case gives an empty string.
  return trace.size() > head.size() ? trace.substr(head.size() + 1) : "";
}

// Parameters are declared before declFuncBegin(g), so the builder already has them when the
// function opens. A local declaration duplicates its type for the declarator and calls typePop()
// after the list.
TEST(GrammarStatements, FunctionsOpenTheirOwnScope) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  QELT::parseSystemText("int g(int a, T &b) { int x; typedef int I; return x; }", &builder, true,
                        QELT::PART_DECLARATION, "");
  EXPECT_TRUE(builder.errors.empty());
  EXPECT_EQ(builder.trace(),
            "typeInt(0) typeInt(0) declParameter(a,0) typeName(0,T) declParameter(b,1) "
            "declFuncBegin(g) typeInt(0) "
            "typeDuplicate() declVar(x,0) typePop() "
            "typeInt(0) typeDuplicate() declTypeDef(I) typePop() exprId(x) returnStatement(1) "
            "declFuncEnd()");
}

TEST(GrammarStatements, StatementTraces) {
  struct Case {
    const char* text;
    const char* trace;
  };
  // Operands come before their operator. forBegin() arrives after all three header expressions,
  // whereas whileBegin() and ifBegin() come before their condition. An else belongs to the nearest
  // if, so in "if (a) if (b) ; else ;" the inner one ends with ifEnd(1) and the outer with
  // ifEnd(0). switch is not in the keyword table, so "switch (x);" is read as a call.
  const Case cases[] = {
      {"", "declFuncEnd()"},
      {";", "emptyStatement() declFuncEnd()"},
      {"x = 1;", "exprId(x) exprNar(1) exprAssignment(ASSIGN) exprStatement() declFuncEnd()"},
      {"{ int y; y++; }",
       "blockBegin() typeInt(0) typeDuplicate() declVar(y,0) typePop() exprId(y) "
       "exprPostIncrement() "
       "exprStatement() blockEnd() declFuncEnd()"},
      {"for (i = 0; i < 3; i++) x += i;",
       "exprId(i) exprNar(0) exprAssignment(ASSIGN) exprId(i) exprNar(3) exprBinary(LT) exprId(i) "
       "exprPostIncrement() forBegin() exprId(x) exprId(i) exprAssignment(ASSPLUS) exprStatement() "
       "forEnd() "
       "declFuncEnd()"},
      {"for (i : int[0,2]) ;",
       "exprNar(0) exprNar(2) typeBoundedInt(0) iterationBegin(i) emptyStatement() iterationEnd(i) "
       "declFuncEnd()"},
      {"while (c) ;", "whileBegin() exprId(c) emptyStatement() whileEnd() declFuncEnd()"},
      {"do x--; while (x > 0);",
       "doWhileBegin() exprId(x) exprPostDecrement() exprStatement() exprId(x) exprNar(0) "
       "exprBinary(GT) "
       "doWhileEnd() declFuncEnd()"},
      {"if (a) x = 1; else x = 2;",
       "ifBegin() exprId(a) exprId(x) exprNar(1) exprAssignment(ASSIGN) exprStatement() ifElse() "
       "exprId(x) "
       "exprNar(2) exprAssignment(ASSIGN) exprStatement() ifEnd(1) declFuncEnd()"},
      {"if (a) if (b) ; else ;",
       "ifBegin() exprId(a) ifBegin() exprId(b) emptyStatement() ifElse() emptyStatement() "
       "ifEnd(1) ifEnd(0) "
       "declFuncEnd()"},
      {"return;", "returnStatement(0) declFuncEnd()"},
      {"assert x > 0;", "exprId(x) exprNar(0) exprBinary(GT) assertStatement() declFuncEnd()"},
      {"switch (x);",
       "exprId(switch) exprCallBegin() exprId(x) exprCallEnd(1) exprStatement() declFuncEnd()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(body(c.text), c.trace);
  }
}

TEST(GrammarStatements, RangesOfStatementEnds) {
  RecordingBuilder builder;
  QELT::parseSystemText("void f() { if (a) { } while (b) ; }", &builder, true,
                        QELT::PART_DECLARATION, "");
  // Offsets count from the position of the first line, so the test does not depend on where
  // numbering starts. Ranges are half-open: "void f" runs from p to p + 6.
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  EXPECT_EQ(builder.positionOf("declFuncBegin(f)"), QELT::position_t(p, p + 6));
  EXPECT_EQ(builder.positionOf("ifBegin()"), QELT::position_t(p + 11, p + 15));
  // Without an else, the end of the if is expected to carry the range 0 to INT_MAX, which is not
  // relative to p.
  EXPECT_EQ(builder.positionOf("ifEnd(0)"), QELT::position_t(0, INT_MAX));
  EXPECT_EQ(builder.positionOf("blockBegin()"), QELT::position_t(p + 18, p + 19));
  // An empty range: the block has no statements, and its end is placed right after the opening
  // brace, not at the closing one at p + 20.
  EXPECT_EQ(builder.positionOf("blockEnd()"), QELT::position_t(p + 19, p + 19));
  EXPECT_EQ(builder.positionOf("whileBegin()"), QELT::position_t(p + 22, p + 29));
  // Covers only the condition b, not the loop body.
  EXPECT_EQ(builder.positionOf("whileEnd()"), QELT::position_t(p + 29, p + 30));
  EXPECT_EQ(builder.positionOf("declFuncEnd()"), QELT::position_t(p + 34, p + 35));
}

// Calls made before an error are not taken back. In each case exprId(x) stays in the trace with no
// assignment to use it, so a builder has to cope with leftover operands.
TEST(GrammarStatements, ErrorRecoveryInsideBodies) {
  // A faulty statement is dropped up to its semicolon.
  EXPECT_EQ(body("x = ; y = 1;", 1),
            "exprId(x) exprId(y) exprNar(1) exprAssignment(ASSIGN) exprStatement() declFuncEnd()");
  // Inside a loop body that is a single statement, the loop header absorbs the error: the text up
  // to the next ")" is skipped and the semicolon after it becomes the loop body, without whileEnd.
  EXPECT_EQ(body("while (a) x = ; g(1);", 1),
            "whileBegin() exprId(a) exprId(x) emptyStatement() declFuncEnd()");
  // Inside a block the statement list absorbs it and the loop completes.
  EXPECT_EQ(body("while (a) { x = ; }", 1),
            "whileBegin() exprId(a) blockBegin() exprId(x) blockEnd() whileEnd() declFuncEnd()");
}

// Each text breaks one rule: a for header cannot be empty, declarations come before statements,
// and functions do not nest. The test asks only for at least one error, not for a number or a
// trace.
TEST(GrammarStatements, MalformedBodies) {
  const char* bad[] = {"for (;;) ;", "x = 1; int y;", "void g() { }"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    std::string full = std::string("void f() { ") + text + " }";
    RecordingBuilder builder;
    QELT::parseSystemText(full.c_str(), &builder, true, QELT::PART_DECLARATION, "");
    EXPECT_FALSE(builder.errors.empty());
  }
}

}  // namespace
