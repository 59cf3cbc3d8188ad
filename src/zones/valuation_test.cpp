/*
 * Checks the chosen clock valuations and the minimal, maximal and backward delays. Small zones
 * with hand-computed answers pin down weak, strict, absent and stopped cases as well as empty
 * zones. Random zones then check that chosen points are members and compare the delays with
 * interval ends worked out in integers. Delays at strict bounds are compared with a tolerance,
 * because they stop a small step inside the bound.
 */
#include "zones/valuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "zones/dbm.h"
#include "zones/zone_test_support.h"

using dbm::dbm_t;
using dbm::raw_bound_t;

namespace {

using zone_test::le;
using zone_test::lt;

// The constraints must leave the zone non-empty. setInit is needed first because a fresh dbm_t is
// an empty zone, which the tests below use as their empty case.
dbm_t constrained(uint32_t n, std::initializer_list<dbm::ClockConstraint> cs) {
  dbm_t z(n);
  z.setInit();
  for (const dbm::ClockConstraint& c : cs) EXPECT_TRUE(z.constrainBound(c.i, c.j, c.bound));
  return z;
}

}  // namespace

TEST(Valuation, ChoosesThePointTheRulesGive) {
  struct Case {
    const char* name;
    raw_bound_t lower;  // D[0][1]
    raw_bound_t upper;  // D[1][0]
    double x;
  };
  const Case cases[] = {
      {"2 < x <= 3", lt(-2), le(3), 3},  {"2 < x < 3", lt(-2), lt(3), 2.5},
      {"2 <= x <= 3", le(-2), le(3), 2}, {"2 < x", lt(-2), RAW_INFINITY, 3},
      {"x < 1", le(0), lt(1), 0},        {"0 < x < 1", lt(0), lt(1), 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dbm_t z = constrained(2, {{0, 1, c.lower}, {1, 0, c.upper}});
    double point[2] = {7, 7};
    z.getValuation(point);
    EXPECT_EQ(point[0], 0);
    EXPECT_EQ(point[1], c.x);
    // A lower bound of 0 chooses 0 itself, which is written as "0" and never as "-0".
    EXPECT_FALSE(std::signbit(point[1]));
  }
}

TEST(Valuation, ChosenPointsLieInRandomZones) {
  zone_test::RandomZones random(51);
  for (uint32_t n = 2; n <= 6; ++n) {
    for (int round = 0; round < 200; ++round) {
      const auto m = random.zone(n, 5);
      const dbm_t z(m.data(), n);
      std::vector<double> point(n);
      // Every clock is free here, so a non-empty zone has a point to choose and nothing may throw.
      EXPECT_NO_THROW(z.getValuation(point.data()));
      EXPECT_TRUE(dbm_containsRealPoint(point.data(), m.data(), n));
      for (double value : point) EXPECT_FALSE(std::signbit(value));
    }
  }
}

TEST(Valuation, GivenClocksAreKeptAndErrorsThrow) {
  const dbm_t z = constrained(3, {{1, 2, le(1)}, {2, 1, le(-1)}});  // x = y + 1
  double point[3] = {0, 0, 4};
  bool free[3] = {true, true, false};
  // y is given as 4, so x is held to y + 1 from both sides and becomes 5. The flag of clock 0 is
  // not read.
  EXPECT_TRUE(z.chooseValuation(point, free));
  EXPECT_EQ(point[1], 5);
  EXPECT_EQ(point[2], 4);
  EXPECT_FALSE(free[1]);

  const dbm_t bounded = constrained(3, {{2, 0, le(2)}});
  double outside[3] = {0, 0, 9};
  bool onlyX[3] = {true, true, false};
  // x is chosen as 7 from the closed bound y - x <= 2, but the given y = 9 breaks y <= 2, so the
  // final membership test fails.
  EXPECT_THROW(bounded.getValuation(outside, onlyX), std::out_of_range);
  double any[3];
  try {
    dbm_t(3).getValuation(any);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "No clock valuation for empty DBMs");
  }
}

