#include "model/sample_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "base/memory_info.h"
#include "model/exceptions.h"
#include "model/plot_records.h"

namespace {

TEST(SampleStatistics, BucketsFollowTheRequestedCountOrWidth) {
  struct Case {
    const char* name;
    bool real;
    uint64_t bars;
    double width;
    std::vector<double> values;
    double expectedWidth;
    std::vector<uint64_t> buckets;
  };
  const double tiny = std::ldexp(1.0, -52);
  std::vector<double> zeroToNine;
  for (int v = 0; v < 10; ++v) zeroToNine.push_back(v);
  const Case cases[] = {
      {"integers 1..4, nothing requested", false, 0, 0, {1, 2, 3, 4}, 2, {2, 2}},
      {"equal reals", true, 0, 0, {0.5, 0.5, 0.5}, tiny, {3}},
      {"reals 0 and 10, width 4", true, 0, 4, {0, 10}, 4, {1, 0, 1}},
      {"integers 0..9, 20 bars", false, 20, 0, zeroToNine, 1, {1, 1, 1, 1, 1, 1, 1, 1, 2}},
      {"reals 0..9, 3 bars", true, 3, 0, zeroToNine, 3, {3, 3, 4}},
      {"integer rounding half away from zero", false, 4, 0, {0, 10}, 3, {1, 0, 0, 1}},
      {"one value", false, 0, 0, {7}, tiny, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleStatistics s(c.real, c.bars, c.values, c.values.size(), "x", c.width);
    EXPECT_EQ(s.getWidth(), c.expectedWidth);
    EXPECT_EQ(s.getBuckets(), c.buckets);
    EXPECT_EQ(s.getBucketCount(), c.buckets.size());
    uint64_t total = 0;
    uint64_t largest = 0;
    for (uint64_t b : s.getBuckets()) total += b, largest = std::max(largest, b);
    EXPECT_EQ(total, c.values.size());
    EXPECT_EQ(s.getLargestCount(), largest);
  }
}

TEST(SampleStatistics, KeepsExtremesSumsAndRunCounts) {
  const SampleStatistics s(true, 0, {2.5, -1, 4}, 100, "time", 0);
  EXPECT_EQ(s.getLabel(), "time");
  EXPECT_TRUE(s.isRealValued());
  EXPECT_EQ(s.getMinimum(), -1);
  EXPECT_EQ(s.getMaximum(), 4);
  EXPECT_EQ(s.getSum(), 5.5);
  EXPECT_EQ(s.getSumOfSquares(), 6.25 + 1 + 16);
  EXPECT_EQ(s.getTotalRuns(), 100u);
  EXPECT_EQ(s.getRunsWithoutValue(), 97u);
  EXPECT_EQ(s.getValueCount(), 3u);

  const SampleStatistics forty(false, 0, std::vector<double>(40, 1.0), 100, "x", 0);
  EXPECT_EQ(forty.getRunsWithoutValue(), 60u);

  // No values: the record keeps its initial contents.
  const SampleStatistics none(false, 5, {}, 100, "x", 0);
  EXPECT_EQ(none.getLabel(), "values");
  EXPECT_EQ(none.getTotalRuns(), 0u);
  EXPECT_EQ(none.getBucketCount(), 0u);
  EXPECT_TRUE(none.getBuckets().empty());
}

TEST(SampleStatistics, MoreValuesThanRunsNeverWrapTheRunCount) {
  const SampleStatistics s(false, 0, {1, 2, 3}, 2, "x", 0);
  EXPECT_EQ(s.getRunsWithoutValue(), 0u);
  EXPECT_EQ(s.getValueCount(), 3u);
}

// A histogram of more than 100,000,000 buckets is refused, and the refusal names what the client
// set: the width, or the count (never a width derived from it).
TEST(SampleStatistics, TooManyBucketsAreRefusedByTheSettingThatAskedForThem) {
  struct Case {
    const char* name;
    bool real;
    uint64_t bars;
    double width;
    std::vector<double> values;
    const char* refusal;
  };
  const Case cases[] = {
      {"a width far below the span", true, 0, 1e-12, {0, 1e12},
       "The histogram bucket width 1e-12 is too small for the span 1e+12 of the values"},
      {"the largest count", true, 2147483647, 0, {0, 1},
       "The histogram bucket count 2147483647 gives more buckets than the 100000000 a histogram "
       "may have"},
      // Integer widths round down to 1: ninety million buckets asked, 130 million made.
      {"a count below the limit whose integer width makes more", false, 90000000, 0, {0, 1.3e8},
       "The histogram bucket count 90000000 gives more buckets than the 100000000 a histogram may "
       "have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SampleStatistics(c.real, c.bars, c.values, c.values.size(), "x", c.width);
      FAIL() << "refused nothing";
    } catch (const RuntimeError& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
  }
}

// Settings that make one bucket of equal values, or few of integers, are not refused, however
// large.
TEST(SampleStatistics, ALargeCountThatMakesFewBucketsIsKept) {
  EXPECT_EQ(SampleStatistics(true, 2147483647, {3, 3}, 2, "x", 0).getBucketCount(), 1u);
  EXPECT_EQ(SampleStatistics(false, 2147483647, {0, 9}, 2, "x", 0).getBucketCount(), 9u);
  EXPECT_EQ(SampleStatistics(true, 0, {3, 3}, 2, "x", 1e-300).getBucketCount(), 1u);
}

// A budget of exactly `bytes`.
MemoryBudget budgetOf(uint64_t bytes) {
  const ScopedMemoryBudgetCap cap(bytes);
  return MemoryBudget("/nonexistent/meminfo");
}

// Every bucket is charged its count and the text of the plot points drawn of it, before the
// buckets are made: a budget of exactly that grants it, one byte less refuses it and the record
// being rebuilt is left as it was.
TEST(SampleStatistics, ChargesItsBucketsAndTheirPlotsBeforeMakingThem) {
  const std::vector<double> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10};  // ten buckets of width 1
  for (const uint64_t points : {uint64_t{0}, SampleStatistics::plotPointsPerBucket(false),
                                SampleStatistics::plotPointsPerBucket(true)}) {
    SCOPED_TRACE(points);
    const uint64_t need = 10 * (sizeof(uint64_t) + points * kHeldPlotPointBytes);
    MemoryBudget exact = budgetOf(need);
    MemoryBudget short1 = budgetOf(need - 1);

    const SampleStatistics fits(false, 0, values, 10, "x", 1, BucketCharge{&exact, points});
    EXPECT_EQ(fits.getBucketCount(), 10u);
    EXPECT_THROW(exact.charge(1, 1), std::bad_alloc);  // all of it was charged
    SampleStatistics kept(false, 0, {1, 2}, 2, "kept", 0);
    EXPECT_THROW(kept = SampleStatistics(false, 0, values, 10, "x", 1, BucketCharge{&short1, points}),
                 std::bad_alloc);
    EXPECT_EQ(kept.getLabel(), "kept");
    EXPECT_NO_THROW(short1.charge(need - 1, 1));  // the refusal charged nothing
  }
}

// Student-t quantiles in closed form: nu = 1 is Cauchy, nu = 2 has t = (2p - 1) / sqrt(2p(1 - p)).
double studentQuantile1(double p) { return std::tan(std::numbers::pi * (p - 0.5)); }
double studentQuantile2(double p) { return (2 * p - 1) / std::sqrt(2 * p * (1 - p)); }

TEST(SampleStatistics, ConfidenceHalfWidthIsStudentTimesStandardError) {
  // 1, 2, 3: s = 1, nu = 2.
  const SampleStatistics three(false, 0, {1, 2, 3}, 3, "x", 0);
  for (double alpha : {0.05, 0.01, 0.2, 0.5}) {
    SCOPED_TRACE(alpha);
    EXPECT_NEAR(three.confidenceHalfWidth(alpha), studentQuantile2(1 - alpha / 2) / std::sqrt(3.0),
                1e-9);
  }
  EXPECT_NEAR(three.confidenceHalfWidth(0.05), 2.484, 5e-4);
  // 1 and 4: s^2 = 4.5, nu = 1.
  const SampleStatistics two(false, 0, {1, 4}, 2, "x", 0);
  EXPECT_NEAR(two.confidenceHalfWidth(0.1),
              studentQuantile1(0.95) * std::sqrt(4.5) / std::sqrt(2.0), 1e-9);
  // 1..4: the tabulated t(0.975; 3) = 3.182446305284263.
  const SampleStatistics four(false, 0, {1, 2, 3, 4}, 10, "x", 0);
  EXPECT_NEAR(four.confidenceHalfWidth(0.05), 3.182446305284263 * std::sqrt(5.0 / 3) / 2, 1e-9);
  // alpha = 1 asks for the median: width 0.
  EXPECT_EQ(four.confidenceHalfWidth(1.0), 0.0);
  // Equal values: rounding of the two sums may leave a tiny variance of either sign; the width is
  // never NaN.
  for (double v : {0.1, 0.3, 3.3, 1e5 + 0.1}) {
    for (size_t n = 2; n < 12; ++n) {
      SCOPED_TRACE(testing::Message() << n << " times " << v);
      const double width =
          SampleStatistics(true, 0, std::vector<double>(n, v), n, "x", 0).confidenceHalfWidth(0.05);
      EXPECT_GE(width, 0.0);
      EXPECT_LT(width, 1e-6 * v);
    }
  }
}

TEST(SampleStatistics, ConfidenceHalfWidthAtEveryAlpha) {
  // nu = 1: t = cot(pi q); nu = 2: t = (1 - 2q) / sqrt(2q(1 - q)), for q = alpha / 2 taken exactly.
  // Below the normal doubles t alone may pass the largest double while t * s / sqrt(n) does not.
  const double smallest = std::numeric_limits<double>::denorm_min();
  const long double pi = std::acos(-1.0L);
  for (double alpha : {0.05, 1e-15, 1e-16, 1e-50, 1e-300, std::numeric_limits<double>::min(),
                       3 * smallest, smallest}) {
    SCOPED_TRACE(alpha);
    const long double q = static_cast<long double>(alpha) / 2;
    const long double cauchy = 1 / std::tan(pi * q);
    const long double nuTwo = (1 - 2 * q) / std::sqrt(2 * q * (1 - q));
    struct Case {
      std::vector<double> values;
      long double expected;  // rounded to double: infinite past the largest double
    };
    const Case cases[] = {
        {{0, 2}, cauchy},  // s = sqrt(2): t
        {{0, 2e-150}, cauchy * 1e-150L},
        {{1, 2, 3}, nuTwo / std::sqrt(3.0L)},  // s = 1
        {{5, 5}, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.values.size() << " values up to " << c.values.back());
      const double width =
          SampleStatistics(true, 0, c.values, c.values.size(), "x", 0).confidenceHalfWidth(alpha);
      const auto expected = static_cast<double>(c.expected);
      if (std::isinf(expected)) {
        EXPECT_EQ(width, expected);
      } else {
        EXPECT_NEAR(width, expected, 1e-12 * expected);
      }
    }
  }
}

TEST(SampleStatistics, ConfidenceHalfWidthRefusesWithoutTheLibrarysText) {
  const SampleStatistics one(false, 0, {3}, 5, "x", 0);
  const SampleStatistics three(false, 0, {1, 2, 3}, 3, "x", 0);
  EXPECT_THROW(one.confidenceHalfWidth(0.05), RuntimeException);
  EXPECT_THROW(three.confidenceHalfWidth(0.0), RuntimeException);
  EXPECT_THROW(three.confidenceHalfWidth(3.0), RuntimeException);
}

}  // namespace
