#pragma once
// The terminal stages of the model checker's run pipelines: what a checker reports ends up here,
// and the model checker reads the answer from them after the run.
//
// - StopSink keeps the last reached state and asks the reporting stage to stop the search
//   ("verifier:STOP", "verifier:REACHEDSTATE"). MinCostSink and MaxCostSink keep the cheapest
//   (dearest) reached state instead and never stop the search.
// - TraceStopSink keeps the pair of trace numbers a liveness check reports and stops it.
// - CollectSuccessorSink appends every successor to a list the caller owns.
// - SimpleStop keeps the verdict of a statistical checker.
//
// A state that a sink takes over stays with it until the sink drops or replaces it, or dies; it
// then goes back to its System's pool.
//
//   StopSink sink(search, nullptr);
//   search->connect(&sink);
//   search->put(&initial);                      // the whole search
//   if (sink.getState() != nullptr) found(sink.getState()->traceNumber);

#include <cstdint>
#include <utility>
#include <vector>

#include "checker/cost_function.h"
#include "model/owned_state.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class StopSink : public pipeline::Sink<Successor> {
 public:
  // `listener` receives the stop; both it and the cost function may be null.
  StopSink(pipeline::Connectable* listener, CostFunction costMeasure);

  // A null item drops the kept state and answers false. Otherwise the item's state replaces the
  // kept one (the transition is not kept), its cost is computed when there is a cost function,
  // and the stage receives "verifier:STOP" = true and "verifier:REACHEDSTATE" = the state; true.
  bool put(Successor* item) override;

  // The kept state, still owned by the sink; null when none.
  SymbolicState* getState() const { return state.get(); }
  int32_t getCost() const { return cost; }

 protected:
  // Returns the kept state to its pool and keeps `replacement` (may be null) instead.
  void keep(OwnedState replacement) { state = std::move(replacement); }
  int32_t costOf(SymbolicState* candidate) const;

  OwnedState state;
  int32_t cost = 0;
  pipeline::Connectable* stage;  // not owned
  CostFunction costFunction;

 private:
  void reportStop();
};

// Keeps the reached state of least cost. Without a cost function every state costs 0.
class MinCostSink : public StopSink {
 public:
  static constexpr int32_t kWorstCost = 1073741823;

  // Publishes the best cost on the stage at once: "verifier:MINCOST" = the address of its cost.
  MinCostSink(pipeline::Connectable* listener, CostFunction costMeasure);

  // A null item as StopSink. A state strictly cheaper than the best replaces the kept one and
  // "verifier:MINCOST" is published again; any other is returned to its pool. True; never stops
  // the search.
  bool put(Successor* item) override;
};

// Keeps the reached state of greatest cost; publishes nothing.
class MaxCostSink : public StopSink {
 public:
  static constexpr int32_t kWorstCost = -1073741823;

  MaxCostSink(pipeline::Connectable* listener, CostFunction costMeasure);

  // A null item as StopSink. A state strictly dearer than the best replaces the kept one; any
  // other is returned to its pool. True.
  bool put(Successor* item) override;
};

// The pair of trace numbers of a liveness or leads-to answer: the trace runs from the root to the
// first, then from the first to the second (-1: the path ends in a deadlock or diverges).
class TraceStopSink : public pipeline::Sink<std::pair<int, int>> {
 public:
  explicit TraceStopSink(pipeline::Connectable* listener) : stage(listener) {}

  // Precondition: a pair. Keeps it, raises "verifier:STOP" on the stage; true.
  bool put(std::pair<int, int>* item) override;

  bool isFound() const { return found; }
  const std::pair<int, int>& getTraces() const { return traces; }

 private:
  std::pair<int, int> traces{-1, -1};
  pipeline::Connectable* stage;  // not owned
  bool found = false;
};

// Appends {state, interned transition, no constraint} for every successor; the states pass to
// whoever owns the list. A null item (the end of a copy stage's group) is skipped. True.
class CollectSuccessorSink : public pipeline::Sink<Successor> {
 public:
  explicit CollectSuccessorSink(std::vector<Successor>& collected) : list(collected) {}

  bool put(Successor* item) override;

 private:
  std::vector<Successor>& list;
};

// The last verdict received.
class SimpleStop : public pipeline::Sink<bool> {
 public:
  // Stores the flag and answers it.
  bool put(bool* item) override {
    flag = *item;
    return flag;
  }

  bool getFlag() const { return flag; }

 private:
  bool flag = false;
};
