#pragma once
// MovedClock: a clock, or the difference of two, as a run's delay moves clocks: each clock goes to
// value + rate * delay in floating point, and becomes the nearest integer when it lies within
// kClockSnap of it. The delays at which it meets a bound are the ones at which a delay moves it
// there, not those of exact arithmetic: far from 0 a strict bound's margin of 1e-9 is lost in
// rounding (at 2^24 the next double is 3.7e-9 away), and a slow clock 1e-9 short of an integer
// snaps onto it.
//
//   MovedClock x{{2.5, 1}, {}};
//   x.lastDelayShortOf(3, true, 0.5 - 1e-9);     // 0.5 - 1e-9: x stops just short of 3
//   MovedClock big{{16777215, 1}, {}};
//   big.firstDelayPast(16777216, 1 + 1e-9);      // about 1 + 3.7e-9: x reaches the double past
//   2^24

#include <cmath>
#include <cstdint>

#include "model/clock_turn.h"

// Clocks moved by a delay take an integer value that they come within this distance of: a value
// read of a clock at an integer stays put over shorter delays.
inline constexpr double kClockSnap = 1e-10;

// A clock's value after `delay` at `rate` (not 0), as a run's delay moves it: value + rate * delay,
// which becomes the nearest integer when it lies within kClockSnap of it. Inline: it is on the path
// of every delay and every bound of a run.
inline double movedClockValue(double value, double rate, double delay) {
  const double moved = value + rate * delay;
  // Every double from 2^52 on is a whole number. Below it, the whole number nearest a value within
  // kClockSnap of one is the one below the value plus a half: std::round without its call.
  if (!(std::abs(moved) < 0x1p52)) return moved;
  const double nearest =
      static_cast<double>(static_cast<int64_t>(moved + std::copysign(0.5, moved)));
  return std::abs(moved - nearest) < kClockSnap ? nearest : moved;
}

struct MovedClock {
  ClockLine first;
  // The clock subtracted from the first; the reference clock (0, standing still) for one clock.
  ClockLine second;

  double rate() const { return first.rate - second.rate; }
  double origin() const { return first.origin - second.origin; }
  // The value (the difference) after `delay`, each clock moved as a run moves it.
  double at(double delay) const { return moved(first, delay) - moved(second, delay); }
  // The longest delay up to `delay` (where the value meets `bound` in exact arithmetic, or a margin
  // short of it) after which the value, moving towards `bound`, stands short of it (strict) or at
  // most kClockTolerance past it; where rounding or a snap would carry it over, the delay to the
  // last double short of it. 0 when no delay keeps it short; a delay that is not finite is left as
  // it is (an infinite one bounds nothing). Precondition: rate() is not 0.
  double lastDelayShortOf(double bound, bool strict, double delay) const {
    if (!std::isfinite(delay)) return delay;
    if (delay <= 0) return 0;
    return shortOf(bound, strict, delay) ? delay : lastDoubleShortOf(bound, strict);
  }
  // The shortest delay from `delay` on (where the value passes `bound` in exact arithmetic, or a
  // margin past it) after which the value stands strictly past `bound`; where that is lost in
  // rounding or in a snap back, the delay to the first double past it. Precondition: rate() is
  // not 0.
  double firstDelayPast(double bound, double delay) const {
    if (!std::isfinite(delay) || past(bound, delay)) return delay;
    return firstDoublePast(bound, delay);
  }

 private:
  static double moved(const ClockLine& line, double delay) {
    return line.rate == 0 ? line.origin : movedClockValue(line.origin, line.rate, delay);
  }
  bool shortOf(double bound, bool strict, double delay) const {
    const double beyond = rate() > 0 ? at(delay) - bound : bound - at(delay);
    return strict ? beyond < 0 : beyond <= kClockTolerance;
  }
  bool past(double bound, double delay) const {
    return rate() > 0 ? at(delay) > bound : at(delay) < bound;
  }
  // The searches over the doubles next to the bound, where the delay in exact arithmetic misses.
  double lastDoubleShortOf(double bound, bool strict) const;
  double firstDoublePast(double bound, double delay) const;
};