TEST(Valuation, MinimalDelay) {
  const double origin[2] = {0, 0};
  double delay, exact;
  bool strict;
  ASSERT_TRUE(dbm_getMinDelay(constrained(2, {{0, 1, le(-5)}}), origin, 2, &delay, &exact, &strict,
                              nullptr));
  EXPECT_EQ(delay, 5);
  EXPECT_EQ(exact, 5);
  EXPECT_FALSE(strict);
  // The bound is now strict, so delay lands about 2e-6 past 5 while exact still reports 5.
  ASSERT_TRUE(dbm_getMinDelay(constrained(2, {{0, 1, lt(-5)}}), origin, 2, &delay, &exact, &strict,
                              nullptr));
  EXPECT_GT(delay, 5);
  EXPECT_NEAR(delay, 5 + 2e-6, 1e-9);
  EXPECT_EQ(exact, 5);
  EXPECT_TRUE(strict);
  ASSERT_TRUE(dbm_getMinDelay(constrained(2, {{1, 0, le(3)}}), origin, 2, &delay, &exact, &strict,
                              nullptr));
  EXPECT_EQ(delay, 0);
  // Already past the zone: no delay reaches it.
  const double late[2] = {0, 4};
  // The only lower bound is x >= 0, which would need a delay of -4 and is skipped, so delay keeps
  // its initial infinity.
  EXPECT_FALSE(
      dbm_getMinDelay(constrained(2, {{1, 0, le(3)}}), late, 2, &delay, nullptr, nullptr, nullptr));
  EXPECT_TRUE(std::isinf(delay));
  // A stopped clock does not advance: y stays at 0 and y >= 1 is never reached.
  const double twoClocks[3] = {0, 0, 0};
  // Bit 2 is clock y. The bound y >= 1 asks for a delay of 1, but the trial point leaves y at 0
  // and fails.
  const uint32_t stopped = 0b100;
  EXPECT_FALSE(dbm_getMinDelay(constrained(3, {{0, 2, le(-1)}}), twoClocks, 3, &delay, nullptr,
                               nullptr, &stopped));
  EXPECT_FALSE(dbm_getMinDelay(dbm_t(2), origin, 2, &delay, &exact, &strict, nullptr));
  EXPECT_TRUE(std::isinf(exact));
}

TEST(Valuation, MaximalDelay) {
  const double at1[2] = {0, 1};
  double delay, exact;
  bool strict;
  ASSERT_TRUE(
      dbm_getMaxDelay(constrained(2, {{1, 0, le(4)}}), at1, 2, &delay, &exact, &strict, nullptr));
  EXPECT_EQ(delay, 3);
  EXPECT_FALSE(strict);
  ASSERT_TRUE(
      dbm_getMaxDelay(constrained(2, {{1, 0, lt(4)}}), at1, 2, &delay, &exact, &strict, nullptr));
  EXPECT_LT(delay, 3);
  EXPECT_NEAR(delay, 3, 1e-5);
  EXPECT_EQ(exact, 3);
  EXPECT_TRUE(strict);
  const double at5[2] = {0, 5};
  // 4 - 5 is negative: the point is past the upper bound before any time passes.
  EXPECT_FALSE(
      dbm_getMaxDelay(constrained(2, {{1, 0, le(4)}}), at5, 2, &delay, nullptr, nullptr, nullptr));
  ASSERT_TRUE(dbm_getMaxDelay(constrained(2, {}), at1, 2, &delay, nullptr, nullptr, nullptr));
  EXPECT_TRUE(std::isinf(delay));
}

TEST(Valuation, MaximalBackwardDelay) {
  const double at5[2] = {0, 5};
  double delay;
  ASSERT_TRUE(dbm_getMaxBackDelay(constrained(2, {{0, 1, le(-2)}}), at5, 2, &delay, 10));
  EXPECT_EQ(delay, 3);
  // The zone allows 5 - 2 = 3 units back, but the limit caps the result at 1.5.
  ASSERT_TRUE(dbm_getMaxBackDelay(constrained(2, {{0, 1, le(-2)}}), at5, 2, &delay, 1.5));
  EXPECT_EQ(delay, 1.5);
  ASSERT_TRUE(dbm_getMaxBackDelay(constrained(2, {{0, 1, lt(-2)}}), at5, 2, &delay, 10));
  EXPECT_LT(delay, 3);
  EXPECT_FALSE(dbm_getMaxBackDelay(dbm_t(2), at5, 2, &delay, 10));
}

