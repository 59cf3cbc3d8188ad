/*
 * Takes symbolic steps: an item's state is tested against the clock guards, moved along the edges
 * and passed on. Both successor filters share applyClockGuards and applyTransition, the blocking
 * one testing the item's extra constraint first. Each step holds the state in an OwnedState, so a
 * rejection or exception recycles it. The last class instead passes on only items with one chosen
 * transition.
 */
#include "pipeline/successor_filter.h"

#include "model/edge.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

void SuccessorFilter::setProperty(const char* key, const void* value) {
  if (auto reduction = base::matchProperty(pipeline::kPropertySpaceOpt, key, value)) {
    if (*reduction != nullptr) spaceReduction = **reduction;
  } else if (auto source = base::matchProperty(pipeline::kPropertyRecordSource, key, value)) {
    recordSource = *source;
  }
  guardErrors.setProperty(key, value);
}

// At level 1 an uncommitted state gets 1 without the loop test; a committed one gets 0 if
// noneAtLoopEntry holds. Level 2 applies that test to both.
int32_t SuccessorFilter::keepFlag(const SymbolicState& state, const Successor& item) const {
  switch (spaceReduction) {
    case 0: return 1;
    case 1:
      if (!state.isCommitted(-1)) return 1;
      return state.noneAtLoopEntry(item.edges) ? 0 : 1;
    case 2: return state.noneAtLoopEntry(item.edges) ? 0 : 1;
    default: return 0;
  }
}

bool SuccessorFilter::applyTransition(Successor* item) {
  OwnedState state(item->state);
  if (recordSource != nullptr) {
    // The source must be recorded before the locations and updates below overwrite it.
    state->copyDiscreteTo(*recordSource);
    recordSource->zone = state->zone;
  }
  for (Edge* const* e = item->edges; *e != nullptr; ++e) {
    state->setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  state->getSystem()->applyUpdates(*state, item->edges);
  // Computed after the updates, so the flag describes the state reached, not the source.
  state->storeFlag = keepFlag(*state, *item);
  // From here the state belongs downstream: a stage that throws recycles what it holds, so
  // recycling here too would put the state into the pool twice.
  state.release();
  return next->put(item);
}

bool SuccessorFilter::applyClockGuards(Successor* item) {
  OwnedState state(item->state);
  for (Edge* const* e = item->edges; *e != nullptr; ++e) {
    if (!guardErrors.holds([&] { return (*e)->evaluateClockGuard(*state); })) return false;
  }
  state.release();
  return true;
}

bool SuccessorFilter::put(Successor* item) {
  if (item == nullptr) return true;
  if (!applyClockGuards(item)) return false;
  return applyTransition(item);
}

bool BlockingSuccessorFilter::put(Successor* item) {
  if (item == nullptr) return true;
  if (item->constraint) {
    OwnedState state(item->state);
    if (item->constraint->evaluate(*state) == 0) return false;
    // Ownership must end here because applyClockGuards takes the same state into its own
    // OwnedState.
    state.release();
  }
  if (!applyClockGuards(item)) return false;
  return applyTransition(item);
}

FilterSuccessorByTransition::FilterSuccessorByTransition() : transition(noTransition()) {}

void FilterSuccessorByTransition::setTransition(Edge* const* edges) {
  // The caller's array may not outlive the call, so the interned one is kept.
  transition = internEdgeVector(edges);
}

bool FilterSuccessorByTransition::put(Successor* item) {
  if (item == nullptr) return false;
  if (edgeVectorsEqual(item->edges, transition)) return next->put(item);
  item->state->recycle();
  return false;
}
