/*
 * Widens the stored zone of a discrete state instead of keeping zones side by side: put folds the
 * arriving zone together with what is stored, and passes the successor to the connected sink only
 * when something new remains.
 */
#include "storage/ch_passed_waiting_list.h"

#include "model/symbolic_state.h"

bool CHPassedWaitingList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkConfigured();
  pipeline::Sink<Successor>& sink = connectedSink();
  const CSS::Key key = CSS::makeKey(*state);
  CSS::Node* node = store->find(key, owners).node;
  state->zone.convexHull();
  bool covered = state->zone.isEmpty();
  if (node != nullptr && !covered) {
    switch (store->relateAndEliminate(state->zone, stateCriterion(*state), node)) {
      case CSS::Elimination::kCoversEntry: store->setOwner(node, 0); break;
      case CSS::Elimination::kSomeLeft:
        store->mergeHull(state->zone, node);
        store->setOwner(node, 0);
        break;
      case CSS::Elimination::kNothingLeft: covered = true; break;
    }
  }
  if (covered) return false;
  key_t* entry = storeMember(key, state->zone.first()->dbm, waitingOwner);
  order->push(state.get(), entry);
  // The state now travels on with item, so the guard must let go.
  state.release();
  sink.put(item);
  return true;
}
