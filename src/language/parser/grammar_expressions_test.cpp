// Expressions: builder call traces, grouping and the dynamic-template forms.
#include <gtest/gtest.h>

#include "language/parser/parser.h"
#include "language/parser/recording_builder.h"

namespace {

// Parses single expressions and compares the builder calls with an expected postfix trace, in
// which operands come before their operator, so grouping shows as call order. The syntax argument
// picks the route: 2 is the current model syntax, 1 the old one, and 4 wraps the text in an "E<>"
// query to reach forms that exist just in queries. T is registered as a type name, which decides
// between typed and dynamic quantifiers. The last two tests bypass the helper to look at the
// source ranges of the calls.
std::string expression(const char* text, int32_t syntax = 2) {
  RecordingBuilder builder;
  builder.typeNames = {"T"};
  if (syntax == 4) {
    std::string query = std::string("E<> ") + text;
    EXPECT_EQ(QELT::parsePropertyBuffer(query.c_str(), &builder), 0) << text;
    EXPECT_TRUE(builder.errors.empty()) << text << ": " << builder.errors.front().message;
    std::string trace = builder.trace();
    // Cuts off the calls made by the "E<> " wrapper, leaving those of the expression itself. If
    // the trace is shorter than that suffix, the subtraction wraps to a huge count and substr
    // returns the trace unchanged, so a failed parse does not throw here.
    return trace.substr(0, trace.size() - std::string(" exprUnary(EF) property()").size());
  }
  EXPECT_EQ(QELT::parseSystemText(text, &builder, syntax == 2, QELT::PART_EXPRESSION, ""), 0)
      << text;
  EXPECT_TRUE(builder.errors.empty()) << text << ": " << builder.errors.front().message;
  return builder.trace();
}

struct Case {
  const char* text;
  const char* trace;
};

TEST(GrammarExpressions, PrecedenceAndGrouping) {
  // "imply" has no call of its own: a is negated, then joined with OR at the same level as "or",
  // so "a imply b or c" is ((!a) || b) || c. Assignment is right associative and may fill the last
  // branch of a conditional, so "a ? b : c = d" is a ? b : (c = d), while "a = b ? c : d" assigns
  // the whole conditional. Comparison binds tighter than '&'. The literal -2147483648 arrives as
  // one number, because its positive half does not fit in 32 bits.
  const Case cases[] = {
      {"a + b * c", "exprId(a) exprId(b) exprId(c) exprBinary(MULT) exprBinary(PLUS)"},
      {"a imply b or c",
       "exprId(a) exprUnary(NOT) exprId(b) exprBinary(OR) exprId(c) exprBinary(OR)"},
      {"not a and b", "exprId(a) exprUnary(NOT) exprId(b) exprBinary(AND)"},
      {"a ? b : c = d",
       "exprId(a) exprId(b) exprId(c) exprId(d) exprAssignment(ASSIGN) exprInlineIf()"},
      {"a = b ? c : d",
       "exprId(a) exprId(b) exprId(c) exprId(d) exprInlineIf() exprAssignment(ASSIGN)"},
      {"a ? b = 1 : c",
       "exprId(a) exprId(b) exprNar(1) exprAssignment(ASSIGN) exprId(c) exprInlineIf()"},
      {"a = b += c",
       "exprId(a) exprId(b) exprId(c) exprAssignment(ASSPLUS) exprAssignment(ASSIGN)"},
      {"a < b < c", "exprId(a) exprId(b) exprBinary(LT) exprId(c) exprBinary(LT)"},
      {"-x++", "exprId(x) exprPostIncrement() exprUnary(MINUS)"},
      {"+x", "exprId(x) exprUnary(PLUS)"},
      {"!x && x xor y ^ z",
       "exprId(x) exprUnary(NOT) exprId(x) exprBinary(AND) exprId(y) exprId(z) exprBinary(BIT_XOR) "
       "exprBinary(XOR)"},
      {"a | b & c == d",
       "exprId(a) exprId(b) exprId(c) exprId(d) exprBinary(EQ) exprBinary(BIT_AND) "
       "exprBinary(BIT_OR)"},
      {"a <? b << 1 >? c",
       "exprId(a) exprId(b) exprNar(1) exprBinary(BIT_LSHIFT) exprBinary(MIN) exprId(c) "
       "exprBinary(MAX)"},
      {"a % b / c - d",
       "exprId(a) exprId(b) exprBinary(MOD) exprId(c) exprBinary(DIV) exprId(d) exprBinary(MINUS)"},
      {"-2147483648 * 2", "exprNar(-2147483648) exprNar(2) exprBinary(MULT)"},
      {"(a || b) >= 1.5", "exprId(a) exprId(b) exprBinary(OR) exprDouble(1.5) exprBinary(GE)"},
      {"true != false", "exprTrue() exprFalse() exprBinary(NEQ)"},
      {"--x >> ++y",
       "exprId(x) exprPreDecrement() exprId(y) exprPreIncrement() exprBinary(BIT_RSHIFT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression(c.text), c.trace);
  }
}

TEST(GrammarExpressions, PostfixForms) {
  // The callee is pushed before exprCallBegin(), so the result of one call can be the callee of
  // the next, as in f(1)(2). The count in exprCallEnd is that call's own arguments. Built-in
  // functions skip this protocol: their arguments are pushed and one call carries the function
  // kind.
  const Case cases[] = {
      {"f()", "exprId(f) exprCallBegin() exprCallEnd(0)"},
      {"f(1, 2)", "exprId(f) exprCallBegin() exprNar(1) exprNar(2) exprCallEnd(2)"},
      {"f(1)(2)",
       "exprId(f) exprCallBegin() exprNar(1) exprCallEnd(1) exprCallBegin() exprNar(2) "
       "exprCallEnd(1)"},
      {"a.b.c", "exprId(a) exprDot(b) exprDot(c)"},
      {"a[1][2]", "exprId(a) exprNar(1) exprArray() exprNar(2) exprArray()"},
      {"x''", "exprId(x) exprUnary(RATE) exprUnary(RATE)"},
      {"x' == 1", "exprId(x) exprUnary(RATE) exprNar(1) exprBinary(EQ)"},
      {"p.A", "exprId(p) exprDot(A)"},
      {"pow(x, 2) + sqrt(y)",
       "exprId(x) exprNar(2) exprBuiltinFunction2(POW) exprId(y) exprBuiltinFunction1(SQRT) "
       "exprBinary(PLUS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression(c.text), c.trace);
  }
}

TEST(GrammarExpressions, BuiltinFunctions) {
  // These names are keywords of the current syntax, so no exprId is made for the function.
  const Case cases[] = {
      {"cos(a)", "exprId(a) exprBuiltinFunction1(COS)"},
      {"sin(a)", "exprId(a) exprBuiltinFunction1(SIN)"},
      {"exp(a)", "exprId(a) exprBuiltinFunction1(EXP)"},
      {"log(a)", "exprId(a) exprBuiltinFunction1(LOG)"},
      {"ln(a)", "exprId(a) exprBuiltinFunction1(LN)"},
      {"fabs(a)", "exprId(a) exprBuiltinFunction1(FABS)"},
      {"ceil(a)", "exprId(a) exprBuiltinFunction1(CEIL)"},
      {"floor(a)", "exprId(a) exprBuiltinFunction1(FLOOR)"},
      {"random(a)", "exprId(a) exprBuiltinFunction1(RANDOM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression(c.text), c.trace);
  }
}

TEST(GrammarExpressions, QuantifiersTypedAndDynamic) {
  // A type name after the colon gives the typed form, whose body reaches as far right as it can:
  // "forall (i : int[0,3]) a + b" closes after a + b. Another name gives the dynamic form, whose
  // body ends early. In "forall (p : P) p.x > 0" the end call comes right after p, so the field
  // access and the comparison apply to the quantifier's result. Parentheses, as in "(p.x)", keep
  // the access inside.
  const Case cases[] = {
      {"x + forall (i : int[0,3]) a + b",
       "exprId(x) exprNar(0) exprNar(3) typeBoundedInt(0) exprForAllBegin(i) exprId(a) exprId(b) "
       "exprBinary(PLUS) exprForAllEnd(i) exprBinary(PLUS)"},
      {"exists (i : T) i == 1",
       "typeName(0,T) exprExistsBegin(i) exprId(i) exprNar(1) exprBinary(EQ) exprExistsEnd(i)"},
      {"sum (T : T) x", "typeName(0,T) exprSumBegin(T) exprId(x) exprSumEnd(T)"},
      {"forall (p : P) p.x > 0",
       "exprId(P) exprForAllDynamicBegin(p,P) exprId(p) exprForAllDynamicEnd() exprDot(x) "
       "exprNar(0) "
       "exprBinary(GT)"},
      {"forall (p : P) -a * b",
       "exprId(P) exprForAllDynamicBegin(p,P) exprId(a) exprUnary(MINUS) exprForAllDynamicEnd() "
       "exprId(b) "
       "exprBinary(MULT)"},
      {"exists (p : P) (p.x)",
       "exprId(P) exprExistsAllDynamicBegin(p,P) exprId(p) exprDot(x) exprExistsAllDynamicEnd()"},
      {"sum (p : P) p.x",
       "exprId(P) exprSumDynamicBegin(p,P) exprId(p) exprSumDynamicEnd() exprDot(x)"},
      {"spawn P(1, 2)", "exprId(P) exprNar(1) exprNar(2) exprSpawn(2)"},
      {"exit()", "exprExit()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression(c.text), c.trace);
  }
}

TEST(GrammarExpressions, QueryOnlyForms) {
  // foreach ends its body as early as the other dynamic forms do, before ".x". The words sup and
  // inf, which can open a query, are plain names once inside one.
  const Case cases[] = {
      {"numOf(P) + 1", "exprId(P) exprNumOf() exprNar(1) exprBinary(PLUS)"},
      {"foreach (p : P) p.x",
       "exprId(P) exprForeachDynamicBegin(p,P) exprId(p) exprForeachDynamicEnd() exprDot(x)"},
      {"deadlock or sup == inf",
       "exprDeadlock() exprId(sup) exprId(inf) exprBinary(EQ) exprBinary(OR)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(expression(c.text, 4), c.trace);
  }
}

TEST(GrammarExpressions, OldSyntaxHasNoQuantifiersOrFunctions) {
  // In the old syntax forall and sqrt are ordinary identifiers, so both go through the general
  // call protocol instead of a quantifier or a built-in.
  EXPECT_EQ(expression("forall(i) + sqrt(2)", 1),
            "exprId(forall) exprCallBegin() exprId(i) exprCallEnd(1) exprId(sqrt) exprCallBegin() "
            "exprNar(2) "
            "exprCallEnd(1) exprBinary(PLUS)");
}

TEST(GrammarExpressions, ImplyStampsTheOrAtTheEndOfTheKeyword) {
  RecordingBuilder builder;
  QELT::parseSystemText("a imply b", &builder, true, QELT::PART_EXPRESSION, "");
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  EXPECT_EQ(builder.positionOf("exprUnary(NOT)"), QELT::position_t(p, p + 1));
  // The OR gets an empty range just behind "imply", which covers offsets 2 to 7, while the NOT
  // keeps the range of its operand a.
  EXPECT_EQ(builder.positionOf("exprBinary(OR)"), QELT::position_t(p + 7, p + 7));
}

TEST(GrammarExpressions, BinaryRangesSpanTheirOperands) {
  RecordingBuilder builder;
  QELT::parseSystemText("pow(a, bb) + 1", &builder, true, QELT::PART_EXPRESSION, "");
  int32_t p = static_cast<int32_t>(builder.lines[0].position);
  // In "pow(a, bb) + 1" the closing parenthesis is at offset 9, so the exclusive end p + 9 stops
  // after bb. The sum runs from the start of pow to the end of the text, at offset 14.
  EXPECT_EQ(builder.positionOf("exprBuiltinFunction2(POW)"),
            QELT::position_t(p, p + 9));  // without ")"
  EXPECT_EQ(builder.positionOf("exprBinary(PLUS)"), QELT::position_t(p, p + 14));
}

}  // namespace
