// Formulas with clocks built into runtime expression trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "compiler/compiler_test_support.h"
#include "model/clock_expr.h"
#include "model/clock_query_expr.h"

namespace compiler_test {
namespace {

// The tests rely on the clocks being declared first and in this order: x is clock 1 and y is clock
// 2 wherever an index appears. The upper bounds of big and fits differ by one and lie on the two
// sides of the accepted clock range.
const char* kModel = R"(
clock x;
clock y;
int[0,3] n = 1;
int[0,1073741823] big;
int[0,1073741822] fits;
double d = 1.5;
)";

// One difference constraint: clock i - clock j < bound, or <= bound when strict is false. Index 0
// stands for constant zero, so {1, 0, 5, true} is x < 5.
struct TermValues {
  int32_t i;
  int32_t j;
  int32_t bound;
  bool strict;
};

// The left or right operand of an AndExpr or OrExpr; null for any other node.
const Expression* operandOf(const Expression* e, bool left) {
  if (const auto* both = dynamic_cast<const AndExpr*>(e)) {
    return (left ? both->getLeft() : both->getRight()).get();
  }
  if (const auto* either = dynamic_cast<const OrExpr*>(e)) {
    return (left ? either->getLeft() : either->getRight()).get();
  }
  return nullptr;
}

// A term's bound is an expression, not a number, so it needs a state: n + 1 gives 2 because n
// starts at 1.
TermValues valuesOf(CompiledModel& model, const ClockConstraintTerm& term) {
  return {term.clockI->evaluate(*model.state), term.clockJ->evaluate(*model.state),
          term.bound->evaluate(*model.state), term.strict};
}

TEST(PropertyExpressions, ComparisonsBecomeNormalisedClockConstraints) {
  CompiledModel model(kModel);
  struct Case {
    const char* text;
    std::vector<TermValues> terms;
  };
  // Lower bounds are turned round to fit the one form: x - y >= 2 becomes y - x <= -2. An equality
  // needs both directions, so x == 3 gives x <= 3 and then -x <= -3, and that order is checked
  // too.
  const Case cases[] = {
      {"x < 5", {{1, 0, 5, true}}},
      {"5 > x", {{1, 0, 5, true}}},
      {"x - y >= 2", {{2, 1, -2, false}}},
      {"x <= n + 1", {{1, 0, 2, false}}},
      {"x == 3", {{1, 0, 3, false}, {0, 1, -3, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectRef<Expression> e = model.compiler->buildExpression(model.parse(c.text), nullptr);
    auto* clock = dynamic_cast<ClockExpr*>(e.get());
    ASSERT_NE(clock, nullptr);
    const std::vector<ClockConstraintTerm> terms = clock->getTerms();
    ASSERT_EQ(terms.size(), c.terms.size());
    for (size_t k = 0; k < terms.size(); ++k) {
      const TermValues got = valuesOf(model, terms[k]);
      EXPECT_EQ(got.i, c.terms[k].i);
      EXPECT_EQ(got.j, c.terms[k].j);
      EXPECT_EQ(got.bound, c.terms[k].bound);
      EXPECT_EQ(got.strict, c.terms[k].strict);
    }
  }
  // x != 3 holds on both sides of 3, which no conjunction of difference bounds can express, so it
  // has to become a disjunction.
  EXPECT_NE(
      dynamic_cast<OrExpr*>(model.compiler->buildExpression(model.parse("x != 3"), nullptr).get()),
      nullptr);
  EXPECT_NE(dynamic_cast<DoubleClockExpr*>(
                model.compiler->buildExpression(model.parse("x < d"), nullptr).get()),
            nullptr);
}

TEST(PropertyExpressions, BoundsOutsideTheClockRangeAreRefused) {
  CompiledModel model(kModel);
  EXPECT_EQ(messageOf<CompileError>(
                [&] { model.compiler->buildExpression(model.parse("x < big"), nullptr); }),
            "$Out_of_range_clock_constraint");
  EXPECT_EQ(messageOf<CompileError>(
                [&] { model.compiler->buildExpression(model.parse("x < fits"), nullptr); }),
            "");
}

TEST(PropertyExpressions, BuiltFormulasHoldWhereTheClockValuesSatisfyThem) {
  CompiledModel model(kModel);
  struct Case {
    const char* text;
    std::function<bool(double, double)> holds;
  };
  // Each lambda states the expected truth in plain arithmetic on a, the value of x, and b, the
  // value of y. Where one instance decides a quantifier, only that one is written: x >= i && y < 6
  // - i over 0 to 4 is tightest at i = 4, hence a >= 4 && b < 2. Over the empty range int[2,1] a
  // forall holds whatever x is.
  const Case cases[] = {
      {"x < 3 && y >= 1", [](double a, double b) { return a < 3 && b >= 1; }},
      {"x < 3 || y > 4", [](double a, double b) { return a < 3 || b > 4; }},
      {"!(x - y <= 1)", [](double a, double b) { return !(a - b <= 1); }},
      {"x != y", [](double a, double b) { return a != b; }},
      {"y != x", [](double a, double b) { return a != b; }},
      {"x != y + 1", [](double a, double b) { return a != b + 1; }},
      {"y - 1 != x", [](double a, double b) { return b - 1 != a; }},
      {"x == y + 1", [](double a, double b) { return a == b + 1; }},
      {"!(x != y)", [](double a, double b) { return a == b; }},
      {"x != y && x - y != 1", [](double a, double b) { return a != b && a - b != 1; }},
      {"forall (i : int[1,2]) x > i", [](double a, double) { return a > 2; }},
      {"exists (i : int[1,2]) x == i", [](double a, double) { return a == 1 || a == 2; }},
      {"forall (i : int[2,1]) x > 100", [](double, double) { return true; }},
      {"exists (i : int[0,6]) x == i",
       [](double a, double) { return a == static_cast<int>(a) && a <= 6; }},
      {"forall (i : int[0,5]) (x > i || y > 5)", [](double a, double b) { return a > 5 || b > 5; }},
      {"forall (i : int[0,4]) (x >= i && y < 6 - i)",
       [](double a, double b) { return a >= 4 && b < 2; }},
      {"x < 3 && n == 1 && y >= 1 && n < 3 && x > 1",
       [](double a, double b) { return a < 3 && b >= 1 && a > 1; }},
  };
  std::mt19937 random(11);
  // Halves from 0 to 6 are exact in a double, so the == and != cases compare without rounding.
  std::uniform_int_distribution<int32_t> halves(0, 12);
  std::bernoulli_distribution together(0.25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectRef<Expression> e = model.compiler->buildExpression(model.parse(c.text), nullptr);
    for (int s = 0; s < 40; ++s) {
      // A quarter of the points have the clocks equal, as clocks reset together are.
      const double a = halves(random) / 2.0;
      const double b = together(random) ? a : halves(random) / 2.0;
      model.state->setClock(1, a);
      model.state->setClock(2, b);
      EXPECT_EQ(e->evaluate(*model.state) != 0, c.holds(a, b)) << a << " " << b;
    }
  }
}

// The depth of a tree of AndExpr and OrExpr nodes, counted without recursion.
size_t joinDepth(const ObjectRef<Expression>& root) {
  size_t deepest = 0;
  // The explicit stack can measure a chain thousands of nodes long, so a lost balance fails the
  // expectation instead of exhausting the call stack. The root counts as depth 1.
  std::vector<std::pair<const Expression*, size_t>> open{{root.get(), 1}};
  while (!open.empty()) {
    const auto [e, depth] = open.back();
    open.pop_back();
    deepest = std::max(deepest, depth);
    for (const Expression* child : {operandOf(e, true), operandOf(e, false)}) {
      if (child != nullptr) open.emplace_back(child, depth + 1);
    }
  }
  return deepest;
}

// A quantifier over many values is a tree of logarithmic depth, not a chain that every walk over
// it would follow as deep as it is long.
TEST(PropertyExpressions, QuantifiersOverManyValuesBuildShallowTrees) {
  CompiledModel model(kModel);
  const ObjectRef<Expression> any =
      model.compiler->buildExpression(model.parse("exists (i : int[0,4999]) x > i"), nullptr);
  const ObjectRef<Expression> all = model.compiler->buildExpression(
      model.parse("forall (i : int[0,4999]) (x > i || y == i)"), nullptr);
  // 5000 values need 13 levels of joins, as 2^13 is 8192, which puts the leaves at depth 14. In
  // the forall each instance is itself an OrExpr, which adds one level and makes 15.
  EXPECT_LE(joinDepth(any), 15u);
  EXPECT_LE(joinDepth(all), 15u);
  for (const double a : {0.0, 0.5, 7.0, 4999.0, 4999.5}) {
    model.state->setClock(1, a);
    // With y at 3, y == i helps only the instance i = 3, so the forall still needs x > 4999.
    model.state->setClock(2, 3);
    EXPECT_EQ(any->evaluate(*model.state) != 0, a > 0) << a;
    EXPECT_EQ(all->evaluate(*model.state) != 0, a > 4999) << a;
  }
}

}  // namespace
}  // namespace compiler_test
