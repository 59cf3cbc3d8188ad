#pragma once
// CompiledTurns: when, along a delay, a guard or an invariant whose compiled code decides clock
// comparisons on states changes its answer: a quantifier over the instances of a dynamic template
// (!exists (c : Child) (c.y < 2)), or a read of a moving clock's value (1.705 > x, x * 1.0 <= 2.5).
//
// Watched by the delay-bound decorator, such code answers as the state does and tells how long its
// answer lasts at least; a copy of the state moves from one such delay to the next until the answer
// turns. A comparison's turn is exact. A value read is trusted for one step only, so a turn found
// by reading lies somewhere in the last step: bisection narrows it to the tolerance of strict
// constraint bounds, between a delay known to give the old answer and one known to give the new.
// The cost of a search grows linearly with the delay it covers, as a run in steps does.
//
//   CompiledTurns turns;                                   // kept, so that searches reuse storage
//   double from = turns.from(state, rates, deltaTime).firstHolding(*guard);  // +infinity: never
//   InvariantSpan span = turns.from(state, rates, deltaTime).lastHolding(*invariant, horizon);

#include <memory>

#include "model/concrete_state.h"
#include "model/expression.h"

// Advances every clock but the reference clock by rate * delay; a rate of 0 leaves the clock as it
// is, also for an infinite delay, and a value within 1e-10 of an integer becomes that integer.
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
};

class CompiledTurns {
 public:
  // Searches from `state`, its clocks moving at `rates` (one per clock of the state), until the
  // next call; `readStep` is how long a value read from a moving clock is trusted. Neither the
  // state nor the rates are owned.
  CompiledTurns& from(ConcreteState& state, const double* rates, double readStep);

  // The first delay at which `guard` holds: 0 when it holds now, +infinity when it never does.
  double firstHolding(Expression& guard);
  // For an invariant that holds now: the last delay known to be no later than its turn, looked for
  // within `horizon`.
  InvariantSpan lastHolding(Expression& invariant, double horizon);

 private:
  // The answer of `condition` on `at`, watched; `change` and `read` as the decorator tells them.
  struct Watched {
    bool answer;
    double change;
    bool read;
  };
  // The first turn of the answer within `horizon`: the last delay known to give the answer of now,
  // the first known to give the other, and how far the search looked.
  struct Turn {
    double before;
    double after;
    double looked;
  };

  Watched watch(PublicState& at, Expression& condition) const;
  Turn nextTurn(Expression& condition, double horizon);
  // The turn read between `before` (the answer `from`) and `after` (the other), to the tolerance.
  Turn bisect(Expression& condition, bool from, double before, double after);

  ConcreteState* state = nullptr;
  const double* rates = nullptr;
  double step = 0;
  // Scratch copies of the state: the one that moves ahead, and the one bisection probes with.
  std::unique_ptr<ConcreteState> ahead;
  std::unique_ptr<ConcreteState> probe;
};
