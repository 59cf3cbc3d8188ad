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
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The last delay after which the comparison of `moving` with `c` (x_i - x_j < c when strict, else
// <= c) still gives the answer of now, the clocks moved as a run moves them; 0 when that is now.
// Where the turn gives the old answer, that answer lasts up to the bound itself, as a non-strict
// constraint holds up to it, and the state stands at the end where a guard at the same bound, the
// other way, holds on it (within kClockTolerance): short of that, the delay moves the clocks onto
// the bound, so that such a guard holds where the delay ends. Where the turn gives the new answer,
// the delay ends kDelta short of it, and short of where a moved clock would snap over it.
double lastKeepingAnswer(const MovedClock& moving, bool strict, double c, bool oldAnswerAtTurn) {
  const double exact = (c - moving.origin()) / moving.rate();
  double last = 0;
  if (!oldAnswerAtTurn) {
    // A non-strict bound turns where the state's tolerance above it ends.
    last = moving.lastDelayShortOf(strict ? c : c + kClockTolerance, true, exact - kDelta);
  } else if (moving.rate() > 0
                 ? !clockConstraintHolds(moving.second.origin, moving.first.origin, false, -c)
                 : !clockConstraintHolds(moving.first.origin, moving.second.origin, false, c)) {
    // A strict comparison that fails up to its bound fails on it too.
    last = strict ? exact : moving.lastDelayShortOf(c, false, exact);
  }
  return last > 0 && moving.at(last) != moving.origin() ? last : 0;
}

}  // namespace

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
// keeps the old answer is where the constraint form of the comparison bounds the delay
// (lastKeepingAnswer).
void CSDecorator::noteChange(uint32_t i, uint32_t j, bool strict, double c) {
  // The values first: reading them refuses a clock the state does not have.
  const ClockLine first{clockValue(i), i == 0 ? 0 : rates[i]};
  const ClockLine second{clockValue(j), j == 0 ? 0 : rates[j]};
  noteSnapResolution(first);
  noteSnapResolution(second);
  const std::optional<ConstraintTurn> turn = constraintTurn(first, second, strict, c);
  if (!turn || turn->delay < -turn->tolerance) return;
  // A turn that keeps the old answer is passed by kDelta; within its tolerance of the state, on
  // either side, it is where the state stands. Past it means at least the next delay, the first
  // that gives the new answer, where kDelta is lost in rounding, and at least the first delay that
  // moves the clocks past the bound as a run moves them: a slow clock standing on an integer snaps
  // back to it over shorter ones.
  const bool oldAnswerAtTurn = turn->holdsBefore == !strict;
  const MovedClock moving{first, second};
  const double delay =
      !oldAnswerAtTurn
          ? turn->delay
          : moving.firstDelayPast(
                strict ? c : c + kClockTolerance,
                std::max(turn->delay <= turn->tolerance ? kDelta : turn->delay + kDelta,
                         std::nextafter(turn->delay, kInfinity)));
  if (delay <= 0 || delay >= change) return;
  change = delay;
  lastBeforeChange = lastKeepingAnswer(moving, strict, c, oldAnswerAtTurn);
}

// A compared clock that stands on an integer stays there over delays that would move it by less
// than kClockSnap (each snaps it back): a turn closer than that is where the clock stands now.
void CSDecorator::noteSnapResolution(const ClockLine& line) {
  if (line.rate == 0 || line.origin != std::round(line.origin)) return;
  readResolution = std::max(readResolution, 2 * kClockSnap / std::abs(line.rate));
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

// x_i - x_j < c or <= c, bounded as one clock is: a non-strict bound holds within kEpsilon above
// it, as on the state, and a difference that comes that close to it closes it now; a strict one
// ends kDelta short of its bound, so that no answer depends on the bits of the bound.
bool CSDecorator::differenceConstraint(uint32_t i, uint32_t j, bool strict, double c) {
  const double vi = clockValue(i);
  const double vj = clockValue(j);
  const double ri = rates[i];
  const double rj = rates[j];
  const double difference = vi - vj;
  const bool violated = strict ? difference >= c : difference > c + kEpsilon;
  if (ri == rj) return !violated;
  const double t = (c - vi + vj) / (ri - rj);
  const MovedClock moving{{vi, ri}, {vj, rj}};
  if (violated) {
    if (t > 0 && t > lower) lower = strict ? moving.firstDelayPast(c, t) : t;
    return false;
  }
  // Moving away from its bound, the difference keeps it at every delay.
  if (ri < rj) return true;
  if (strict) return strictlyShortOf(moving, c, t, kDelta);
  if (difference + kEpsilon >= c) {
    boundary = true;
    return true;
  }
  shrinkUpper(moving.lastDelayShortOf(c, false, t));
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
    if (t >= lower) lower = strict ? MovedClock{{v, r}, {}}.firstDelayPast(c, t + kDelta) : t;
    return false;
  }
  if (strict) {
    if (v >= c) return false;
    if (r == 0) return true;
    return strictlyShortOf(MovedClock{{v, r}, {}}, c, (c - v) / r, kDelta);
  }
  if (v > c + kEpsilon) return false;
  if (r == 0) return v <= c;
  if (v + kEpsilon >= c) {
    boundary = true;
    return true;
  }
  shrinkUpper(MovedClock{{v, r}, {}}.lastDelayShortOf(c, false, (c - v) / r));
  return true;
}

// The value may go on until `margin` before `t`, where it meets the bound in exact arithmetic, and
// as far short of the bound as a delay moves it. Where no delay moves it on within that, it stands
// at the boundary: the state holds the bound, and must leave now.
bool CSDecorator::strictlyShortOf(const MovedClock& value, double c, double t, double margin) {
  // A bound that is not a number holds nowhere, as on the state.
  if (std::isnan(t)) return false;
  const double last = value.lastDelayShortOf(c, true, t - margin);
  if (last <= 0 || value.at(last) == value.origin()) {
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
    if (e >= lower) lower = strict ? MovedClock{{v, r}, {}}.firstDelayPast(-c, e + kDelta) : e;
    return t >= -kEpsilon;
  }
  if (strict) {
    if (v <= -c) return false;
    if (r == 0) return true;
    return strictlyShortOf(MovedClock{{v, r}, {}}, -c, (c + v) / -r, kDelta);
  }
  if (v < -c - kEpsilon) return false;
  if (r == 0) return v >= -c;
  if (v - kEpsilon <= -c) {
    boundary = true;
    return true;
  }
  shrinkUpper(MovedClock{{v, r}, {}}.lastDelayShortOf(-c, false, (c + v) / -r));
  return true;
}
