/*
 * Explores symbolic states through one shared store: put drops what is pruned or already covered,
 * stores the remaining zone members as waiting entries and passes the reduced successor to the
 * sink. get pops the waiting order until it finds an entry the store still has, getState reads it
 * back, and release makes it passed or deletes it. The order holds raw node pointers, so a deleted
 * entry keeps its memory until it is popped or released. A store and an order must be set before
 * put or get.
 */
#include "storage/css_passed_waiting_list.h"

#include <utility>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/property_keys.h"

CSSPassedWaitingList::~CSSPassedWaitingList() { dropAll(); }

void CSSPassedWaitingList::checkConfigured() const {
  if (!store || order == nullptr) throw Bug("Passed/waiting list used before it is configured");
}

void CSSPassedWaitingList::setStore(CSS* value) {
  // Runs while store still names the old one, because the entries and owner ids belong to it.
  // Without an order nothing can have been put.
  if (store && order != nullptr) clear();
  store = value;
  owners.clear();
  explored.clear();
  passedOwner = waitingOwner = 0;
  current = nullptr;
  if (!store) return;
  passedOwner = store->newOwner();
  waitingOwner = store->newOwner();
  owners = {passedOwner, waitingOwner};
  explored = {passedOwner};
}

void CSSPassedWaitingList::setOrder(int32_t kind) {
  // Built before the old order is emptied, so an exception here leaves the list as it was.
  std::unique_ptr<StateOrder<key_t*>> fresh = makeStateOrder<key_t*>(kind);
  if (store && order != nullptr) clear();
  // The replaced order, empty now, stays among the parts until the list dies.
  order = parts.add(std::move(fresh));
}

void CSSPassedWaitingList::setProperty(const char* key, const void* value) {
  if (auto givenStore = base::matchProperty(pipeline::kPropertyColorStateSet, key, value)) {
    setStore(*givenStore);
  } else if (auto kind = base::matchProperty(pipeline::kPropertyStateOrder, key, value)) {
    setOrder(**kind);
  } else if (auto best = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
    bestCost = **best;
    // Arms the sweep anew for each real best cost; the value that means no best cost leaves the
    // countdown alone.
    if (bestCost <= kNoBestCost - 1) countdown = kSweepPeriod;
  } else if (auto function = base::matchProperty(pipeline::kPropertyPruning, key, value)) {
    cost = *function;
  } else if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (auto givenCollector = base::matchProperty(pipeline::kPropertyStatistics, key, value)) {
    setCollector(*givenCollector);
    addStatistic(1, "Passed/Waiting set", "Size", "states");
    addStatistic(2, "Passed/Waiting set", "Load", "states");
  }
  CompoundPassedWaitingList::setProperty(key, value);
}

bool CSSPassedWaitingList::prunedByCost(SymbolicState& state) const {
  // A cost equal to the best is pruned too: with best 5, a state of cost 5 goes and one of cost 4
  // stays.
  return cost != nullptr && bestCost < kNoBestCost && cost(&state) >= bestCost;
}

CSSPassedWaitingList::key_t* CSSPassedWaitingList::storeMember(const CSS::Key& key,
                                                               const dbm::dbm_t& member,
                                                               uint32_t owner) {
  // If store throws, the NodePtr gives the memory back; after it succeeds the store owns the node,
  // hence the release.
  CSS::NodePtr<key_t> fresh = key_t::allocate(*store);
  store->store(key, member, owner, fresh.get());
  key_t* entry = fresh.release();
  entry->setFields(*key.state);
  return entry;
}

void CSSPassedWaitingList::pushMember(SymbolicState& state, const dbm::dbm_t& member,
                                      key_t* entry) {
  // The state still holds all remaining members, so an order that looks at it gets a scratch copy
  // with just this one; other orders are spared the clone.
  if (!order->readsState()) {
    order->push(&state, entry);
    return;
  }
  const OwnedState scratch = state.cloneDiscrete();
  scratch->zone.assignDbm(member);
  order->push(scratch.get(), entry);
}

bool CSSPassedWaitingList::put(Successor* item) {
  // The end marker of a successor group carries no state.
  if (item == nullptr) return true;
  // Taken over before checkConfigured can throw, so the state returns to the pool on that path as
  // well.
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkConfigured();
  pipeline::Sink<Successor>& sink = connectedSink();
  const CSS::Key key = CSS::makeKey(*state);
  // The cost test comes first, so a pruned state deletes nothing from the store. findIncluding
  // also shrinks the zone, leaving for the loop below the members no single stored entry covers.
  if (prunedByCost(*state) || store->findIncluding(key, state->zone, owners, owners, owners)) {
    return false;
  }
  state->zone.makeUnique();
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    key_t* entry = storeMember(key, m->dbm, waitingOwner);
    pushMember(*state, m->dbm, entry);
  }
  if (state->zone.isEmpty()) return false;
  // The successor keeps its state from here on; otherwise it would return to the pool when put
  // ends.
  state.release();
  sink.put(item);
  return true;
}

