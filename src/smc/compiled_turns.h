#pragma once
// CompiledTurns: when, along a delay, a guard, an invariant or a state predicate whose compiled
// code decides clock comparisons on states changes its answer: a quantifier over the instances of
// a dynamic template (!exists (c : Child) (c.y < 2)), or a read of a moving clock's value
// (1.705 > x, x * 1.0 <= 2.5, a query atom x > 5.05).
//
// Watched by the delay-bound decorator, such code answers as the state does and tells how long its
// answer lasts at least; a copy of the state moves from one such delay to the next until the answer
// turns. A comparison's turn is exact. A value read is trusted for one step only, so a turn found
// by reading lies somewhere in the last step: bisection narrows it to adjacent delays, the last
// that gives the old answer and the first that gives the new one when the state moves by it in one
// delay, as the run does. Beyond a fixed number of steps, and in the last part of a step before
// the horizon, probes from the state at doubling delays look further, so that a turn is found
// however far ahead it lies, in time linear in the steps taken and logarithmic beyond them, as far
// as clock values keep the precision of strict constraint bounds (some 4.5 million time units).
//
//   CompiledTurns turns;                                   // kept, so that searches reuse storage
//   double from = turns.from(state, rates, deltaTime).firstHolding(*guard, horizon);  // +inf: none
//   InvariantSpan span = turns.from(state, rates, deltaTime).lastHolding(*invariant, horizon);

#include <limits>
#include <memory>

#include "model/concrete_state.h"
#include "model/expression.h"

// Advances every clock but the reference clock by rate * delay; a rate of 0 leaves the clock as it
// is, also for an infinite delay, and a value within kClockSnap of an integer becomes that integer.
void moveClocks(ConcreteState& state, const double* rates, double delay);
// Makes `copy` a copy of `state`, in the storage it has when that has every slot and clock of
// `state`.
void copyState(std::unique_ptr<ConcreteState>& copy, const ConcreteState& state);

// How long an invariant that holds now goes on holding, as far as a search looked.
struct InvariantSpan {
  // +infinity when it did not turn within `looked`.
  double holds;
  // How far the search looked: +infinity when no answer of the code can turn any more.
  double looked;
  // Where `holds` is 0 because the invariant turns closer than a read clock's resolution: the last
  // delay at which it holds, its end, where the process leaves. 0 otherwise.
  double end = 0;
};

class CompiledTurns {
 public:
  // Searches from `state`, its clocks moving at `rates` (one per clock of the state), until the
  // next call; `readStep` is how long a value read from a moving clock is trusted. Neither the
  // state nor the rates are owned.
  CompiledTurns& from(ConcreteState& state, const double* rates, double readStep);

  // The first delay at which `condition` holds, looked for within `horizon`: 0 when it holds now,
  // +infinity when it does not hold before the horizon.
  double firstHolding(Expression& condition, double horizon = kNoHorizon);
  // For an invariant that holds now: the last delay known to be no later than its turn, looked for
  // within `horizon`. A turn that reading finds closer than a read clock's resolution is now.
  InvariantSpan lastHolding(Expression& invariant, double horizon);

  // Whether the last search stopped where clock values no longer keep the precision of strict
  // bounds (kReach) with its horizon farther: what the code answers beyond is not known.
  bool stoppedAtReach() const { return atReach; }

  static constexpr double kNoHorizon = std::numeric_limits<double>::infinity();
  // How far probes look: farther, clocks moved from small values no longer keep the precision with
  // which strict constraint bounds are met (1e-9), two clocks apart by less than their rounding
  // read as one, and a probe would find turns that the constraint forms do not have.
  static constexpr double kReach = 0x1p52 * 1e-9;

 private:
  // The answer of `condition` on `at`, watched; `change`, `lastBeforeChange`, `read` and
  // `resolution` as the decorator tells them.
  struct Watched {
    bool answer;
    double change;
    double lastBeforeChange;
    bool read;
    double resolution;
  };
  // The first turn of the answer within `horizon`: the last delay known to give the answer of now,
  // the first known to give the other, and how far the search looked.
  struct Turn {
    double before;
    double after;
    double looked;
  };

  Watched watch(PublicState& at, Expression& condition) const;
  // `condition` watched on the state moved by `delay` in one delay.
  Watched probeAt(Expression& condition, double delay);
  Turn nextTurn(Expression& condition, double horizon);
  // The last delay before the turn of a comparison found at `after` that gives the answer `from`:
  // `before` plus `last`, where the comparison's constraint form ends the delay, when it does.
  double lastGiving(Expression& condition, bool from, double before, double last, double after);
  // `delay`, or the delay just short of it at which the state moved in one delay still gives the
  // answer `from`.
  double stillGiving(Expression& condition, bool from, double delay);
  // From `before`, which gives the answer `from`, at doubling delays up to the horizon.
  Turn probeAhead(Expression& condition, bool from, double before, double horizon);
  // The turn between `before` (the answer `from`) and `after` (the other), to adjacent delays.
  Turn bisect(Expression& condition, bool from, double before, double after);

  ConcreteState* state = nullptr;
  const double* rates = nullptr;
  double step = 0;
  // The read resolution at the state of the last search.
  double resolution = 0;
  bool atReach = false;
  // Scratch copies of the state: the one that moves ahead, and the one bisection probes with.
  std::unique_ptr<ConcreteState> ahead;
  std::unique_ptr<ConcreteState> probe;
};
