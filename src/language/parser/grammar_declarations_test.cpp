// Declarations and types: builder call traces of small fragments.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Parses short declaration fragments and compares the builder calls they cause, joined into one
// string, with an expected trace. Every fragment goes through parseSystemText in the current
// syntax as PART_DECLARATION, into a RecordingBuilder of its own, so no state passes from one case
// to the next. Names that must be read as types have to be in typeNames before the parse starts. A
// trace reads like a stack program: operands and types are pushed first, and the call that uses
// them follows. The last tests check source ranges and errors instead of traces.
struct TraceCase {
  const char* text;
  const char* trace;
};

// The EXPECT checks do not leave the function, so a failed parse still returns its trace and the
// caller's comparison shows how far the calls got.
std::string declarations(const char* text) {
  RecordingBuilder builder;
  builder.typeNames = {"T", "V", "S"};
  EXPECT_EQ(QELT::parseSystemText(text, &builder, true, QELT::PART_DECLARATION, ""), 0) << text;
  // The streamed message is evaluated only when the check fails, so front() is not reached while
  // errors is empty.
  EXPECT_TRUE(builder.errors.empty()) << text << ": " << builder.errors.front().message;
  return builder.trace();
}

TEST(GrammarDeclarations, VariablesArraysAndInitialisers) {
  // The base type is pushed once, copied by typeDuplicate() for each declarator and dropped by
  // typePop() at the semicolon. Array dimensions are pushed left to right but applied from the
  // last one back. The number passed along counts the dimensions given as types that are still
  // pending: for a[T][3][V] it is 2 at V, then 1 at 3, then 1 at T. The second argument of declVar
  // is 1 when an initialiser was pushed before it.
  const TraceCase cases[] = {
      {"int x, y[2] = {1, 2};",
       "typeInt(0) typeDuplicate() declVar(x,0) typeDuplicate() exprNar(2) typeArrayOfSize(0) "
       "exprNar(1) declFieldInit() exprNar(2) declFieldInit() declInitialieserList(2) declVar(y,1) "
       "typePop()"},
      {"int a[3][4];",
       "typeInt(0) typeDuplicate() exprNar(3) exprNar(4) typeArrayOfSize(0) typeArrayOfSize(0) "
       "declVar(a,0) "
       "typePop()"},
      {"int a[T][3][V];",
       "typeInt(0) typeDuplicate() typeName(0,T) exprNar(3) typeName(0,V) typeArrayOfType(2) "
       "typeArrayOfSize(1) typeArrayOfType(1) declVar(a,0) typePop()"},
      {"S s = { x: 1, y: {2, 3} };",
       "typeName(0,S) typeDuplicate() exprNar(1) declFieldInit(x) exprNar(2) declFieldInit() "
       "exprNar(3) "
       "declFieldInit() declInitialieserList(2) declFieldInit(y) declInitialieserList(2) "
       "declVar(s,1) "
       "typePop()"},
      {"clock c := 0;", "typeClock() typeDuplicate() exprNar(0) declVar(c,1) typePop()"},
      {"T T;", "typeName(0,T) typeDuplicate() declVar(T,0) typePop()"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declarations(c.text), c.trace);
  }
}

TEST(GrammarDeclarations, TypesAndPrefixes) {
  // Prefixes arrive as a sum in the type call: const adds 1, urgent 2, broadcast 4 and meta 8, so
  // "urgent broadcast chan" gives typeChannel(6). The second argument of typeStruct counts fields,
  // not field declarations: "int a, b[2]; bool c;" gives 3.
  const TraceCase cases[] = {
      {"const int[0,5] a;",
       "exprNar(0) exprNar(5) typeBoundedInt(1) typeDuplicate() declVar(a,0) typePop()"},
      {"urgent broadcast chan c;", "typeChannel(6) typeDuplicate() declVar(c,0) typePop()"},
      {"urgent chan c; broadcast chan d;",
       "typeChannel(2) typeDuplicate() declVar(c,0) typePop() typeChannel(4) typeDuplicate() "
       "declVar(d,0) "
       "typePop()"},
      {"meta bool b; double d; const T t = 1;",
       "typeBool(8) typeDuplicate() declVar(b,0) typePop() typeDouble(0) typeDuplicate() "
       "declVar(d,0) "
       "typePop() "
       "typeName(1,T) typeDuplicate() exprNar(1) declVar(t,1) typePop()"},
      {"scalar[3] s;", "exprNar(3) typeScalar(0) typeDuplicate() declVar(s,0) typePop()"},
      {"typedef int[0,3] R, V[2];",
       "exprNar(0) exprNar(3) typeBoundedInt(0) typeDuplicate() declTypeDef(R) typeDuplicate() "
       "exprNar(2) "
       "typeArrayOfSize(0) declTypeDef(V) typePop()"},
      {"typedef struct { int a, b[2]; bool c; } S;",
       "typeInt(0) typeDuplicate() structField(a) typeDuplicate() exprNar(2) typeArrayOfSize(0) "
       "structField(b) "
       "typePop() typeBool(0) typeDuplicate() structField(c) typePop() typeStruct(0,3) "
       "typeDuplicate() "
       "declTypeDef(S) typePop()"},
      {"const struct { int a; } s;",
       "typeInt(0) typeDuplicate() structField(a) typePop() typeStruct(1,1) typeDuplicate() "
       "declVar(s,0) "
       "typePop()"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declarations(c.text), c.trace);
  }
}

