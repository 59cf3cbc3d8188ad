#pragma once
// CSDecorator: evaluates a guard, an invariant or a state predicate on a concrete state and turns
// the clock constraints it meets into delay bounds for clocks moving at given rates.
//
// The decorator neither tests nor changes clocks for the expression's sake: every constraint handed
// to it answers whether it holds now and updates three results. The lower delay bound (initially
// -1) is the largest delay after which every constraint violated now holds; the upper delay bound
// (initially +infinity) the smallest delay after which a constraint holding now stops holding; the
// boundary flag says that some constraint sits on its boundary in a way that closes it at once.
// Strict bounds move inwards by 1e-9 so that the delayed state satisfies them, and every bound is
// met where a delay moves the clock (MovedClock), in floating point: a delay up to an upper
// bound leaves the clock within it, one past a strict bound carries it past, at least to the next
// double, whatever its magnitude. A clock that no delay moves on within a strict bound stands at
// its boundary. Everything else (variables, locations, clock reads) is forwarded, so the discrete
// part evaluates as on the state.
//
// Compiled code tests its clock comparisons one at a time, inside its own control flow, so they
// bound nothing and hold. A state predicate or an invariant may be compiled code as a whole (a
// quantifier over the instances of a dynamic template, a function call): when the decorator
// watches compiled code, each comparison answers as on the state, and the change delay is the
// smallest delay after which one of them answers otherwise; a read of a moving clock's value
// (sqrt(x) > 2, y >= 1.5 on a dynamic clock) can change its answer at any time, and limits the
// change delay to a given step. Until the change delay the predicate keeps its value.
//
//   CSDecorator bounds(state, rates);       // rates[k]: rate of clock k in this step
//   invariant->evaluate(bounds);
//   if (bounds.isOnBoundary()) { /* must act now */ }
//   double latest = bounds.getUpperBound(); // +inf when the invariant bounds nothing

#include <cstdint>
#include <limits>

#include "model/state_decorators.h"
#include "smc/moved_clock.h"

class CSDecorator : public StateDecorator {
 public:
  // Neither the state nor the rates (one per clock of the state) are owned; both outlive the
  // decorator.
  CSDecorator(PublicState& state, const double* clockRates);

  // Each record goes through tightenDouble; the conjunction of the answers, true for none. A record
  // with the infinite bound holds and bounds nothing.
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  // Records the delay bounds of x_i - x_j < c (strict) or <= c and answers whether it holds now.
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double c) override;
  // A constraint of compiled code: true, recording nothing, unless compiled code is watched; then
  // the answer of the state, and the change delay takes the constraint's turn.
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  // The same for a floating-point bound.
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  // A comparison of clock values in a closed form: the answer of the state; watched, the change
  // delay takes its turn, as for a constraint of compiled code.
  bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound) override;
  // The value of the clock. Watched, a clock that moves limits the change delay to the step.
  void getClock(uint32_t clock, double& value) override;

  // For state predicates and invariants, not for guards: an edge's discrete guard carries its
  // clock comparisons in compiled code, and they must not decide it. `step` is how long a value
  // read from a moving clock may be trusted; 0 when such a read limits nothing.
  void watchCompiledCode(double step) {
    watching = true;
    notingTurns = true;
    readStep = step;
  }
  // Compiled code answers as on the state, as watched, but nothing is noted of when its answers
  // turn: for an invariant whose turn is already known, where finding it again would cost most of
  // a step.
  void answerCompiledCode() {
    watching = true;
    notingTurns = false;
  }

  bool isOnBoundary() const { return boundary; }
  double getLowerBound() const { return lower; }
  double getUpperBound() const { return upper; }
  // +infinity when no watched constraint changes its answer.
  double getChangeDelay() const { return change; }
  // The last delay that keeps the answer of the comparison whose turn is the change delay, as its
  // constraint form bounds the delay (x * 1.0 <= 4 from x = 3: 1, where x <= 4 ends, not the last
  // delay within the tolerance of the bound); NaN when a read of a moving clock limits the change
  // delay, or nothing does.
  double getLastBeforeChange() const { return lastBeforeChange; }
  // Watched code read the value of a moving clock: its answer may turn at any instant before the
  // change delay, not only at it.
  bool readsMovingClock() const { return movingRead; }
  // The longest delay over which a value read of a moving clock may find the value unchanged (near
  // an integer the value snaps back to it; elsewhere finer changes are lost in rounding), or over
  // which a compared clock standing on an integer stays there; 0 when watched code did neither. A
  // turn closer than this is where the clocks stand now.
  double getReadResolution() const { return readResolution; }

 private:
  double clockValue(uint32_t clock);
  bool differenceConstraint(uint32_t i, uint32_t j, bool strict, double c);
  bool upperBound(uint32_t i, bool strict, double c);
  bool lowerBound(uint32_t j, bool strict, double c);
  // A value short of a strict bound `c` that it moves towards, reaching it after `t`.
  bool strictlyShortOf(const MovedClock& value, double c, double t, double margin);
  void shrinkUpper(double t);
  void noteChange(uint32_t i, uint32_t j, bool strict, double c);
  void noteSnapResolution(const ClockLine& line);

  bool boundary = false;
  double lower = -1;
  double upper;
  bool watching = false;
  bool notingTurns = false;
  double readStep = 0;
  double change;
  double lastBeforeChange = std::numeric_limits<double>::quiet_NaN();
  bool movingRead = false;
  double readResolution = 0;
  const double* rates;  // not owned
};