bool CSSPassedWaitingList::get(SymbolicStateReference** out) {
  checkConfigured();
  // With the countdown at 1000, the first 1000 gets bring it to 0 and the 1001st sweeps, leaving
  // -1, which means off.
  if (countdown >= 0 && countdown-- == 0) costSweep();
  key_t* entry;
  while (order->pop(entry)) {
    const uint32_t owner = entry->owner();
    if (owner == waitingOwner) {
      // The entry stays held and under the waiting owner until release. That must come before the
      // next get, as current is the one pointer to it.
      current = entry;
      *out = this;
      return true;
    }
    store->letGo(entry);
  }
  return false;
}

void CSSPassedWaitingList::costSweep() {
  if (cost == nullptr || system == nullptr || bestCost > kNoBestCost - 1) return;
  const OwnedState scratch = system->allocateState();
  CSS::Iterator it = store->begin(everyOwner);
  while (it.node != nullptr) {
    CSS::Node* node = it.node;
    store->nextOwnedBy(it);  // before the node may go
    store->restore(node, *scratch);
    // Swept entries that were waiting stay in the order with owner 0, and get skips them.
    if (cost(scratch.get()) >= bestCost) store->setOwner(node, 0);
  }
}

void CSSPassedWaitingList::getState(SymbolicState& out) {
  if (current == nullptr) throw Bug("No state handed out by the passed/waiting list");
  store->restore(current, out);
  current->restoreFields(out);
}

void CSSPassedWaitingList::release(bool discard) {
  if (current == nullptr) return;
  // The list's own put may have deleted the entry while it was being explored (a successor that
  // covers it); such an entry is only freed.
  if (current->owner() != 0) {
    if (discard) {
      store->setOwner(current, 0);
    } else {
      // Passed entries serve inclusion checks, which ignore meta variables, so that part can go.
      store->releaseStored(current);
      store->setOwner(current, passedOwner);
    }
  }
  // Frees a deleted entry; for a passed one it clears the held bit, so that a later removal frees
  // it at once.
  store->letGo(current);
  current = nullptr;
}

uint64_t CSSPassedWaitingList::size() {
  // Counted by the store, since the order may also contain deleted entries. A state handed out
  // still counts as waiting until its release.
  return store ? static_cast<uint64_t>(store->ownerEntries(waitingOwner)) : 0;
}

uint64_t CSSPassedWaitingList::storedCount() {
  if (!store) return 0;
  return static_cast<uint64_t>(store->ownerEntries(passedOwner)) +
         static_cast<uint64_t>(store->ownerEntries(waitingOwner));
}

int32_t CSSPassedWaitingList::get(int32_t id) {
  switch (id) {
    case 1: return static_cast<int32_t>(storedCount());
    case 2: return static_cast<int32_t>(size());
    default: throw Bug("Unknown statistics ID");
  }
}

void CSSPassedWaitingList::drainOrder() {
  if (order == nullptr) return;
  key_t* entry;
  while (order->pop(entry)) store->letGo(entry);
}

void CSSPassedWaitingList::dropAll() {
  // Holds are dropped before the entries are removed; a node still held at its removal would keep
  // its memory with nobody left to free it.
  drainOrder();
  // A state handed out and never released is no longer in the order either.
  if (current != nullptr) {
    store->letGo(current);
    current = nullptr;
  }
  // An empty set would mean every owner and wipe the entries of other lists too.
  if (store && !owners.empty()) store->reassignOwners(owners, 0);
}

void CSSPassedWaitingList::clear() {
  dropAll();
  // The best cost and a pending sweep are lost as well, also when a new store or order clears the
  // list.
  bestCost = kNoBestCost;
  countdown = -1;
}

std::unique_ptr<pipeline::Source<SymbolicStateReference*>> CSSPassedWaitingList::enumerate() {
  if (!store) return nullptr;
  return std::make_unique<Enum>(*store, owners);
}

std::unique_ptr<pipeline::Source<SymbolicStateReference*>>
CSSPassedWaitingList::enumerateExplored() {
  if (!store) return nullptr;
  return std::make_unique<Enum>(*store, explored);
}

CSSPassedWaitingList::Enum::Enum(CSS& css, const CSS::OwnerSet& owners)
    : store(css), iterator(css.begin(owners)) {}

bool CSSPassedWaitingList::Enum::get(SymbolicStateReference** out) {
  if (iterator.node == nullptr) return false;
  current = static_cast<key_t*>(iterator.node);
  // The iterator runs one entry ahead of current, which getState reads.
  store.nextOwnedBy(iterator);
  *out = this;
  return true;
}

void CSSPassedWaitingList::Enum::getState(SymbolicState& out) {
  if (current == nullptr) throw Bug("No state handed out by the enumerator");
  store.restore(current, out);
  current->restoreFields(out);
}
