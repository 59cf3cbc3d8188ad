#include "model/clock_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool sampled(ClockLine i, ClockLine j, bool strict, double bound, double delay) {
  return clockConstraintHolds(i.at(delay), j.at(delay), strict, bound);
}

// The comparison of the values as they are, without the tolerance of non-strict bounds.
bool comparedExactly(ClockLine i, ClockLine j, bool strict, double bound, double delay) {
  const double difference = i.at(delay) - j.at(delay);
  return strict ? difference < bound : difference <= bound;
}

// The turn is where the values compared as they are change their answer: it answers as its bound's
// side, the neighbour beyond it the other way; beyond its tolerance every delay answers as a state
// with those clock values does, at the turn's tolerance too.
void expectAgreesWithSampling(ClockLine i, ClockLine j, bool strict, double bound,
                              const std::string& name) {
  const std::optional<ConstraintTurn> turn = constraintTurn(i, j, strict, bound);
  ASSERT_TRUE(turn.has_value()) << name;
  const double t = turn->delay;
  ASSERT_TRUE(std::isfinite(t)) << name;
  const auto where = [&](double d) {
    std::ostringstream text;
    text.precision(17);
    text << name << " at " << d << " (turn " << t << "): " << i.origin << "+" << i.rate << "t - ("
         << j.origin << "+" << j.rate << "t) " << (strict ? "<" : "<=") << " " << bound;
    return text.str();
  };
  EXPECT_EQ(comparedExactly(i, j, strict, bound, t), !strict) << where(t);
  const double ownSide = turn->holdsBefore == !strict ? -kInfinity : kInfinity;
  const double beyond = std::nextafter(t, -ownSide);
  EXPECT_EQ(comparedExactly(i, j, strict, bound, beyond), strict) << where(beyond);
  EXPECT_GT(turn->tolerance, 0) << name;
  // A billionth away only where the values resolve it.
  const double largest = std::max({std::abs(i.at(t)), std::abs(j.at(t)), std::abs(bound)});
  const double beside = std::max(turn->tolerance * 2, largest < 1e5 ? 1e-9 : 1);
  for (double d : {t - beside, t + beside, t - 1e6, t + 1e6}) {
    EXPECT_EQ(turn->holdsAt(d, strict), sampled(i, j, strict, bound, d)) << where(d);
  }
}

TEST(ConstraintTurn, WrittenBoundsTurnWhereTheValuesMeetThem) {
  struct Case {
    const char* name;
    ClockLine i;
    ClockLine j;
    bool strict;
    double bound;
    double near;  // the turn in exact arithmetic, to six digits
  };
  const Case cases[] = {
      {"x <= 4.5 from 1", {1, 1}, {}, false, 4.5, 3.5},
      {"x < 1.5 from 1", {1, 1}, {}, true, 1.5, 0.5},
      {"x >= 4.5 from 1 (-x <= -4.5)", {}, {1, 1}, false, -4.5, 3.5},
      {"x > 1.5 from 1 (-x < -1.5)", {}, {1, 1}, true, -1.5, 0.5},
      {"x <= 3 from 2.331", {2.331, 1}, {}, false, 3, 0.669},
      {"y <= 9 from 8.331", {8.331, 1}, {}, false, 9, 0.669},
      {"x <= 0.3 / 0.1 from 0", {0, 1}, {}, false, 0.3 / 0.1, 3},
      {"x - y <= 3, y stopped", {0.5, 1}, {1.25, 0}, false, 3, 3.75},
      {"x - y < 2, y running at 2", {3, 1}, {0, 2}, true, 2, 1},
      {"y <= 2 from 1.000003", {1.000003, 1}, {}, false, 2, 0.999997},
      {"x <= 1000000001 from 1e9", {1e9, 1}, {}, false, 1000000001, 1},
      {"x <= 25.5 from 0", {0, 1}, {}, false, 25.5, 25.5},
      {"x at rate 0.1 below 0.7", {0, 0.1}, {}, false, 0.7, 7},
  };
  for (const Case& c : cases) {
    expectAgreesWithSampling(c.i, c.j, c.strict, c.bound, c.name);
    EXPECT_NEAR(constraintTurn(c.i, c.j, c.strict, c.bound)->delay, c.near, 1e-6) << c.name;
  }
}

