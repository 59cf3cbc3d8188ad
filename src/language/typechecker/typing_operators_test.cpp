/*
 * Builds operator expressions as trees, runs them through the checker and compares the outcome
 * with tables of expected kinds or expected error records. Accepted rows must return true, carry
 * the expected type kind and record nothing; refused rows must return false and record the listed
 * messages at the listed nodes. The rows share one system per test, so its errors are cleared
 * between rows. The last tests leave the tables to cover repeated checks, nodes the operator rules
 * leave alone and nodes that lack operands.
 */
#include <gtest/gtest.h>

#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

// The text serves as the trace label alone and is never parsed. The tree in expr is what gets
// checked, so an edit to one has to be repeated in the other.
struct TypedCase {
  const char* text;
  X expr;
  kind_t kind;
};

// Each expected record pairs a path of child indexes, starting at the root of expr, with a
// message. An empty path is the root itself; {0, 0} in sqrt(x + ch) + 1 goes to the sqrt and then
// to its operand x + ch.
struct ErrorCase {
  const char* text;
  X expr;
  std::vector<ExpectedRecord> errors;
};

class OperatorTyping : public TypingTest {
 protected:
  void expectTyped(const std::vector<TypedCase>& cases) {
    for (const TypedCase& c : cases) {
      SCOPED_TRACE(c.text);
      // The check has to run before the kind is read, because it stores the computed type in the
      // node.
      EXPECT_TRUE(check(c.expr));
      EXPECT_EQ(c.expr.e.getType().getKind(), c.kind);
      EXPECT_EQ(errorMessages(), std::vector<std::string>());
      // Without this, the messages of one failing row would also fail the rows after it.
      system.clearErrors();
    }
  }

  void expectRefused(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_FALSE(check(c.expr));
      expectErrors(c.expr, c.errors);
      system.clearErrors();
    }
  }

  // Gives an operand of class formula, which a conjunction accepts but a disjunction or a negation
  // does not.
  X ef(const X& e) { return op(EF, e); }
};

TEST_F(OperatorTyping, ArithmeticMixesIntegersClocksAndDoubles) {
  X x = var("x"), y = var("y"), i = var("i"), d = var("d"), b = var("b");
  // Clock arithmetic keeps a clock class just for the shapes the rules name, and other numeric
  // mixes fall through to DOUBLE. So x - 1 is CLOCK but 1 - x is DOUBLE, and true + x is DOUBLE
  // because the clock rule wants an integer, not a boolean.
  expectTyped({
      {"true + 1", boolean(true) + 1, INT},
      {"i % 3", i % 3, INT},
      {"b & i", b & i, INT},
      {"x + 1", x + 1, CLOCK},
      {"1 + x", 1 + x, CLOCK},
      {"x - 1", x - 1, CLOCK},
      {"1 - x", 1 - x, DOUBLE},
      {"x - y", x - y, DIFF},
      {"x - y + 1", x - y + 1, DIFF},
      {"1 + (x - y)", 1 + (x - y), DIFF},
      {"(x - y) - 1", (x - y) - 1, DIFF},
      {"x + y", x + y, DOUBLE},
      {"x * 2", x * 2, DOUBLE},
      {"true + x", boolean(true) + x, DOUBLE},
      {"d / i", d / i, DOUBLE},
      {"i / 2", i / 2, INT},
      {"min(i, 2)", op(MIN, i, 2), INT},
      {"max(d, i)", op(MAX, d, i), DOUBLE},
      {"-i", -i, INT},
      {"-b", -b, INT},
      {"-x", -x, DOUBLE},
      {"x'", rate(x), RATE},
      {"c'", rate(var("c")), RATE},
      {"1 : 2", op(FRACTION, 1, 2), FRACTION},
  });
}

