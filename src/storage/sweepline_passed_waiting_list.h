#pragma once
// Sweep-line passed/waiting lists: lists that forget explored states by progress. States are
// grouped by their ProgressVector; the groups form a list explored in list order, the group being
// explored is the sweep line, and once its order runs dry its ordinary (transient) passed states
// are deleted from the store. States reached behind the sweep line, or covering a persistent
// state, are stored under the group's persistent owner, which the sweep keeps; a group without
// persistent states is freed with its transient ones, except the first group, which always stays.
// When get reaches the end of the list it restarts once at the first group, so persistent states
// queued behind the sweep line are explored too.
//
// CSSSweepLinePassedWaitingList stores exactly (state representations 0 and 1);
// CHSweepLinePassedWaitingList stores one convex hull per discrete state and group (3).
//
//   list->setProperty(pipeline::kPropertyStateOrder, &order);
//   list->setProperty(pipeline::kPropertySystem, system);        // the progress measures
//   list->setProperty(pipeline::kPropertyColorStateSet, css);
//   list->prepare();                                             // one group at the lowest vector
//   list->put(&s); list->get(&ref); ref->getState(*t); ref->release(false);

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "storage/css.h"
#include "storage/passed_waiting_list.h"
#include "storage/progress.h"
#include "storage/state_order.h"
#include "storage/statistics.h"
#include "storage/waiting_entry.h"

class CSSSweepLinePassedWaitingList : public PassedWaitingList,
                                      public AbstractStatisticsProvider,
                                      public SymbolicStateReference {
 public:
  using key_t = WaitingEntry;

  static std::unique_ptr<CSSSweepLinePassedWaitingList> create() {
    return std::unique_ptr<CSSSweepLinePassedWaitingList>(new CSSSweepLinePassedWaitingList);
  }
  ~CSSSweepLinePassedWaitingList() override;

  void getState(SymbolicState& out) override;
  using SymbolicStateReference::release;
  void release(bool discard) override;
  uint64_t size() override;
  bool put(Successor* item) override;
  bool get(SymbolicStateReference** out) override;
  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override;
  // Both empty the list and leave one fresh group; the progress measures and the store must be
  // set before.
  void prepare() override;
  void cleanup() override;
  // 1: stored states of all groups, 2: waiting states; Bug "Unknown statistics ID" otherwise.
  int32_t get(int32_t id) override;
  std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() override {
    return nullptr;
  }
  void clear() override;

  // For inspection: the progress vectors of the groups in list order, and that of the sweep line
  // (empty at the end of the list).
  std::vector<ProgressVector> groupVectors() const;
  ProgressVector sweepLine() const;

 protected:
  struct Group {
    ProgressVector vector;
    std::unique_ptr<StateOrder<key_t*>> order;
    uint32_t transient = 0;
    uint32_t persistent = 0;
    CSS::OwnerSet owners;
  };
  using GroupList = std::list<Group>;

  CSSSweepLinePassedWaitingList() = default;

  // The group of a state with this vector; made (and its order prepared) when missing.
  GroupList::iterator groupOf(const ProgressVector& vector);
  // Whether the group lies behind the sweep line.
  bool behindSweepLine(const Group& group) const;
  bool prunedByCost(SymbolicState& state) const;
  // Throws Bug without a store or an order.
  void checkConfigured() const;
  // Relates the state's zone with the entries of its discrete part in the group, deleting those it
  // covers; with `hull`, entries neither covering nor covered are merged into the zone and deleted.
  // False when the state is covered. Sets `behind` when a deleted entry was persistent.
  bool eliminate(SymbolicState& state, const CSS::Key& key, Group& group, bool hull, bool& behind);
  key_t* storeMember(const CSS::Key& key, const dbm::dbm_t& member, uint32_t owner);

  ObjectRef<CSS> store;
  std::vector<ObjectRef<Expression>> progress;
  GroupList groups;
  GroupList::iterator current = groups.end();  // the sweep line

 private:
  GroupList::iterator newGroup(GroupList::iterator before, ProgressVector vector);
  // Empties every group's order, removes its entries and frees the groups.
  void dropGroups();

  key_t* currentEntry = nullptr;
  std::unique_ptr<StateOrder<key_t*>> prototype;
  int32_t bestCost = kNoBestCost;
  StateFunction cost = nullptr;
};

class CHSweepLinePassedWaitingList : public CSSSweepLinePassedWaitingList {
 public:
  static std::unique_ptr<CHSweepLinePassedWaitingList> create() {
    return std::unique_ptr<CHSweepLinePassedWaitingList>(new CHSweepLinePassedWaitingList);
  }

  bool put(Successor* item) override;

 private:
  CHSweepLinePassedWaitingList() = default;
};
