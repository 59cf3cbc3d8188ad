#include "checker/reachability_bounds.h"

#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

// Whether `value` goes at least as far as the running bound: as high for a sup, as low for an
// inf. Integers order as numbers, and so do the raw upper bounds of a clock ("x <= v" is both the
// higher bound and the larger raw number). A clock's infimum is a raw bound read as a lower bound,
// (v << 1) | 1 for "x >= v" and v << 1 for "x > v": at one value the weak bound reaches further
// down, since it holds at v itself, yet its raw number is the larger, so lower bounds compare
// with the weak bit flipped.
bool reachesAsFar(int32_t value, int32_t running, bool upward, bool clock) {
  if (upward) return value >= running;
  if (clock) return (value ^ 1) <= (running ^ 1);
  return value <= running;
}

}  // namespace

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
    if (reachesAsFar(value, running, upward, job->isClockFormula(i))) {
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
