/*
 * Detects whether a run has only delayed since its bounds were found, by comparing its state with
 * a trail copy. The first keep makes that copy, delay moves its clocks and shrinks the spans
 * together, and a mismatch in follow drops them. All processes share one trail, so follow must
 * precede find and keep in a step.
 */
#include "smc/kept_invariant_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <typename Cells>
bool sameCells(const Cells& a, const Cells& b) {
  return a.size() == b.size() && a.equals(b);
}

// The same locations in every slot, the same cells and the same clock values, bit for bit.
bool sameRunState(const ConcreteState& a, const ConcreteState& b) {
  const uint64_t slots = a.getProcessCount() + a.getDynamicCount();
  // The counts are compared first because the location comparison reads as many slots from `b` as
  // `a` has.
  return a.getProcessCount() == b.getProcessCount() &&
         a.getDynamicCount() == b.getDynamicCount() &&
         std::equal(a.locationVector(), a.locationVector() + slots, b.locationVector()) &&
         sameCells(a.integerVector(), b.integerVector()) &&
         sameCells(a.metaVector(), b.metaVector()) &&
         sameCells(a.doubleVector(), b.doubleVector()) &&
         a.clockVector().values == b.clockVector().values;
}

}  // namespace

void KeptInvariantBounds::follow(const ConcreteState& state, const std::vector<double>& rates) {
  if (!following) return;
  if (rates != trailRates || !sameRunState(*trail, state)) forget();
}

bool KeptInvariantBounds::find(uint32_t process, InvariantSpan& span) const {
  // A span with `looked` 5 is refused after delays of 2 and 3, though following stays true.
  if (!following || process >= spans.size() || spans[process].looked <= 0) return false;
  span = spans[process];
  return true;
}

void KeptInvariantBounds::keep(uint32_t process, const InvariantSpan& span,
                               const ConcreteState& state, const std::vector<double>& rates) {
  if (!following) {
    copyState(trail, state);
    // A copy that does not come out equal (a state older than the System's lists of clocks and
    // cells) cannot be followed.
    if (!sameRunState(*trail, state)) return;
    trailRates = rates;
    following = true;
  }
  if (spans.size() <= process) spans.resize(process + 1, {kInfinity, 0});
  spans[process] = span;
}

void KeptInvariantBounds::delay(const double* rates, double delay) {
  if (!following) return;
  // An infinite `holds` less an infinite delay would be NaN.
  if (!std::isfinite(delay)) {
    forget();
    return;
  }
  moveClocks(*trail, rates, delay);
  for (InvariantSpan& span : spans) {
    span.holds -= delay;
    span.looked -= delay;
  }
}

void KeptInvariantBounds::forget() {
  following = false;
  // The next keep sets following again, which would otherwise revive other processes' old spans.
  std::fill(spans.begin(), spans.end(), InvariantSpan{kInfinity, 0});
}
