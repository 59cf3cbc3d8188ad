/*
 * Checks the exact text that expression trees print as, and the precedence and child count tied to
 * each kind number. The printing tests build small trees from a shared set of identifiers, call
 * toString and compare the result character by character, odd spaces included. Precedence decides
 * where most parentheses go, so the numbers checked near the end explain the strings expected
 * before them. The two arrays in the last test are indexed by kind number and must stay in step
 * with kind_t.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/expression.h"

namespace QELT {
namespace {

using E = expression_t;

// GoogleTest builds a new fixture for each TEST_F, so symbols that one test adds to the frame,
// such as i, k and s, cannot reach another. The identifiers are all int, even f, which still
// prints as a callee.
class Printing : public ::testing::Test {
 protected:
  Printing() : frame(frame_t::createFrame()) {
    const type_t intType = type_t::createPrimitive(INT);
    for (const char* name : {"a", "b", "c", "d", "x", "y", "p", "q", "f"}) {
      ids[name] = E::createIdentifier(frame.addSymbol(name, intType));
    }
  }
  // A name the constructor did not list makes at throw, where operator[] would quietly add an
  // empty expression. The handle returned shares its node with the stored one, so calling setType
  // on it would retype that name for the rest of the test.
  E id(const std::string& name) { return ids.at(name); }
  static E num(int v) { return E::createConstant(v); }
  static E bin(kind_t k, E l, E r) { return E::createBinary(k, l, r); }

  frame_t frame;
  std::map<std::string, E> ids;
};

// A child that binds looser than its parent is wrapped: PLUS is 70 and MULT 80, so 2 * (3 + 4)
// keeps its parentheses and 2 * 3 + 4 has none. At equal precedence the left child goes bare and
// the right one is wrapped, which keeps a - b - c apart from a - (b - c). ASSIGN follows the same
// rule, hence a = (b = c).
TEST_F(Printing, OperatorsAndParentheses) {
  // Retyping the constant 1 as BOOL makes it print as true; the lambda lets setType run before the
  // result becomes const. In the CONSISTENCY cases an AG over this constant is left out of the
  // text, while an AG over q is written.
  const E boolOne = [] {
    E e = E::createConstant(1);
    e.setType(type_t::createPrimitive(BOOL));
    return e;
  }();
  struct Case {
    const char* want;
    E expr;
  };
  // Some kinds do not go by precedence alone. XOR wraps both operands even when they are plain
  // names, and SPAWN prints its bare word whatever its children are. createSync takes 1 for !, 0
  // for ? and 2 for no mark. DYNAMIC_EVAL writes its second child first, so q, p is passed to get
  // p.q.
  const Case cases[] = {
      {"a - b - c", bin(MINUS, bin(MINUS, id("a"), id("b")), id("c"))},
      {"a - (b - c)", bin(MINUS, id("a"), bin(MINUS, id("b"), id("c")))},
      {"2 * (3 + 4)", bin(MULT, num(2), bin(PLUS, num(3), num(4)))},
      {"2 * 3 + 4", bin(PLUS, bin(MULT, num(2), num(3)), num(4))},
      {"a && b || c", bin(OR, bin(AND, id("a"), id("b")), id("c"))},
      {"a && (b || c)", bin(AND, id("a"), bin(OR, id("b"), id("c")))},
      {"a = (b = c)", bin(ASSIGN, id("a"), bin(ASSIGN, id("b"), id("c")))},
      {"x = y + 1", bin(ASSIGN, id("x"), bin(PLUS, id("y"), num(1)))},
      {"(a) xor (b)", bin(XOR, id("a"), id("b"))},
      {"a <? b", bin(MIN, id("a"), id("b"))},
      {"a \\ b", bin(TIO_QUOTIENT, id("a"), id("b"))},
      {"!(a && b)", E::createUnary(NOT, bin(AND, id("a"), id("b")))},
      {"-a", E::createUnary(UNARY_MINUS, id("a"))},
      {"-(a + b)", E::createUnary(UNARY_MINUS, bin(PLUS, id("a"), id("b")))},
      {"a++", E::createUnary(POST_INCREMENT, id("a"))},
      {"--a", E::createUnary(PRE_DECREMENT, id("a"))},
      {"a[c + 1]", bin(ARRAY, id("a"), bin(PLUS, id("c"), num(1)))},
      {"c ? (d ? 1 : 2) : 3",
       E::createTernary(INLINE_IF, id("c"), E::createTernary(INLINE_IF, id("d"), num(1), num(2)),
                        num(3))},
      {"(c ? 1 : 2) ? a : (b = 1)",
       E::createTernary(INLINE_IF, E::createTernary(INLINE_IF, id("c"), num(1), num(2)), id("a"),
                        bin(ASSIGN, id("b"), num(1)))},
      {"0.500000", E::createDouble(0.5)},
      {"7", num(7)},
      {"-3", num(-3)},
      {"true", boolOne},
      {"f()", E::createNary(FUNCALL, {id("f")})},
      {"f(1, 2)", E::createNary(FUNCALL, {id("f"), num(1), num(2)})},
      {"pow(x,2)", bin(POW, id("x"), num(2))},
      {"sqrt(x)", E::createUnary(SQRT, id("x"))},
      {"x'", E::createUnary(RATE, id("x"))},
      {"c!", E::createSync(id("c"), 1)},
      {"c?", E::createSync(id("c"), 0)},
      {"c", E::createSync(id("c"), 2)},
      {"E<> p", E::createUnary(EF, id("p"))},
      {"A[]* p", E::createUnary(AG_MULT, id("p"))},
      {"p --> q", bin(LEADSTO, id("p"), id("q"))},
      {"A[p U q] ", bin(A_UNTIL, id("p"), id("q"))},
      {"a, b, c", E::createNary(LIST, {id("a"), id("b"), id("c")})},
      {"(a || b || c)", E::createNary(TIO_COMPOSITION, {id("a"), id("b"), id("c")})},
      {"(a + b)", E::createNary(PLUS_LIST, {id("a"), id("b")})},
      {"deadlock", E::createDeadlock()},
      {"EXIT", E::createExit()},
      {"SPAWN", E::createNary(SPAWN, {id("f"), num(1), id("a")})},
      {"SPAWN", E::createNary(SPAWN, {id("f")})},
      {"a = (SPAWN)", bin(ASSIGN, id("a"), E::createNary(SPAWN, {id("f")}))},
      // A minus before an operand that prints with a minus stays a negation, never a decrement.
      {"-(-a)", E::createUnary(UNARY_MINUS, E::createUnary(UNARY_MINUS, id("a")))},
      {"-(-3)", E::createUnary(UNARY_MINUS, num(-3))},
      {"-(--a)", E::createUnary(UNARY_MINUS, E::createUnary(PRE_DECREMENT, id("a")))},
      {"a - -b", bin(MINUS, id("a"), E::createUnary(UNARY_MINUS, id("b")))},
      // Nested initialiser lists keep their braces; the outermost list is bare.
      {"{1, 2}, {3, 4}", E::createNary(LIST, {E::createNary(LIST, {num(1), num(2)}),
                                              E::createNary(LIST, {num(3), num(4)})})},
      {"numof(f)", E::createUnary(NUMOF, id("f"))},
      {"p.q", bin(DYNAMIC_EVAL, id("q"), id("p"))},
      {"p/\\q", bin(MITL_CONJ, id("p"), id("q"))},
      {"X(p)", E::createUnary(MITL_NEXT, id("p"))},
      {"sup{p}: a, b", bin(SUP_VAR, id("p"), E::createNary(LIST, {id("a"), id("b")}))},
      {"consistency: p", bin(CONSISTENCY, id("p"), E::createUnary(AG, boolOne))},
      {"consistency: p : A[] q", bin(CONSISTENCY, id("p"), E::createUnary(AG, id("q")))},
      {"forall (p : f )( a)", E::createTernary(FORALL_DYNAMIC, id("p"), id("f"), id("a"))},
  };
  for (const Case& c : cases) {
    // The cases share one expectation line, so this label tells which of them failed. It lasts
    // until the end of the iteration.
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.expr.toString(), c.want);
  }
}

// One tree per printable kind over plain operands, against the layout of the kind table.
TEST_F(Printing, EveryLayout) {
  // The operands are plain names, which precedence leaves bare, so brackets in the strings below
  // belong to the layout of the kind itself.
  const E p = id("p"), q = id("q"), a = id("a");
  struct Case {
    const char* want;
    E expr;
  };
  // p is child 0 and q is child 1, so a text with q first, as in q.p for DYNAMIC_EVAL, shows that
  // the layout swaps them.
  auto b = [&](kind_t k) { return bin(k, p, q); };
  auto u = [&](kind_t k) { return E::createUnary(k, p); };
  // The space that ends A[p U q] and the AG_AND_AF form is part of the expected text. MITL_UNTIL
  // over p, q, a, p prints child 0, then children 1 and 2 as the interval, then child 3. EXISTS
  // and SUM print the type of the bound name, hence (int).
  const Case cases[] = {
      {"p + q", b(PLUS)},
      {"p - q", b(MINUS)},
      {"p * q", b(MULT)},
      {"p / q", b(DIV)},
      {"p % q", b(MOD)},
      {"p & q", b(BIT_AND)},
      {"p | q", b(BIT_OR)},
      {"p ^ q", b(BIT_XOR)},
      {"p << q", b(BIT_LSHIFT)},
      {"p >> q", b(BIT_RSHIFT)},
      {"p && q", b(AND)},
      {"p || q", b(OR)},
      {"(p) xor (q)", b(XOR)},
      {"p <? q", b(MIN)},
      {"p >? q", b(MAX)},
      {"p'", u(RATE)},
      {"p : q", b(FRACTION)},
      {"p < q", b(LT)},
      {"p <= q", b(LE)},
      {"p == q", b(EQ)},
      {"p != q", b(NEQ)},
      {"p >= q", b(GE)},
      {"p > q", b(GT)},
      {"simulation: p <= {q}", b(SIMULATION_LE)},
      {"simulation: {p} >= q", b(SIMULATION_GE)},
      {"refinement: p <= q", b(REFINEMENT_LE)},
      {"refinement: {p} >= q", b(REFINEMENT_GE)},
      {"(p || q)", E::createNary(TIO_COMPOSITION, {p, q})},
      {"(p && q)", E::createNary(TIO_CONJUNCTION, {p, q})},
      {"p \\ q", b(TIO_QUOTIENT)},
      {"!p", u(NOT)},
      {"exists (a:(int)) p", bin(EXISTS, a, p)},
      {"sum (a:(int)) p", bin(SUM, a, p)},
      {"cos(p)", u(COS)},
      {"sin(p)", u(SIN)},
      {"log(p)", u(LOG)},
      {"exp(p)", u(EXP)},
      {"sqrt(p)", u(SQRT)},
      {"random(p)", u(RANDOM)},
      {"fabs(p)", u(FABS)},
      {"ln(p)", u(LN)},
      {"pow(p,q)", b(POW)},
      {"ceil(p)", u(CEIL)},
      {"floor(p)", u(FLOOR)},
      {"p = q", b(ASSIGN)},
      {"p += q", b(ASSPLUS)},
      {"p -= q", b(ASSMINUS)},
      {"p /= q", b(ASSDIV)},
      {"p %= q", b(ASSMOD)},
      {"p *= q", b(ASSMULT)},
      {"p &= q", b(ASSAND)},
      {"p |= q", b(ASSOR)},
      {"p ^= q", b(ASSXOR)},
      {"p <<= q", b(ASSLSHIFT)},
      {"p >>= q", b(ASSRSHIFT)},
      {"E<> p", u(EF)},
      {"E[] p", u(EG)},
      {"A<> p", u(AF)},
      {"A[] p", u(AG)},
      {"p --> q", b(LEADSTO)},
      {"A[p U q] ", b(A_UNTIL)},
      {"A[p W q] ", b(A_WEAKUNTIL)},
      {"A[]* p", u(AG_MULT)},
      {"E<>* p", u(EF_MULT)},
      {"A[] ((p) and A<> q) ", b(AG_AND_AF)},
      {"control: p", u(CONTROL)},
      {"{ p} control: q", b(CONTROL_WITH_SET)},
      {"E<> control: p", u(EF_CONTROL)},
      {"control_t*(p,q): a", E::createTernary(CONTROL_TOPT, p, q, a)},
      {"control_t*(p): q", b(CONTROL_TOPT_DEF1)},
      {"control_t*: p", u(CONTROL_TOPT_DEF2)},
      {"consistency: p : q", b(CONSISTENCY)},
      {"{p}{q}", b(BRACE_PAIR)},
      {"implementation: p", u(IMPLEMENTATION)},
      {"specification: p", u(SPECIFICATION)},
      {"(p + q)", E::createNary(PLUS_LIST, {p, q})},
      {"sup{p}: q", b(SUP_VAR)},
      {"inf{p}: q", b(INF_VAR)},
      {"p", p},
      {"p[q]", b(ARRAY)},
      {"p++", u(POST_INCREMENT)},
      {"++p", u(PRE_INCREMENT)},
      {"p--", u(POST_DECREMENT)},
      {"--p", u(PRE_DECREMENT)},
      {"-p", u(UNARY_MINUS)},
      {"p, q", E::createNary(LIST, {p, q})},
      {"p ? q : a", E::createTernary(INLINE_IF, p, q, a)},
      {"p, q", b(COMMA)},
      {"p!", E::createSync(p, 1)},
      {"deadlock", E::createDeadlock()},
      {"p(q)", E::createNary(FUNCALL, {p, q})},
      {"MITL: p", u(MITL_FORMULA)},
      {"pR[q;a]p", E::createNary(MITL_RELEASE, {p, q, a, p})},
      {"pU[q;a]p", E::createNary(MITL_UNTIL, {p, q, a, p})},
      {"p/\\q", b(MITL_CONJ)},
      {"p\\/q", b(MITL_DISJ)},
      {"X(p)", u(MITL_NEXT)},
      {"p", u(MITL_ATOM)},
      {"SPAWN", E::createNary(SPAWN, {p, q})},
      {"EXIT", E::createExit()},
      {"numof(p)", u(NUMOF)},
      {"forall (p : q )( a)", E::createTernary(FORALL_DYNAMIC, p, q, a)},
      {"exists (p : q )( a)", E::createTernary(EXISTS_DYNAMIC, p, q, a)},
      {"sum (p : q )( a)", E::createTernary(SUM_DYNAMIC, p, q, a)},
      {"foreach (p : q )( a)", E::createTernary(FOREACH_DYNAMIC, p, q, a)},
      {"q.p", b(DYNAMIC_EVAL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.expr.toString(), c.want);
  }
}

TEST_F(Printing, AssignmentNotationFollowsTheFlag) {
  const E e = bin(ASSIGN, id("x"), bin(PLUS, id("y"), num(1)));
  EXPECT_EQ(e.toString(false), "x = y + 1");
  EXPECT_EQ(e.toString(true), "x := y + 1");
  // Only ASSIGN changes with the flag, also deep inside a tree.
  const E nested = E::createNary(LIST, {e, bin(ASSPLUS, id("a"), num(2))});
  EXPECT_EQ(nested.toString(true), "x := y + 1, a += 2");
  std::ostringstream out;
  out << e;
  EXPECT_EQ(out.str(), "x = y + 1");
  EXPECT_EQ(E().toString(), "");
}

// The child just before the bound selects how the bound is written: constant 0 gives #<=, constant
// 1 gives <=, and an identifier is printed in front, as in x<=10. It is child 0 in the PROBA kinds
// but child 1 in SIMULATE, where child 0 supplies the 1 in 1x.
TEST_F(Printing, QueryForms) {
  const E step = num(0);
  const E time = num(1);
  const E ten = num(10);
  const E p = id("p");
  EXPECT_EQ(E::createNary(PROBA_QUANT_DIAMOND, {time, ten, p, E::createDouble(0)}).toString(),
            "Pr[<=10](<> p) ?");
  EXPECT_EQ(E::createNary(PROBA_QUANT_DIAMOND, {step, ten, p, E::createDouble(0)}).toString(),
            "Pr[#<=10](<> p) ?");
  EXPECT_EQ(E::createNary(PROBA_QUAL_BOX, {id("x"), ten, p, E::createDouble(0.25)}).toString(),
            "Pr[x<=10]([] p) >= 0.250000");
  // Child 4 picks the word: 1 gives max and 0 gives min. Child 2 is the 100 after the semicolon,
  // child 3 the expression after the colon.
  EXPECT_EQ(E::createNary(PROBA_EXPECTED, {time, ten, num(100), id("a"), num(1)}).toString(),
            "E[<=10; 100] (max: a)");
  EXPECT_EQ(E::createNary(PROBA_EXPECTED, {step, ten, num(100), id("a"), num(0)}).toString(),
            "E[#<=10; 100] (min: a)");
  // Children from index 3 on are joined with commas inside the braces. With none of them, as in
  // the next case, the empty braces remain.
  EXPECT_EQ(E::createNary(SIMULATE, {num(1), time, ten, id("x"), id("y")}).toString(),
            "simulate[1x <=10]{x, y}");
  EXPECT_EQ(E::createNary(SIMULATE, {num(1), time, ten}).toString(), "simulate[1x <=10]{}");
  EXPECT_EQ(E::createNary(MITL_UNTIL, {p, num(0), num(5), id("q")}).toString(), "pU[0;5]q");
  EXPECT_EQ(E::createNary(MITL_RELEASE, {p, num(0), num(5), id("q")}).toString(), "pR[0;5]q");
  EXPECT_EQ(E::createUnary(MITL_FORMULA, E::createUnary(MITL_ATOM, p)).toString(), "MITL: p");
}

TEST_F(Printing, DoublesAreNotCut) {
  // In fixed notation 1e70 has 71 digits, a point and six decimals: 1 + 70 + 7 = 78 characters.
  // The length alone is compared, because 1e70 has no exact double and its lower digits need not
  // be zeros.
  EXPECT_EQ(E::createDouble(1e70).toString().size(), std::string("1").size() + 70 + 7);
}

// The declared type is written from the outside in: const, then the label if there is one, then
// the range with its bounds in quotes. The printer reads it from the identifier that is the
// quantifier's first child.
TEST_F(Printing, QuantifierAndDot) {
  // The type of a bound variable prints as its debug text, the const the builders put above it
  // included.
  const type_t range = type_t::createRange(type_t::createPrimitive(INT), num(0), num(3));
  const E i = E::createIdentifier(frame.addSymbol("i", type_t::createPrefix(range, CONSTANT)));
  EXPECT_EQ(E::createBinary(FORALL, i, bin(LT, i, num(4))).toString(),
            "forall (i:(const (range (int) \"0\" \"3\"))) i < 4");
  const type_t named = type_t::createPrefix(type_t::createLabel(range, "id_t"), CONSTANT);
  const E k = E::createIdentifier(frame.addSymbol("k", named));
  EXPECT_EQ(E::createBinary(EXISTS, k, bin(EQ, k, num(1))).toString(),
            "exists (k:(const (label id_t:(range (int) \"0\" \"3\")))) k == 1");

  const type_t record = type_t::createRecord(
      {type_t::createPrimitive(INT), type_t::createPrimitive(BOOL)}, {"f", "g"});
  // createDot stores a position and the printer takes the name from the record type: fields count
  // from 0, so index 1 is g. The const prefix around the record does not hide its fields.
  const E s = E::createIdentifier(frame.addSymbol("s", type_t::createPrefix(record, CONSTANT)));
  EXPECT_EQ(E::createDot(s, 1).toString(), "s.g");
  // A DOT over a value that is neither record nor process writes nothing.
  EXPECT_EQ(E::createDot(id("a"), 0).toString(), "");
}

// These kinds make toString throw a std::runtime_error, with one of two messages depending on the
// kind. In the nested case the failing child sits under a printable PLUS, and its exception passes
// through, so the caller gets no partial text.
TEST_F(Printing, KindsWithoutTextThrow) {
  struct Case {
    const char* name;
    E expr;
    const char* message;
  };
  const Case cases[] = {
      {"compare", E::createNary(PROBA_COMPARE, {}), "Strange expression"},
      {"box", E(BOX, position_t()), "Strange expression"},
      {"unprinted", E::createUnary(UNPRINTED_UNARY_66, id("a")), "Strange expression"},
      {"type kind", E(INT, position_t()), "Strange expression"},
      {"scenario", E::createUnary(SCENARIO, id("a")), "Strange exception"},
      {"scenario leadsto", bin(SCENARIO_LEADSTO, id("a"), id("b")), "Strange exception"},
      {"nested", bin(PLUS, num(1), E::createUnary(SCENARIO, id("a"))), "Strange exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_THROW would check the type but not the message, so the exception is caught by hand.
    try {
      c.expr.toString();
      ADD_FAILURE() << "printed";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// A higher number binds tighter: AND at 25 is above OR at 22, which is why a && b || c prints bare
// while a && (b || c) keeps its parentheses.
TEST(Precedence, LadderAndFailures) {
  struct Case {
    kind_t kind;
    int32_t want;
  };
  // Zero and -1 are ordinary results, as for SYNC and LIST. A kind without a precedence is
  // reported by an exception, not by a negative number.
  const Case cases[] = {{PLUS, 70},       {MULT, 80},      {AND, 25},      {OR, 22},
                        {XOR, 20},        {INLINE_IF, 15}, {FRACTION, 14}, {ASSIGN, 10},
                        {FORALL, 8},      {PLUS_LIST, 7},  {EF, 6},        {SCENARIO, 5},
                        {COMMA, 4},       {SUP_VAR, 3},    {SYNC, 0},      {LIST, -1},
                        {PROCESSVAR, -1}, {FUNCALL, 110},  {DOT, 100},     {SIMULATE, 50},
                        {BRACE_PAIR, 60}, {BIT_AND, 37},   {BIT_XOR, 35},  {BIT_OR, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(expression_t::getPrecedence(c.kind), c.want);
  }
  // 108, 111 and 144 belong to the run from 108 to 144 that KindTable marks kNone throughout. 163
  // and 500 lie past the entries listed there, which are numbered 0 to 162.
  for (int kind : {66, 71, 74, 75, 76, 78, 108, 111, 144, 152, 153, 163, 500}) {
    SCOPED_TRACE(kind);
    EXPECT_THROW(expression_t::getPrecedence(kind_t(kind)), std::runtime_error);
  }
}

// The kind table: child counts (-1: the count is the node's own, as for lists) and precedences
// (kNone: the lookup fails), one entry per kind in numbering order.
TEST(KindTable, ChildCountsAndPrecedences) {
  // Lies far from real results, since -1 is a genuine precedence and could not stand for a failed
  // lookup.
  constexpr int kNone = INT32_MIN;
  // A kind inserted in the middle of the numbering shifts the later entries of both arrays. The
  // compiler rejects too many entries but fills missing ones at the end with 0, so a kind appended
  // without an entry is tested against zero children and precedence 0.
  const int childCounts[kKindCount] = {
      2,  2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  1, 2, 2,  2,  2, 2, 2, 2, 2,  2, 2, 2, -1,
      -1, 2, 1, 2, 2,  2, 1, 1, 1, 1, 1, 1, 1, 1, 2,  1, 1, 2,  2,  2, 2, 2, 2, 2,  2, 2, 2, 2,
      1,  1, 1, 1, 2,  2, 2, 1, 1, 2, 1, 4, 4, 4, 4,  8, 5, -1, -1, 0, 0, 1, 2, 2,  1, 3, 2, 1,
      2,  2, 1, 1, -1, 2, 2, 1, 2, 0, 0, 2, 1, 1, 1,  1, 1, -1, 1,  3, 2, 1, 0, -1, 0, 0, 0, 0,
      0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  0,  0, 0, 0, 0, 0,  0, 0, 0, 0,
      0,  0, 0, 0, 0,  1, 4, 4, 2, 2, 1, 1, 3, 3, -1, 0, 1, 3,  3,  3, 3, 2, 0,
  };
  const int precedences[kKindCount] = {
      70,    70,    80,    80,    80,    37,    30,    35,    60,    60,    25,    22,    20,
      55,    55,    100,   14,    50,    50,    40,    40,    50,    50,    50,    50,    50,
      50,    7,     7,     7,     90,    8,     8,     8,     100,   100,   100,   100,   100,
      100,   100,   100,   100,   100,   100,   10,    10,    10,    10,    10,    10,    10,
      10,    10,    10,    10,    6,     6,     6,     6,     5,     7,     7,     6,     6,
      7,     kNone, 3,     3,     3,     3,     kNone, 3,     50,    kNone, kNone, kNone, 3,
      kNone, 3,     3,     3,     3,     3,     7,     60,    7,     7,     7,     3,     3,
      5,     5,     110,   110,   100,   100,   100,   100,   100,   90,    -1,    100,   15,
      4,     0,     110,   110,   kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
      kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
      kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
      kNone, kNone, -1,    -1,    -1,    -1,    -1,    -1,    -1,    kNone, kNone, -1,    -1,
      -1,    -1,    -1,    -1,    -1,    -1,    -1,
  };
  // Eight is the largest fixed count in childCounts, so this vector holds enough children for each
  // kind.
  std::vector<expression_t> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(expression_t::createConstant(i));
  for (int kind = 0; kind < kKindCount; ++kind) {
    SCOPED_TRACE(kind);
    const expression_t listed =
        expression_t::createNary(kind_t(kind), {eight.begin(), eight.begin() + 3});
    const expression_t full = expression_t::createNary(kind_t(kind), eight);
    if (childCounts[kind] < 0) {
      EXPECT_EQ(listed.getSize(), 3u);
    } else {
      // A fixed count wins over the number of children handed in: kind 0 receives eight and still
      // reports 2.
      EXPECT_EQ(full.getSize(), size_t(childCounts[kind]));
    }
    if (precedences[kind] == kNone) {
      EXPECT_THROW(expression_t::getPrecedence(kind_t(kind)), std::runtime_error);
    } else {
      EXPECT_EQ(expression_t::getPrecedence(kind_t(kind)), precedences[kind]);
    }
  }
}

}  // namespace
}  // namespace QELT
