// The old model syntax: its own forms, and twins in both syntaxes that give the same calls.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Runs fragments through the old syntax and compares their builder calls with fixed traces or with
// those of an equivalent text in the current syntax. The caller chooses the syntax, the part of a
// model at which parsing starts and how many errors to expect. The parser's return value is
// ignored and the trace is handed back after errors too, because the recovery test needs the calls
// made around a mistake. A builder lives for one parse, so traces can be compared as whole
// strings.
std::string parse(const char* text, bool newSyntax, int32_t part, size_t expectedErrors = 0) {
  RecordingBuilder builder;
  QELT::parseSystemText(text, &builder, newSyntax, part, "");
  EXPECT_EQ(builder.errors.size(), expectedErrors) << text;
  return builder.trace();
}

TEST(GrammarOldSyntax, ConstantsParametersInvariantsAndGuards) {
  struct Case {
    const char* text;
    int32_t part;
    const char* trace;
  };
  // Old constants have an implied int type, typeInt(1), and their value follows the name without
  // '='. Typed parameters share one pushed type that is copied per name, and they are references
  // without '&', hence declParameter(a,1); const parameters get a type each and the flag 0. A
  // comma between conditions becomes AND. A guard ends in procGuard() and an assignment in
  // procUpdate(), while an invariant just leaves its expression. In procState the first flag is 1
  // when an invariant was pushed, and "process P" gives the same procBegin with or without empty
  // parentheses.
  const Case cases[] = {
      {"const N 5, M[2] {1, 2};", QELT::PART_DECLARATION,
       "typeInt(1) typeDuplicate() exprNar(5) declVar(N,1) typeDuplicate() exprNar(2) "
       "typeArrayOfSize(0) "
       "exprNar(1) "
       "declFieldInit() exprNar(2) declFieldInit() declInitialieserList(2) declVar(M,1) typePop()"},
      {"int a, b; const c", QELT::PART_PARAMETERS,
       "typeInt(0) typeDuplicate() declParameter(a,1) typeDuplicate() declParameter(b,1) typePop() "
       "typeInt(1) "
       "declParameter(c,0)"},
      {"const c, d", QELT::PART_PARAMETERS,
       "typeInt(1) declParameter(c,0) typeInt(1) declParameter(d,0)"},
      {"x < 3, y < 2", QELT::PART_INVARIANT,
       "exprId(x) exprNar(3) exprBinary(LT) exprId(y) exprNar(2) exprBinary(LT) exprBinary(AND)"},
      {"x > 1, y =< 2", QELT::PART_GUARD,
       "exprId(x) exprNar(1) exprBinary(GT) exprId(y) exprNar(2) exprBinary(LE) exprBinary(AND) "
       "procGuard()"},
      {"x := 1", QELT::PART_ASSIGN, "exprId(x) exprNar(1) exprAssignment(ASSIGN) procUpdate()"},
      {"P := T(1);", QELT::PART_INST,
       "instantiationBegin(P,0,T) exprNar(1) instantiationEnd(P,0,T,1)"},
      {"process P { state s; init s; }", QELT::PART_DECLARATION,
       "procBegin(P,1,,) procState(s,0,0) procStateInit(s) procEnd()"},
      {"process P(int a, b; const c) { state s; init s; }", QELT::PART_DECLARATION,
       "typeInt(0) typeDuplicate() declParameter(a,1) typeDuplicate() declParameter(b,1) typePop() "
       "typeInt(1) "
       "declParameter(c,0) procBegin(P,1,,) procState(s,0,0) procStateInit(s) procEnd()"},
      {"process P() { state s { x < 3, y < 2 }; init s; }", QELT::PART_DECLARATION,
       "procBegin(P,1,,) exprId(x) exprNar(3) exprBinary(LT) exprId(y) exprNar(2) exprBinary(LT) "
       "exprBinary(AND) "
       "procState(s,1,0) procStateInit(s) procEnd()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text, false, c.part), c.trace);
  }
}

TEST(GrammarOldSyntax, TwinsInBothSyntaxesGiveTheSameCalls) {
  struct Twin {
    const char* oldText;
    const char* newText;
  };
  // The pairs differ where the old syntax leaves something implicit: the int of a constant, the
  // '&' of a parameter, and commas that stand for "&&" in invariants and guards. A new pair has to
  // keep names and order equal, since the traces are compared call by call.
  const Twin twins[] = {
      {"int x; chan c; const N 3;\n"
       "process P(int a; const b) {\n"
       "  clock y;\n"
       "  state s { y <= 3, x < N }, t;\n"
       "  commit t;\n"
       "  init s;\n"
       "  trans s -> t { guard y > 1, x == b; sync c!; assign x := a, y := 0; },\n"
       "        -> s { sync c?; };\n"
       "}\n"
       "Q := P(x, 1);\n"
       "system Q;",
       "int x; chan c; const int N = 3;\n"
       "process P(int &a, const int b) {\n"
       "  clock y;\n"
       "  state s { y <= 3 && x < N }, t;\n"
       "  commit t;\n"
       "  init s;\n"
       "  trans s -> t { guard y > 1 && x == b; sync c!; assign x = a, y = 0; },\n"
       "        -> s { sync c?; };\n"
       "}\n"
       "Q = P(x, 1);\n"
       "system Q;"},
  };
  for (const Twin& twin : twins) {
    std::string oldTrace = parse(twin.oldText, false, QELT::PART_XTA);
    std::string newTrace = parse(twin.newText, true, QELT::PART_XTA);
    // The old typed group pushes its type once and copies it per name; the twin's reference
    // parameter has a type of its own. Apart from that the calls agree.
    std::string oldNormalised = oldTrace;
    // The group is spelled out for one int parameter called a, and just the first match is
    // rewritten below. A twin with other typed parameters needs its own normalisation.
    const std::string group = "typeInt(0) typeDuplicate() declParameter(a,1) typePop()";
    size_t at = oldNormalised.find(group);
    // Stops the test when the group is missing; replace() with npos as its position would throw
    // std::out_of_range.
    ASSERT_NE(at, std::string::npos);
    oldNormalised.replace(at, group.size(), "typeInt(0) declParameter(a,1)");
    EXPECT_EQ(oldNormalised, newTrace);
  }
}

TEST(GrammarOldSyntax, RecoveryKeepsTemplatesOpen) {
  // A missing template name is replaced by "_", and the body is still parsed up to procEnd().
  EXPECT_EQ(parse("process { state s; init s; }", false, QELT::PART_DECLARATION, 1),
            "procBegin(_,1,,) procState(s,0,0) procStateInit(s) procEnd()");
  EXPECT_EQ(
      parse("process P(int) { state s; init s; }", false, QELT::PART_DECLARATION, 1),
      "typeInt(0) typeDuplicate() procBegin(P,1,,) procState(s,0,0) procStateInit(s) procEnd()");
  // The '=' is the error in the old syntax. The search asks just that the next declaration is
  // still reached, and leaves open which calls the broken constant makes.
  EXPECT_EQ(parse("const N = 5; int x;", false, QELT::PART_DECLARATION, 1).find("declVar(x,0)") !=
                std::string::npos,
            true);
}

TEST(GrammarOldSyntax, CurrentSyntaxFormsAreNotAvailable) {
  const char* bad[] = {"typedef int T;", "void f() { }", "int x = forall (i : int[0,1]) i;",
                       "process P() { state s; branch b; init s; }"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    RecordingBuilder builder;
    QELT::parseSystemText(text, &builder, false, QELT::PART_DECLARATION, "");
    // Any number of errors will do here, unlike in the recovery test, which fixes the count.
    EXPECT_FALSE(builder.errors.empty());
  }
}

}  // namespace
