// MITL formulas built from parsed formula trees.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler/compiler_test_support.h"
#include "language/kinds.h"

namespace compiler_test {
namespace {

using QELT::expression_t;

// The wrapper matters: buildMitl compiles a plain expression only beneath MITL_ATOM, and a bare
// comparison ends in its default branch, which throws.
expression_t atom(CompiledModel& model, const char* text) {
  return expression_t::createUnary(QELT::MITL_ATOM, model.parse(text));
}

// The bounds sit between the two formulas, because buildMitl reads children 0 and 3 as operands
// and children 1 and 2 as lower and upper bound.
expression_t until(const expression_t& left, const expression_t& lower, const expression_t& upper,
                   const expression_t& right) {
  return expression_t::createNary(QELT::MITL_UNTIL, {left, lower, upper, right});
}

TEST(MitlBuilding, UntilTakesItsBoundsAsCompileTimeValues) {
  CompiledModel model("const int LOW = 2;\nint[0,3] n = 1;\nint[0,3] m;");
  const expression_t formula = until(atom(model, "n > 0"), model.parse("LOW"),
                                     model.parse("LOW + 3"), atom(model, "m == 2"));
  ObjectRef<MitlExpr> built = model.compiler->buildMitl(formula);
  const auto* node = dynamic_cast<const MitlUntil*>(built.get());
  // The cast gives null for any other node type, so the test must stop here before node is
  // dereferenced.
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getLower(), 2.0);
  // LOW + 3 is folded while the tree is built: 2 + 3 is stored as 5.0, and no expression is left
  // to evaluate during a run.
  EXPECT_EQ(node->getUpper(), 5.0);
  EXPECT_EQ(node->getStrict(), 0);
  std::ostringstream text;
  built->print(text);
  EXPECT_EQ(text.str(), "(n > 0U[2;5]m == 2)");
  // The atoms are compiled predicates of the model: n > 0 holds initially, m == 2 does not.
  const auto* left = dynamic_cast<const MitlAtom*>(node->getLeft().get());
  const auto* right = dynamic_cast<const MitlAtom*>(node->getRight().get());
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_NE(left->getPredicate()->evaluate(*model.state), 0);
  EXPECT_EQ(right->getPredicate()->evaluate(*model.state), 0);
}

TEST(MitlBuilding, EveryFormKeepsItsShapeWhenPrinted) {
  CompiledModel model("int[0,3] n = 1;");
  const expression_t a = atom(model, "n == 1");
  const expression_t b = atom(model, "n == 2");
  // a and b each occur twice in the finished formula. buildMitl makes a new atom node at each
  // visit, so sharing parsed subtrees is harmless here.
  const expression_t conj = expression_t::createBinary(QELT::MITL_CONJ, a, b);
  const expression_t next = expression_t::createUnary(QELT::MITL_NEXT, b);
  const expression_t disj = expression_t::createBinary(QELT::MITL_DISJ, conj, next);
  const expression_t release =
      expression_t::createNary(QELT::MITL_RELEASE, {disj, model.parse("0"), model.parse("4"), a});
  std::ostringstream text;
  model.compiler->buildMitl(release)->print(text);
  // From the inside out, the conjunction and the next each print their own parentheses, the
  // disjunction encloses both, and the release adds R[0;4] before the bare atom.
  EXPECT_EQ(text.str(), "(((n == 1/\\n == 2)\\/(X n == 2))R[0;4]n == 1)");
}

TEST(MitlBuilding, RefusesANodeThatIsNoFormula) {
  CompiledModel model("int[0,3] n = 1;");
  const expression_t comparison = model.parse("n > 1");
  EXPECT_EQ(messageOf<Bug>([&] { model.compiler->buildMitl(comparison); }), "Not an MITL formula");
  // Also below an operator: the operand of next must itself be a formula.
  const expression_t next = expression_t::createUnary(QELT::MITL_NEXT, comparison);
  // buildMitl recurses into the operand before it creates the MitlNext, so the inner call's Bug
  // arrives with its message unchanged.
  EXPECT_EQ(messageOf<Bug>([&] { model.compiler->buildMitl(next); }), "Not an MITL formula");
}

}  // namespace
}  // namespace compiler_test