TEST(GrammarDeclarations, PrioritiesUpdatesAndDynamicTemplates) {
  // The first channel opens the priority list with beginChanPriority(); later ones pass the
  // separator before them, ',' for the same level or '<' for the next. Parameters of a dynamic
  // template are declared before the template itself, with 1 marking a reference.
  const TraceCase cases[] = {
      {"chan priority a, b[1] < default;",
       "exprId(a) beginChanPriority() exprId(b) exprNar(1) exprArray() addChanPriority(,) "
       "defaultChanPriority() addChanPriority(<)"},
      {"chan priority default;", "defaultChanPriority() beginChanPriority()"},
      {"before_update { x = 1 } after_update { y++, z-- }",
       "exprId(x) exprNar(1) exprAssignment(ASSIGN) beforeUpdate() exprId(y) exprPostIncrement() "
       "exprId(z) "
       "exprPostDecrement() exprComma() afterUpdate()"},
      {"dynamic D(int a, bool &b);",
       "typeInt(0) declParameter(a,0) typeBool(0) declParameter(b,1) declDynamicTemplate(D)"},
      {"dynamic E();", "declDynamicTemplate(E)"},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declarations(c.text), c.trace);
  }
}

TEST(GrammarDeclarations, InstantiationsTakeParametersAndArguments) {
  // Parameters come before instantiationBegin, which carries their count, and arguments come
  // between begin and end. Here one parameter and two arguments give (P,1,T1) and (P,1,T1,2).
  EXPECT_EQ(declarations("P(const int i) = T1(i, 2);"),
            "typeInt(1) declParameter(i,0) instantiationBegin(P,1,T1) exprId(i) exprNar(2) "
            "instantiationEnd(P,1,T1,2)");
  EXPECT_EQ(declarations("Q := T1();"), "instantiationBegin(Q,0,T1) instantiationEnd(Q,0,T1,0)");
}

TEST(GrammarDeclarations, RangesOfDeclarations) {
  RecordingBuilder builder;
  QELT::parseSystemText("int x = 5;", &builder, true, QELT::PART_DECLARATION, "");
  // Offsets are taken from where the first line starts, so the test does not depend on positions
  // beginning at zero. Ends are exclusive: "int" is p to p + 3, and the pop covers the text with
  // its semicolon, p to p + 10.
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  EXPECT_EQ(builder.positionOf("typeInt(0)"), QELT::position_t(p, p + 3));
  EXPECT_EQ(builder.positionOf("typeDuplicate()"), QELT::position_t(p + 4, p + 5));
  EXPECT_EQ(builder.positionOf("declVar(x,1)"), QELT::position_t(p + 4, p + 9));
  EXPECT_EQ(builder.positionOf("typePop()"), QELT::position_t(p, p + 10));
}

TEST(GrammarDeclarations, PrefixesThatDoNotCombineAreSyntaxErrors) {
  // The order of prefixes counts: "urgent broadcast" parses, the reverse does not. After a comma
  // another declarator must follow, not a type. One error per fragment also shows that recovery
  // adds no follow-up errors.
  const char* bad[] = {"const clock c;", "broadcast urgent chan c;", "const void v;",
                       "T x, int y;"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    RecordingBuilder builder;
    builder.typeNames = {"T"};
    QELT::parseSystemText(text, &builder, true, QELT::PART_DECLARATION, "");
    EXPECT_EQ(builder.errors.size(), 1u);
  }
}

TEST(GrammarDeclarations, AParameterCannotBeNamedLikeAType) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  // The variable "int T;" is accepted although T is a type name; the single error comes from the
  // parameter.
  QELT::parseSystemText("int T; void f(int T) { }", &builder, true, QELT::PART_DECLARATION, "");
  ASSERT_EQ(builder.errors.size(), 1u);
  // Seven tokens could follow the type, too many to list.
  EXPECT_EQ(builder.errors[0].message, "$syntax_error: $unexpected T_TYPENAME");
}

}  // namespace
