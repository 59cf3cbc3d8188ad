/*
 * Delays a successor where that is allowed and forwards it only if the invariants still hold.
 */
#include "pipeline/delay_filter.h"

#include <cassert>

#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/property_keys.h"

void DelayFilter::setProperty(const char* key, const void* value) {
  if (auto mask = base::matchProperty(pipeline::kPropertyActiveProc, key, value)) {
    activeProcesses = *mask;
  }
}

bool DelayFilter::put(Successor* item) {
  // The successor filter before this stage consumes the end markers.
  assert(item != nullptr);
  // Holds the state while a rate or invariant may throw or reject it; it must be released before
  // `put` hands the item on.
  OwnedState state(item->state);
  const bool delayAllowed = !state->isCommittedOrUrgentMasked(activeProcesses) &&
                            !state->hasUrgentSync(-1, activeProcesses);
  if (delayAllowed) state->applyClockRates();
  if (!state->getSystem()->checkInvariants(*state, activeProcesses)) return false;
  state.release();
  return next->put(item);
}
