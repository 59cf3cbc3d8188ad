#pragma once
// LivenessTraceCheck: tells whether a path that the liveness search reported over an
// over-approximated state space (zones widened to their convex hull) is a real one. The search
// keeps, for each state, only the transition that reached it; the check takes those transitions
// again from the path's first state, through the stages the search itself uses (the transitions
// the transition stage offers with the clock condition each is taken under, then successor, delay
// within phi and extrapolation), but without a passed list that could widen a zone. The path is
// real when its end is what the search reported there: a state the path comes back to, round a
// cycle that time can run round forever, or a state where a path ends (no transition can ever be
// taken and delay cannot leave phi, or time diverges).
//
// Invariant: the stages are the check's own, taken from the registry; a check leaves every state
// it made back in its pool.
//
//   LivenessTraceCheck check(registry);
//   modelChecker.publishSearchOptions(check);            // the System, the clock bounds, ...
//   check.setProperty(pipeline::kPropertyExpression, phi);
//   check.prepare();
//   bool real = check.confirms(*start, *toFirst, *loop);

#include <memory>
#include <vector>

#include "base/object.h"
#include "checker/filter_configuration.h"
#include "checker/liveness_stages.h"
#include "model/expression.h"
#include "model/owned_state.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace.h"

class LivenessTraceCheck : public pipeline::Connectable {
 public:
  // Takes "transition-filter-liveness", "successor-filter-liveness" and "extrapolation-filter"
  // from the registry; Bug when it has no transition or successor stage for liveness.
  explicit LivenessTraceCheck(FilterConfiguration& registry);
  LivenessTraceCheck(const LivenessTraceCheck&) = delete;
  LivenessTraceCheck& operator=(const LivenessTraceCheck&) = delete;

  using pipeline::Connectable::setProperty;
  // Every stage sees the pair; "verifier:EXPRESSION" (phi) also chooses the delay stage by phi's
  // convexity, as the search does.
  void setProperty(const char* key, const void* value) override;
  // Wires the stages and prepares them. Precondition: phi was given; Bug otherwise.
  void prepare() override;
  // Whether the path from `start` (which enters at the delay within phi, as the search's first
  // state does) along `toFirst` is real and ends as reported: coming back round `loop` to the
  // state `toFirst` reaches, or, when `loop` has no step, ending in that state. False also when a
  // step cannot be taken. `start` stays the caller's. Errors of the stages pass through.
  bool confirms(SymbolicState& start, Trace& toFirst, Trace& loop);

 private:
  // One state of the path taken again, with the transition and clock condition that entered it.
  struct Step {
    OwnedState state;
    Transition transition;
    ObjectRef<Expression> constraint;
  };

  // Appends the successor of the last state of `path` by `transition`; false when the search
  // would not offer the transition there, or its successor is empty.
  bool step(std::vector<Step>& path, Transition transition);
  bool follow(Trace& trace, std::vector<Step>& path);
  // Whether the last state of `path` closes a loop through the state at `earlier`.
  static bool loopsBack(const std::vector<Step>& path, size_t earlier);
  bool pick(Successor* offered);
  bool keep(Successor* reached);

  pipeline::ConnectableCollection stages;
  pipeline::Filter<SymbolicState, Successor>* transitions;
  pipeline::Filter<Successor, Successor>* successors;
  pipeline::Filter<Successor, Successor>* extrapolation;  // may be null
  ConvexDelayFilter* convexDelay;
  RestrictedDelayFilter* restrictedDelay;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  DeadlockDetector* deadlocks;
  pipeline::Sink<Successor>* end;  // keeps what the chain delivers in `reached`

  // The transition the next step takes, and whether the transition stage offered it (with the
  // clock condition it offered it under).
  Transition wanted = nullptr;
  bool offered = false;
  ObjectRef<Expression> offeredConstraint;
  // The state the chain delivered last.
  OwnedState reached;
};

// The states that the replay of `trace` from `initial` reaches where `predicate` holds, joined
// into one state whose zone is narrowed to the predicate: what a search hands on from the end of
// that trace when it stops at states where the predicate holds. None when a step of the trace
// cannot be taken or the predicate holds in none of them. `initial` stays the caller's.
OwnedState reachWhere(FilterConfiguration& registry, SymbolicState& initial, Trace& trace,
                      Expression& predicate);
