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
  return job->getExpression(0)->evaluate(state) != 0;
}

bool ReachabilitySup::recordAll(SymbolicState& state, bool upward) {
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
  return done;
}

bool ReachabilitySup::putBounded(Successor* item, bool upward) {
  OwnedState state(item->state);
  if (!conditionHolds(*state)) return false;
  if (job->getExpressionCount() >= 2) {
    // Only the state that completed the bounds witnesses them. A sorting stage still flushes the
    // rest of its batch after the stop; those states must not replace the witness in the stop
    // stage.
    if (limitsReached || !recordAll(*state, upward)) return false;
    limitsReached = true;
  }
  state.release();
  return next->put(item);
}

bool ReachabilitySup::put(Successor* item) { return putBounded(item, true); }

bool ReachabilityInf::put(Successor* item) { return putBounded(item, false); }