TEST_F(OperatorTyping, ComparisonsBecomeClockConstraintsOfTheRightClass) {
  X x = var("x"), y = var("y"), i = var("i"), j = var("j"), d = var("d");
  // Operand order and bound type both matter here. A double bound makes an invariant with < and
  // <=, but x >= 1.5 misses the integer-only rule for >= and ends as a plain numeric comparison,
  // BOOL. Equality with 1.5 falls through in the same way.
  expectTyped({
      {"i < j", i < j, BOOL},
      {"x < 5", x < 5, INVARIANT},
      {"5 < x", 5 < x, INVARIANT},
      {"x >= 5", x >= 5, INVARIANT},
      {"5 > x", 5 > x, INVARIANT},
      {"x <= y", x <= y, INVARIANT},
      {"x - y <= 3", x - y <= 3, INVARIANT},
      {"x < 1.5", x < dbl(1.5), INVARIANT},
      {"x >= 1.5", x >= dbl(1.5), BOOL},
      {"x == 5", x == 5, GUARD},
      {"x == y", x == y, GUARD},
      {"x - y == 2", x - y == 2, GUARD},
      {"x == 1.5", x == dbl(1.5), BOOL},
      {"x != 5", x != 5, CONSTRAINT},
      {"x - y != 1", x - y != 1, CONSTRAINT},
      {"x != y", x != y, CONSTRAINT},
      {"i == d", i == d, BOOL},
      {"x - y < x - y", x - y < x - y, BOOL},
      {"x' == 0", rate(x) == 0, INVARIANT_WR},
      {"0 == c'", 0 == rate(var("c")), INVARIANT_WR},
      {"x' == d", rate(x) == d, INVARIANT_WR},
      {"ch == ch", var("ch") == var("ch"), BOOL},
      {"r == r", var("r") == var("r"), BOOL},
      {"a != a", var("a") != var("a"), BOOL},
      {"s == s2", var("s") == var("s2"), BOOL},
  });
}

// Two clock terms are compared by a constraint on their difference, as the difference form is.
// A constraint keeps one clock on each side, so two differences, or a difference and a clock, are
// compared as values; arrays holding clocks are not compared at all.
TEST_F(OperatorTyping, ComparisonsOfTwoClockTermsAreTypedAsTheirDifferenceForms) {
  declare("xa", type_t::createArray(prim(CLOCK), intRange(0, 1)));
  declare("xb", type_t::createArray(prim(CLOCK), intRange(0, 1)));
  declare("cm",
          type_t::createArray(type_t::createArray(prim(CLOCK), intRange(0, 1)), intRange(0, 1)));
  declare("cr", type_t::createRecord({plainInt(), prim(CLOCK)}, {"n", "k"}));
  X x = var("x"), y = var("y"), b = var("b");
  // The subscript has the element type of the array, so xa[0] reaches the comparison rules as a
  // CLOCK, while xa as a whole does not.
  const auto at = [this](const char* name, int index) { return op(ARRAY, var(name), index); };
  // Operands are typed before the comparison. In x - 1 != 2 + y both sides have become CLOCK by
  // then, so the two-clock rule applies. In x - y != x a DIFF meets a CLOCK, no constraint rule
  // matches, and the numeric fallback gives BOOL.
  expectTyped({
      {"x != y", x != y, CONSTRAINT},
      {"x - y != 0", x - y != 0, CONSTRAINT},
      {"x != y + 1", x != y + 1, CONSTRAINT},
      {"y + 1 != x", y + 1 != x, CONSTRAINT},
      {"x - 1 != 2 + y", x - 1 != 2 + y, CONSTRAINT},
      {"xa[0] != xa[1]", at("xa", 0) != at("xa", 1), CONSTRAINT},
      {"(b ? x : y) != x", ite(b, x, y) != x, CONSTRAINT},
      {"!(x != y)", !(x != y), CONSTRAINT},
      {"x == y + 1", x == y + 1, GUARD},
      {"x - y != x - y", x - y != x - y, BOOL},
      {"x - y == x - y", x - y == x - y, BOOL},
      {"x - y != x", x - y != x, BOOL},
      {"y == x - y", y == x - y, BOOL},
      {"x != 1.5", x != dbl(1.5), BOOL},
      {"b != x", b != x, BOOL},
  });
  // The last two rows show that a constraint is not an integral value: it can be neither added to
  // a number nor used as the condition of an inline if.
  expectRefused({
      {"xa == xb", var("xa") == var("xb"), {{{}, "$Type_error"}}},
      {"xa != xb", var("xa") != var("xb"), {{{}, "$Type_error"}}},
      {"cm == cm", var("cm") == var("cm"), {{{}, "$Type_error"}}},
      {"cr != cr", var("cr") != var("cr"), {{{}, "$Type_error"}}},
      {"(x != y) + 1", (x != y) + 1, {{{}, "$Type_error"}}},
      {"(x != y) ? 1 : 0",
       ite(x != y, 1, 0),
       {{{}, "$First_argument_of_inline_if_must_be_an_integer"}}},
  });
}

