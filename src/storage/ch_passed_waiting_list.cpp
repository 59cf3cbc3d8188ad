#include "storage/ch_passed_waiting_list.h"

#include "model/symbolic_state.h"

bool CHPassedWaitingList::put(Successor* item) {
  if (item == nullptr) return true;
  SymbolicState* state = item->state;
  RecycleOnThrow guard(state);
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
  if (covered) {
    guard.release();
    state->recycle();
    return false;
  }
  key_t* entry = storeMember(key, state->zone.first()->dbm, waitingOwner);
  order->push(state, entry);
  guard.release();
  sink.put(item);
  return true;
}

void CHPassedWaitingList::replace(SymbolicState* state) {
  checkConfigured();
  const CSS::Key key = CSS::makeKey(*state);
  CSS::Node* node = store->find(key, owners).node;
  if (node == nullptr) return;
  const uint32_t owner = node->owner();
  store->setOwner(node, 0);
  key_t* last = nullptr;
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    // Only the last member is queued: the others are no order's and must not stay held.
    if (last != nullptr) store->letGo(last);
    last = storeMember(key, m->dbm, owner);
    last->keepFlag = 1;
  }
  if (last != nullptr) order->push(state, last);
}

void CHPassedWaitingList::remove(SymbolicState* state) {
  checkConfigured();
  const CSS::Key key = CSS::makeKey(*state);
  CSS::Node* node = store->find(key, owners).node;
  if (node != nullptr) store->setOwner(node, 0);
}
