/*
 * Carries motion along a delay through arithmetic: operand lines combine into the result's line,
 * or the result is marked as lying on none. The caller's `value` passes through unchanged.
 */
#include "model/moving_value.h"

ValueLines::~ValueLines() = default;

namespace {

// The result on the line, or fixed where nothing moves.
MovingValue onLine(double value, ClockLine line, bool straight) {
  // Slopes may cancel: for clocks on 3 + t and 1 + t the difference has rate 0 and becomes fixed,
  // so a later product with it can still be straight.
  if (straight && line.rate == 0) return MovingValue::fixed(value);
  return {value, line, straight};
}

}  // namespace

MovingValue movingSum(const MovingValue& a, const MovingValue& b, double value) {
  return onLine(value, {a.line.origin + b.line.origin, a.line.rate + b.line.rate},
                a.straight && b.straight);
}

MovingValue movingDifference(const MovingValue& a, const MovingValue& b, double value) {
  return onLine(value, {a.line.origin - b.line.origin, a.line.rate - b.line.rate},
                a.straight && b.straight);
}

MovingValue movingProduct(const MovingValue& a, const MovingValue& b, double value) {
  // With a fixed at 2 and b on 1 + 3t the line is 2 + 6t; two moving factors would give a t * t
  // term.
  if (!a.moves())
    return onLine(value, {a.value * b.line.origin, a.value * b.line.rate}, b.straight);
  if (!b.moves())
    return onLine(value, {a.line.origin * b.value, a.line.rate * b.value}, a.straight);
  return MovingValue::crooked(value);
}

MovingValue movingQuotient(const MovingValue& a, const MovingValue& b, double value) {
  if (!b.moves())
    return onLine(value, {a.line.origin / b.value, a.line.rate / b.value}, a.straight);
  return MovingValue::crooked(value);
}

MovingValue movingNegation(const MovingValue& a, double value) {
  return onLine(value, {-a.line.origin, -a.line.rate}, a.straight);
}

MovingValue movingFunction(const MovingValue& a, double value) {
  return a.moves() ? MovingValue::crooked(value) : MovingValue::fixed(value);
}

MovingValue movingFunction(const MovingValue& a, const MovingValue& b, double value) {
  return a.moves() || b.moves() ? MovingValue::crooked(value) : MovingValue::fixed(value);
}