TEST_F(OperatorTyping, LogicKeepsTheWeakestCommonClass) {
  X x = var("x"), y = var("y"), b = var("b");
  // A conjunction takes the first class that holds for both sides, so x == 5 && y < 3 is a GUARD.
  // A disjunction of two clock constraints drops to CONSTRAINT, and keeps the class of one side
  // when the other is a plain boolean.
  expectTyped({
      {"1 && 2", X(1) && X(2), BOOL},
      {"!b", !b, BOOL},
      {"b xor true", op(XOR, b, boolean(true)), BOOL},
      {"x < 5 && y < 3", (x < 5) && (y < 3), INVARIANT},
      {"x == 5 && y < 3", (x == 5) && (y < 3), GUARD},
      {"x != 5 && b", (x != 5) && b, CONSTRAINT},
      {"x' == 0 && x < 5", (rate(x) == 0) && (x < 5), INVARIANT_WR},
      {"x < 5 || y < 3", (x < 5) || (y < 3), CONSTRAINT},
      {"b || x < 5", b || (x < 5), INVARIANT},
      {"x < 5 || b", (x < 5) || b, INVARIANT},
      {"b || x' == 1", b || (rate(x) == 1), INVARIANT_WR},
      {"b || x == 5", b || (x == 5), GUARD},
      {"!(x < 5)", !(x < 5), CONSTRAINT},
      {"!(x == 5)", !(x == 5), CONSTRAINT},
      {"E<> b && E<> x < 5", ef(b) && ef(x < 5), FORMULA},
      {"b && E<> b", b && ef(b), FORMULA},
  });
}

TEST_F(OperatorTyping, FloatingPointFunctionsAndConditional) {
  X i = var("i"), j = var("j"), b = var("b"), x = var("x"), y = var("y");
  expectTyped({
      {"sqrt(b)", op(SQRT, b), DOUBLE},
      {"ceil(1.5)", op(CEIL, dbl(1.5)), DOUBLE},
      {"floor(i)", op(FLOOR, i), DOUBLE},
      {"random(5)", op(RANDOM, 5), DOUBLE},
      {"pow(x, 2)", op(POW, x, 2), DOUBLE},
      {"b ? x : y", ite(b, x, y), CLOCK},
  });
  // The conditional takes its first branch's type handle, range included.
  X choice = ite(b, i, j);
  ASSERT_TRUE(check(choice));
  // Comparing whole types and not just kinds shows that the range of i survives; a bare INT result
  // would fail here.
  EXPECT_TRUE(choice.e.getType() == i.e.getType());
  EXPECT_TRUE(choice.e.getType().is(RANGE));
}

TEST_F(OperatorTyping, IllTypedOperatorsReportOnceAtTheFaultyNode) {
  X x = var("x"), y = var("y"), i = var("i"), d = var("d"), b = var("b"), ch = var("ch");
  // A node above a failed operand adds no message of its own: 1 + (x < ch) reports at the
  // comparison alone. Siblings are still both visited, so (x < ch) + (y + ch) gives two records,
  // left before right. The conjunction x' == 0 && x == 5 fails because a rate invariant and a
  // guard share no class.
  expectRefused({
      {"x + ch", x + ch, {{{}, "$Type_error"}}},
      {"d % i", d % i, {{{}, "$Type_error"}}},
      {"x & 1", x & 1, {{{}, "$Type_error"}}},
      {"i'", rate(i), {{{}, "$Type_error"}}},
      {"1 : x", op(FRACTION, 1, x), {{{}, "$Type_error"}}},
      {"x' == 0 && x == 5", (rate(x) == 0) && (x == 5), {{{}, "$Type_error"}}},
      {"E<> b || E<> b", ef(b) || ef(b), {{{}, "$Type_error"}}},
      {"!(E<> b)", !ef(b), {{{}, "$Type_error"}}},
      {"!(x' == 0)", !(rate(x) == 0), {{{}, "$Type_error"}}},
      {"ch == uch", ch == var("uch"), {{{}, "$Type_error"}}},
      {"s == t", var("s") == var("t"), {{{}, "$Type_error"}}},
      {"sqrt(ch)", op(SQRT, ch), {{{0}, "$Number_expected"}}},
      {"pow(ch, ch)", op(POW, ch, var("ch")), {{{1}, "$Number_expected"}}},
      {"pow(ch, 2)", op(POW, ch, 2), {{{0}, "$Number_expected"}}},
      {"(x < 5) ? i : i",
       ite(x < 5, i, i),
       {{{}, "$First_argument_of_inline_if_must_be_an_integer"}}},
      {"b ? x : i", ite(b, x, i), {{{}, "$Incompatible_arguments_to_inline_if"}}},
      {"1 + (x < ch)", 1 + (x < ch), {{{1}, "$Type_error"}}},
      {"(x < ch) + (y + ch)",
       (x < ch) + (y + var("ch")),
       {{{0}, "$Type_error"}, {{1}, "$Type_error"}}},
      {"sqrt(x + ch) + 1", op(SQRT, x + ch) + 1, {{{0, 0}, "$Type_error"}}},
      {"control: E<> b", op(CONTROL, ef(b)), {{{}, "$Type_error"}}},
  });
}

