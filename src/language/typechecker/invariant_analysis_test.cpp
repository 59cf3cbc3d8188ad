// Invariant analysis and the strict-bound searches over typed clock expressions.
#include "language/typechecker/invariant_analysis.h"

#include <gtest/gtest.h>

#include "language/typechecker/typing_test_support.h"

namespace typing_test {
namespace {

class InvariantAnalysisTest : public TypingTest {
 protected:
  // Types the invariant, then analyses it from the seed a location uses.
  InvariantAnalysis analyse(const X& invariant) {
    EXPECT_TRUE(check(invariant)) << ::testing::PrintToString(errorMessages());
    InvariantAnalysis analysis;
    analysis.invariant = expression_t::createConstant(1);
    seed = analysis.invariant;
    analysis.analyseInvariant(invariant.e, false);
    return analysis;
  }

  // forall (k : int[0,1]) body
  X forall(const X& body) {
    const symbol_t k = frame_t::createFrame().addSymbol("k", intRange(0, 1));
    return op(FORALL, expression_t::createIdentifier(k), body);
  }

  expression_t seed;
};

TEST_F(InvariantAnalysisTest, SplitsBoundsRatesAndCostRates) {
  X bound = var("x") <= 5;
  X stopwatch = rate(var("y")) == 0;
  X three = 3;
  X cost = rate(var("c")) == three;
  const InvariantAnalysis a = analyse(bound && stopwatch && cost);

  // ((1 && x <= 5) && y' == 0); the cost-rate equation is left out.
  const expression_t& result = a.invariant;
  ASSERT_EQ(result.getKind(), AND);
  EXPECT_TRUE(result[1] == stopwatch.e);
  EXPECT_EQ(result.getType().getKind(), INVARIANT_WR);
  EXPECT_EQ(result.getPosition(), stopwatch.e.getPosition());
  ASSERT_EQ(result[0].getKind(), AND);
  EXPECT_TRUE(result[0][0] == seed);
  EXPECT_TRUE(result[0][1] == bound.e);
  EXPECT_EQ(result[0].getType().getKind(), INVARIANT);

  EXPECT_TRUE(a.costRate == three.e);
  EXPECT_EQ(a.costRateCount, 1u);
  EXPECT_TRUE(a.hasRate);
  EXPECT_FALSE(a.hasStrictBound);
}

TEST_F(InvariantAnalysisTest, EachAndIsTypedByTheConjunctJustAdded) {
  // A plain bound after a rate equation gives an AND typed INVARIANT.
  const InvariantAnalysis a = analyse(rate(var("y")) == 0 && var("x") <= 5);
  EXPECT_EQ(a.invariant.getType().getKind(), INVARIANT);
  EXPECT_EQ(a.invariant[0].getType().getKind(), INVARIANT_WR);
}

TEST_F(InvariantAnalysisTest, CountsEveryCostRateAndKeepsTheLast) {
  X second = 7;
  const InvariantAnalysis a = analyse(rate(var("c")) == 2 && second == rate(var("c")));
  EXPECT_EQ(a.costRateCount, 2u);
  EXPECT_TRUE(a.costRate == second.e);
  EXPECT_FALSE(a.hasRate);
  // Nothing but the seed is left of the invariant.
  EXPECT_TRUE(a.invariant == seed);
}

TEST_F(InvariantAnalysisTest, RateWrittenValueFirst) {
  X equation = X(0) == rate(var("y"));
  const InvariantAnalysis a = analyse(equation);
  EXPECT_TRUE(a.hasRate);
  EXPECT_EQ(a.costRateCount, 0u);
  EXPECT_TRUE(a.invariant[1] == equation.e);
}

TEST_F(InvariantAnalysisTest, StrictBoundIsSeenByTheOperatorAtTheTopOfAConjunct) {
  struct Case {
    const char* text;
    X invariant;
    bool strict;
  };
  const Case cases[] = {
      {"x < 5", var("x") < 5, true},
      {"5 > x", X(5) > var("x"), false},
      {"i < 3", var("i") < 3, true},
      {"x <= 5", var("x") <= 5, false},
      // A conjunction of plain bounds is itself a plain conjunct, taken whole: its "<" is not seen.
      {"x <= 5 && y < 2", var("x") <= 5 && var("y") < 2, false},
      // Beside a rate the conjunction is split, and the bound is seen.
      {"y' == 0 && x < 2", rate(var("y")) == 0 && var("x") < 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(analyse(c.invariant).hasStrictBound, c.strict);
  }
}

TEST_F(InvariantAnalysisTest, QuantifiedRatesAreKeptWhole) {
  X bound = var("x") <= 5;
  X quantified = forall(rate(var("y")) == 0 && rate(var("c")) == 4);
  const InvariantAnalysis a = analyse(bound && quantified);
  EXPECT_TRUE(a.hasRate);
  EXPECT_EQ(a.costRateCount, 1u);
  // (1 && x <= 5) && forall ...: the equations inside are not added on their own.
  EXPECT_TRUE(a.invariant[1] == quantified.e);
  EXPECT_TRUE(a.invariant[0][1] == bound.e);
  EXPECT_TRUE(a.invariant[0][0] == seed);

  X nested = forall(forall(rate(var("y")) == 1));
  const InvariantAnalysis b = analyse(nested);
  EXPECT_TRUE(b.hasRate);
  ASSERT_EQ(b.invariant.getKind(), AND);
  EXPECT_TRUE(b.invariant[0] == seed);
  EXPECT_TRUE(b.invariant[1] == nested.e);
  EXPECT_EQ(b.invariant.getType().getKind(), INVARIANT_WR);
}

TEST_F(InvariantAnalysisTest, StrictBoundsOfGuards) {
  struct Case {
    const char* text;
    X guard;
    bool upper;
    bool lower;
  };
  const Case cases[] = {
      {"x < 5 && y >= 2", var("x") < 5 && var("y") >= 2, true, false},
      {"2 < y", X(2) < var("y"), false, true},
      {"!(x < 5)", !(var("x") < 5), true, false},
      {"5 > x", X(5) > var("x"), true, false},
      {"x > 3", var("x") > 3, false, true},
      {"x <= 5 && x >= 1", var("x") <= 5 && var("x") >= 1, false, false},
      {"x - y < 3", var("x") - var("y") < 3, false, false},
      {"x < 1.5", var("x") < dbl(1.5), false, false},
      {"x < y", var("x") < var("y"), false, false},
      {"i < 3", var("i") < 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(check(c.guard));
    EXPECT_EQ(hasStrictUpperBound(c.guard), c.upper);
    EXPECT_EQ(hasStrictLowerBound(c.guard), c.lower);
  }
}

}  // namespace
}  // namespace typing_test
