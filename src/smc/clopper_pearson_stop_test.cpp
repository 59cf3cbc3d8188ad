#include "smc/clopper_pearson_stop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "model/confidence_bounds.h"
#include "model/exceptions.h"

namespace {

// Down to the smallest alpha the options accept, whose bounds need long double and bisection.
const double kAlphas[] = {0.9, 0.5, 0.05, 0.001, 1e-6, 1e-16, 5e-324};

// The double `steps` doubles above p (below for negative steps).
double doublesAway(double p, int steps) {
  for (int i = 0; i < std::abs(steps); ++i) {
    p = std::nextafter(p, (steps > 0 ? 1 : -1) * std::numeric_limits<double>::infinity());
  }
  return p;
}

// Checks the counting bounds found at (k, f) against the exact bounds at (k2, f2).
void expectOutsideTheCountingBounds(const CountMargins& margins, uint64_t k, uint64_t f,
                                    uint64_t k2, uint64_t f2, double alpha) {
  const uint64_t n = k2 + f2;
  const double upper = clopperPearsonUpper(k2, n, alpha);
  const double lower = clopperPearsonLower(k2, n, alpha);
  const auto kd = static_cast<double>(k2);
  const auto nd = static_cast<double>(n);
  ASSERT_LE((kd + margins.above) / nd, upper)
      << "alpha " << alpha << ", from " << k << "/" << f << " at " << k2 << "/" << f2;
  ASSERT_GE((kd - margins.below) / nd, lower)
      << "alpha " << alpha << ", from " << k << "/" << f << " at " << k2 << "/" << f2;
}

TEST(ClopperPearsonCountMargins, NeverInsideTheExactBoundsAndCloseToThem) {
  // Every count up to 120 runs, and 150 success counts spread over a few larger run counts.
  for (const double alpha : kAlphas) {
    SCOPED_TRACE(testing::Message() << "alpha " << alpha);
    const double z = clopperPearsonFloorQuantile(alpha);
    ASSERT_GT(z, 0);
    auto check = [&](uint64_t k, uint64_t f) {
      const CountMargins margins = clopperPearsonCountMargins(k, f, z);
      expectOutsideTheCountingBounds(margins, k, f, k, f, alpha);
      // The width they show trails the exact one by a few counts over n at most (the most at no
      // success or no failure and a small alpha), which keeps the runs that need the exact bounds
      // few. Far in the tail they trail more at few runs, where the carried bounds keep the exact
      // computations few (ComputesExactBoundsForFewOfTheLastRuns).
      if (alpha < 1e-6) return;
      const auto n = static_cast<double>(k + f);
      const double exact =
          clopperPearsonUpper(k, k + f, alpha) - clopperPearsonLower(k, k + f, alpha);
      ASSERT_GE((margins.above + margins.below) / n, exact - 3 / n)
          << k << " successes, " << f << " failures";
    };
    for (uint64_t n = 1; n <= 120; ++n) {
      for (uint64_t k = 0; k <= n; ++k) check(k, n - k);
    }
    for (const uint64_t n : {1000u, 4999u, 20011u}) {
      for (uint64_t k = 0; k <= n; k += n / 150) check(k, n - k);
      check(n, 0);
    }
  }
}

TEST(ClopperPearsonCountMargins, HoldAtEveryLaterCount) {
  for (const double alpha : {0.05, 0.001, 1e-16}) {
    const double z = clopperPearsonFloorQuantile(alpha);
    for (uint64_t k = 0; k <= 60; k += 10) {
      for (uint64_t f = 0; f <= 60; f += 10) {
        const CountMargins margins = clopperPearsonCountMargins(k, f, z);
        for (uint64_t k2 = k; k2 <= k + 20; ++k2) {
          for (uint64_t f2 = f; f2 <= f + 20; ++f2) {
            if (k2 + f2 == 0) continue;
            expectOutsideTheCountingBounds(margins, k, f, k2, f2, alpha);
          }
        }
      }
    }
  }
}

TEST(ClopperPearsonCarriedBounds, StayOnTheirSideOfTheExactBoundsAfterARun) {
  // The exact bounds at every count up to 100 runs, carried over a success and over a failure.
  for (const double alpha : kAlphas) {
    SCOPED_TRACE(testing::Message() << "alpha " << alpha);
    int carried = 0;
    int total = 0;
    for (uint64_t n = 1; n <= 100; ++n) {
      for (uint64_t k = 0; k <= n; ++k) {
        const double upper = clopperPearsonUpper(k, n, alpha);
        const double lower = clopperPearsonLower(k, n, alpha);
        for (const bool success : {true, false}) {
          const uint64_t k2 = success ? k + 1 : k;
          const double floor = carryUpperFloor(upper, k, n, success);
          const double ceiling = carryLowerCeiling(lower, k, n, success);
          // Up to the rounding of a few operations, which the stop rule's margin absorbs: it
          // shows where a tiny alpha's bounds crowd the few doubles just below 1.
          ASSERT_LE(floor, doublesAway(clopperPearsonUpper(k2, n + 1, alpha), 4)) << k << "/" << n;
          ASSERT_GE(ceiling, doublesAway(clopperPearsonLower(k2, n + 1, alpha), -4))
              << k << "/" << n;
          carried += (floor > 0) + (ceiling < 1);
          total += 2;
        }
      }
    }
    // Most bounds carry: the conditions fail only next to no success or no failure.
    // Most bounds carry; the conditions fail next to no success or no failure, and wherever the
    // interval is less than a count wide (the many such counts of alpha 0.9).
    EXPECT_GT(carried, (alpha < 0.9 ? 0.95 : 0.5) * total);
  }
}

TEST(ClopperPearsonCountMargins, NoneWhereTheyCannotBeTrusted) {
  EXPECT_EQ(clopperPearsonFloorQuantile(0), 0);
  EXPECT_EQ(clopperPearsonFloorQuantile(1), 0);
  EXPECT_EQ(clopperPearsonFloorQuantile(1.5), 0);
  EXPECT_EQ(clopperPearsonFloorQuantile(-0.1), 0);
  EXPECT_EQ(clopperPearsonFloorQuantile(0.99999), 0);
  const CountMargins none = clopperPearsonCountMargins(10, 10, 0);
  EXPECT_EQ(none.above, 0);
  EXPECT_EQ(none.below, 0);
}

// Draws a run's outcome with probability p from a fixed-seed generator.
class Outcomes {
 public:
  Outcomes(double probability, uint64_t seed) : p(probability), engine(seed) {}
  bool next() { return static_cast<double>(engine() >> 11) * 0x1p-53 < p; }

