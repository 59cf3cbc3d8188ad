#include "smc/moved_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Doubles tried, one after the other, for the value at which a delay meets a bound: the delay from
// a value to a double rounds by a unit of the last place or so.
constexpr int kDoublesTried = 64;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double movedLine(const ClockLine& line, double delay) {
  return line.rate == 0 ? line.origin : movedClockValue(line.origin, line.rate, delay);
}

// The next double from `value` along (or against) the direction in which a value at `rate` moves,
// past the values within kClockSnap of an integer: a clock stands on those only at the integer.
double nextStop(double value, double rate, bool along) {
  const double toward = (rate > 0) == along ? kInfinity : -kInfinity;
  double next = std::nextafter(value, toward);
  const double nearest = std::round(next);
  if (nearest != next && std::abs(next - nearest) < kClockSnap) {
    next = std::nextafter(nearest + std::copysign(kClockSnap, toward), toward);
  }
  return next;
}

}  // namespace

double movedClockValue(double value, double rate, double delay) {
  const double moved = value + rate * delay;
  const double nearest = std::round(moved);
  return std::abs(moved - nearest) < kClockSnap ? nearest : moved;
}

double MovedClock::at(double delay) const {
  return movedLine(first, delay) - movedLine(second, delay);
}

double MovedClock::lastDelayShortOf(double bound, bool strict, double delay) const {
  if (!std::isfinite(delay)) return delay;
  const double r = rate();
  const auto shortOf = [&](double d) {
    const double past = r > 0 ? at(d) - bound : bound - at(d);
    return strict ? past < 0 : past <= kClockTolerance;
  };
  if (delay <= 0 || shortOf(delay)) return std::max(delay, 0.0);
  const double origin = first.origin - second.origin;
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, r, false);
    const double d = (stop - origin) / r;
    if (d <= 0) return 0;
    if (shortOf(d)) return d;
  }
  return 0;
}

double MovedClock::firstDelayPast(double bound, double delay) const {
  const double r = rate();
  const auto past = [&](double d) { return r > 0 ? at(d) > bound : at(d) < bound; };
  if (!std::isfinite(delay) || past(delay)) return delay;
  const double origin = first.origin - second.origin;
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, r, true);
    const double d = (stop - origin) / r;
    if (past(d)) return d;
  }
  return delay;
}
