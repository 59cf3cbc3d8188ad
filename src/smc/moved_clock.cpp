#include "smc/moved_clock.h"

#include <cmath>
#include <limits>

namespace {

// Doubles tried, one after the other, for the value at which a delay meets a bound: the delay from
// a value to a double rounds by a unit of the last place or so.
constexpr int kDoublesTried = 64;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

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

double MovedClock::lastDoubleShortOf(double bound, bool strict) const {
  const double r = rate();
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, r, false);
    const double d = (stop - origin()) / r;
    if (d <= 0) return 0;
    if (shortOf(bound, strict, d)) return d;
  }
  return 0;
}

double MovedClock::firstDoublePast(double bound, double delay) const {
  const double r = rate();
  double stop = bound;
  for (int k = 0; k < kDoublesTried; ++k) {
    stop = nextStop(stop, r, true);
    const double d = (stop - origin()) / r;
    if (past(bound, d)) return d;
  }
  return delay;
}
