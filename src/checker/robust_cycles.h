#pragma once
// RobustDFSStack: the depth-first path of the robust reachability search and the enlargement of
// zones along the cycles it closes.
//
// Every new successor of the search passes through this stage. A successor whose discrete part
// equals that of a state on the path and whose zone lies inside that state's zone closes a cycle.
// When time can pass somewhere on the cycle and every clock it bounds from above is also reset on
// it, the cycle can be repeated, and clock drift accumulates along it: the cycle is refined
// backward to the valuations from which it can be followed, replayed forward with the drift-aware
// extrapolation, and the zone the replay reaches is added to the successor's zone. An enlarged
// successor goes to the restart stack, to be explored again once the current depth-first search
// is over; any other successor either becomes a new entry of the path (and is passed on for
// expansion and the query test) or is dropped once it repeated a transition often enough.
//
// Invariant: the path owns the states of its entries; each entry is also indexed by the hash of
// its discrete part. Waiting records of the search point at these states, never beyond the top.
//
//   RobustDFSStack path(registry, *passed, waiting, restart);
//   passed->connect(&path);  path.connect(&fanOut);
//   path.setProperty(pipeline::kPropertySystem, system);
//   path.prepare();
//   passed->put(&successor);                 // an RSuccessor
//   while (!path.topHolds(record.state)) path.pop(true);

#include <cstdint>
#include <memory>
#include <vector>

#include "base/intrusive_hash_table.h"
#include "base/object.h"
#include "checker/abstract_job.h"
#include "checker/robust_waiting_stack.h"
#include "model/expression.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/passed_list.h"

class FilterConfiguration;

class RobustDFSStack : public pipeline::CompoundFilter<Successor, Successor> {
 public:
  // Takes "successor-filter", "delay-filter" and "extrapolation-filter" from the registry for the
  // replay of cycles. The passed list and the two stacks belong to the search and must outlive
  // this stage.
  RobustDFSStack(FilterConfiguration& registry, PassedList& passedList, RWaitingStack& waitingStack,
                 RWaitingStack& restartStack);
  // Returns the states still on the path to their pool.
  ~RobustDFSStack() override;
  RobustDFSStack(const RobustDFSStack&) = delete;
  RobustDFSStack& operator=(const RobustDFSStack&) = delete;

  using pipeline::Connectable::setProperty;
  // Every key goes to the replay stages; "verifier:SYSTEM" is also kept.
  void setProperty(const char* key, const void* value) override;
  // Connects successor -> delay -> extrapolation -> a sink that keeps nothing (absent stages
  // skipped), switches the drift on where there is an extrapolation stage, and prepares them.
  void prepare() override;
  // Precondition: the item is an RSuccessor and a System was given. Takes the item's state over:
  // it is dropped, handed to the restart stack, or pushed onto the path and passed on, in which
  // case the answer is the next stage's. The waiting stack's pending budget and flag are set for
  // the transitions of a state pushed.
  bool put(Successor* item) override;

  bool empty() const { return top == nullptr; }
  // Whether the top entry holds exactly this state object.
  bool topHolds(const SymbolicState* state) const {
    return top != nullptr && top->state.get() == state;
  }
  // Unlinks the top entry; its state is recorded in the passed list when `remember`, then returned
  // to the pool. Precondition: the path is not empty.
  void pop(bool remember);
  // The top entry stops owning `state` when it holds it: a stage that failed on the state has
  // already returned it to the pool.
  void disown(const SymbolicState* state);

 private:
  struct Entry : IntrusiveHashTable::Element {
    OwnedState state;
    Edge* const* transition = nullptr;  // interned, or the empty transition
    ObjectRef<Expression> attachment;
    std::unique_ptr<Entry> below;
  };
  // One node of a cycle replayed backward in time: a state on the cycle, the transition that
  // entered it and the zone the replay narrows.
  struct CycleNode {
    SymbolicState* state;  // not owned: on the path, or the successor
    Edge* const* transition;
    Expression* attachment;
    dbm::fed_t zone;
  };

  // The entry takes `state`, the item's own.
  void pushEntry(uint32_t hash, const RSuccessor& item, OwnedState state);
  // Whether the cycle from `match` over the entries above it back to `item` gives drift room, in
  // which case the zone it reaches is added to item's zone (true). Failures and cycles that reach
  // nothing new answer false.
  bool enlargeByCycle(const Entry& match, RSuccessor& item);
  std::vector<CycleNode> cycleZones(const RSuccessor& item, const std::vector<const Entry*>& above,
                                    const std::vector<bool>& resets) const;
  bool refineBackward(std::vector<CycleNode>& ring) const;
  bool replayForward(std::vector<CycleNode>& ring);
  // The zone of `from` stepped back over its transition into `into`, time passing first where it
  // can in `from`.
  dbm::fed_t stepBack(const CycleNode& from, SymbolicState& into) const;
  // The successor zone of `from` over `to`'s transition through the replay stages; false when the
  // stages drop it.
  bool stepForward(const CycleNode& from, const CycleNode& to, dbm::fed_t& reached);
  void past(SymbolicState& state, dbm::fed_t& zone) const;

  PassedList& passed;
  RWaitingStack& waiting;
  RWaitingStack& restart;
  pipeline::Filter<Successor, Successor>* successor = nullptr;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
  pipeline::Sink<Successor>* discard = nullptr;
  pipeline::Sink<Successor>* replayHead = nullptr;
  ObjectRef<System> system;
  std::unique_ptr<Entry> top;
  IntrusiveHashTable index;
};
