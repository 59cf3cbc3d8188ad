#include "model/confidence_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/exceptions.h"

namespace {

constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kSmallest = std::numeric_limits<double>::denorm_min();

// Ordinary alphas, the tiny ones every answer must survive, and the two edges of the subnormals.
const double kAlphas[] = {0.05, 0.01, 1e-15, 1e-16, 1e-50, 1e-300, kSmallestNormal, kSmallest};

// alpha / 2 exactly, also where a double cannot hold it.
long double halfOf(double alpha) { return static_cast<long double>(alpha) / 2; }

// Within a few units in the last place, also among the subnormals.
void expectClose(double got, long double expected) {
  const auto rounded = static_cast<double>(expected);
  EXPECT_NEAR(got, rounded, 1e-14 * std::abs(rounded) + 2 * kSmallest) << expected;
}

// P(X >= k) (or, with `atMost`, P(X <= k)) for X binomial(n, p), summed term by term in long
// double, whose range holds the tails of the smallest alpha.
long double binomialTail(uint64_t k, uint64_t n, double p, bool atMost) {
  const long double logP = std::log(static_cast<long double>(p));
  const long double logQ = std::log1p(-static_cast<long double>(p));
  long double total = 0;
  for (uint64_t i = atMost ? 0 : k; i <= (atMost ? k : n); ++i) {
    const auto j = static_cast<long double>(i);
    const auto m = static_cast<long double>(n);
    total += std::exp(std::lgamma(m + 1) - std::lgamma(j + 1) - std::lgamma(m - j + 1) +
                      (i == 0 ? 0 : j * logP) + (i == n ? 0 : (m - j) * logQ));
  }
  return total;
}

// The double `steps` doubles above p (below for negative steps), kept within [0, 1].
double doublesAway(double p, int steps) {
  for (int i = 0; i < std::abs(steps); ++i) p = std::nextafter(p, steps > 0 ? 1.0 : 0.0);
  return p;
}

TEST(ClopperPearson, BoundsSolveTheBinomialTailEquations) {
  struct Case {
    uint64_t k, n;
    double alpha;
  };
  const Case cases[] = {
      {3, 10, 0.05},
      {1, 20, 0.01},
      {50, 100, 0.05},
      {99, 100, 0.1},
      {7, 8, 0.2},
      // Far in the tail the library's inverse gives up, or answers 0 for a lower bound.
      {2, 5, 1e-75},
      {1, 5, 1e-83},
      {4, 5, 1e-179},
      {9, 10, 1e-300},
      {2, 1000, 1e-300},
      {500, 1000, 1e-300},
      {500, 1000, kSmallest},
      {3, 40, 3 * kSmallest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " of " << c.n << " at " << c.alpha);
    const long double q = halfOf(c.alpha);
    const double upper = clopperPearsonUpper(c.k, c.n, c.alpha);
    const double lower = clopperPearsonLower(c.k, c.n, c.alpha);
    EXPECT_LT(lower, static_cast<double>(c.k) / c.n);
    EXPECT_GT(upper, static_cast<double>(c.k) / c.n);
    // Upper: P(X <= k) = alpha / 2, falling with p; lower: P(X >= k) = alpha / 2, rising with p.
    // Each crosses alpha / 2 within a few doubles of its bound (where the bound is 1, the root may
    // lie closer to 1 than any double).
    const long double slack = 1e-9L * q;
    EXPECT_LE(binomialTail(c.k, c.n, doublesAway(upper, 4), true), q + slack);
    EXPECT_GE(binomialTail(c.k, c.n, doublesAway(upper, -4), true), q - slack);
    EXPECT_LE(binomialTail(c.k, c.n, doublesAway(lower, -4), false), q + slack);
    EXPECT_GE(binomialTail(c.k, c.n, doublesAway(lower, 4), false), q - slack);
  }
}

TEST(ClopperPearson, ExtremeCountsHaveClosedFormsAtEveryAlpha) {
  for (double alpha : kAlphas) {
    for (uint64_t n : {1, 2, 10, 1000, 1000000}) {
      SCOPED_TRACE(testing::Message() << n << " runs at " << alpha);
      const long double q = halfOf(alpha);
      const auto runs = static_cast<long double>(n);
      // No success: upper 1 - q^(1/n); all successes: lower q^(1/n); one success: lower
      // 1 - (1 - q)^(1/n); one failure: upper (1 - q)^(1/n).
      expectClose(clopperPearsonUpper(0, n, alpha), -std::expm1(std::log(q) / runs));
      expectClose(clopperPearsonLower(n, n, alpha), std::exp(std::log(q) / runs));
      expectClose(clopperPearsonLower(1, n, alpha), -std::expm1(std::log1p(-q) / runs));
      expectClose(clopperPearsonUpper(n - 1, n, alpha), std::exp(std::log1p(-q) / runs));
      EXPECT_EQ(clopperPearsonLower(0, n, alpha), 0.0);
      EXPECT_EQ(clopperPearsonUpper(n, n, alpha), 1.0);
    }
  }
  EXPECT_EQ(clopperPearsonUpper(0, 0, 0.05), 1.0);
}

// The message a refusal carries: this system's own, never the library's.
template <class F>
std::string refusal(F call) {
  try {
    call();
  } catch (const RuntimeException& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.find("boost"), std::string::npos) << message;
    EXPECT_EQ(message.find("Error in function"), std::string::npos) << message;
    return message;
  }
  ADD_FAILURE() << "not refused";
  return "";
}

