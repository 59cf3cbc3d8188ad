/*
 * Picks concrete clock values inside a zone and measures how far time can move a given point
 * forward or back. Choosing a point fixes one free clock at a time within the interval left by the
 * zone and the clocks already fixed. The delay functions turn the bounds against the reference
 * clock into candidate delays, step slightly inside strict ones, and keep the smallest going
 * forward or the largest going back. Minimal and backward candidates are also tested against the
 * whole zone.
 */
#include "zones/valuation.h"

#include <alloca.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/words.h"
#include "zones/dbm.h"

using dbm::raw_bound_t;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kStrictStep = 2e-6;
constexpr double kFirstProbeStep = 2e-12;
constexpr int kWeakAttempts = 7;

// One limit of a clock's interval: value and strictness.
struct Limit {
  double value;
  bool strict;
};

void setOptional(double* exact, bool* strict, double value, bool isStrict) {
  if (exact != nullptr && strict != nullptr) {
    *exact = value;
    *strict = isStrict;
  }
}

bool isStopped(const uint32_t* stopped, uint32_t k) {
  return stopped != nullptr && dbm_testBit(stopped, k);
}

}  // namespace

namespace dbm {

bool dbm_t::chooseValuation(double* point, bool* freeClocks) const {
  const uint32_t n = getDimension();
  point[0] = 0;
  for (uint32_t k = 1; k < n; ++k) {
    if (freeClocks[k]) point[k] = 0;
  }
  if (isEmpty()) return false;
  const raw_bound_t* d = getMatrix();
  // Clocks are fixed in increasing order, and each chosen value narrows the intervals of the
  // clocks after it. In a closed zone this leaves a value for the next clock, provided the given
  // coordinates fit the zone.
  for (uint32_t j = 1; j < n; ++j) {
    if (!freeClocks[j]) continue;
    // Negated as an integer: a bound of 0 is the lower limit 0, not -0.
    Limit low{static_cast<double>(-dbm_rawToValue(d[j])), dbm_isStrict(d[j])};
    Limit up{static_cast<double>(dbm_rawToValue(d[j * n])), dbm_isStrict(d[j * n])};
    for (uint32_t k = 1; k < n; ++k) {
      if (freeClocks[k] || k == j) continue;
      const raw_bound_t jk = d[j * n + k], kj = d[k * n + j];
      const double upper = dbm_rawToValue(jk) + point[k];
      // On equal values the strict limit wins, so a later weak bound cannot loosen it.
      if (upper < up.value || (upper == up.value && !up.strict)) up = {upper, dbm_isStrict(jk)};
      const double lower = point[k] - dbm_rawToValue(kj);
      if (lower > low.value || (lower == low.value && !low.strict)) low = {lower, dbm_isStrict(kj)};
    }
    double chosen;
    if (low.value == std::floor(low.value) && !low.strict) {
      chosen = low.value;
    } else {
      // next is the smallest integer above the lower limit. For 2 < x <= 3 it is 3 and is taken;
      // for 2 < x < 3 it is excluded and the midpoint 2.5 serves; for 2.25 <= x <= 2.75 it lies
      // too high and the weak end 2.75 is taken.
      const double next = std::floor(low.value + 1);
      if (up.value < next) {
        chosen = up.strict ? (low.value + up.value) / 2 : up.value;
      } else {
        chosen = up.strict && up.value == next ? (low.value + up.value) / 2 : next;
      }
    }
    point[j] = chosen;
    freeClocks[j] = false;
  }
  // Given coordinates have not been checked against the zone on their own, so the whole point is
  // tested here.
  return dbm_containsRealPoint(point, d, n);
}

double* dbm_t::getValuation(double* point, bool* freeClocks) const {
  if (isEmpty()) throw std::out_of_range("No clock valuation for empty DBMs");
  const uint32_t n = getDimension();
  if (freeClocks == nullptr) {
    freeClocks = static_cast<bool*>(alloca(n));
    for (uint32_t k = 0; k < n; ++k) freeClocks[k] = true;
  }
  if (!chooseValuation(point, freeClocks)) throw std::out_of_range("Clock valuation");
  return point;
}

}  // namespace dbm

