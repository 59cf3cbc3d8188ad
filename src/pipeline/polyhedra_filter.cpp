#include "pipeline/polyhedra_filter.h"

#include "model/edge.h"
#include "model/polyhedra_state.h"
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
bool step(System& system, PolyhedraState& state, Edge* const* transition) {
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    if (!(*e)->evaluateClockGuard(state)) return false;
  }
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    state.setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  system.applyUpdates(state, transition);
  return delayAndCheck(system, state);
}

// The polyhedral state after the first `steps` transitions of the path; null when the path is
// impossible on polyhedra.
std::unique_ptr<PolyhedraState> replayPrefix(System& system, const PolyhedraFilter::Path& path,
                                             uint64_t steps) {
  std::unique_ptr<PolyhedraState> state = system.makeInitialPolyhedraState();
  if (!delayAndCheck(system, *state)) return nullptr;
  for (uint64_t k = 0; k < steps; ++k) {
    if (!step(system, *state, path[k])) return nullptr;
  }
  return state;
}

// Whether the query holds after `steps` transitions, `state` being that state. A clock condition
// narrows the state it is evaluated on (to nothing where it fails), so for the states in the
// middle of the path it is asked of a second replay instead; the state at the end, or a query
// without clocks, is asked directly.
bool holdsAt(System& system, Expression& query, const PolyhedraFilter::Path& path, uint64_t steps,
             PolyhedraState& state) {
  if (query.isTrivial() || steps == path.size()) return query.evaluate(state) != 0;
  std::unique_ptr<PolyhedraState> probe = replayPrefix(system, path, steps);
  return probe != nullptr && query.evaluate(*probe) != 0;
}

}  // namespace

void PolyhedraFilter::setProperty(const char* key, const void* value) {
  if (key == pipeline::kPropertyExpression) {
    expression = static_cast<Expression*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertySystem) {
    system = static_cast<System*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertyDbmOkPolNok) {
    candidateFlag = static_cast<bool*>(const_cast<void*>(value));
  }
}

bool PolyhedraFilter::replayConfirms(System& system, Expression& query, const Path& path) {
  std::unique_ptr<PolyhedraState> state = replayPrefix(system, path, 0);
  if (state == nullptr) return false;
  for (uint64_t k = 0;; ++k) {
    if (holdsAt(system, query, path, k, *state)) return true;
    if (k == path.size()) return false;
    if (!step(system, *state, path[k])) return false;
  }
}

bool PolyhedraFilter::put(Successor* item) {
  if (candidateFlag != nullptr) *candidateFlag = true;
  SymbolicState* state = item->state;
  RecycleOnThrow guard(state);
  const Path path = pathSource ? pathSource(state->traceNumber) : Path{};
  const bool confirmed = replayConfirms(*system, *expression, path);
  guard.release();
  if (!confirmed) {
    state->recycle();
    return false;
  }
  return next->put(item);
}
