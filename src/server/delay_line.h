#pragma once
// DelayLine: the clock valuations a concrete state passes through while time passes, as functions
// of the delay t: clock k is at origin_k + slope_k * t. A state's own line has slope 1 for every
// running clock and 0 for the stopped ones and the reference clock; the line of a successor tells
// how each of its clocks depends on the delay after which the transition was taken (0 for a clock
// it reset).
//
// A clock constraint x_i - x_j < c (or <= c), whether a guard states it or compiled code reads it
// in a closed form (x >= 1.5), is answered at the line's current delay as a state with these clock
// values answers it (a non-strict bound within a tolerance): it holds on one side of its turn, the
// delay at which that answer changes (model/clock_turn.h), so that a window ending at a turn ends
// where a step is answered as the window says. A delay within the turn's tolerance stands for the
// instant at which the bound is met in exact arithmetic, where the constraint answers as its
// strictness says: x >= 8.25 holds there and x < 8.25 does not, whichever of their floating-point
// turns comes first. A turn within its tolerance of a delay as the wire writes it lies at that
// delay, where a client steps: there, as at every delay the wire can write, clock values are those
// the client sends, its written values plus the delay added in decimal (written_values.h), and a
// constraint at its turn answers as a step there answers it (x * 0.1 > 0.35, which is
// x > 3.4999999999999996, holds at x = 3.5). At delay 0 the state's own values answer, as a step
// of the state answers. Every turn met is noted, with that tolerance, for a caller that cuts the
// delays into pieces on which no answer changes. A clock's value, as other compiled code reads
// it, is origin + slope * t in floating point between the delays the wire can write; a read of a
// moving clock is noted too, since the code's answer may then turn anywhere. Other states whose
// clocks are lines in the same delay (a successor's, whose clocks an update reset or copied) ask
// about their lines through the same object, so that one caller sees every turn met along the
// delay.
//
//   DelayLine line = DelayLine::following(system, state);   // its clock values and rates
//   line.moveTo(1.5);
//   DelayLineState view(state, line);
//   guard->evaluate(view);         // the guard after a delay of 1.5
//   line.turns();                  // the delays at which the constraints it met turn

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "model/clock_turn.h"
#include "model/exceptions.h"
#include "model/state_decorators.h"
#include "model/symbolic_state.h"
#include "server/along_delay.h"
#include "server/written_values.h"

class ConcreteState;
class System;

// A delay at which some answer turns, and how close another delay must be to stand for the same
// instant.
struct DelayTurn {
  double delay;
  double tolerance;
};

class DelayLine : public ClockProbe {
 public:
  // One origin and one slope per clock, the reference clock (origin and slope 0) first.
  DelayLine(std::vector<double> origins, std::vector<double> slopes);
  // The state's clock values, each moving unless its current locations stop it. Throws the
  // RuntimeException of an invalid clock rate.
  static DelayLine following(System& system, ConcreteState& state);

  void moveTo(double delay) {
    at = delay;
    written = isWritten(delay);
  }
  double delay() const { return at; }
  // The line's value at the current delay as a client that steps there holds it: at a delay the
  // wire can write, a clock that runs is its written value plus the delay, added in decimal as the
  // client adds them, and any other line is its value written in six digits; elsewhere the value
  // in floating point.
  double valueAt(ClockLine clock) const {
    if (!written) return clock.at(at);
    return clock.rate == 1 ? writtenSum(clock.origin, at) : asWritten(clock.at(at));
  }
  uint64_t clockCount() const { return origins.size(); }
  double origin(uint32_t clock) const { return origins[clock]; }
  double slope(uint32_t clock) const { return slopes[clock]; }
  // The clock's value as a function of the delay.
  ClockLine clockLine(uint32_t clock) const { return {origins[clock], slopes[clock]}; }
  // The same, Bug for a clock the line does not have.
  ClockLine checkedLine(uint32_t clock) const;

  // x_i - x_j < bound (strict) or <= bound at the current delay; notes the constraint's turn.
  // False for a NaN bound. Throws Bug for a clock the line does not have.
  bool holds(uint32_t i, uint32_t j, bool strict, double bound) override;
  // The clock's value at the current delay; notes a read of a moving clock. Bug as holds.
  double value(uint32_t clock) override;
  // The state the line follows (`following`), whose processes created at run time answer code
  // evaluated on a symbolic state while the line is its probe; none for a line made of values.
  ConcreteState* concrete() override { return followed; }
  ConcreteState* followedState() const { return followed; }
  // The same questions about two values that are lines in this line's delay.
  bool holdsOn(ClockLine i, ClockLine j, bool strict, double bound);
  // What i - j < bound (or <= bound) answers at the current delay, noting its turn; at a delay a
  // client can step at, within the tolerance of the turn, the values the step computes answer, as
  // the caller knows them (the sum y + x of two clocks written in six digits, not the sum
  // written).
  enum class Answer { kFails, kHolds, kAsStepped };
  Answer answerOn(ClockLine i, ClockLine j, bool strict, double bound);
  double valueOn(ClockLine clock);
  // Notes a read of a value that moves with the delay but is no line in it.
  void noteMovingRead();
  // Notes how far apart the two sides of a comparison decided on such values were.
  void noteMargin(double margin) { closest = std::min(closest, std::abs(margin)); }