TEST(ConstraintTurn, BoundsMetAtTheWrittenDelayAnswerAsTheirStrictnessSays) {
  // A client steps at the delay written with six digits: 3.5 from x = 1 reaches x >= 4.5.
  EXPECT_TRUE(constraintTurn({}, {1, 1}, false, -4.5)->holdsAt(3.5, false));
  EXPECT_FALSE(constraintTurn({}, {1, 1}, true, -4.5)->holdsAt(3.5, true));
  EXPECT_TRUE(constraintTurn({1, 1}, {}, false, 4.5)->holdsAt(3.5, false));
  EXPECT_FALSE(constraintTurn({1, 1}, {}, true, 4.5)->holdsAt(3.5, true));
}

TEST(ConstraintTurn, FarTurnsOfLargeValuesKeepOtherClocksApart) {
  // x at 1e9 moves in steps of about 1.2e-7: its turn lies within one such step of 1, and the turn
  // of y 3e-6 earlier is not taken for it.
  const ConstraintTurn x = *constraintTurn({1e9, 1}, {}, false, 1000000001);
  const ConstraintTurn y = *constraintTurn({1.000003, 1}, {}, false, 2);
  EXPECT_GT(x.delay - y.delay, 2.9e-6);
  EXPECT_FALSE(x.holdsAt(1.000003, false));
}

// Clocks at and near the largest and smallest doubles leave the search around the turn no room:
// it ends at once, on the right side of where the values pass the bound.
TEST(ConstraintTurn, ExtremeValuesEndTheSearchAtOnce) {
  const double largest = std::numeric_limits<double>::max();
  const double smallest = std::numeric_limits<double>::denorm_min();
  struct Case {
    ClockLine i;
    ClockLine j;
    double bound;
  };
  const Case cases[] = {
      {{largest, 1}, {}, -3},          {{largest, 1}, {}, 3},           {{-largest, 1}, {}, 3},
      {{largest, 1}, {largest, 0}, 0}, {{smallest, 1}, {}, 3},          {{0, 1}, {}, largest},
      {{0, 1}, {}, -largest},          {{largest / 2, 2}, {}, largest}, {{1e308, 1}, {}, -1e308},
      {{0, 1e-300}, {}, largest},      {{0, largest}, {}, 1},           {{largest, -1}, {}, 0},
  };
  for (const Case& c : cases) {
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(std::to_string(c.i.origin) + " + " + std::to_string(c.i.rate) + " t against " +
                   std::to_string(c.bound));
      const std::optional<ConstraintTurn> turn = constraintTurn(c.i, c.j, strict, c.bound);
      ASSERT_TRUE(turn.has_value());
      EXPECT_FALSE(std::isnan(turn->delay));
    }
  }
}

TEST(ConstraintTurn, NoTurnWithoutMovementOrBound) {
  EXPECT_FALSE(constraintTurn({1, 1}, {2, 1}, false, 3).has_value());
  EXPECT_FALSE(constraintTurn({1, 1}, {}, false, std::nan("")).has_value());
  const ConstraintTurn unbounded = *constraintTurn({1, 1}, {}, false, kInfinity);
  EXPECT_EQ(unbounded.delay, kInfinity);
  EXPECT_TRUE(unbounded.holdsAt(1e300, false));
}

TEST(ConstraintTurn, RandomConstraintsAgreeWithSampling) {
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<int> digits(0, 6);
  std::uniform_int_distribution<int> pick(0, 9);
  const auto decimal = [&](double scale) {
    const double power = std::pow(10.0, digits(random));
    return std::round(std::uniform_real_distribution<double>(0, scale)(random) * power) / power;
  };
  const double rates[] = {1, 1, 1, 0, 0.5, 2, 0.1, -1};
  const double scales[] = {1, 10, 1000, 1e6, 1e9};
  for (int n = 0; n < 20000; ++n) {
    const double scale = scales[pick(random) % 5];
    const ClockLine i{decimal(scale), rates[pick(random) % 8]};
    const ClockLine j{decimal(scale), rates[pick(random) % 8]};
    if (i.rate == j.rate) continue;
    const bool strict = pick(random) < 5;
    const double bound = (pick(random) < 5 ? 1 : -1) * decimal(scale);
    expectAgreesWithSampling(i, j, strict, bound, "case " + std::to_string(n));
    if (HasFailure()) return;
  }
}

}  // namespace
