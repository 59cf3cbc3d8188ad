#pragma once
// AlongDelay: the base of the states that follow a concrete state along the delay of a DelayLine
// (delay_line.h, taken_transition.h). Compiled code evaluated on one carries with every
// floating-point value how it moves with the delay (model/moving_value.h) and asks it the
// questions that depend on that: two values on lines are compared as the constraint they make,
// whose turn the line notes exactly; a decision taken on a value that moves along no line is
// taken on its value at the delay looked at, and the line notes a read of a moving value, so that
// a caller looks along the delay. A floating-point variable the code writes keeps how its value
// moves for the code that reads it later; one nothing decides on costs nothing.
//
//   d = x * 2.0;      // d on the line 2 * (x0 + t): no read noted
//   d <= 4.0          // the constraint 2 * (x0 + t) <= 4, its turn noted
//   sqrt(x) >= 1.5    // no line: compared at the delay, a moving read noted

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/clock_turn.h"
#include "model/moving_value.h"
#include "model/state_decorators.h"

class DelayLine;

class AlongDelay : public StateDecorator, public ValueLines {
 public:
  MovingValue load(Variable& variable) override;
  void store(Variable& variable, const MovingValue& value) override;
  void readAsInteger(Variable& variable) override;
  void writtenAsInteger(Variable& variable) override;
  bool below(const MovingValue& a, const MovingValue& b, bool strict) override;
  bool clockBelow(uint32_t i, uint32_t j, bool strict, const MovingValue& bound) override;
  void noteCrookedRead() override;

 protected:
  // Neither the state nor the line is owned.
  AlongDelay(PublicState& state, DelayLine& delayLine) : StateDecorator(state), line(delayLine) {
    lines = this;
  }

  // The clock's line in the delay; none where it moves along no line. Bug for a clock the state
  // does not have.
  virtual std::optional<ClockLine> lineOf(uint32_t clock) = 0;

  DelayLine& line;
  // Whether a decision on values that move along no line notes how far apart they were
  // (DelayLine::noteMargin).
  bool notesMargins = false;

 private:
  // The floating-point variables the code wrote with a value that moves, and how it moves.
  std::unordered_map<const Variable*, MovingValue> writtenDoubles;
};