// From a point p (coordinates in twelfths), the delays t with p + t inside the zone form one
// interval; its ends, computed exactly in twelfths, are what the minimal and maximal delays
// report: the end itself for a weak bound, 2e-6 inside it for a strict one.
TEST(Valuation, DelaysAgreeWithTheExactInterval) {
  constexpr int64_t kScale = 12;
  zone_test::RandomZones random(31);
  for (uint32_t n = 2; n <= 4; ++n) {
    for (int c = 0; c < 200; ++c) {
      SCOPED_TRACE(testing::Message() << "n " << n << " case " << c);
      const zone_test::Matrix m = random.zone(n, 4);
      const dbm_t z(m.data(), n);
      std::vector<int64_t> p(n, 0);
      std::vector<double> point(n, 0);
      for (uint32_t k = 1; k < n; ++k) {
        // Twelfths keep the expected ends exact integers, so ties between bounds are decided
        // without rounding.
        p[k] = random.uniform(0, 3 * kScale);
        point[k] = static_cast<double>(p[k]) / kScale;
      }
      // Every bound reads a t ≺ rest with a = +1 (upper), -1 (lower) or 0 (a difference).
      int64_t low = 0, high = INT64_MAX;
      // The interval starts as t >= 0. Where ends are equal a strict bound replaces a weak one, so
      // x > 0 at x = 0 turns low into a strict 0.
      bool lowStrict = false, highStrict = false, feasible = true;
      for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
          const raw_bound_t b = m[i * n + j];
          if (dbm_isInfinite(b)) continue;
          // After a delay t the bound reads (p[i] - p[j]) + a t ≺ b, in twelfths. For x <= 3 at p
          // = 18, rest is 36 - 18 = 18, a delay of at most 1.5; for x > 2 it is -24 + 18 = -6, so
          // t must exceed 6 twelfths, or 0.5.
          const int64_t rest = int64_t{dbm_rawToValue(b)} * kScale - (p[i] - p[j]);
          const bool strict = dbm_isStrict(b);
          const int a = (i != 0) - (j != 0);
          if (a == 0) {
            feasible = feasible && (strict ? rest > 0 : rest >= 0);
          } else if (a == 1 && (rest < high || (rest == high && strict))) {
            high = rest, highStrict = strict;
          } else if (a == -1 && (-rest > low || (-rest == low && strict))) {
            low = -rest, lowStrict = strict;
          }
        }
      }
      // Equal ends leave a single delay, and only if both are weak.
      feasible = feasible && (low < high || (low == high && !lowStrict && !highStrict));
      double delay, exact;
      bool strict;
      ASSERT_EQ(dbm_getMinDelay(z, point.data(), n, &delay, &exact, &strict, nullptr), feasible);
      if (!feasible) continue;
      const double lowValue = static_cast<double>(low) / kScale;
      // Distinct ends lie at least 1/12 apart, so a step of 2e-6 past a strict low end stays below
      // the high end.
      EXPECT_NEAR(delay, lowValue + (lowStrict ? 2e-6 : 0), 1e-12);
      // dbm_getMaxDelay does not test membership itself, so it is compared only from points inside
      // the zone.
      if (!dbm_containsRealPoint(point.data(), m.data(), n)) continue;
      ASSERT_TRUE(dbm_getMaxDelay(z, point.data(), n, &delay, &exact, &strict, nullptr));
      // high keeps its starting value when no clock has a finite upper bound, and the delay must
      // then be infinite.
      if (high == INT64_MAX) {
        EXPECT_TRUE(std::isinf(delay));
      } else {
        EXPECT_NEAR(delay, static_cast<double>(high) / kScale - (highStrict ? 2e-6 : 0), 1e-12);
        EXPECT_EQ(strict, highStrict);
      }
    }
  }
}