 private:
  double p;
  std::mt19937_64 engine;
};

TEST(ClopperPearsonStop, AnswersAsTheExactBoundsAfterEveryRun) {
  // Each path of outcomes runs on past the first run count that is narrow enough, and the rule
  // must answer every run count it is asked about (every run, or every few runs) as computing the
  // exact bounds does.
  struct Case {
    double p;
    double alpha;
    double epsilon;
    uint64_t runs;
    uint64_t askEvery;
  };
  const Case cases[] = {
      {0.5, 0.05, 0.01, 10000, 1},  {0.1, 0.05, 0.01, 4000, 1},  {0.02, 0.05, 0.01, 1200, 1},
      {0.97, 0.001, 0.02, 2000, 1}, {0.3, 0.2, 0.03, 700, 1},    {0.5, 0.5, 0.1, 60, 1},
      {0, 0.05, 0.01, 400, 1},      {1, 0.01, 0.005, 800, 1},    {0.5, 1e-6, 0.05, 2500, 1},
      {0.6, 0.9, 0.01, 1500, 1},    {0.5, 0.05, 0.5, 10, 1},     {0.25, 1.5, 0.01, 50, 1},
      {0.4, 0.05, 0.01, 10000, 3},  {0.05, 0.01, 0.01, 3000, 2}, {1, 1e-300, 0.3, 900, 1},
      {0.5, 5e-324, 0.3, 4000, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("p " + std::to_string(c.p) + ", alpha " + std::to_string(c.alpha) + ", epsilon " +
                 std::to_string(c.epsilon) + ", every " + std::to_string(c.askEvery) + " runs");
    ClopperPearsonStop stop(c.alpha, c.epsilon);
    Outcomes outcomes(c.p, 20240601);
    uint64_t k = 0;
    uint64_t stopsAt = 0;
    for (uint64_t n = 1; n <= c.runs; ++n) {
      if (outcomes.next()) ++k;
      if (n % c.askEvery != 0) continue;
      const double lower = clopperPearsonLower(k, n, c.alpha);
      const double upper = clopperPearsonUpper(k, n, c.alpha);
      const bool narrow = !(upper - lower > 2 * c.epsilon);
      const std::optional<ProportionInterval> got = stop.after(k, n);
      ASSERT_EQ(got.has_value(), narrow) << n << " runs, " << k << " successes";
      if (!got) continue;
      if (stopsAt == 0) stopsAt = n;
      ASSERT_EQ(got->lower, lower) << n << " runs, " << k << " successes";
      ASSERT_EQ(got->upper, upper) << n << " runs, " << k << " successes";
    }
    EXPECT_GT(stopsAt, 0u) << "each path reaches its stop";
  }
}

TEST(ClopperPearsonStop, ComputesExactBoundsForFewOfTheLastRuns) {
  // Estimates at epsilon 0.01 stop after about a thousand to ten thousand runs; the bounds from
  // the counts rule out all but about the last 1 / epsilon runs, and the carried bounds most of
  // those.
  // Far in the tail too, where the bounds from the counts trail further.
  struct Case {
    double alpha;
    double epsilon;
    double p;
    uint64_t atLeastRuns;
    uint64_t atMostExact;
  };
  const Case cases[] = {
      {0.05, 0.01, 0.5, 9000, 40},   {0.05, 0.01, 0.1, 3000, 40},   {0.05, 0.01, 0.02, 600, 40},
      {0.05, 0.01, 0.97, 1000, 40},  {1e-16, 0.02, 0.5, 10000, 40}, {1e-300, 0.05, 0.5, 100000, 40},
      {5e-324, 0.1, 0.9, 10000, 40}, {5e-324, 0.3, 1, 800, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "alpha " << c.alpha << ", epsilon " << c.epsilon << ", p " << c.p);
    ClopperPearsonStop stop(c.alpha, c.epsilon);
    Outcomes outcomes(c.p, 7);
    uint64_t k = 0;
    uint64_t n = 0;
    do {
      ++n;
      if (outcomes.next()) ++k;
    } while (!stop.after(k, n));
    EXPECT_GT(n, c.atLeastRuns);
    EXPECT_LE(stop.exactComputations(), c.atMostExact) << n << " runs";
  }
}

TEST(ClopperPearsonStop, RefusedAlphaThrowsAsTheExactBoundsDo) {
  ClopperPearsonStop stop(2.5, 0.01);
  EXPECT_THROW(stop.after(3, 10), RuntimeException);
}

}  // namespace
