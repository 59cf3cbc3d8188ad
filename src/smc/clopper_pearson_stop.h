#pragma once
// ClopperPearsonStop: the stopping rule of a probability estimate. After every run it tells
// whether the Clopper-Pearson interval of the success ratio, at confidence 1 - alpha, is at most
// 2 epsilon wide, and then gives that interval.
//
// Invariant: every answer is exactly the one of computing clopperPearsonLower and
// clopperPearsonUpper (at alpha) after every run and comparing their difference with 2 epsilon. The
// exact bounds cost tens of microseconds, far more than a run, so the rule keeps cheap bounds on
// them: bounds from the counts alone (clopperPearsonCountMargins), which hold for every later count
// and so rule out every run up to a run count they name, and bounds carried from the last exact
// ones from run to run. The exact bounds are computed only when neither rules the run out, a
// handful of times per estimate.
//
//   ClopperPearsonStop stop(alpha, epsilon);
//   for (;;) {
//     ... one run, counted in successes and runs ...
//     if (std::optional<ProportionInterval> interval = stop.after(successes, runs)) break;
//   }

#include <cstdint>
#include <optional>

struct ProportionInterval {
  double lower;
  double upper;
};

class ClopperPearsonStop {
 public:
  ClopperPearsonStop(double alpha, double epsilon);

  // The exact interval when it is narrow enough, none while the experiment must go on.
  // Preconditions: successes <= runs, and neither the successes nor the failures are below those
  // of the previous call (the carried bounds need a call after every run). Throws what
  // clopperPearsonLower and clopperPearsonUpper throw for an alpha they refuse (RuntimeException).
  std::optional<ProportionInterval> after(uint64_t successes, uint64_t runs);

  // How many exact bounds (an upper or a lower one) were computed.
  uint64_t exactComputations() const { return exactCount; }

 private:
  // Moves the carried bounds to the present counts.
  void carry(uint64_t successes, uint64_t failures);
  void forgetBounds();
  // Whether the bounds from the counts rule the run out; they then cover every run they can, and
  // otherwise narrow the carried bounds.
  bool coveredByMargins(uint64_t successes, uint64_t failures);
  bool knownTooWide() const { return upperFloor - lowerCeiling > limit; }

  double alpha;
  double epsilon;
  // 2 epsilon and a margin above the rounding of the exact bounds, of their difference and of
  // the carried bounds.
  double limit;
  // The normal quantile of 1 - alpha / 2; 0 when the bounds from the counts are not used.
  double z = 0;
  // Up to this many runs the interval is known to be too wide.
  uint64_t coveredRuns = 0;
  // At the counts below: the exact upper bound is at least upperFloor and the exact lower bound
  // at most lowerCeiling (infinite when nothing is known).
  double upperFloor;
  double lowerCeiling;
  uint64_t carriedSuccesses = 0;
  uint64_t carriedFailures = 0;
  // Runs over which the older of the two bounds was carried.
  uint64_t carriedRuns = 0;
  uint64_t exactCount = 0;
};

// The normal quantile z of 1 - alpha / 2, and 0 for an alpha outside (0, 1) or so close to 1
// that the bounds from the counts could not be computed precisely enough to be trusted.
double clopperPearsonFloorQuantile(double alpha);

// Distances in counts that bound the exact Clopper-Pearson interval at confidence 1 - alpha, with
// z = clopperPearsonFloorQuantile(alpha), at the given counts and at every later one: after
// k' >= successes successes and f' >= failures failures in n' runs, the exact upper bound is at
// least (k' + above) / n' and the exact lower bound at most (k' - below) / n', whatever the
// rounding of either. Both 0 when z is 0.
struct CountMargins {
  double above;
  double below;
};
CountMargins clopperPearsonCountMargins(uint64_t successes, uint64_t failures, double z);

// The bounds one run later carried from bounds known now (an upper one at most the exact upper
// bound, a lower one at least the exact lower bound) after `successes` successes in `runs` runs:
// still on their side of the exact bounds after the next run, or infinite (upper -inf, lower
// +inf) when the carrying cannot vouch for them.
double carryUpperFloor(double floor, uint64_t successes, uint64_t runs, bool success);
double carryLowerCeiling(double ceiling, uint64_t successes, uint64_t runs, bool success);
