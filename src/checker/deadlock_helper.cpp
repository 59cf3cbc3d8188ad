/*
 * Finds the part of a state's zone from which each of its transitions can be taken, and emits
 * those parts one by one to the connected sink. It works in two passes: the transition stage first
 * lists the transitions in `transitions`, then each is sent with the same source state through the
 * copy stage and, where there is one, the successor stage to emitEnabledPart. That method carries
 * the target's zone back to the source. `source` and `stop` link the passes and are set by put,
 * which needs the System property to have been given before.
 */
#include "checker/deadlock_helper.h"

#include <memory>
#include <string>
#include <utility>

#include "model/edge.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

// A missing stage is an error only if `required`: without "copy-filter" this throws Bug, without
// "successor-filter" it returns null and the copy stage feeds the emitter directly. A stage with
// other item types is an error in both cases.
template <class Stage>
std::unique_ptr<Stage> createStage(FilterConfiguration& registry, const char* name, bool required) {
  std::unique_ptr<pipeline::Connectable> created = registry.create(name);
  if (created == nullptr) {
    if (required) throw Bug(std::string("The deadlock predicate needs the stage ") + name);
    return nullptr;
  }
  std::unique_ptr<Stage> stage = pipeline::stageAs<Stage>(std::move(created));
  if (stage == nullptr) throw Bug(std::string("The stage ") + name + " has the wrong item types");
  return stage;
}

bool clockFree(Edge* const* transition) {
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    if (!(*e)->getClockGuard()->isTrivial()) return false;
  }
  return true;
}

// Takes back the states of the items it receives.
bool recycleItem(Successor* successor) {
  if (successor != nullptr) successor->state->recycle();
  return true;
}

}  // namespace

DeadlockHelper::DeadlockHelper(FilterConfiguration& registry) {
  using SuccessorStage = pipeline::Filter<Successor, Successor>;
  transitionStage = members.add(
      createStage<pipeline::Filter<SymbolicState, Successor>>(registry, "transition-filter", true));
  SuccessorStage* successorStage =
      members.add(createStage<SuccessorStage>(registry, "successor-filter", false));
  copyStage = members.add(createStage<SuccessorStage>(registry, "copy-filter", true));

  auto collect = [this](Successor* s) { return collectTransition(s); };
  auto emit = [this](Successor* s) { return emitEnabledPart(s); };
  auto* collector = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(collect), Successor>>(collect));
  auto* emitter = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(emit), Successor>>(emit));
  discard = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(&recycleItem), Successor>>(
          recycleItem));

  transitionStage->connect(collector);
  if (successorStage != nullptr) {
    successorStage->connect(emitter);
    copyTarget = successorStage;
  } else {
    copyTarget = emitter;
  }
  copyStage->connect(copyTarget);
}

void DeadlockHelper::setProperty(const char* key, const void* value) {
  members.setProperty(key, value);
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  }
}

// Keeps the interned edge vector, not the item, for the second pass. Clock-free transitions go to
// the front because they tend to cover the whole zone, after which a sink that subtracts can
// refuse the rest: in a location with one guarded and one unguarded edge, the unguarded one is
// tried first.
bool DeadlockHelper::collectTransition(Successor* successor) {
  if (successor == nullptr || !hasTransition(*successor)) return true;
  Edge* const* transition = internEdgeVector(successor->edges);
  if (clockFree(transition)) {
    transitions.push_front(transition);
  } else {
    transitions.push_back(transition);
  }
  return true;
}

bool DeadlockHelper::put(SymbolicState* state) {
  transitions.clear();
  // The transition stage recycles the state it is given when it fails, so it gets a copy: the
  // caller's state must survive an error. Otherwise the collector leaves the copy to us.
  OwnedState probe = state->clone();
  // `probe` owns nothing during the call, so an error thrown there cannot recycle the copy a
  // second time.
  SymbolicState* lent = probe.release();
  transitionStage->put(lent);
  probe.reset(lent);

  stop = false;
  if (transitions.empty()) return true;
  source = state;
  try {
    feedCopyStage();
  } catch (...) {
    // Has to run before `source` is cleared, since it clones `source` for the end item.
    flushCopyStage();
    source = nullptr;
    throw;
  }
  source = nullptr;
  return !stop;
}

void DeadlockHelper::feedCopyStage() {
  for (Edge* const* transition : transitions) {
    // A refusal ends the feeding, but a transition already held by the copy stage is still passed
    // on by the end item below, so the sink can be called again after it refused.
    if (stop) break;
    Successor item{source, transition, nullptr};
    copyStage->put(&item);
  }
  // The copy stage holds each transition back until the next item arrives; the end item makes it
  // pass the last one on with this clone.
  Successor end{source->clone().release(), noTransition(), nullptr};
  copyStage->put(&end);
}

// After an error, pushes out a transition the copy stage may still hold, into a sink that only
// recycles its state, and then restores the normal connection for the next put.
void DeadlockHelper::flushCopyStage() {
  copyStage->connect(discard);
  Successor end{source->clone().release(), noTransition(), nullptr};
  copyStage->put(&end);
  copyStage->connect(copyTarget);
}

bool DeadlockHelper::emitEnabledPart(Successor* successor) {
  if (successor == nullptr) return true;
  // Takes ownership of the state, which is thus given back on every way out, exceptions included.
  const OwnedState target(successor->state);
  if (system->checkInvariants(*target, nullptr)) {
    dbm::fed_t& zone = target->zone;
    system->recordInvariants(*source, successor->edges, zone, successor->constraint.get(), -1,
                             nullptr);
    // Where time can pass, valuations that reach the enabled part by waiting count as well: a
    // guard x >= 3 then also covers x = 1. In a committed or urgent location, or with an urgent
    // synchronisation, only the present moment counts.
    if (!source->isCommittedOrUrgent(-1) && !source->hasUrgentSync(-1, nullptr)) {
      pastOfSource(zone);
    }
    if (!next->put(&zone)) stop = true;
  }
  // True even after a refusal, which travels through `stop` to feedCopyStage and put instead.
  return true;
}

// Goes back in time only along the clocks that run in the source's locations. If x is stopped, x
// >= 3 does not extend down to x = 1. When computeClockRates answers false, the ordinary past is
// taken.
void DeadlockHelper::pastOfSource(dbm::fed_t& zone) {
  if (system->hasStopWatches) {
    ClockRateBits bits(system->getClockVariableIndices().size());
    if (system->computeClockRates(*source, bits.words())) {
      zone.pastStopped(bits.stopped());
      return;
    }
  }
  zone.past();
}
