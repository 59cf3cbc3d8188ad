/*
 * Keeps, beside the state, a table of the doubles that were written with a moving value, so that a
 * later load returns the movement and not just the number. Stores and integer writes keep that
 * table in step with the state. Comparisons of values on lines go to the DelayLine, while others
 * are decided at the current delay and noted as a moving read.
 */
#include "server/along_delay.h"

#include "model/variable.h"
#include "server/delay_line.h"

namespace {

// A variable whose value a state cell or the variable itself holds as a double.
bool holdsDouble(const Variable& variable) {
  return dynamic_cast<const FPVariable*>(&variable) != nullptr ||
         dynamic_cast<const SystemMetaFPVariable*>(&variable) != nullptr;
}

}  // namespace

MovingValue AlongDelay::load(Variable& variable) {
  if (const auto* clock = dynamic_cast<const ClockVariable*>(&variable)) {
    return clockValue(clock->getClockIndex());
  }
  // The table comes first because getDouble yields only a number, which would be taken as fixed
  // and lose its movement.
  const auto found = writtenDoubles.find(&variable);
  if (found != writtenDoubles.end()) return found->second;
  return MovingValue::fixed(variable.getDouble(*this));
}

void AlongDelay::store(Variable& variable, const MovingValue& value) {
  if (const auto* clock = dynamic_cast<const ClockVariable*>(&variable)) {
    writeClock(clock->getClockIndex(), value);
    return;
  }
  // The state receives the value at the current delay in each case; the table only adds how it
  // moves.
  variable.setDouble(*this, value.value);
  if (!holdsDouble(variable)) {
    // An integer takes the value cut to a whole number, which no line tells.
    if (value.moves()) noteCrookedRead();
    writtenDoubles.erase(&variable);
  } else if (value.moves()) {
    writtenDoubles[&variable] = value;
  } else {
    // A fixed value replaces a moving one, so the old entry must go or load would return the
    // earlier line.
    writtenDoubles.erase(&variable);
  }
}

void AlongDelay::readAsInteger(Variable& variable) {
  const auto found = writtenDoubles.find(&variable);
  if (found != writtenDoubles.end() && found->second.moves()) noteCrookedRead();
}

void AlongDelay::writtenAsInteger(Variable& variable) { writtenDoubles.erase(&variable); }

bool AlongDelay::below(const MovingValue& a, const MovingValue& b, bool strict) {
  const auto stepped = [&] { return strict ? a.value < b.value : a.value <= b.value; };
  if (a.straight && b.straight) {
    // kAsStepped leaves the decision to the plain comparison of the two values; otherwise only
    // kHolds means true.
    const DelayLine::Answer answer = line.answerOn(a.line, b.line, strict, 0);
    return answer == DelayLine::Answer::kAsStepped ? stepped()
                                                   : answer == DelayLine::Answer::kHolds;
  }
  // The margin is negative while a is below b and zero where they meet.
  if (notesMargins) line.noteMargin(a.value - b.value);
  noteCrookedRead();
  return stepped();
}

bool AlongDelay::clockBelow(uint32_t i, uint32_t j, bool strict, const MovingValue& bound) {
  const std::optional<ClockLine> lineI = lineOf(i);
  const std::optional<ClockLine> lineJ = lineOf(j);
  const auto stepped = [&] {
    return clockConstraintHolds(clockValue(i).value, clockValue(j).value, strict, bound.value);
  };
  if (lineI && lineJ && bound.straight) {
    // x_i - x_j < b(t) is (x_i - b(t)) - x_j < 0.
    const ClockLine shifted{lineI->origin - bound.line.origin, lineI->rate - bound.line.rate};
    // With x_i = 5 + t, x_j = 2t and b(t) = 3 + t, shifted has origin 2 and rate 0. The question
    // becomes 2 - 2t < 0, which turns at t = 1.
    const DelayLine::Answer answer = line.answerOn(shifted, *lineJ, strict, 0);
    return answer == DelayLine::Answer::kAsStepped ? stepped()
                                                   : answer == DelayLine::Answer::kHolds;
  }
  const double valueI = clockValue(i).value;
  const double valueJ = clockValue(j).value;
  if (notesMargins) line.noteMargin(valueI - valueJ - bound.value);
  noteCrookedRead();
  return clockConstraintHolds(valueI, valueJ, strict, bound.value);
}

void AlongDelay::noteCrookedRead() { line.noteMovingRead(); }