TEST(ConfidenceBounds, RefusedArgumentsCarryMessagesOfTheirOwn) {
  EXPECT_EQ(
      refusal([] { clopperPearsonUpper(11, 10, 0.05); }),
      "The confidence interval of 11 successes in 10 runs cannot be computed at alpha = 0.05");
  for (double alpha : {0.0, 2.0, 2.5, -1.0, std::nan("")}) {
    SCOPED_TRACE(alpha);
    refusal([&] { clopperPearsonUpper(3, 10, alpha); });
    refusal([&] { clopperPearsonLower(3, 10, alpha); });
    refusal([&] { normalUpperQuantile(alpha); });
  }
  EXPECT_EQ(refusal([] { studentHalfWidth(1, 1.0, 0.05); }),
            "The confidence interval of the mean of 1 values cannot be computed at alpha = 0.05");
  for (double alpha : {0.0, 1.5, std::nan("")}) {
    SCOPED_TRACE(alpha);
    refusal([&] { studentHalfWidth(3, 1.0, alpha); });
  }
}

// The normal quantile z of 1 - alpha/2: tabulated for ordinary alphas; far in the tail the root of
// the asymptotic series ln Q(z) = -z^2/2 - ln z - ln(2 pi)/2 + ln(1 - 1/z^2 + 3/z^4 - ...), whose
// next term is below 2e-7 for z >= 8, so z is known to about 3e-9.
long double normalQuantile(double alpha) {
  if (alpha == 0.05) return 1.959963984540054L;
  if (alpha == 0.01) return 2.5758293035489004L;
  const long double logQ = std::log(halfOf(alpha));
  long double z = std::sqrt(-2 * logQ);
  for (int i = 0; i < 100; ++i) {
    const long double w = 1 / (z * z);
    const long double series = 1 - w * (1 - 3 * w * (1 - 5 * w * (1 - 7 * w * (1 - 9 * w))));
    z = std::sqrt(2 *
                  (-logQ - std::log(z) - std::log(2 * std::acos(-1.0L)) / 2 + std::log(series)));
  }
  return z;
}

TEST(ConfidenceBounds, NormalQuantileAtEveryAlpha) {
  for (double alpha : kAlphas) {
    SCOPED_TRACE(alpha);
    EXPECT_NEAR(normalUpperQuantile(alpha) / normalQuantile(alpha), 1, 1e-8);
  }
}

TEST(ConfidenceBounds, StudentQuantileReachesTheNormalLimit) {
  // With nu = 1e12 degrees of freedom t = z + (z^3 + z) / (4 nu) up to terms below 1e-20; a
  // deviation of sqrt(count) makes the half-width t itself.
  const uint64_t count = 1000000000001;
  const double nu = 1e12;
  for (double alpha : kAlphas) {
    SCOPED_TRACE(alpha);
    const long double z = normalQuantile(alpha);
    const long double t = z + (z * z * z + z) / (4 * nu);
    EXPECT_NEAR(studentHalfWidth(count, std::sqrt(static_cast<double>(count)), alpha) / t, 1, 1e-8);
  }
}

}  // namespace
