/*
 * Checks the delay window against clock values set by hand. Single constraints are compared end by
 * end, several bounds are then applied to one collector, and a randomized test compares the window
 * with a direct evaluation of the constraints at sampled delays. The fixture builds a network and
 * a concrete state anew for each test. Clocks are set before a collector narrows, because it reads
 * them at that moment.
 */
#include "server/guard_collector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <vector>

#include "model/concrete_state.h"
#include "model/small_network_test_support.h"

namespace {

// Clock constraint x_i - x_j < c (strict) or <= c.
struct Constraint {
  uint32_t i;
  uint32_t j;
  int32_t c;
  bool strict;
};

// dbm_boundFromValue is given weakness, the opposite of strict, hence the negation.
dbm::ClockConstraint record(const Constraint& k) {
  return {static_cast<int32_t>(k.i), static_cast<int32_t>(k.j), dbm_boundFromValue(k.c, !k.strict)};
}

class GuardCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.finish();
    state = net.system->makeInitialConcreteState();
  }

  // Clocks 1 and 2 are x and y; entry 0 is left alone, as index 0 stands for the constant zero in
  // a constraint.
  void setClocks(double x, double y) {
    state->clockValues()[1] = x;
    state->clockValues()[2] = y;
  }

  // The constraints all hold once every clock has advanced by d.
  bool holdsAfter(const std::vector<Constraint>& constraints, double d) {
    const double* v = state->clockValues();
    for (const Constraint& k : constraints) {
      // Index 0 does not advance with d, so a bound on one clock is met or broken by waiting while
      // a difference of two keeps its value.
      const double vi = k.i == 0 ? 0 : v[k.i] + d;
      const double vj = k.j == 0 ? 0 : v[k.j] + d;
      if (k.strict ? !(vi - vj < k.c) : !(vi - vj <= k.c)) return false;
    }
    return true;
  }

  model_test::SmallNetwork net;
  std::unique_ptr<ConcreteState> state;
};

TEST_F(GuardCollectorTest, NarrowsTheWindowPerConstraint) {
  struct Case {
    const char* name;
    double x, y;
    Constraint constraint;
    bool holds;
    double lower, upper;
    bool lowerStrict, upperStrict;
  };
  // A violated constraint returns before an end is moved, so those rows expect the initial window:
  // 0, DBL_MAX, upper strict. The row where x - y holds expects it too, as waiting does not change
  // a difference.
  const Case cases[] = {
      {"x <= 5 at 3", 3, 0, {1, 0, 5, false}, true, 0, 2, false, false},
      {"x < 5 at 3", 3, 0, {1, 0, 5, true}, true, 0, 2, false, true},
      {"x <= 5 at 5", 5, 0, {1, 0, 5, false}, true, 0, 0, false, false},
      {"x < 5 at 5", 5, 0, {1, 0, 5, true}, false, 0, DBL_MAX, false, true},
      {"x <= 5 at 7", 7, 0, {1, 0, 5, false}, false, 0, DBL_MAX, false, true},
      {"x >= 4 at 1", 1, 0, {0, 1, -4, false}, true, 3, DBL_MAX, false, true},
      {"x > 4 at 1", 1, 0, {0, 1, -4, true}, true, 3, DBL_MAX, true, true},
      {"x >= 4 at 6", 6, 0, {0, 1, -4, false}, true, 0, DBL_MAX, false, true},
      {"x - y <= 1 at 3, 1", 3, 1, {1, 2, 1, false}, false, 0, DBL_MAX, false, true},
      {"x - y <= 2 at 3, 1", 3, 1, {1, 2, 2, false}, true, 0, DBL_MAX, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setClocks(c.x, c.y);
    GuardCollector collector(*state);
    const dbm::ClockConstraint r = record(c.constraint);
    EXPECT_EQ(collector.constrainAll(&r, 1), c.holds);
    EXPECT_EQ(collector.lower(), c.lower);
    EXPECT_EQ(collector.upper(), c.upper);
    EXPECT_EQ(collector.lowerStrict(), c.lowerStrict);
    EXPECT_EQ(collector.upperStrict(), c.upperStrict);
  }
}

TEST_F(GuardCollectorTest, FloatingPointBoundsAndEqualEnds) {
  setClocks(1, 0);
  GuardCollector collector(*state);
  EXPECT_TRUE(collector.tightenDouble(1, 0, false, 3.5));  // x <= 3.5: upper 2.5
  EXPECT_TRUE(collector.tightenDouble(1, 0, true, 3.5));   // x < 3.5: the same end, now strict
  EXPECT_EQ(collector.upper(), 2.5);
  EXPECT_TRUE(collector.upperStrict());
  // x >= 3.5 meets the strict upper end: the window [2.5, 2.5) is empty.
  EXPECT_FALSE(collector.tightenDouble(0, 1, false, -3.5));
}

TEST_F(GuardCollectorTest, WindowMatchesThePointsWhereTheConstraintsHold) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> clock(0, 2);
  std::uniform_int_distribution<int> constant(-4, 6);
  // Clocks are multiples of 0.5 from 0 to 6 and constants are whole, so finite window ends are
  // multiples of 0.5 and exact in binary.
  std::uniform_int_distribution<int> halves(0, 12);
  for (int round = 0; round < 400; ++round) {
    setClocks(halves(random) / 2.0, halves(random) / 2.0);
    std::vector<Constraint> constraints;
    std::vector<dbm::ClockConstraint> records;
    const int count = 1 + round % 3;
    while (static_cast<int>(constraints.size()) < count) {
      const Constraint k{static_cast<uint32_t>(clock(random)), static_cast<uint32_t>(clock(random)),
                         constant(random), random() % 2 == 0};
      if (k.i == k.j) continue;
      constraints.push_back(k);
      records.push_back(record(k));
    }
    GuardCollector collector(*state);
    const bool open = collector.constrainAll(records.data(), records.size());
    // Delays from 0 to 12 in steps of 0.25 hit each finite end exactly and also fall between ends;
    // the largest possible end is 6 - 0 = 6.
    for (int quarter = 0; quarter <= 48; ++quarter) {
      const double d = quarter / 4.0;
      // The ends may be incomplete when open is false, since constrainAll stops at the first
      // violation; then no sampled delay may satisfy all the constraints.
      const bool inWindow =
          open && (collector.lowerStrict() ? d > collector.lower() : d >= collector.lower()) &&
          (collector.upperStrict() ? d < collector.upper() : d <= collector.upper());
      ASSERT_EQ(inWindow, holdsAfter(constraints, d)) << "round " << round << " delay " << d;
    }
  }
}

TEST_F(GuardCollectorTest, ForwardsTheDiscretePartAndIgnoresClockChanges) {
  setClocks(2, 3);
  GuardCollector collector(*state);
  // Written to the state after the collector was built, so the read through the collector shows
  // forwarding, not a copy.
  state->integers()[0] = 9;
  EXPECT_EQ(std::as_const(collector).integers()[0], 9);
  EXPECT_EQ(collector.getLocation(0), state->getLocation(0));
  collector.resetClock(1, 0);
  collector.setClock(2, 7);
  double x = 0;
  collector.getClock(1, x);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(state->clockValues()[2], 3);
  // The bound says x < 0, which is false at x = 2, yet constrain answers true without looking.
  EXPECT_TRUE(collector.constrain(1, 0, dbm_boundFromValue(0, false)));
}

}  // namespace
