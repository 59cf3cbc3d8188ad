#pragma once
// KeptInvariantBounds: the bounds of invariants that read moving clocks' values (1.705 > x), kept
// while a run only delays. Such a bound is found by searching ahead in steps of delta time, and a
// run of such a model goes in those same steps: searching again at every step would cost time
// quadratic in the bound. As long as the run state is the state of the search moved by the delays
// since, nothing the invariant reads has changed but time, and the bound found then, less those
// delays, is the bound now.
//
// A trail copy of the state moves with every delay exactly as the run state does, so any other
// change (a transition, a new run, another state) shows as a difference and forgets every bound.
//
//   kept.follow(state, rates);                     // at the start of each step
//   if (!kept.find(i, bound)) { bound = search(); kept.keep(i, {bound, looked}, state, rates); }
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
  // The bound kept for `process`, while within the span its search looked at.
  bool find(uint32_t process, double& bound) const;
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
