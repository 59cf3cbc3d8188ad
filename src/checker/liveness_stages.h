#pragma once
// The stages that give the liveness search its timed meaning. The search looks for a maximal path
// on which a state predicate phi holds in every state; these stages let time pass only within phi
// and recognise the two ways a finite path can be maximal.
//
// - ConvexDelayFilter and RestrictedDelayFilter narrow a successor's zone to phi, delay it as far
//   as phi allows and apply the invariants. The convex one relies on phi being convex in the
//   clocks; the restricted one cuts each delayed member zone at the first valuation where phi
//   fails.
// - DeadlockDetector reports (n, n) for a state some valuation of which can take no transition,
//   now or later, and cannot leave the state's zone by delay: a deadlock or a time-lock.
// - UnboundednessDetector reports (n, n) for a state that can delay forever.
// Both detectors take nothing and refuse nothing; n is the state's trace number.
//
//   ConvexDelayFilter delay;
//   delay.setProperty(pipeline::kPropertyExpression, phi);
//   delay.connect(&next);
//   delay.put(&successor);      // false (state recycled) when nothing of the zone satisfies phi

#include <utility>

#include "base/object.h"
#include "checker/deadlock_helper.h"
#include "checker/filter_configuration.h"
#include "model/expression.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "zones/fed.h"

// No process is committed or urgent and no urgent synchronisation is enabled.
bool canDelayIn(SymbolicState& state);
// Closes `zone` under the past as seen from `state`: clocks stopped in its locations stay still; a
// state that cannot delay leaves the zone as it is. RuntimeException for an invalid clock rate.
void pastIn(SymbolicState& state, dbm::fed_t& zone);

class ConvexDelayFilter;
class RestrictedDelayFilter;

// The delay stage for phi: the convex one where phi is convex in the clocks, the restricted one
// otherwise; null while no phi is given.
pipeline::Filter<Successor, Successor>* delayStageFor(const Expression* phi,
                                                      ConvexDelayFilter* convex,
                                                      RestrictedDelayFilter* restricted);

class ConvexDelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps phi from "verifier:EXPRESSION".
  void setProperty(const char* key, const void* value) override;
  // Precondition: phi was given. False (state recycled) when phi or the invariants empty the zone;
  // otherwise the next stage's answer. Evaluation errors pass through.
  bool put(Successor* item) override;

 private:
  ObjectRef<Expression> phi;
};

class RestrictedDelayFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps phi and its negation from "verifier:EXPRESSION".
  void setProperty(const char* key, const void* value) override;
  // As ConvexDelayFilter::put; within each member of the delayed zone the valuations at or after
  // one where phi fails are removed.
  bool put(Successor* item) override;

 private:
  // The delayed zone of `state` cut where phi first fails in each member; the state's zone is
  // scratch space.
  dbm::fed_t delayWithinPhi(SymbolicState& state);

  ObjectRef<Expression> phi;
  ObjectRef<Expression> notPhi;
};

class DeadlockDetector : public pipeline::CompoundFilter<Successor, std::pair<int, int>> {
 public:
  // Builds its DeadlockHelper over the registry (Bug when the registry lacks its stages).
  explicit DeadlockDetector(FilterConfiguration& registry);

  // True when some valuation of the state's zone can take no transition, now or after a delay,
  // and no delay leads it out of the zone. The state is not changed. Errors of the enabled-part
  // computation pass through.
  bool check(SymbolicState& state);
  // Emits (n, n) when check holds; always true, the state stays the caller's.
  bool put(Successor* item) override;

 private:
  bool removeEnabled(dbm::fed_t* enabled);

  DeadlockHelper* helper;  // owned by members
  dbm::fed_t deadlocked;
};

class UnboundednessDetector : public pipeline::AbstractFilter<Successor, std::pair<int, int>> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps the System of "verifier:SYSTEM".
  void setProperty(const char* key, const void* value) override;
  // True when the state can delay and some member zone bounds no clock from above: time can
  // diverge there.
  static bool check(SymbolicState& state);
  // Emits (n, n) when check holds; always true, the state stays the caller's.
  bool put(Successor* item) override;

 private:
  ObjectRef<System> system;
};
