#pragma once
// Where a clock constraint x_i - x_j < bound (or <= bound) turns while time passes, its clocks
// moving at constant rates, as a state that holds clock values sees it: after a delay d each clock
// is at origin + rate * d in floating point. The turn is the delay at which the comparison of
// those values with the bound changes its answer, narrowed to neighbouring floating-point delays,
// and lies on the side of the bound (a non-strict constraint holds there, a strict one fails
// there). A state also admits a non-strict bound kClockTolerance above it (a value reached by
// adding delays may miss a bound it meets in exact arithmetic by that much); delays within the
// turn's tolerance stand for the instant the bound is met.
//
// The concrete step windows and the delay race of stochastic runs both ask this, so that a window
// ends, and a run stops, where a step there is answered as the window says.
//
//   ClockLine x{2.331, 1};
//   std::optional<ConstraintTurn> turn = constraintTurn(x, ClockLine{}, false, 3);  // x <= 3
//   turn->delay;        // about 0.669, the last delay at which x is at most 3
//   turn->holdsBefore;  // true: the difference grows, the constraint holds up to the turn

#include <optional>

inline constexpr double kClockTolerance = 1e-14;

// A clock's value as a function of the delay.
struct ClockLine {
  double origin = 0;
  double rate = 0;

  double at(double delay) const { return rate == 0 ? origin : origin + rate * delay; }
};

// x_i - x_j < bound (strict) or <= bound within kClockTolerance for clocks at these values, as a
// state with clock values answers it; false for a NaN bound.
bool clockConstraintHolds(double valueI, double valueJ, bool strict, double bound);

struct ConstraintTurn {
  // Possibly negative (the turn lies in the past) or infinite (the bound is out of reach).
  double delay;
  // The answer below the turn; above it the answer is the other one.
  bool holdsBefore;
  // How close another turn must be to stand for the same instant in exact arithmetic: the
  // tolerance of non-strict bounds and a few units of the last place of the values compared, in
  // delay. A non-strict and a strict bound met at one instant (x >= 8.25 and x < 8.25) are that
  // close, and so are two clocks apart by a whole number reaching whole numbers.
  double tolerance;

  // The answer at `at`.
  bool holdsAt(double at, bool strict) const {
    if (at == delay) return !strict;
    return (at < delay) == holdsBefore;
  }
};

// None when the difference does not move (equal rates), or the bound is NaN.
std::optional<ConstraintTurn> constraintTurn(ClockLine i, ClockLine j, bool strict, double bound);