  // What was noted since the last `forget`: the turns (finite, in the order met), whether a
  // moving clock's value was read, and the least margin noted (+infinity for none).
  const std::vector<DelayTurn>& turns() const { return noted; }
  bool readMovingClock() const { return movingRead; }
  double closestMargin() const { return closest; }
  void forget();

  // How many turns and moving reads were noted since the line was made; `forget` keeps them. An
  // evaluation during which neither grew answered alike at every delay.
  struct Tally {
    uint64_t turns = 0;
    uint64_t movingReads = 0;
    bool operator==(const Tally&) const = default;
  };
  Tally tally() const { return counted; }

 private:
  void check(uint32_t clock) const;
  // The turn of i - j < bound (or <= bound) along the delay; none when it does not turn.
  const std::optional<ConstraintTurn>& turnOf(ClockLine i, ClockLine j, bool strict, double bound);

  std::vector<double> origins;
  std::vector<double> slopes;
  ConcreteState* followed = nullptr;
  double at = 0;
  bool written = true;  // whether the wire can write `at`
  std::vector<DelayTurn> noted;
  bool movingRead = false;
  double closest = std::numeric_limits<double>::infinity();
  Tally counted;
  // The turns found so far: a constraint is met at every delay looked at.
  std::map<std::tuple<double, double, double, double, bool, double>, std::optional<ConstraintTurn>>
      found;
};

// Evaluates code, and answers `otherwise` where it raises an evaluation error of the model for
// which `answers()` holds; any other error passes, as do internal errors and exhausted memory.
//
//   int64_t value = unlessEvaluationError(int64_t{0}, [&] { return code.evaluate(view); },
//                                         [] { return true; });   // 0 where the code fails
template <class Answer, class Evaluation, class Answers>
Answer unlessEvaluationError(Answer otherwise, const Evaluation& evaluate, const Answers& answers) {
  try {
    return evaluate();
  } catch (const Bug&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    if (!answers()) throw;
    return otherwise;
  }
}

// Evaluates code at the line's delay. An evaluation error raised after the code met a turn or read
// a moving clock depends on the delay: it answers `otherwise` there, as a step at that delay is
// refused. So does any error of code that reads what other code computed from the delay
// (`readsMovedValues`). Another error is raised at every delay alike and passes, as do internal
// errors and exhausted memory.
//
//   bool holds = unlessDelayDependentError(line, false, [&] { return invariant.evaluate(view); });
template <class Answer, class Evaluation>
Answer unlessDelayDependentError(const DelayLine& line, Answer otherwise,
                                 const Evaluation& evaluate, bool readsMovedValues = false) {
  const DelayLine::Tally before = line.tally();
  return unlessEvaluationError(std::move(otherwise), evaluate,
                               [&] { return readsMovedValues || line.tally() != before; });
}

// The conjunction of the records, each answered through `state.constrain`, none skipped, so that
// every one notes its turn.
bool constrainEach(PublicState& state, const dbm::ClockConstraint* constraints, uint64_t count);

// A state whose clock questions a line answers: constraints hold or fail at the line's delay,
// clock values are read from it, and clock writes are dropped. Everything else (cells, locations,
// the system, dynamic instances) is the wrapped state's. Owns neither.
class DelayLineState : public AlongDelay {
 public:
  // Where the conditions of the state itself (guards, invariants, gantt rows) come close to
  // turning between two looks, they are looked at more closely: its decisions note their margins.
  // An update's own checks do not, since one that turns without turning whether the step is
  // taken (n = (sqrt(x) >= 1.5) ? 1 : 0) would cost every listing that closer look.
  DelayLineState(PublicState& state, DelayLine& delayLine) : AlongDelay(state, delayLine) {
    notesMargins = true;
  }

  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  uint64_t dynamicProcessCount() override { return wrapped->dynamicProcessCount(); }
  MovingValue clockValue(uint32_t clock) override;
  void writeClock(uint32_t clock, const MovingValue& value) override;

 protected:
  std::optional<ClockLine> lineOf(uint32_t clock) override;
};
