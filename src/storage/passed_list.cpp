/*
 * Filters successors against remembered states. Each put places the state under a guard, compares
 * its zone with what is recorded, and then either returns false, which recycles the state, or
 * releases the guard and forwards the item. Recording happens only in add. The two CSS lists share
 * a store with other owners and reach their own entries through the owner set, whereas the
 * bit-state list sets and tests bits in a private table.
 */
#include "storage/passed_list.h"

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"
#include "zones/fed_member_editor.h"

pipeline::Sink<Successor>& PassedList::connectedSink() const {
  if (next == nullptr) throw Bug("Passed list used before it is connected");
  return *next;
}

CSSPassedList::~CSSPassedList() { clear(); }

void CSSPassedList::setProperty(const char* key, const void* value) {
  const auto givenStore = base::matchProperty(pipeline::kPropertyColorStateSet, key, value);
  if (!givenStore) return;
  // Must run while the old store and owner set are still in place, or the entries left there could
  // no longer be given up.
  clear();
  store = *givenStore;
  owners.clear();
  owner = 0;
  if (!store) return;
  owner = store->newOwner();
  owners = {owner};
}

void CSSPassedList::checkStore() const {
  if (!store) throw Bug("Passed list used before it has a state store");
}

void CSSPassedList::clear() {
  if (store && !owners.empty()) store->reassignOwners(owners, 0);
}

bool CSSPassedList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  // Both checks follow the guard, so a Bug thrown by either still returns the state to the pool.
  checkStore();
  pipeline::Sink<Successor>& sink = connectedSink();
  if (store->findIncluding(CSS::makeKey(*state), state->zone, eliminating, owners, owners)) {
    return false;
  }
  // The guard lets go before forwarding because the sink may recycle the state itself, which would
  // otherwise happen twice.
  state.release();
  return forward(sink, item);
}

void CSSPassedList::storeMember(const CSS::Key& key, const dbm::dbm_t& member) {
  CSS::NodePtr<> fresh = store->allocateNode();
  // The smart pointer keeps the node until the store call has succeeded; only then is it released
  // to the store.
  store->store(key, member, owner, fresh.get());
  CSS::Node* node = fresh.release();
  node->tag &= ~CSS::kHeld;
}

void CSSPassedList::add(SymbolicState* state) {
  checkStore();
  const CSS::Key key = CSS::makeKey(*state);
  // Passing owners first, where put passes its empty set, lets the store delete entries that the
  // new zone covers.
  if (store->findIncluding(key, state->zone, owners, owners, owners)) return;
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    storeMember(key, m->dbm);
  }
}

bool CHPassedList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkStore();
  pipeline::Sink<Successor>& sink = connectedSink();
  CSS::Node* node = store->find(CSS::makeKey(*state), owners).node;
  if (node != nullptr) {
    switch (store->relateAndEliminate(state->zone, stateCriterion(*state), node)) {
      // The successor goes on with its zone widened by the entry's hull; a zone that covers the
      // entry goes on as it is.
      case CSS::Elimination::kSomeLeft: store->mergeHull(state->zone, node); break;
      case CSS::Elimination::kNothingLeft: return false;
      case CSS::Elimination::kCoversEntry: break;
    }
  }
  state.release();
  return forward(sink, item);
}

void CHPassedList::add(SymbolicState* state) {
  checkStore();
  const CSS::Key key = CSS::makeKey(*state);
  CSS::Node* node = store->find(key, owners).node;
  state->zone.convexHull();
  // An empty zone has no first member, which the last line dereferences.
  if (state->zone.isEmpty()) return;
  if (node != nullptr) {
    // Related on a copy: a covered state stays with the caller holding its hull.
    dbm::fed_t hull = state->zone;
    switch (store->relateAndEliminate(hull, stateCriterion(*state), node)) {
      case CSS::Elimination::kCoversEntry: store->setOwner(node, 0); break;
      case CSS::Elimination::kSomeLeft:
        store->mergeHull(state->zone, node);
        // Owner 0 takes the old entry out of this list's reach, keeping one entry per key. Adding
        // x in [5, 6] to an entry [0, 2] stores [0, 6] and gives up [0, 2].
        store->setOwner(node, 0);
        break;
      case CSS::Elimination::kNothingLeft: return;  // covered
    }
  }
  storeMember(key, state->zone.first()->dbm);
}

void BitStatePassedList::prepare() { table.allocate(); }

void BitStatePassedList::setProperty(const char* key, const void* value) {
  if (auto exponent = base::matchProperty(pipeline::kPropertyPassedSize, key, value)) {
    table.setExponent(**exponent);
  }
}

bool BitStatePassedList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  pipeline::Sink<Successor>& sink = connectedSink();
  const uint32_t discrete = BitTable::discreteHash(*state);
  dbm::detail::MemberEditor members(state->zone);
  while (!members.atEnd()) {
    // Only tests the bit; setting it here would make a put count as a record.
    if (table.test(table.indexOf(discrete, members.current()))) {
      members.drop();
    } else {
      members.keep();
    }
  }
  if (state->zone.isEmpty()) return false;
  state.release();
  return forward(sink, item);
}

void BitStatePassedList::add(SymbolicState* state) {
  const uint32_t discrete = BitTable::discreteHash(*state);
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    table.set(table.indexOf(discrete, m->dbm));
  }
}
