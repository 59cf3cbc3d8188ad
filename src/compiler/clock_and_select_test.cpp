// Clock comparisons normalised to clock constraints, clock assignments, and the compile-time
// expansions of edges: select unfolding, clock guards and channel sets.
#include <gtest/gtest.h>

#include <random>

#include "compiler/compiler_test_support.h"
#include "compiler/program_test_support.h"

namespace compiler_test {
namespace {

// Tests rely on the declaration order and the starting values. The clocks come first, so x is
// clock 1 and y is clock 2, after the reference clock 0. n starts at 1, which makes the bound n +
// 1 equal to 2. The selects give i two values and j three, so the one edge stands for 2 * 3 = 6
// edges.
const char* kClockModel = R"(
clock x;
clock y;
int[0,3] n = 1;
int[0,1] k;
double d;
chan cs[3];
chan single;
process Q() {
  state s;
  init s;
  trans s -> s {
    select i : int[0,1], j : int[0,2]; guard i < j && x < 5; sync cs[j]!; assign n = i;
  };
}
)";

TEST(ClockConstraints, LowerBoundCompilesToANegatedConstraint) {
  // The opcodes are compared as an exact list, so the code is compiled with the optimiser setting
  // at false.
  OptimiserSetting plain(false);
  CompiledModel model(kClockModel);
  Program& program = model.compiler->getProgram();
  const auto from = static_cast<uint32_t>(program.label());
  // A clock constraint only states upper bounds on differences, so x >= 2 is turned round into 0 -
  // x <= -2. The reference clock is therefore pushed before x, and the bound 2 is pushed positive
  // and then negated by opUminus.
  model.compiler->compileExpression(model.parse("x >= 2"));
  EXPECT_EQ(opcodesFrom(program, from),
            (std::vector<int32_t>{opPush, opPush, opLoadN, opPush, opUminus, opCexpr}));
  EXPECT_EQ(program.operandAt(from, 0), 0);                // the reference clock
  EXPECT_EQ(program.operandAt(from + 2, 0), 1);            // x's cell
  // Each instruction here with an operand takes two cells. The pushes start at from and from + 2,
  // opLoadN at from + 4, and the push of the bound at from + 6.
  EXPECT_EQ(program.operandAt(from + 6, 0), 2);            // the bound
  EXPECT_EQ(program.operandAt(program.size() - 2, 0), 0);  // not strict
}

TEST(ClockConstraints, DoubleBoundCompilesToAConstraintOnTheDoubleStack) {
  OptimiserSetting plain(false);
  CompiledModel model(kClockModel);
  Program& program = model.compiler->getProgram();
  struct Case {
    const char* text;
    std::vector<int32_t> opcodes;
    int32_t strict;
  };
  // An upper bound pushes x before the reference clock. The lower bound 1.5 <= x swaps the two and
  // negates the bound on the double stack, as the integer form does. Whether the bound is a
  // literal or the variable d changes only how it is loaded, and strictness travels in the operand
  // of opCexprd.
  const Case cases[] = {
      {"x < 1.5", {opPush, opLoadN, opPush, opDoublePush, opCexprd}, 1},
      {"1.5 <= x", {opPush, opPush, opLoadN, opDoublePush, opDoubleNeg, opCexprd}, 0},
      {"x <= d", {opPush, opLoadN, opPush, opPush, opDoubleLoadN, opCexprd}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Code of successive cases piles up in the same program, so the start is taken anew before
    // each compilation.
    const auto from = static_cast<uint32_t>(program.label());
    model.compiler->compileExpression(model.parse(c.text));
    EXPECT_EQ(opcodesFrom(program, from), c.opcodes);
    // The constraint is the last instruction and has one operand, so it starts two cells before
    // the end.
    EXPECT_EQ(program.operandAt(program.size() - 2, 0), c.strict);
  }
}

TEST(ClockConstraints, ComparisonsHoldExactlyWhereTheClockValuesSatisfyThem) {
  CompiledModel model(kClockModel);
  struct Case {
    const char* text;
    std::function<bool(double, double)> holds;
  };
  const Case cases[] = {
      {"x - y <= 3", [](double a, double b) { return a - b <= 3; }},
      {"x < n + 1", [](double a, double) { return a < 2; }},
      {"x >= 2", [](double a, double) { return a >= 2; }},
      {"x > y", [](double a, double b) { return a > b; }},
      {"x == y + 1", [](double a, double b) { return a == b + 1; }},
      {"3 < x", [](double a, double) { return 3 < a; }},
      {"x + 1 <= y", [](double a, double b) { return a + 1 <= b; }},
      {"x < 5 && y > 1", [](double a, double b) { return a < 5 && b > 1; }},
      {"x < 1.7", [](double a, double) { return a < 1.7; }},
      {"x <= 1.5", [](double a, double) { return a <= 1.5; }},
      {"x <= 2 * 0.75", [](double a, double) { return a <= 1.5; }},
      {"x < d", [](double a, double) { return a < 1.25; }},
      {"1.5 <= x + 1", [](double a, double) { return 1.5 <= a + 1; }},
      {"x - y < 0.5", [](double a, double b) { return a - b < 0.5; }},
      {"0.5 <= x - y", [](double a, double b) { return 0.5 <= a - b; }},
      {"x < y + 1.5", [](double a, double b) { return a < b + 1.5; }},
  };
  // The lambda for x < d has 1.25 written into it, so d must hold that value before any case is
  // evaluated.
  model.variable("d")->setDouble(*model.state, 1.25);
  std::mt19937 random(7);
  // Halving 0 to 12 gives clock values from 0 to 6 in steps of 0.5. These are exact doubles that
  // often land right on a bound such as 1.5 or y + 1, where strict and non-strict comparisons
  // differ, and they reach past the largest bound, 5.
  std::uniform_int_distribution<int32_t> halves(0, 12);
  const uint32_t xClock = 1, yClock = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ObjectRef<Expression> e = model.compiler->makeRuntimeExpression(model.parse(c.text));
    for (int s = 0; s < 40; ++s) {
      const double a = halves(random) / 2.0, b = halves(random) / 2.0;
      model.state->setClock(xClock, a);
      model.state->setClock(yClock, b);
      EXPECT_EQ(e->evaluate(*model.state) != 0, c.holds(a, b)) << a << " " << b;
    }
  }
}

TEST(ClockConstraints, ClockAssignments) {
  CompiledModel model(kClockModel);
  model.apply("x = 3");
  double value = 0;
  model.state->getClock(1, value);
  EXPECT_EQ(value, 3.0);
  // This has to be checked before y = x below, since the flag belongs to the whole system and
  // assigning a constant must leave it unset.
  EXPECT_FALSE(model.compiler->getSystem().hasClockCopies);
  model.apply("y = x");
  model.state->getClock(2, value);
  EXPECT_EQ(value, 3.0);
  EXPECT_TRUE(model.compiler->getSystem().hasClockCopies);
  model.apply("d = x");
  EXPECT_EQ(model.variable("d")->getDouble(*model.state), 3.0);

  Compiler& compiler = *model.compiler;
  // Only the literal 0 and a plain copy of another clock count as not assigning a non-zero value.
  // Assigning n or d counts as non-zero from the form of the expression, whatever the variable
  // holds at the time.
  EXPECT_FALSE(compiler.assignsNonZeroClockValue(model.parse("x = 0")));
  EXPECT_TRUE(compiler.assignsNonZeroClockValue(model.parse("x = n")));
  EXPECT_FALSE(compiler.assignsNonZeroClockValue(model.parse("x = y")));
  EXPECT_TRUE(compiler.assignsNonZeroClockValue(model.parse("x = d")));
}

TEST(EdgeExpansion, SelectsUnfoldFirstSelectFastest) {
  CompiledModel model(kClockModel);
  const QELT::edge_t& edge = model.parsed.getTemplates().front().edges.front();
  const std::deque<QELT::edge_t> edges = model.compiler->unfoldEdgeSelect(edge);
  ASSERT_EQ(edges.size(), 6u);
  // The edge for (i, j) sits at index i + 2 * j, because i runs through its range before j moves
  // on. Index 3, for example, is i = 1, j = 1.
  const std::vector<std::vector<int32_t>> expected = {{0, 0}, {1, 0}, {0, 1},
                                                      {1, 1}, {0, 2}, {1, 2}};
  for (size_t k = 0; k < edges.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(edges[k].selectValues, expected[k]);
    const std::string i = std::to_string(expected[k][0]);
    const std::string j = std::to_string(expected[k][1]);
    // The select values are put into the expressions without evaluating them. Index 1 keeps the
    // guard "1 < 0 && x < 5", so an edge that can never fire is still among the six.
    EXPECT_EQ(edges[k].guard.toString(), i + " < " + j + " && x < 5");
    EXPECT_EQ(edges[k].sync.toString(), "cs[" + j + "]!");
    EXPECT_EQ(edges[k].assign.toString(), "n = " + i);
  }
  // Unfolding works on copies, so the parsed edge has no select values afterwards.
  EXPECT_TRUE(edge.selectValues.empty());
}

TEST(EdgeExpansion, ClockPartOfAGuard) {
  CompiledModel model(kClockModel);
  EXPECT_EQ(Compiler::extractClockGuard(model.parse("x < 5 && n > 0")).toString(), "x < 5");
  // Without a clock conjunct the result is an empty expression, not a constant true, so callers
  // have to test for it.
  EXPECT_TRUE(Compiler::extractClockGuard(model.parse("n > 0 && k == 1")).empty());
  const QELT::expression_t both =
      Compiler::extractClockGuard(model.parse("x < 5 && n > 0 && y > 1"));
  // Dropping n > 0 from the middle joins the two clock conjuncts that remain under a single AND,
  // in their original order.
  EXPECT_EQ(both.getKind(), QELT::AND);
  EXPECT_EQ(both.toString(), "x < 5 && y > 1");
}

TEST(EdgeExpansion, ChannelSetsOfPriorityDeclarations) {
  CompiledModel model(kClockModel);
  std::vector<int32_t> channels;
  std::vector<uint64_t> bits;
  model.compiler->collectChannels(model.parse("cs"), channels, bits);
  // The elements of a channel array have consecutive numbers, so the first one is enough to derive
  // the other two.
  const int32_t first = model.value("cs[0]");
  EXPECT_EQ(channels, (std::vector<int32_t>{first, first + 1, first + 2}));
  channels.clear();
  // An empty expression stands for channel 0. Only the list was cleared, so this call adds to the
  // bits of the previous one, and the last two checks need both bit 0 and the bit of cs[0] to be
  // set.
  model.compiler->collectChannels(QELT::expression_t(), channels, bits);
  EXPECT_EQ(channels, std::vector<int32_t>{0});
  EXPECT_EQ(bits[0] & 1u, 1u);
  EXPECT_NE(bits[0] & (uint64_t(1) << first), 0u);
}

}  // namespace
}  // namespace compiler_test
