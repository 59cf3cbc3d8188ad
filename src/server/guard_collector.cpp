/*
 * Reads clock constraints against the current clock values and keeps the delays that satisfy them
 * as one window. Both constrainAll and tightenDouble go through narrow, which moves an end inward,
 * and then ask windowOpen whether a delay is left. The window accumulates over calls and nothing
 * resets it, so a fresh evaluation needs a new collector.
 */
#include "server/guard_collector.h"

#include <cfloat>
#include <utility>

#include "model/concrete_state.h"

GuardCollector::GuardCollector(ConcreteState& wrapped)
    : state(wrapped), lowerEnd(0), upperEnd(DBL_MAX) {}

int32_t* GuardCollector::integers() { return state.integers(); }
const int32_t* GuardCollector::integers() const { return std::as_const(state).integers(); }
double* GuardCollector::doubles() { return state.doubles(); }
const double* GuardCollector::doubles() const { return std::as_const(state).doubles(); }
int32_t* GuardCollector::metas() { return state.metas(); }

bool GuardCollector::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  for (uint64_t k = 0; k < count; ++k) {
    const dbm::ClockConstraint& c = constraints[k];
    // The lowest bit tells weak from strict and the rest is the constant: 11 reads as "<= 5", 10
    // as "< 5".
    const bool strict = (c.bound & 1) == 0;
    if (!narrow(static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j), strict,
                static_cast<double>(c.bound >> 1))) {
      return false;
    }
  }
  return windowOpen();
}

bool GuardCollector::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return narrow(i, j, strict, bound) && windowOpen();
}

bool GuardCollector::constrain(uint32_t, uint32_t, dbm::raw_bound_t) { return true; }
void GuardCollector::resetClock(uint32_t, int32_t) {}
void GuardCollector::copyClock(uint32_t, uint32_t) {}
Location* GuardCollector::getLocation(uint32_t process) { return state.getLocation(process); }
System* GuardCollector::getSystem() { return state.getSystem(); }
void GuardCollector::setClock(uint32_t, double) {}
void GuardCollector::getClock(uint32_t clock, double& value) { state.getClock(clock, value); }

void GuardCollector::forbidDelay() {
  upperEnd = 0;
  upperIsStrict = false;
}

bool GuardCollector::narrow(uint32_t i, uint32_t j, bool strict, double c) {
  double vi = 0;
  double vj = 0;
  state.getClock(i, vi);
  state.getClock(j, vj);
  if (i != 0) {
    const double d = vi - vj;
    // Waiting cannot repair this: x_i only grows with time, and a difference of two clocks stays
    // constant.
    if (d > c || (d == c && strict)) return false;
    // A difference of two running clocks stays as it is while time passes.
    if (j != 0) return true;
    const double u = c - vi;
    if (u < upperEnd) {
      upperEnd = u;
      upperIsStrict = strict;
    } else if (u == upperEnd && strict) {
      upperIsStrict = true;
    }
    return true;
  }
  // x_j >= -c (or > -c): holds from a delay on.
  const double l = -c - vj;
  // x >= 4 at x = 1 gives 3. At x = 6 it gives -2, which changes nothing, so the lower end stays
  // at 0 or above.
  if (l > lowerEnd) {
    lowerEnd = l;
    lowerIsStrict = strict;
  } else if (l == lowerEnd && strict) {
    lowerIsStrict = true;
  }
  return true;
}

// Equal ends leave a single delay, which counts only if both ends include it: [2, 2] is open, [2,
// 2) is empty.
bool GuardCollector::windowOpen() const {
  return lowerEnd < upperEnd || (lowerEnd == upperEnd && !lowerIsStrict && !upperIsStrict);
}
