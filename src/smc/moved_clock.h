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

#include "model/clock_turn.h"

// Clocks moved by a delay take an integer value that they come within this distance of: a value
// read of a clock at an integer stays put over shorter delays.
inline constexpr double kClockSnap = 1e-10;

// A clock's value after `delay` at `rate` (not 0), as a run's delay moves it: value + rate * delay,
// which becomes the nearest integer when it lies within kClockSnap of it.
double movedClockValue(double value, double rate, double delay);

struct MovedClock {
  ClockLine first;
  // The clock subtracted from the first; the reference clock (0, standing still) for one clock.
  ClockLine second;

  double rate() const { return first.rate - second.rate; }
  // The value (the difference) after `delay`, each clock moved as a run moves it.
  double at(double delay) const;
  // The longest delay up to `delay` (where the value meets `bound` in exact arithmetic, or a margin
  // short of it) after which the value, moving towards `bound`, stands short of it (strict) or at
  // most kClockTolerance past it; where rounding or a snap would carry it over, the delay to the
  // last double short of it. 0 when no delay keeps it short; a delay that is not finite is left as
  // it is (an infinite one bounds nothing). Precondition: rate() is not 0.
  double lastDelayShortOf(double bound, bool strict, double delay) const;
  // The shortest delay from `delay` on (where the value passes `bound` in exact arithmetic, or a
  // margin past it) after which the value stands strictly past `bound`; where that is lost in
  // rounding or in a snap back, the delay to the first double past it. Precondition: rate() is
  // not 0.
  double firstDelayPast(double bound, double delay) const;
};
