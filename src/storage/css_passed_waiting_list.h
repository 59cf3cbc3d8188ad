#pragma once
// CSSPassedWaitingList: the exact passed/waiting list over the run's CSS (state representations 0
// and 1), and its enumerator.
//
// Every stored zone member is one store entry, under the list's waiting owner while it waits and
// under its passed owner once explored; the waiting order holds pointers to the waiting entries.
// Invariant: a waiting entry whose held mark is set is in the order exactly once. Entries the
// store removed while they waited stay in the order and are freed when popped. The list is itself
// the one reference it hands out. With a cost function and a best cost ("verifier:PRUNING",
// "verifier:MINCOST") it drops successors that cannot beat the best cost, and 1000 gets after each
// new best cost it sweeps the whole store once.
//
//   CSSPassedWaitingList* list = CSSPassedWaitingList::create();
//   int order = 0;
//   list->setProperty(pipeline::kPropertyStateOrder, &order);
//   list->setProperty(pipeline::kPropertyColorStateSet, css);
//   list->setProperty(pipeline::kPropertySystem, system);
//   list->put(&successor); list->get(&ref); ref->getState(*s); ref->release(false);

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "storage/css.h"
#include "storage/passed_waiting_list.h"
#include "storage/state_order.h"
#include "storage/statistics.h"
#include "storage/waiting_entry.h"

class System;

class CSSPassedWaitingList : public CompoundPassedWaitingList,
                             public AbstractStatisticsProvider,
                             public SymbolicStateReference {
 public:
  using key_t = WaitingEntry;
  class Enum;

  static std::unique_ptr<CSSPassedWaitingList> create() {
    return std::unique_ptr<CSSPassedWaitingList>(new CSSPassedWaitingList);
  }
  ~CSSPassedWaitingList() override;

  void getState(SymbolicState& out) override;
  using SymbolicStateReference::release;
  void release(bool discard) override;
  bool put(Successor* item) override;
  bool get(SymbolicStateReference** out) override;
  uint64_t size() override;
  // 1: stored states, 2: waiting states; Bug "Unknown statistics ID" otherwise.
  int32_t get(int32_t id) override;

  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override;
  // Both null without a store.
  std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override;
  std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerateExplored() override;
  void clear() override;
  uint64_t storedCount() override;

 protected:
  CSSPassedWaitingList() = default;

  // Throws Bug when the list has no store or no order yet.
  void checkConfigured() const;
  bool prunedByCost(SymbolicState& state) const;
  // A new entry holding the member under the owner, with the state's trace number and keep flag.
  key_t* storeMember(const CSS::Key& key, const dbm::dbm_t& member, uint32_t owner);
  // Pushes the entry with a scratch state that holds exactly the member.
  void pushMember(SymbolicState& state, const dbm::dbm_t& member, key_t* entry);
  // Pops every element, letting go of its entry.
  void drainOrder();
  // Empties the order and removes every entry of the list's owners from the store.
  void dropAll();

  ObjectRef<CSS> store;
  StateOrder<key_t*>* order = nullptr;  // owned by parts
  key_t* current = nullptr;
  CSS::OwnerSet owners;
  CSS::OwnerSet explored;  // the passed owner alone
  uint32_t passedOwner = 0;
  uint32_t waitingOwner = 0;

 private:
  void setStore(CSS* value);
  void setOrder(int32_t kind);
  void costSweep();

  System* system = nullptr;  // not counted
  StateFunction cost = nullptr;
  int32_t countdown = -1;
  int32_t bestCost = kNoBestCost;
  static constexpr int32_t kSweepPeriod = 1000;
  const CSS::OwnerSet everyOwner;  // the empty set: every owner of the store
};

// Hands out every entry of the owners it is given (the list's two, or its passed owner alone), in
// the store's bucket order. Its release does nothing. Must not outlive the list, and the list must not change while it is used.
class CSSPassedWaitingList::Enum : public pipeline::Source<SymbolicStateReference*>,
                                   public SymbolicStateReference {
 public:
  Enum(CSS& css, const CSS::OwnerSet& owners);

  bool get(SymbolicStateReference** out) override;
  void getState(SymbolicState& out) override;
  using SymbolicStateReference::release;
  void release(bool) override {}

 private:
  CSS& store;
  CSS::Iterator iterator;
  key_t* current = nullptr;
};
