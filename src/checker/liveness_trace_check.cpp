/*
 * Replays a reported path one transition at a time through a private chain of search stages, then
 * tests whether its end is the one reported. For each step, one sink picks the wanted transition
 * among those offered, and a second sink leaves the state that the successor, delay and
 * extrapolation stages deliver in `reached`, from where it moves into the path. Sinks and stepping
 * code communicate through member fields, so these are cleared before the stage call that may fill
 * them. Phi must be set before `prepare`, and `prepare` must run before `confirms`.
 */
#include "checker/liveness_trace_check.h"

#include <memory>
#include <utility>

#include "checker/dfs_stack.h"
#include "checker/trace_generation.h"
#include "model/exceptions.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

LivenessTraceCheck::LivenessTraceCheck(FilterConfiguration& registry)
    : transitions(registry.createInto<pipeline::Filter<SymbolicState, Successor>>(
          "transition-filter-liveness", stages)),
      successors(registry.createInto<pipeline::Filter<Successor, Successor>>(
          "successor-filter-liveness", stages)),
      extrapolation(registry.createInto<pipeline::Filter<Successor, Successor>>(
          "extrapolation-filter", stages)),
      convexDelay(stages.add(std::make_unique<ConvexDelayFilter>())),
      restrictedDelay(stages.add(std::make_unique<RestrictedDelayFilter>())),
      deadlocks(stages.add(std::make_unique<DeadlockDetector>(registry))) {
  // Extrapolation is not tested here because `prepare` leaves a null stage out of the chain.
  if (transitions == nullptr || successors == nullptr) {
    throw Bug("The liveness trace check needs the transition and successor stages for liveness");
  }
  auto pickOffered = [this](Successor* item) { return pick(item); };
  transitions->connect(stages.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(pickOffered), Successor>>(
          pickOffered)));
  auto keepReached = [this](Successor* item) { return keep(item); };
  end = stages.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(keepReached), Successor>>(
          keepReached));
}

void LivenessTraceCheck::setProperty(const char* key, const void* value) {
  stages.setProperty(key, value);
  if (auto givenPhi = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    // A null phi resets `delay` to null, which `prepare` then rejects.
    delay = delayStageFor(*givenPhi, convexDelay, restrictedDelay);
  }
}

void LivenessTraceCheck::prepare() {
  if (delay == nullptr) throw Bug("The liveness trace check was prepared without its predicate");
  // The chain of the search between the successor stage and its branches.
  pipeline::Generator<Successor>* last = successors;
  // The order is successor, delay, extrapolation, `end`; without extrapolation the delay stage
  // connects straight to `end`.
  for (pipeline::Filter<Successor, Successor>* stage : {delay, extrapolation}) {
    if (stage == nullptr) continue;
    last->connect(stage);
    last = stage;
  }
  last->connect(end);
  stages.prepare();
}

bool LivenessTraceCheck::pick(Successor* item) {
  // A transition stage for models with priorities ends each group with a null item.
  if (item != nullptr && !offered && edgeVectorsEqual(item->edges, wanted)) {
    // The first match wins: a later offer with equal edges cannot replace the constraint already
    // stored.
    offered = true;
    offeredConstraint = item->constraint;
  }
  return true;
}

bool LivenessTraceCheck::keep(Successor* item) {
  reached.reset(item->state);
  return true;
}

bool LivenessTraceCheck::confirms(SymbolicState& start, Trace& toFirst, Trace& loop) {
  std::vector<Step> path;
  // The search's first state was delayed by nobody: it enters at the delay stage.
  Successor first{start.clone().release(), noTransition(), {}};
  // Clearing the result of an earlier check makes a null `reached` mean that this `put` delivered
  // nothing.
  reached.reset();
  if (!delay->put(&first) || reached == nullptr) return false;
  path.push_back(Step{std::move(reached), noTransition(), {}});
  if (!follow(toFirst, path)) return false;
  // Index of the state that `toFirst` ends in. Three transitions give four path entries, so it is
  // 3; a loop of two more then fills entries 4 and 5.
  const size_t firstIndex = path.size() - 1;
  if (loop.length() == 0) {
    SymbolicState& last = *path.back().state;
    return deadlocks->check(last) || UnboundednessDetector::check(last);
  }
  return follow(loop, path) && loopsBack(path, firstIndex);
}

bool LivenessTraceCheck::follow(Trace& trace, std::vector<Step>& path) {
  for (trace.reset(); !trace.atEnd(); trace.next()) {
    if (!step(path, trace.current())) return false;
  }
  return true;
}

bool LivenessTraceCheck::step(std::vector<Step>& path, Transition transition) {
  SymbolicState& from = *path.back().state;
  // The transitions the search offers from the state, each with the clock condition under which
  // it is taken there.
  wanted = internEdgeVector(transition);
  offered = false;
  offeredConstraint = ObjectRef<Expression>();
  // The transition stage works on a clone that stays owned here, so the state recorded in the path
  // is untouched. The successor stage gets a second clone and takes ownership of it.
  const OwnedState source = from.clone();
  transitions->put(source.get());
  if (!offered) return false;
  Successor item{from.clone().release(), wanted, offeredConstraint};
  reached.reset();
  if (!successors->put(&item) || reached == nullptr) return false;
  path.push_back(Step{std::move(reached), wanted, offeredConstraint});
  return true;
}

bool LivenessTraceCheck::loopsBack(const std::vector<Step>& path, size_t earlier) {
  const SymbolicState& first = *path[earlier].state;
  const SymbolicState& last = *path.back().state;
  // Equal discrete parts and overlapping zones are necessary but not sufficient, so `closesLoop`
  // still has to judge the steps in between.
  if (!last.equalDiscrete(first) || !last.zone.intersects(first.zone)) return false;
  std::vector<PathStep> steps;
  steps.reserve(path.size() - earlier - 1);
  for (size_t i = earlier + 1; i < path.size(); ++i) {
    // The steps borrow their states and constraints from `path`, which must outlive the call
    // below.
    steps.push_back(PathStep{path[i].state.get(), path[i].transition, path[i].constraint.get()});
  }
  return closesLoop(first, steps);
}

OwnedState reachWhere(FilterConfiguration& registry, SymbolicState& initial, Trace& trace,
                      Expression& predicate) {
  OwnedState joined;
  for (const ObjectRef<Path>& path : replayTrace(registry, initial, trace)) {
    // The predicate narrows the zone it is evaluated on to where it holds.
    OwnedState probe = path->getState().clone();
    if (predicate.evaluate(*probe) == 0) continue;
    if (joined == nullptr) {
      joined = std::move(probe);
    } else if (joined->equalDiscrete(*probe)) {
      // Zones are united only under equal discrete parts, since a state has one discrete part for
      // its whole zone.
      joined->zone.unionWith(probe->zone);
    }
  }
  return joined;
}
