/*
 * Queues unexplored states and keeps just a bit for each one released as explored. `put` splits a
 * successor's zone into members, each with its own store entry and a queue element holding that
 * entry and its bit index. `get` pops elements until one has a clear bit and parks it in
 * `current`, which `getState` reads and `release` gives up. Entries carry this list's owner
 * number, by which lookups, counts and clean-up find them. A store and an order must be set before
 * `put` or `get`, and `prepare` must run before `get`.
 */
#include "storage/bitstate_passed_waiting_list.h"

#include <utility>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"
#include "storage/waiting_entry.h"

CSSBitStateHashingPassedWaitingList::~CSSBitStateHashingPassedWaitingList() { dropAll(); }

void CSSBitStateHashingPassedWaitingList::checkConfigured() const {
  if (!store || order == nullptr) throw Bug("Passed/waiting list used before it is configured");
}

void CSSBitStateHashingPassedWaitingList::setStore(CSS* value) {
  // Queued entries belong to the old store, so they are let go before it is replaced.
  if (store && order != nullptr) clear();
  store = value;
  owners.clear();
  owner = 0;
  if (!store) return;
  owner = store->newOwner();
  owners = {owner};
}

void CSSBitStateHashingPassedWaitingList::setProperty(const char* key, const void* value) {
  CompoundPassedWaitingList::setProperty(key, value);
  if (auto givenStore = base::matchProperty(pipeline::kPropertyColorStateSet, key, value)) {
    setStore(*givenStore);
  } else if (auto kind = base::matchProperty(pipeline::kPropertyStateOrder, key, value)) {
    // Built first, so that an exception here leaves the old order and its queue untouched.
    std::unique_ptr<StateOrder<Element>> fresh = makeStateOrder<Element>(**kind);
    if (store && order != nullptr) clear();
    order = parts.add(std::move(fresh));
  } else if (auto exponent = base::matchProperty(pipeline::kPropertyPassedSize, key, value)) {
    table.setExponent(**exponent);
  } else if (auto givenCollector = base::matchProperty(pipeline::kPropertyStatistics, key, value)) {
    setCollector(*givenCollector);
    addStatistic(1, "Passed/Waiting set", "Load", "states");
  } else if (auto best = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
    bestCost = **best;
  } else if (auto function = base::matchProperty(pipeline::kPropertyPruning, key, value)) {
    cost = *function;
  }
}

void CSSBitStateHashingPassedWaitingList::prepare() {
  CompoundPassedWaitingList::prepare();
  table.allocate();
}

bool CSSBitStateHashingPassedWaitingList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkConfigured();
  pipeline::Sink<Successor>& sink = connectedSink();
  const CSS::Key key = CSS::makeKey(*state);
  // With a best cost of 10, a state of cost 10 is already pruned; while the best is `kNoBestCost`,
  // nothing is.
  const bool pruned = cost != nullptr && bestCost < kNoBestCost && cost(state.get()) >= bestCost;
  if (pruned || store->findIncluding(key, state->zone, owners, owners, owners)) return false;
  const uint32_t discrete = BitTable::discreteHash(*state);
  state->zone.makeUnique();
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    CSS::NodePtr<WaitingEntry> fresh = WaitingEntry::allocate(*store);
    store->store(key, m->dbm, owner, fresh.get());
    CSS::Node* entry = fresh.release();
    // The bit index is fixed here and travels with the element, so `get` and `release` need not
    // hash again.
    const Element element{table.indexOf(discrete, m->dbm), state->storeFlag, entry};
    if (!order->readsState()) {
      order->push(state.get(), element);
      continue;
    }
    // An order that reads the state must see this member alone, not the whole zone.
    const OwnedState scratch = state->cloneDiscrete();
    scratch->zone.assignDbm(m->dbm);
    order->push(scratch.get(), element);
  }
  // An empty zone passed the loop without storing anything, so the successor is dropped and not
  // sent on.
  if (state->zone.isEmpty()) return false;
  state.release();
  sink.put(item);
  return true;
}

bool CSSBitStateHashingPassedWaitingList::get(SymbolicStateReference** out) {
  checkConfigured();
  // Before anything is popped, so that nothing is lost.
  if (!table.allocated()) throw Bug("Bit-state table used before prepare");
  Element element;
  while (order->pop(element)) {
    if (element.entry->owner() == owner && !table.test(element.bit)) {
      // The list itself serves as the reference, with one slot for the state behind it: release it
      // before the next `get`.
      current = element;
      *out = this;
      return true;
    }
    // A state already explored (its bit is set) keeps its entry, which still covers successors.
    store->letGo(element.entry);
  }
  return false;
}

void CSSBitStateHashingPassedWaitingList::getState(SymbolicState& out) {
  if (current.entry == nullptr) throw Bug("No state handed out by the passed/waiting list");
  store->restore(current.entry, out);
  out.storeFlag = current.keepFlag;
}

void CSSBitStateHashingPassedWaitingList::release(bool discard) {
  // A second release does nothing, because the first cleared `current`.
  if (current.entry == nullptr) return;
  if (!discard) table.set(current.bit);
  // A passed state survives only as its bit.
  store->setOwner(current.entry, 0);
  store->freeNode(current.entry);
  current.entry = nullptr;
}

uint64_t CSSBitStateHashingPassedWaitingList::size() {
  return store ? static_cast<uint64_t>(store->ownerEntries(owner)) : 0;
}

int32_t CSSBitStateHashingPassedWaitingList::get(int32_t id) {
  if (id == 1) return static_cast<int32_t>(size());
  throw Bug("Unknown statistics ID");
}

void CSSBitStateHashingPassedWaitingList::dropAll() {
  if (order != nullptr) {
    Element element;
    while (order->pop(element)) store->letGo(element.entry);
  }
  if (current.entry != nullptr) {
    store->letGo(current.entry);
    current.entry = nullptr;
  }
  // Entries that `get` skipped are in no queue but still carry the owner number; this reaches them
  // too.
  if (store && !owners.empty()) store->reassignOwners(owners, 0);
}

void CSSBitStateHashingPassedWaitingList::clear() {
  dropAll();
  table.zero();
  bestCost = kNoBestCost;
}
