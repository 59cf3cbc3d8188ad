#include "smc/cs_decorator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "model/clock_turn.h"

namespace {

// Tolerance of the boundary tests: values reached by floating-point delays may miss a bound they
// meet in exact arithmetic by this much.
constexpr double kEpsilon = 1e-14;
// How far a strict bound moves inwards, so that the delayed state satisfies it.
constexpr double kDelta = 1e-9;
// Doubles tried, one after the other, for the value at which a delay meets a bound in floating
// point: the delay from a clock's value to a double rounds by an ulp or so.
constexpr int kDoublesTried = 64;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// How far a clock moving at `rate` (not 0) from `value` stands past `bound` after `delay`, as a run
// moves it, in the direction it moves: negative while short of the bound.
double pastBy(double value, double rate, double bound, double delay) {
  const double moved = movedClockValue(value, rate, delay);
  return rate > 0 ? moved - bound : bound - moved;
}

// The next double from `value` in the direction of `rate`, or against it, skipping the values that
// a delay would snap onto an integer: a clock stands on them only at that integer.
double nextStop(double value, double rate, bool along) {
  const double toward = (rate > 0) == along ? kInfinity : -kInfinity;
  double next = std::nextafter(value, toward);
  const double nearest = std::round(next);
  if (nearest != next && std::abs(next - nearest) < kClockSnap) {
    next = std::nextafter(nearest + std::copysign(kClockSnap, toward), toward);
  }
  return next;
}

// The longest delay up to `delay` (the bound's delay in exact arithmetic, or kDelta short of it)
// after which a clock moving at `rate` from `value` stands short of `bound` (strict) or at most the
// tolerance past it: where rounding, or a snap onto an integer, would carry the clock over, the
// delay to the last double short of it. 0 when no delay keeps the clock short; a delay that is not
// finite is left as it is (an infinite one bounds nothing).
double lastDelayShortOf(double value, double rate, double bound, bool strict, double delay) {
  if (!std::isfinite(delay)) return delay;
  const auto shortOf = [&](double d) {
    const double past = pastBy(value, rate, bound, d);
    return strict ? past < 0 : past <= kEpsilon;
  };
  if (delay <= 0 || shortOf(delay)) return std::max(delay, 0.0);
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, rate, false);
    const double d = (stop - value) / rate;
    if (d <= 0) return 0;
    if (shortOf(d)) return d;
  }
  return 0;
}

// The shortest delay from `delay` on (kDelta past the bound's delay in exact arithmetic) after
// which a clock moving at `rate` from `value` stands past `bound`: where that is lost in rounding,
// or in a snap back onto an integer, the delay to the first double past it.
double firstDelayPast(double value, double rate, double bound, double delay) {
  if (!std::isfinite(delay) || pastBy(value, rate, bound, delay) > 0) return delay;
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, rate, true);
    const double d = (stop - value) / rate;
    if (pastBy(value, rate, bound, d) > 0) return d;
  }
  return delay;
}

}  // namespace

double movedClockValue(double value, double rate, double delay) {
  const double moved = value + rate * delay;
  const double nearest = std::round(moved);
  return std::abs(moved - nearest) < kClockSnap ? nearest : moved;
}

CSDecorator::CSDecorator(PublicState& state, const double* clockRates)
    : StateDecorator(state),
      upper(std::numeric_limits<double>::infinity()),
      change(std::numeric_limits<double>::infinity()),
      rates(clockRates) {}

bool CSDecorator::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  bool holds = true;
  // Every record is looked at, so that each contributes its bounds.
  for (uint64_t k = 0; k < count; ++k) {
    const dbm::ClockConstraint& c = constraints[k];
    // "No bound" holds at every delay; read as a number it would invent a far-away deadline.
    if (c.bound >= RAW_INFINITY) continue;
    const bool strict = (c.bound & 1) == 0;
    holds = tightenDouble(static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j), strict,
                          static_cast<double>(c.bound >> 1)) &&
            holds;
  }
  return holds;
}

bool CSDecorator::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  if (!watching) return true;
  if (notingTurns && bound < RAW_INFINITY) {
    noteChange(i, j, dbm_isStrict(bound), static_cast<double>(dbm_rawToValue(bound)));
  }
  return wrapped->constrain(i, j, bound);
}

bool CSDecorator::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  if (!watching) return true;
  if (notingTurns) noteChange(i, j, strict, bound);
  return wrapped->constrainDouble(i, j, strict, bound);
}

bool CSDecorator::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  if (notingTurns) noteChange(i, j, strict, bound);
  return wrapped->compareClocks(i, j, strict, bound);
}

void CSDecorator::getClock(uint32_t clock, double& value) {
  wrapped->getClock(clock, value);
  if (!notingTurns || readStep <= 0 || clock == 0 || rates[clock] == 0) return;
  movingRead = true;
  if (readStep < change) {
    change = readStep;
    lastBeforeChange = std::numeric_limits<double>::quiet_NaN();
  }
  // At a turn a read may find the value unchanged for up to this distance (or one unit of its
  // precision); a state short of a turn at an integer lies farther than that from it, or it would
  // have snapped, so its turn is more than twice the distance away.
  const double unit =
      std::nextafter(std::abs(value), std::numeric_limits<double>::infinity()) - std::abs(value);
  const double resolution = 2 * std::max(kClockSnap, unit) / std::abs(rates[clock]);
  readResolution = std::max(readResolution, resolution);
}

