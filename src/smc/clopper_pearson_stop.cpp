#include "smc/clopper_pearson_stop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/confidence_bounds.h"

// Why the bounds this rule uses in place of the exact ones are never on the wrong side of them.
//
// Write U(k, f) and L(k, f) for the exact bounds after k successes and f failures in n = k + f
// runs, X ~ Binomial(n, p): U is the p with P_p(X <= k) = alpha/2 (1 when f = 0), L the p with
// P_p(X >= k) = alpha/2 (0 when k = 0); P_p(X <= k) falls and P_p(X >= k) rises as p grows.
// Exchanging successes and failures maps L(k, f) to 1 - U(f, k), so each claim on U has its
// mirror on L. For a distance e in counts let phi(s, t, e) = -s log(1 + e/s) - t log(1 - e/t),
// which is n D(s/n || (s + e)/n) for n = s + t, D the Kullback-Leibler divergence between
// Bernoulli laws.
//
// 1. Bounds from the counts (Zubkov and Serov, "A complete proof of universal inequalities for
//    the distribution function of the binomial law", Theory Probab. Appl. 57, 2013): for
//    p >= k/n, P_p(X <= k) >= Phi(-sqrt(2 n D(k/n || p))). So 0 <= e < f with
//    phi(k, f, e) < z^2/2 makes P_p(X <= k) > Phi(-z) = alpha/2 at p = (k + e)/n, which puts p
//    below U(k, f); mirrored, 0 <= e < k with phi(f, k, e) < z^2/2 puts (k - e)/n above L(k, f).
//    At f = 0 or k = 0 the distance is 0 and U = 1 = k/n or L = 0 = k/n.
//
// 2. They hold at every later count: phi does not grow with s or t, its derivatives being
//    -log(1 + u) + u/(1 + u) <= 0 in s (u = e/s) and -log(1 - v) - v/(1 - v) <= 0 in t
//    (v = e/t). So distances e_U and e_L checked at (k, f) keep the width at (k', f') above
//    (e_U + e_L)/(k' + f') for all k' >= k, f' >= f.
//
// 3. Carried bounds. Let X' count the successes of n + 1 runs, w = U(k, f) and u <= w a known
//    floor; b(j; n, p) falls with p for p >= j/n. After a failure,
//    F(p) = P_p(X' <= k) = P_p(X <= k) - p b(k; n, p), so F(w) = alpha/2 - w b(k; n, w), and
//    F'(p) = -(n + 1) b(k; n, p). If n u/(n + 1) >= k/n, then
//    F(n w/(n + 1)) >= F(w) + (w/(n + 1)) (n + 1) b(k; n, w) = alpha/2, so
//    n u/(n + 1) <= n w/(n + 1) <= U(k, f + 1). After a success,
//    G(p) = P_p(X' <= k + 1) = P_p(X <= k) + (1 - p) b(k + 1; n, p), G(w) = alpha/2 +
//    (1 - w) b(k + 1; n, w) and G'(p) = -(n + 1) b(k + 1; n, p); if u >= (k + 1)/n, then
//    G((n w + 1)/(n + 1)) >= alpha/2, so (n u + 1)/(n + 1) <= U(k + 1, f). Mirrored, a ceiling
//    c >= L(k, f) becomes n c/(n + 1) after a failure when 1 - c >= (f + 1)/n, and
//    (n c + 1)/(n + 1) after a success when n (1 - c)/(n + 1) >= f/n.
//
// 4. The distances are checked against z^2/2 lowered by a relative 1e-6, far above the rounding
//    of phi in its log1p form. Every width known this way is compared with 2 epsilon plus 1e-9,
//    far above the rounding of the exact bounds (computed in extended precision, then rounded to
//    double), of their difference and of the carried bounds, a few units in the last place per
//    run.
//
// The bounds from the counts trail the exact ones by about half a count on each side, so they
// rule out all but about the last 1 / epsilon runs of an estimate. The carried bounds narrow
// about as fast as the exact interval: after one exact computation they rule out about half of
// the runs left to the stop, so a few exact computations end an estimate.

