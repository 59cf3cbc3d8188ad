/*
 * Stores symbolic states in groups by progress vector and hands out the waiting ones group by
 * group, deleting passed states as the search moves on. A state enters through put, which finds or
 * makes its group, compares it with the group's entries for the same discrete part, stores what
 * remains, queues it in the group's order and passes the successor on. The methods share the group
 * list and its position, current, which may stand at the end of the list. Taking a state means
 * calling get, then getState, then release. An entry with owner 0 counts as deleted, though it may
 * still sit in an order.
 */
#include "storage/sweepline_passed_waiting_list.h"

#include <utility>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/property_keys.h"

CSSSweepLinePassedWaitingList::~CSSSweepLinePassedWaitingList() { dropGroups(); }

void CSSSweepLinePassedWaitingList::setProperty(const char* key, const void* value) {
  // The prototype gets each property as well as the existing groups, since the orders of later
  // groups are cloned from it. A state order given further down replaces the prototype after this
  // forwarding, so it is set before the properties it has to receive.
  if (prototype) prototype->setProperty(key, value);
  for (Group& g : groups) g.order->setProperty(key, value);
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    progress.clear();
    if (*givenSystem != nullptr) progress = progressExpressions(**givenSystem);
  } else if (auto givenStore = base::matchProperty(pipeline::kPropertyColorStateSet, key, value)) {
    // The groups' entries belong to the old store, which may die with the reference.
    if (store.get() != *givenStore) dropGroups();
    store = *givenStore;
  } else if (auto order = base::matchProperty(pipeline::kPropertyStateOrder, key, value)) {
    prototype = makeStateOrder<key_t*>(**order);
  } else if (auto givenCollector = base::matchProperty(pipeline::kPropertyStatistics, key, value)) {
    setCollector(*givenCollector);
    addStatistic(1, "Passed/Waiting set", "Size", "states");
    addStatistic(2, "Passed/Waiting set", "Load", "states");
  } else if (auto best = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
    bestCost = **best;
  } else if (auto function = base::matchProperty(pipeline::kPropertyPruning, key, value)) {
    cost = *function;
  }
}

// Relies on the store only when an entry is held or a group exists, so a list that was never
// configured can still be destroyed.
void CSSSweepLinePassedWaitingList::dropGroups() {
  // A state handed out and never released is in no order any more.
  if (currentEntry != nullptr) {
    store->letGo(currentEntry);
    currentEntry = nullptr;
  }
  for (Group& g : groups) {
    key_t* entry;
    while (g.order->pop(entry)) store->letGo(entry);
    store->reassignOwners(g.owners, 0);
  }
  groups.clear();
  // Clearing the list invalidates iterators to its groups, and an end position means that there is
  // no sweep line.
  current = groups.end();
}

// Inserting into a std::list leaves current and references to other groups valid. The new order is
// cloned but not prepared; that is left to the callers. Two fresh owners keep the group's entries
// apart from those of other groups.
CSSSweepLinePassedWaitingList::GroupList::iterator CSSSweepLinePassedWaitingList::newGroup(
    GroupList::iterator before, ProgressVector vector) {
  Group g;
  g.vector = std::move(vector);
  g.persistent = store->newOwner();
  g.transient = store->newOwner();
  g.owners = {g.transient, g.persistent};
  g.order = prototype->clone();
  return groups.insert(before, std::move(g));
}

void CSSSweepLinePassedWaitingList::clear() {
  dropGroups();
  bestCost = kNoBestCost;
  if (!store || !prototype) return;
  // The vector has one component per progress measure, so the measures must be set by now for
  // later comparisons to match in length.
  current = newGroup(groups.end(), ProgressVector::makeLowest(progress.size()));
}

void CSSSweepLinePassedWaitingList::prepare() {
  clear();
  for (Group& g : groups) g.order->prepare();
}

void CSSSweepLinePassedWaitingList::cleanup() {
  clear();
  for (Group& g : groups) g.order->cleanup();
}

void CSSSweepLinePassedWaitingList::checkConfigured() const {
  if (!store || !prototype) throw Bug("Sweep-line list used before it is configured");
}

