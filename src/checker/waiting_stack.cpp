/*
 * Keeps pending transitions in a deque used only at its back. What put stores is an interned edge
 * vector, so the caller may reuse its own array, and get fills the caller's record from the entry.
 */
#include "checker/waiting_stack.h"

#include "model/exceptions.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

void WaitingStack::setProperty(const char* key, const void* value) {
  const auto givenCollector = base::matchProperty(pipeline::kPropertyStatistics, key, value);
  if (!givenCollector) return;
  setCollector(*givenCollector);
  addStatistic(kLoadStatistic, "Waiting stack", "Load", "states");
}

bool WaitingStack::put(Successor* successor) {
  // A transition stage for models with priorities ends each group with a null item.
  if (successor == nullptr || !hasTransition(*successor)) return true;
  entries.push_back(
      Entry{successor->state, internEdgeVector(successor->edges), successor->constraint});
  return true;
}

bool WaitingStack::get(Successor* successor) {
  if (entries.empty()) return false;
  // This reference points into the deque, so all three fields must be copied out before pop_back
  // destroys the entry.
  const Entry& entry = entries.back();
  successor->state = entry.state;
  successor->edges = entry.transition;
  successor->constraint = entry.constraint;
  entries.pop_back();
  return true;
}

int32_t WaitingStack::get(int32_t id) {
  if (id != kLoadStatistic) throw Bug("Unknown statistics ID");
  return static_cast<int32_t>(entries.size());
}
