#include "model/confidence_bounds.h"

#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "model/exceptions.h"

namespace {

static_assert(std::numeric_limits<long double>::min_exponent <
                  std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits,
              "half of every positive double must be a normal long double");

// Below this probability on its side the library's inverse of the incomplete beta function is not
// asked: its iteration, started from approximations that break down far in the tail, gives up or
// answers a point that solves nothing from about 1e-76 on (for 2 successes in 5 runs, say), while
// over a dense grid of counts up to 1e9 runs it finds every bound above that.
constexpr double kLibraryTail = 1e-30;

// Evaluates `at`, a quantile as a function of alpha / 2 generic over the floating type, at alpha /
// 2: in double while that half is a normal double (and so exact), else in long double, rounding the
// result.
template <class F>
double atHalfAlpha(double alpha, const F& at) {
  const double half = alpha / 2;
  if (half >= std::numeric_limits<double>::min()) return at(half);
  return static_cast<double>(at(static_cast<long double>(alpha) / 2));
}

enum class BoundSide { kLower, kUpper };

// Whether p lies above the bound with k successes in n trials at probability q on its side. The
// lower bound is the p with P(X >= k) = q, a tail that rises with p; the upper bound the p with
// P(X <= k) = q, a tail that falls with p. A p at which the tail equals q counts to the side that
// widens the interval. The tail is evaluated in long double, where it never underflows before q.
bool aboveBound(BoundSide side, uint64_t k, uint64_t n, double p, long double q) {
  const auto successes = static_cast<long double>(k);
  const auto trials = static_cast<long double>(n);
  const auto at = static_cast<long double>(p);
  if (side == BoundSide::kLower) {
    return boost::math::ibeta(successes, trials - successes + 1, at) > q;
  }
  return boost::math::ibetac(successes + 1, trials - successes, at) <= q;
}

// The bound as the library's inverse of the incomplete beta function gives it, or none when the
// library gives up.
std::optional<double> libraryBound(BoundSide side, uint64_t k, uint64_t n, double q) {
  using Binomial = boost::math::binomial_distribution<double>;
  const auto trials = static_cast<double>(n);
  const auto successes = static_cast<double>(k);
  try {
    return static_cast<double>(side == BoundSide::kLower
                                   ? Binomial::find_lower_bound_on_p(trials, successes, q)
                                   : Binomial::find_upper_bound_on_p(trials, successes, q));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The bound by bisection: positive doubles are ordered as their bit patterns, so halving the range
// of patterns between 0 and 1 finds the two neighbouring doubles around the bound in at most 62
// steps. The lower one is a lower bound's value, the upper one an upper bound's.
double bisectedBound(BoundSide side, uint64_t k, uint64_t n, long double q) {
  uint64_t notAbove = std::bit_cast<uint64_t>(0.0);
  uint64_t above = std::bit_cast<uint64_t>(1.0);
  while (above - notAbove > 1) {
    const uint64_t middle = notAbove + (above - notAbove) / 2;
    (aboveBound(side, k, n, std::bit_cast<double>(middle), q) ? above : notAbove) = middle;
  }
  return std::bit_cast<double>(side == BoundSide::kLower ? notAbove : above);
}

RuntimeException intervalRefused(uint64_t k, uint64_t n, double alpha) {
  return RuntimeException(
      "The confidence interval of %llu successes in %llu runs cannot be computed at alpha = %g",
      static_cast<unsigned long long>(k), static_cast<unsigned long long>(n), alpha);
}

RuntimeException meanRefused(uint64_t count, double alpha) {
  return RuntimeException(
      "The confidence interval of the mean of %llu values cannot be computed at alpha = %g",
      static_cast<unsigned long long>(count), alpha);
}

RuntimeException normalRefused(double alpha) {
  return RuntimeException("The normal quantile cannot be computed at alpha = %g", alpha);
}

// Precondition: 0 < k for the lower bound, k < n for the upper one.
double clopperPearsonBound(BoundSide side, uint64_t k, uint64_t n, double alpha) {
  if (k > n || !(alpha > 0 && alpha < 2)) throw intervalRefused(k, n, alpha);
  try {
    const double half = alpha / 2;
    if (half >= kLibraryTail) {
      if (const std::optional<double> found = libraryBound(side, k, n, half)) return *found;
    }
    // The tail is bisected in long double, which holds the half of every alpha exactly.
    return bisectedBound(side, k, n, static_cast<long double>(alpha) / 2);
  } catch (const std::exception&) {
    throw intervalRefused(k, n, alpha);
  }
}

}  // namespace

double clopperPearsonUpper(uint64_t successes, uint64_t trials, double alpha) {
  if (successes == trials) return 1;
  return clopperPearsonBound(BoundSide::kUpper, successes, trials, alpha);
}

double clopperPearsonLower(uint64_t successes, uint64_t trials, double alpha) {
  if (successes == 0) return 0;
  return clopperPearsonBound(BoundSide::kLower, successes, trials, alpha);
}

double studentHalfWidth(uint64_t count, double deviation, double alpha) {
  if (count < 2 || !(alpha > 0 && alpha <= 1)) throw meanRefused(count, alpha);
  // The median: the library's quantile of 1/2 is 0, whose complement would be written "-0".
  if (alpha == 1) return 0;
  try {
    return atHalfAlpha(alpha, [&](auto half) {
      using Real = decltype(half);
      const boost::math::students_t_distribution<Real> student(static_cast<Real>(count - 1));
      const Real t = boost::math::quantile(boost::math::complement(student, half));
      return t * static_cast<Real>(deviation) / std::sqrt(static_cast<Real>(count));
    });
  } catch (const std::exception&) {
    throw meanRefused(count, alpha);
  }
}

double normalUpperQuantile(double alpha) {
  if (!(alpha > 0 && alpha < 2)) throw normalRefused(alpha);
  try {
    return atHalfAlpha(alpha, [](auto half) {
      using Real = decltype(half);
      return boost::math::quantile(
          boost::math::complement(boost::math::normal_distribution<Real>(), half));
    });
  } catch (const std::exception&) {
    throw normalRefused(alpha);
  }
}