TEST_F(OperatorTyping, FailedNodesKeepTheirTypeAndRetypingRepeatsTheErrors) {
  X sum = var("x") + var("ch");
  EXPECT_FALSE(check(sum));
  // The failed sum is left without a type, and the second check finds the fault again instead of
  // reusing the first result, hence two equal messages.
  EXPECT_TRUE(sum.e.getType().empty());
  EXPECT_FALSE(check(sum));
  EXPECT_EQ(errorMessages(), (std::vector<std::string>{"$Type_error", "$Type_error"}));
}

TEST_F(OperatorTyping, LeavesAndBuilderTypedNodesComeBackUnchanged) {
  // An empty expression counts as well typed, so callers may pass an absent one.
  EXPECT_TRUE(checker().checkExpression(expression_t()));

  X deadlock = expression_t::createDeadlock(nextPosition());
  X sync = expression_t::createSync(var("ch"), 1, nextPosition());
  X member = expression_t::createDot(var("r"), 0, nextPosition(), plainInt());
  X list = nary(LIST, {var("i"), var("ch")}, prim(RECORD));
  X untyped = expression_t::createIdentifier(symbol_t(), nextPosition());
  for (const X& e : {deadlock, sync, member, list, untyped}) {
    // Taken before the check, since the check could overwrite the type in the node.
    const type_t before = e.e.getType();
    EXPECT_TRUE(check(e));
    EXPECT_TRUE(e.e.getType() == before);
  }
  EXPECT_EQ(deadlock.e.getType().getKind(), CONSTRAINT);
  EXPECT_EQ(errorMessages(), std::vector<std::string>());
}

TEST_F(OperatorTyping, MalformedNodeWithMissingOperandsIsATypeErrorNotACrash) {
  // The rule for PLUS reads its second operand unconditionally, so a node with one operand must be
  // refused before that rule runs.
  X lonely = expression_t::createNary(PLUS, {var("i").e}, nextPosition());
  EXPECT_FALSE(check(lonely));
  expectErrors(lonely, {{{}, "$Type_error"}});
  system.clearErrors();
  // Here the operand count is right but the second operand is empty, which has to be refused in
  // the same way.
  X hollow = op(PLUS, var("i"), expression_t());
  EXPECT_FALSE(check(hollow));
  expectErrors(hollow, {{{}, "$Type_error"}});
}

// Whatever its kind, a node one operand short of what its kind has is never typed by a rule: it is
// refused with "$Type_error", or keeps the type its builder gave it.
TEST_F(OperatorTyping, NodeShortOfAnOperandIsNeverTypedByARule) {
  for (int32_t k = 0; k < kKindCount; ++k) {
    const KindInfo& info = kindInfo(k);
    // A kind without operands cannot be one short.
    if (info.operands == 0) continue;
    SCOPED_TRACE(info.name);
    std::vector<X> operands;
    // Starting at 1 leaves out exactly one operand: a kind with three gets the two integers 1 and
    // 2, and a kind with one gets none.
    for (int32_t i = 1; i < info.operands; ++i) operands.push_back(X(i));
    const X node = nary(info.kind, operands);
    const type_t built = node.e.getType();
    // Either outcome is accepted, but success must leave the builder's type untouched and record
    // nothing, while failure must give a single type error at the node itself.
    if (check(node)) {
      EXPECT_TRUE(node.e.getType() == built);
      EXPECT_EQ(errorMessages(), std::vector<std::string>());
    } else {
      expectErrors(node, {{{}, "$Type_error"}});
    }
    system.clearErrors();
  }
}

}  // namespace
}  // namespace typing_test