bool CSSSweepLinePassedWaitingList::prunedByCost(SymbolicState& state) const {
  // Without a cost function or a best cost nothing is pruned. An equal cost is pruned too: with a
  // best cost of 5, a state of cost 5 goes and one of cost 4 stays.
  return cost != nullptr && bestCost < kNoBestCost && cost(&state) >= bestCost;
}

CSSSweepLinePassedWaitingList::GroupList::iterator CSSSweepLinePassedWaitingList::groupOf(
    const ProgressVector& vector) {
  // At or ahead of the sweep line the search starts there; behind it, from the first group up to
  // the sweep line. At the end of the list (no sweep line) it covers the whole list.
  GroupList::iterator from = groups.begin();
  GroupList::iterator to = groups.end();
  if (current != groups.end()) {
    if (vector.greaterEqual(current->vector)) {
      from = current;
    } else {
      to = current;
    }
  }
  GroupList::iterator stop = from;
  while (stop != to && !stop->vector.greaterEqual(vector)) ++stop;
  // The scan stopped at the first group that is at or ahead of the vector, or at the bound. With
  // groups (1) and (3), the sweep line at (3) and a vector (2), it stops at (3), which differs, so
  // a new group goes in just before it.
  if (stop != groups.end() && !stop->vector.notEqual(vector)) return stop;
  GroupList::iterator made = newGroup(stop, vector);
  made->order->prepare();
  return made;
}

bool CSSSweepLinePassedWaitingList::behindSweepLine(const Group& group) const {
  // Vectors are only partly ordered, so one that is incomparable with the sweep line counts as
  // behind it: (2, 1) is behind (1, 2).
  return current != groups.end() && !group.vector.greaterEqual(current->vector);
}

bool CSSSweepLinePassedWaitingList::eliminate(SymbolicState& state, const CSS::Key& key,
                                              Group& group, bool hull, bool& behind) {
  const int32_t criterion = stateCriterion(state);
  CSS::Iterator it = store->find(key, group.owners);
  while (it.node != nullptr) {
    CSS::Node* node = it.node;
    store->nextSameKey(it);  // before the node may go
    const CSS::Elimination found = store->relateAndEliminate(state.zone, criterion, node);
    if (found == CSS::Elimination::kNothingLeft) return false;
    if (found == CSS::Elimination::kSomeLeft && !hull) continue;
    // With hull, every entry that does not cover the state is absorbed and deleted, which leaves
    // at most one entry per discrete part in the group.
    if (found == CSS::Elimination::kSomeLeft) store->mergeHull(state.zone, node);
    // The owner is read before it is overwritten with 0. Replacing a persistent entry passes its
    // persistence on to the new state.
    if (node->owner() == group.persistent) behind = true;
    store->setOwner(node, 0);
  }
  return true;
}

CSSSweepLinePassedWaitingList::key_t* CSSSweepLinePassedWaitingList::storeMember(
    const CSS::Key& key, const dbm::dbm_t& member, uint32_t owner) {
  CSS::NodePtr<key_t> fresh = key_t::allocate(*store);
  store->store(key, member, owner, fresh.get());
  // The smart pointer owns the node until the store has taken it, and gives it up only then.
  key_t* entry = fresh.release();
  entry->setFields(*key.state);
  return entry;
}

bool CSSSweepLinePassedWaitingList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkConfigured();
  pipeline::Sink<Successor>& sink = connectedSink();
  if (prunedByCost(*state)) return false;
  ProgressVector vector;
  vector.evaluate(progress, *state);
  Group& group = *groupOf(vector);
  bool behind = behindSweepLine(group);
  const CSS::Key key = CSS::makeKey(*state);
  if (!eliminate(*state, key, group, false, behind) || state->zone.isEmpty()) return false;
  // Chosen after eliminate, which may have turned behind to true for a state that is not itself
  // behind the sweep line.
  const uint32_t owner = behind ? group.persistent : group.transient;
  state->zone.makeUnique();
  for (const dbm::MemberNode* m = state->zone.first(); m != nullptr; m = m->next) {
    key_t* entry = storeMember(key, m->dbm, owner);
    if (!group.order->readsState()) {
      group.order->push(state.get(), entry);
      continue;
    }
    // An order that reads the state must see just the zone of the entry it queues, so each member
    // gets a copy of the discrete part with that one zone.
    const OwnedState scratch = state->cloneDiscrete();
    scratch->zone.assignDbm(m->dbm);
    group.order->push(scratch.get(), entry);
  }
  // The successor travels on with its state, so ownership is given up before the sink receives it.
  state.release();
  sink.put(item);
  return true;
}