namespace {

constexpr double kWidthMargin = 1e-9;
// The divergence is checked against the limit lowered by this relative margin; the search aims
// twice as low.
constexpr double kLimitMargin = 1e-6;
// Newton steps below this fraction of the distance end the search.
constexpr double kStepTolerance = 1e-9;
constexpr int kMaxNewtonSteps = 40;
// Below this quantile (alpha within 1e-3 of 1) the limit is so small that the rounding of the
// divergence could reach the margin.
constexpr double kSmallestQuantile = 1e-3;
// Keeps the run count a cover reaches representable.
constexpr double kMaxCoveredRuns = 0x1p62;
// Carried this many runs, the bounds have gathered at most about 1e-10 of rounding, a tenth of the
// margin; they are then dropped until bounds are found anew.
constexpr uint64_t kMaxCarriedRuns = uint64_t{1} << 18;

// phi(s, t, e) above, for 0 <= e < t.
double phi(double s, double t, double e) {
  double sum = 0;
  if (s > 0) sum -= s * std::log1p(e / s);
  if (t > 0) sum -= t * std::log1p(-e / t);
  return sum;
}

// A start near the root: the distance at which e^2 = (2 limit / n) (s + e)(t - e), the score
// interval's, for n = s + t.
double scoreStart(double s, double t, double limit) {
  const double c = 2 * limit / (s + t);
  const double b = c * (t - s);
  return (b + std::sqrt(b * b + 4 * (1 + c) * c * s * t)) / (2 * (1 + c));
}

// The largest distance e in [0, t) the search finds with phi(s, t, e) <= (1 - kLimitMargin)
// limit; 0 when it finds none. phi is convex and rises in e, so Newton's steps settle on the root
// from above.
double countGap(uint64_t nearCount, uint64_t farCount, double limit) {
  if (farCount == 0 || !(limit > 0)) return 0;
  const auto s = static_cast<double>(nearCount);
  const auto t = static_cast<double>(farCount);
  const double target = limit * (1 - 2 * kLimitMargin);
  double e = scoreStart(s, t, target);
  if (!(e < t)) e = t / 2;
  for (int i = 0; i < kMaxNewtonSteps; ++i) {
    const double slope = e * (s + t) / ((s + e) * (t - e));
    double next = e - (phi(s, t, e) - target) / slope;
    if (next >= t) next = (e + t) / 2;
    if (next <= 0) next = e / 2;
    const bool settled = std::abs(next - e) <= kStepTolerance * next;
    e = next;
    if (settled) break;
  }
  return phi(s, t, e) <= limit * (1 - kLimitMargin) ? e : 0;
}

}  // namespace

double clopperPearsonFloorQuantile(double alpha) {
  if (!(alpha > 0 && alpha < 1)) return 0;
  const double z = normalUpperQuantile(alpha);
  return z >= kSmallestQuantile ? z : 0;
}

CountMargins clopperPearsonCountMargins(uint64_t successes, uint64_t failures, double z) {
  const double limit = z * z / 2;
  return {countGap(successes, failures, limit), countGap(failures, successes, limit)};
}

double carryUpperFloor(double floor, uint64_t successes, uint64_t runs, bool success) {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  if (runs == 0) return kNone;
  const auto n = static_cast<double>(runs);
  const auto k = static_cast<double>(successes);
  if (success) return floor >= (k + 1) / n ? (floor * n + 1) / (n + 1) : kNone;
  const double carried = floor * n / (n + 1);
  return carried >= k / n ? carried : kNone;
}

