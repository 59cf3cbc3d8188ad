#pragma once
// Values that move with a delay, for compiled code evaluated along one: a state that tells where
// every clock stands after a delay t, and how it moves with t, answers the code through
// `ValueLines`. The code then carries with each floating-point value how it moves: not at all,
// along a line origin + rate * t (a clock, a clock plus or times a constant, a double copied from
// one, sums of these), or in a way no line tells (sqrt(x), x * y). Two values on lines are
// compared as the constraint they make, whose turn the state notes exactly; a value on no line
// is compared as it is at the delay looked at, and the state notes that the answer may turn
// anywhere. A value that only flows into a variable nobody reads costs nothing more.
//
//   MovingValue x = lines.clockValue(1);        // {2.5, {1.0, 1}}: x = 1 + t at t = 1.5
//   MovingValue d = MovingValue::fixed(4.0);
//   lines.below(x, d, false);                   // x <= 4 at t = 1.5; notes its turn at t = 3

#include <cstdint>

#include "model/clock_turn.h"

class Variable;

struct MovingValue {
  // The value at the delay looked at, computed as a step at that delay computes it.
  double value = 0;
  // Where `straight`, the value as a function of the delay.
  ClockLine line;
  bool straight = true;

  static MovingValue fixed(double v) { return {v, {v, 0}, true}; }
  static MovingValue crooked(double v) { return {v, {v, 0}, false}; }
  bool moves() const { return !straight || line.rate != 0; }
};

// The questions code evaluated along a delay asks about moving values. Implemented by the states
// that follow a concrete state along a delay; `PublicState::valueLines` hands it out.
class ValueLines {
 public:
  virtual ~ValueLines();

  virtual MovingValue clockValue(uint32_t clock) = 0;
  virtual void writeClock(uint32_t clock, const MovingValue& value) = 0;
  // A variable read or written as a floating-point value (a double, a system-wide double, a
  // clock, or an integer read as a double), with how it moves; the store writes the value too.
  virtual MovingValue load(Variable& variable) = 0;
  virtual void store(Variable& variable, const MovingValue& value) = 0;
  // The variable is read or written as an integer: a value on no line, read so, may turn the
  // code's answer anywhere; one written so no longer moves.
  virtual void readAsInteger(Variable& variable) = 0;
  virtual void writtenAsInteger(Variable& variable) = 0;
  // a - b < 0 (strict) or <= 0 at the delay looked at.
  virtual bool below(const MovingValue& a, const MovingValue& b, bool strict) = 0;
  // x_i - x_j < bound (strict) or <= bound at the delay looked at.
  virtual bool clockBelow(uint32_t i, uint32_t j, bool strict, const MovingValue& bound) = 0;
  // A decision was taken on a value that moves along no line.
  virtual void noteCrookedRead() = 0;
};

// How the result of an operation moves, given how its operands move; `value` is the result as the
// caller computed it. A sum, a difference, a product with or a quotient by a value that does not
// move, and a negation of values on lines are on a line; any other function of a moving value is
// on none.
MovingValue movingSum(const MovingValue& a, const MovingValue& b, double value);
MovingValue movingDifference(const MovingValue& a, const MovingValue& b, double value);
MovingValue movingProduct(const MovingValue& a, const MovingValue& b, double value);
MovingValue movingQuotient(const MovingValue& a, const MovingValue& b, double value);
MovingValue movingNegation(const MovingValue& a, double value);
MovingValue movingFunction(const MovingValue& a, double value);
MovingValue movingFunction(const MovingValue& a, const MovingValue& b, double value);