// x_i - x_j < c (strict) or <= c, the difference moving at r_i - r_j; the reference clock, clock
// 0, stands still. Its turn is where a state moved by a delay answers it otherwise
// (model/clock_turn.h), and lies on the bound's side; the delay noted reaches the new answer, a
// little past a turn that still gives the old one. A turn the state has passed by less than its
// tolerance is where it stands, as a state on a constraint's boundary is. The last delay that
// keeps the old answer is where the constraint form of the comparison bounds the delay: the turn in
// exact arithmetic, or kDelta short of it where the turn gives the new answer; within the turn's
// tolerance of the state, that is now.
void CSDecorator::noteChange(uint32_t i, uint32_t j, bool strict, double c) {
  // The values first: reading them refuses a clock the state does not have.
  const ClockLine first{clockValue(i), i == 0 ? 0 : rates[i]};
  const ClockLine second{clockValue(j), j == 0 ? 0 : rates[j]};
  const std::optional<ConstraintTurn> turn = constraintTurn(first, second, strict, c);
  if (!turn || turn->delay < -turn->tolerance) return;
  // A turn that keeps the old answer is passed by kDelta; within its tolerance of the state, on
  // either side, it is where the state stands. Past it means at least the next delay, the first
  // that gives the new answer, where kDelta is lost in rounding.
  const bool oldAnswerAtTurn = turn->holdsBefore == !strict;
  const double delay =
      !oldAnswerAtTurn ? turn->delay
                       : std::max(turn->delay <= turn->tolerance ? kDelta : turn->delay + kDelta,
                                  std::nextafter(turn->delay, kInfinity));
  if (delay <= 0 || delay >= change) return;
  change = delay;
  const double exact = (c - first.origin + second.origin) / (first.rate - second.rate);
  const double last = oldAnswerAtTurn ? exact : exact - kDelta;
  lastBeforeChange = last <= turn->tolerance ? 0 : last;
}

double CSDecorator::clockValue(uint32_t clock) {
  double value = 0;
  wrapped->getClock(clock, value);
  return value;
}

void CSDecorator::shrinkUpper(double t) {
  if (t <= upper) upper = t;
}

bool CSDecorator::tightenDouble(uint32_t i, uint32_t j, bool strict, double c) {
  if (i != 0 && j != 0) return differenceConstraint(i, j, strict, c);
  if (j == 0) return upperBound(i, strict, c);
  return lowerBound(j, strict, c);
}

bool CSDecorator::differenceConstraint(uint32_t i, uint32_t j, bool strict, double c) {
  const double vi = clockValue(i);
  const double vj = clockValue(j);
  const double ri = rates[i];
  const double rj = rates[j];
  const double difference = vi - vj;
  const bool violated = strict ? difference >= c : difference > c;
  if (ri == rj) return !violated;
  const double t = (c - vi + vj) / (ri - rj);
  if (violated) {
    if (t > 0 && t > lower) lower = t;
    return false;
  }
  if (t > 0 && t < upper) upper = t;
  return true;
}

// x_i <= c or x_i < c.
bool CSDecorator::upperBound(uint32_t i, bool strict, double c) {
  const double v = clockValue(i);
  const double r = rates[i];
  if (r < 0) {
    double t = (c - v) / r;
    if (t < -kEpsilon) return true;
    if (t < 0) {
      boundary = true;
      t = 0;
    }
    if (t >= lower) lower = strict ? firstDelayPast(v, r, c, t + kDelta) : t;
    return false;
  }
  if (strict) {
    if (v >= c) return false;
    if (r == 0) return true;
    return strictlyShortOf(v, r, c);
  }
  if (v > c + kEpsilon) return false;
  if (r == 0) return v <= c;
  if (v + kEpsilon >= c) {
    boundary = true;
    return true;
  }
  shrinkUpper(lastDelayShortOf(v, r, c, false, (c - v) / r));
  return true;
}

// A clock moving at `r` toward `c` from `v`, short of it, under a strict bound: it may go on until
// kDelta before the bound, and must stop short of it as a delay moves it. A clock that no delay
// moves on within that stands at the boundary, and holds.
bool CSDecorator::strictlyShortOf(double v, double r, double c) {
  const double t = (c - v) / r;
  // A bound that is not a number holds nowhere, as on the state.
  if (std::isnan(t)) return false;
  const double last = lastDelayShortOf(v, r, c, true, t - kDelta);
  if (last <= 0 || movedClockValue(v, r, last) == v) {
    boundary = true;
    return true;
  }
  if (upper < t) return true;
  upper = last;
  return true;
}

// -x_j <= c or -x_j < c, that is x_j >= -c or x_j > -c.
bool CSDecorator::lowerBound(uint32_t j, bool strict, double c) {
  const double v = clockValue(j);
  const double r = rates[j];
  if (r > 0) {
    double t = (c + v) / r;
    if (t > kEpsilon) return true;
    if (t > 0) {
      boundary = true;
      t = 0;
    }
    const double e = -t;
    if (e >= lower) lower = strict ? firstDelayPast(v, r, -c, e + kDelta) : e;
    return t >= -kEpsilon;
  }
  if (strict) {
    if (v <= -c) return false;
    if (r == 0) return true;
    return strictlyShortOf(v, r, -c);
  }
  if (v < -c - kEpsilon) return false;
  if (r == 0) return v >= -c;
  if (v - kEpsilon <= -c) {
    boundary = true;
    return true;
  }
  shrinkUpper(lastDelayShortOf(v, r, -c, false, (c + v) / -r));
  return true;
}
