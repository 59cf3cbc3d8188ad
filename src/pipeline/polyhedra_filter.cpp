#include "pipeline/polyhedra_filter.h"

#include <cassert>
#include <memory>
#include <utility>

#include "model/edge.h"
#include "model/polyhedra_state.h"
#include "model/polyhedron.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/property_keys.h"

namespace {

// Lets time pass unless a committed or urgent location or an urgent synchronisation forbids it;
// false when an invariant of a current location fails.
bool delayAndCheck(System& system, PolyhedraState& state) {
  if (!state.isCommittedOrUrgent(-1) && !state.hasUrgentSync(-1, nullptr)) {
    state.applyClockRates();
  }
  return system.checkInvariants(state, nullptr);
}

// Takes one step: the clock guards (the discrete part held when the zone search took the step),
// the targets, the updates, the delay and the invariants. False when the step is impossible.
bool step(System& system, PolyhedraState& state, Transition transition) {
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    if (!(*e)->evaluateClockGuard(state)) return false;
  }
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    state.setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  system.applyUpdates(state, transition);
  return delayAndCheck(system, state);
}

// Whether the query holds in `state`, which is left as it was. A clock condition narrows the state
// it is evaluated on (to nothing where it fails), and a failed test must not cut the replay short,
// so a query with clocks runs against the polyhedron and the polyhedron is put back afterwards.
bool holdsIn(Expression& query, PolyhedraState& state) {
  if (query.isTrivial()) return query.evaluate(state) != 0;
  Polyhedron kept = state.getPolyhedron();
  const bool holds = query.evaluate(state) != 0;
  state.getPolyhedron() = std::move(kept);
  return holds;
}

}  // namespace

void PolyhedraFilter::setProperty(const char* key, const void* value) {
  if (auto givenExpression = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    expression = *givenExpression;
  } else if (auto givenStore = base::matchProperty(pipeline::kPropertyTraceStore, key, value)) {
    traceStore = *givenStore;
  } else if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (auto flag = base::matchProperty(pipeline::kPropertyDbmOkPolNok, key, value)) {
    candidateFlag = *flag;
  }
}

bool PolyhedraFilter::replayConfirms(System& system, Expression& query, Trace& path) {
  std::unique_ptr<PolyhedraState> state = system.makeInitialPolyhedraState();
  if (!delayAndCheck(system, *state)) return false;
  for (path.reset();; path.next()) {
    if (holdsIn(query, *state)) return true;
    if (path.atEnd()) return false;
    if (!step(system, *state, path.current())) return false;
  }
}

bool PolyhedraFilter::put(Successor* item) {
  assert(system != nullptr && !expression.isNull() && !traceStore.isNull());
  if (candidateFlag != nullptr) *candidateFlag = true;
  OwnedState state(item->state);
  const ObjectRef<Trace> path = traceStore->createTraceFromRoot(state->traceNumber);
  if (!replayConfirms(*system, *expression, *path)) return false;
  state.release();
  return next->put(item);
}