bool dbm_getMinDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                     double* exact, bool* strict, const uint32_t* stopped) {
  *delay = kInfinity;
  if (zone.isEmpty()) {
    setOptional(exact, strict, kInfinity, true);
    return false;
  }
  const raw_bound_t* d = zone.getMatrix();
  if (dbm_containsRealPoint(point, d, n)) {
    *delay = 0;
    setOptional(exact, strict, 0, false);
    return true;
  }
  auto* trial = static_cast<double*>(alloca(sizeof(double) * n));
  auto inZoneAfter = [&](double t) {
    trial[0] = point[0];
    for (uint32_t k = 1; k < n; ++k) trial[k] = isStopped(stopped, k) ? point[k] : point[k] + t;
    return dbm_containsRealPoint(trial, d, n);
  };
  for (uint32_t k = 1; k < n; ++k) {
    // For x > 5 at x = 0 this is 0 - 0 - (-5) = 5; delay then becomes about 5 + 2e-6 while exact
    // reports 5.
    const double needed = (point[0] - point[k]) - dbm_rawToValue(d[k]);
    // A bound that already holds with room needs no delay. Zero stays a candidate, because x > 0
    // at x = 0 still needs a small step.
    if (needed < 0) continue;
    const bool boundStrict = dbm_isStrict(d[k]);
    double candidate = boundStrict ? base_nextDoubleUp(needed, kStrictStep) : needed;
    if (!(candidate < *delay)) continue;
    // Other bounds may fail at this delay, so a point at the bound, or barely past a strict one,
    // is tried first.
    if (!inZoneAfter(boundStrict ? base_nextDoubleUp(needed, kFirstProbeStep) : needed)) continue;
    double step = kStrictStep;
    for (int attempt = 0; attempt < (boundStrict ? 1 : kWeakAttempts); ++attempt) {
      if (inZoneAfter(candidate)) {
        *delay = candidate;
        setOptional(exact, strict, needed, boundStrict);
        break;
      }
      step *= 0.1;
      candidate = base_nextDoubleUp(candidate, step);
    }
  }
  return *delay <= std::numeric_limits<double>::max();
}

bool dbm_getMaxDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                     double* exact, bool* strict, const uint32_t* stopped) {
  *delay = kInfinity;
  setOptional(exact, strict, kInfinity, true);
  if (zone.isEmpty()) return false;
  if (n < 2) return true;
  const raw_bound_t* d = zone.getMatrix();
  for (uint32_t k = 1; k < n; ++k) {
    const raw_bound_t upper = d[k * n];
    if (upper == RAW_INFINITY || isStopped(stopped, k)) continue;
    const double left = dbm_rawToValue(upper) - (point[k] - point[0]);
    if (left < 0) return false;
    const double candidate = dbm_isStrict(upper) ? base_nextDoubleDown(left, kStrictStep) : left;
    // Comparing the stepped values lets a strict bound win over a weak one with the same exact
    // limit, so exact and strict describe the tighter of the two.
    if (candidate < *delay) {
      *delay = candidate;
      setOptional(exact, strict, left, dbm_isStrict(upper));
    }
  }
  return true;
}

bool dbm_getMaxBackDelay(const dbm::dbm_t& zone, const double* point, uint32_t n, double* delay,
                         double limit) {
  if (zone.isEmpty()) {
    *delay = kInfinity;
    return false;
  }
  if (n == 1) {
    *delay = limit;
    return true;
  }
  const raw_bound_t* d = zone.getMatrix();
  auto* moved = static_cast<double*>(alloca(sizeof(double) * n));
  for (uint32_t k = 0; k < n; ++k) moved[k] = point[k];
  double best = 0;
  for (uint32_t k = 1; k < n; ++k) {
    double back = (point[k] - point[0]) + dbm_rawToValue(d[k]);
    if (back < 0) continue;
    if (dbm_isStrict(d[k])) back = base_nextDoubleDown(back, kStrictStep);
    if (back <= best) continue;
    // Going back by `back` is the reference clock moving forward by it.
    moved[0] = point[0] + back;
    // Another clock may block a candidate: from x = 5, y = 1 with x >= 2, going back 3 would put y
    // at -2, so only the candidate 1 from y >= 0 passes.
    if (dbm_containsRealPoint(moved, d, n)) best = back;
    moved[0] = point[0];
  }
  *delay = std::min(limit, best);
  return *delay > 0;
}