double carryLowerCeiling(double ceiling, uint64_t successes, uint64_t runs, bool success) {
  constexpr double kNone = std::numeric_limits<double>::infinity();
  if (runs == 0) return kNone;
  const auto n = static_cast<double>(runs);
  const auto f = static_cast<double>(runs - successes);
  if (!success) return 1 - ceiling >= (f + 1) / n ? ceiling * n / (n + 1) : kNone;
  return (1 - ceiling) * n / (n + 1) >= f / n ? (ceiling * n + 1) / (n + 1) : kNone;
}

ClopperPearsonStop::ClopperPearsonStop(double alphaValue, double epsilonValue)
    : alpha(alphaValue),
      epsilon(epsilonValue),
      limit(2 * epsilonValue + kWidthMargin),
      z(limit > 0 ? clopperPearsonFloorQuantile(alphaValue) : 0),
      upperFloor(-std::numeric_limits<double>::infinity()),
      lowerCeiling(std::numeric_limits<double>::infinity()) {}

std::optional<ProportionInterval> ClopperPearsonStop::after(uint64_t successes, uint64_t runs) {
  const uint64_t failures = runs - successes;
  carry(successes, failures);
  if (runs <= coveredRuns || knownTooWide()) return std::nullopt;
  if (coveredByMargins(successes, failures) || knownTooWide()) return std::nullopt;
  // The lower bound comes first, as it always did, so that an alpha the bounds refuse fails the
  // same way; it alone often decides.
  ++exactCount;
  const double lower = clopperPearsonLower(successes, runs, alpha);
  lowerCeiling = lower;
  if (knownTooWide()) return std::nullopt;
  ++exactCount;
  const double upper = clopperPearsonUpper(successes, runs, alpha);
  upperFloor = upper;
  carriedRuns = 0;
  if (upper - lower > 2 * epsilon) return std::nullopt;
  return ProportionInterval{lower, upper};
}

void ClopperPearsonStop::carry(uint64_t successes, uint64_t failures) {
  const uint64_t runs = carriedSuccesses + carriedFailures;
  const bool success = successes == carriedSuccesses + 1 && failures == carriedFailures;
  const bool failure = successes == carriedSuccesses && failures == carriedFailures + 1;
  if ((success || failure) && ++carriedRuns <= kMaxCarriedRuns) {
    upperFloor = carryUpperFloor(upperFloor, carriedSuccesses, runs, success);
    lowerCeiling = carryLowerCeiling(lowerCeiling, carriedSuccesses, runs, success);
  } else if (successes != carriedSuccesses || failures != carriedFailures) {
    forgetBounds();
  }
  carriedSuccesses = successes;
  carriedFailures = failures;
}

void ClopperPearsonStop::forgetBounds() {
  upperFloor = -std::numeric_limits<double>::infinity();
  lowerCeiling = std::numeric_limits<double>::infinity();
  carriedRuns = 0;
}

bool ClopperPearsonStop::coveredByMargins(uint64_t successes, uint64_t failures) {
  if (z == 0) return false;
  const CountMargins margins = clopperPearsonCountMargins(successes, failures, z);
  const uint64_t runs = successes + failures;
  const auto n = static_cast<double>(runs);
  // The width stays above spread / n' at every later run count n'.
  const double spread = margins.above + margins.below;
  if (spread / n > limit) {
    const double reach = std::min(spread / limit, kMaxCoveredRuns);
    auto last = std::max(runs, static_cast<uint64_t>(reach));
    while (last > runs && !(spread / static_cast<double>(last) > limit)) --last;
    coveredRuns = last;
    return true;
  }
  const auto k = static_cast<double>(successes);
  const double upperFromCounts = (k + margins.above) / n;
  const double lowerFromCounts = (k - margins.below) / n;
  if (upperFromCounts >= upperFloor && lowerFromCounts <= lowerCeiling) carriedRuns = 0;
  upperFloor = std::max(upperFloor, upperFromCounts);
  lowerCeiling = std::min(lowerCeiling, lowerFromCounts);
  return false;
}