bool CHSweepLinePassedWaitingList::put(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);  // back to the pool when the successor is dropped
  checkConfigured();
  pipeline::Sink<Successor>& sink = connectedSink();
  if (prunedByCost(*state)) return false;
  state->zone.convexHull();
  ProgressVector vector;
  vector.evaluate(progress, *state);
  Group& group = *groupOf(vector);
  bool behind = behindSweepLine(group);
  const CSS::Key key = CSS::makeKey(*state);
  // Emptiness is tested first because the single zone of the hull is dereferenced below.
  if (state->zone.isEmpty() || !eliminate(*state, key, group, true, behind)) return false;
  key_t* entry =
      storeMember(key, state->zone.first()->dbm, behind ? group.persistent : group.transient);
  group.order->push(state.get(), entry);
  state.release();
  sink.put(item);
  return true;
}

bool CSSSweepLinePassedWaitingList::get(SymbolicStateReference** out) {
  checkConfigured();
  bool restarted = false;
  for (;;) {
    if (current == groups.end()) {
      // The flag is local, so each call wraps round at most once. A second arrival at the end
      // means no group has a waiting state, and current then stays at the end.
      if (restarted || groups.empty()) return false;
      restarted = true;
      current = groups.begin();
    }
    key_t* entry;
    while (current->order->pop(entry)) {
      // An entry deleted while it was still waiting has owner 0; it is skipped and its node freed
      // here, when it leaves the order.
      if (entry->owner() != 0) {
        currentEntry = entry;
        *out = this;
        return true;
      }
      store->freeNode(entry);
    }
    // The group's order ran dry: its ordinary passed states are no longer needed.
    store->reassignOwners(CSS::OwnerSet{current->transient}, 0);
    // Steps over the first group and over groups that still hold persistent states. Otherwise the
    // group is erased, and erase returns the one after it, so the sweep line advances either way.
    if (current == groups.begin() || store->ownerEntries(current->persistent) > 0) {
      ++current;
    } else {
      store->reassignOwners(current->owners, 0);
      current = groups.erase(current);
    }
  }
}

void CSSSweepLinePassedWaitingList::getState(SymbolicState& out) {
  if (currentEntry == nullptr) throw Bug("No state handed out by the passed/waiting list");
  store->restore(currentEntry, out);
  currentEntry->restoreFields(out);
}

void CSSSweepLinePassedWaitingList::release(bool discard) {
  if (currentEntry == nullptr) return;
  // Discarding applies to transient entries only; a persistent one stays in the store to cover
  // later states. The owner is changed while the entry is still held, before letGo.
  if (discard && current != groups.end() && currentEntry->owner() == current->transient) {
    store->setOwner(currentEntry, 0);
  }
  store->letGo(currentEntry);
  currentEntry = nullptr;
}

uint64_t CSSSweepLinePassedWaitingList::size() {
  uint64_t total = 0;
  for (Group& g : groups) total += g.order->size();
  return total;
}

int32_t CSSSweepLinePassedWaitingList::get(int32_t id) {
  switch (id) {
    case 1: {
      int64_t total = 0;
      for (const Group& g : groups) {
        // Counts passed and waiting entries alike, under both owners of the group.
        total += store->ownerEntries(g.transient) + store->ownerEntries(g.persistent);
      }
      return static_cast<int32_t>(total);
    }
    case 2: return static_cast<int32_t>(size());
    default: throw Bug("Unknown statistics ID");
  }
}

std::vector<ProgressVector> CSSSweepLinePassedWaitingList::groupVectors() const {
  std::vector<ProgressVector> vectors;
  for (const Group& g : groups) vectors.push_back(g.vector);
  return vectors;
}

ProgressVector CSSSweepLinePassedWaitingList::sweepLine() const {
  return current == groups.end() ? ProgressVector{} : current->vector;
}
