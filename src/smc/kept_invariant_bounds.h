#pragma once
// KeptInvariantBounds: the bounds of invariants whose compiled code compares or reads moving
// clocks (x * 1.0 <= 2.5, 1.705 > sqrt(x), a quantifier over a dynamic template's instances), kept
// while a run only delays. Such a bound is found by a search ahead (in steps of delta time for a
// value read, from turn to turn for comparisons), and a run of such a model goes in steps of delta
// time: searching again at every step would cost time quadratic in the bound for a value read, and
// most of each step for a comparison. As long as the run state is the state of the search moved by
// the delays since, nothing the invariant reads has changed but time (no clock was reset, no rate
// and no variable changed), and the bound found then, less those delays, is the bound now.
//
// A trail copy of the state moves with every delay exactly as the run state does, so any other
// change (a transition, a new run, another state) shows as a difference and forgets every bound.
//
//   kept.follow(state, rates);                     // at the start of each step
//   if (!kept.find(i, span)) { span = search(); kept.keep(i, span, state, rates); }
//   kept.delay(rates.data(), d);                   // where the run delays by d

#include <cstdint>
#include <memory>
#include <vector>

#include "model/concrete_state.h"
#include "smc/compiled_turns.h"

class KeptInvariantBounds {
 public:
  // Forgets every bound unless `state` and `rates` are those of the kept bounds.
  void follow(const ConcreteState& state, const std::vector<double>& rates);
  // The span kept for `process`, less the delays since, while within the delay its search looked
  // at.
  bool find(uint32_t process, InvariantSpan& span) const;
  // Keeps the span found for `process` on `state` at `rates`, the state of the current step.
  void keep(uint32_t process, const InvariantSpan& span, const ConcreteState& state,
            const std::vector<double>& rates);
  // The run delays by `delay` at `rates`.
  void delay(const double* rates, double delay);

 private:
  void forget();

  // Bounds are kept, and `trail` is the state they were found on moved by the delays since.
  bool following = false;
  // Kept from one search to the next, so that keeping allocates nothing once it exists.
  std::unique_ptr<ConcreteState> trail;
  std::vector<double> trailRates;
  // Per process, shrinking with the delays; a span whose `looked` is not positive is none.
  std::vector<InvariantSpan> spans;
};
