#include "checker/liveness_stages.h"

#include <memory>

#include "checker/abstract_job.h"
#include "model/owned_state.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

bool canDelayIn(SymbolicState& state) {
  return !state.isCommittedOrUrgent(-1) && !state.hasUrgentSync(-1, nullptr);
}

void pastIn(SymbolicState& state, dbm::fed_t& zone) {
  if (!canDelayIn(state)) return;
  System& system = *state.getSystem();
  if (system.hasStopWatches) {
    ClockRateBits bits(system.getClockVariableIndices().size());
    if (system.computeClockRates(state, bits.words())) {
      zone.pastStopped(bits.stopped());
      return;
    }
  }
  zone.past();
}

pipeline::Filter<Successor, Successor>* delayStageFor(const Expression* phi,
                                                      ConvexDelayFilter* convex,
                                                      RestrictedDelayFilter* restricted) {
  if (phi == nullptr) return nullptr;
  if (phi->isConvex()) return convex;
  return restricted;
}

void ConvexDelayFilter::setProperty(const char* key, const void* value) {
  if (auto givenPhi = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    phi = ObjectRef<Expression>(*givenPhi);
  }
}

bool ConvexDelayFilter::put(Successor* item) {
  // Held until it is passed on: a state dropped, or refused by a fault of the model (an invalid
  // clock rate), goes back to the pool.
  OwnedState state(item->state);
  if (phi->evaluate(*state) == 0) return false;
  if (canDelayIn(*state)) {
    state->applyClockRates();
    // Phi is convex: narrowing the delayed zone keeps exactly what a delay within phi reaches.
    phi->evaluate(*state);
  }
  if (!state->getSystem()->checkInvariants(*state, nullptr)) return false;
  state.release();
  return next->put(item);
}

void RestrictedDelayFilter::setProperty(const char* key, const void* value) {
  const auto givenPhi = base::matchProperty(pipeline::kPropertyExpression, key, value);
  if (!givenPhi) return;
  phi = ObjectRef<Expression>(*givenPhi);
  notPhi = phi.get() != nullptr ? phi->negate() : ObjectRef<Expression>();
}

bool RestrictedDelayFilter::put(Successor* item) {
  // Held until it is passed on, as in the convex stage.
  OwnedState state(item->state);
  if (phi->evaluate(*state) == 0) return false;
  if (canDelayIn(*state)) {
    dbm::fed_t reached = delayWithinPhi(*state);
    if (reached.isEmpty()) return false;
    state->zone = reached;
  }
  if (!state->getSystem()->checkInvariants(*state, nullptr)) return false;
  state.release();
  return next->put(item);
}

dbm::fed_t RestrictedDelayFilter::delayWithinPhi(SymbolicState& state) {
  state.applyClockRates();
  const dbm::fed_t delayed = state.zone;
  dbm::fed_t reached(delayed.getDimension());
  for (const dbm::MemberNode* m = delayed.first(); m != nullptr; m = m->next) {
    state.zone.assignDbm(m->dbm);
    if (phi->evaluate(state) == 0) continue;
    dbm::fed_t within = state.zone;
    state.zone.assignDbm(m->dbm);
    if (notPhi->evaluate(state) != 0) {
      // Everything at or after a valuation where phi fails is out of reach within phi.
      dbm::fed_t beyond = state.zone;
      beyond.delay();
      within.subtractFed(beyond);
    }
    reached.unionWith(within);
  }
  return reached;
}

DeadlockDetector::DeadlockDetector(FilterConfiguration& registry)
    : helper(members.add(std::make_unique<DeadlockHelper>(registry))) {
  auto remove = [this](dbm::fed_t* enabled) { return removeEnabled(enabled); };
  auto* sink = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(remove), dbm::fed_t>>(remove));
  helper->connect(sink);
}

bool DeadlockDetector::removeEnabled(dbm::fed_t* enabled) {
  deadlocked.subtractFed(*enabled);
  return !deadlocked.isEmpty();
}

bool DeadlockDetector::check(SymbolicState& state) {
  const OwnedState delayed = state.clone();
  const bool delays = canDelayIn(*delayed);
  if (delays) {
    delayed->applyClockRates();
    delayed->getSystem()->checkInvariants(*delayed, nullptr);
  }
  deadlocked = state.zone;
  helper->put(delayed.get());
  if (deadlocked.isEmpty()) return false;
  // What delay reaches from the zone but lies outside it, and everything before that: from there
  // time can leave the zone, so the path does not end there.
  delayed->zone.subtractFed(state.zone);
  if (delays) pastIn(*delayed, delayed->zone);
  deadlocked.subtractFed(delayed->zone);
  return !deadlocked.isEmpty();
}

bool DeadlockDetector::put(Successor* item) {
  if (check(*item->state)) {
    std::pair<int, int> end{item->state->traceNumber, item->state->traceNumber};
    next->put(&end);
  }
  return true;
}

void UnboundednessDetector::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = ObjectRef<System>(*givenSystem);
  }
}

bool UnboundednessDetector::check(SymbolicState& state) {
  return canDelayIn(state) && state.zone.isUnbounded();
}

bool UnboundednessDetector::put(Successor* item) {
  SymbolicState& state = *item->state;
  if (check(state)) {
    std::pair<int, int> end{state.traceNumber, state.traceNumber};
    next->put(&end);
  }
  return true;
}
