#include "checker/reachability_bounds.h"

#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

void ReachabilitySup::setProperty(const char* key, const void* value) {
  if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) {
    job = *givenJob;
  } else if (auto entry = base::matchProperty(pipeline::kPropertySupFeedback, key, value)) {
    feedback = *entry;
  }
}

void ReachabilitySup::prepare() { limitsReached = false; }

bool ReachabilitySup::conditionHolds(SymbolicState& state) {
  RecycleOnThrow guard(&state);
  const bool holds = job->getExpression(0)->evaluate(state) != 0;
  guard.release();
  if (!holds) state.recycle();
  return holds;
}

bool ReachabilitySup::recordAll(SymbolicState& state, bool upward) {
  RecycleOnThrow guard(&state);
  bool done = true;
  for (uint64_t i = 1; i < job->getExpressionCount(); ++i) {
    SupFeedbackEntry& entry = feedback[i - 1];
    const int32_t value = job->getExpression(i)->evaluate(state);
    int32_t& running = upward ? entry.supValue : entry.infValue;
    const int32_t limit = upward ? entry.infValue : entry.supValue;
    if (upward ? value >= running : value <= running) {
      running = value;
      entry.valid = true;
    }
    done = done && running == limit;
  }
  guard.release();
  return done;
}

bool ReachabilitySup::putBounded(Successor* item, bool upward) {
  SymbolicState& state = *item->state;
  if (!conditionHolds(state)) return false;
  if (job->getExpressionCount() < 2) return next->put(item);
  // Only the state that completed the bounds witnesses them. A sorting stage still flushes the
  // rest of its batch after the stop; those states must not replace the witness in the stop stage.
  if (!limitsReached && recordAll(state, upward)) {
    limitsReached = true;
    return next->put(item);
  }
  state.recycle();
  return false;
}

bool ReachabilitySup::put(Successor* item) { return putBounded(item, true); }

bool ReachabilityInf::put(Successor* item) { return putBounded(item, false); }
