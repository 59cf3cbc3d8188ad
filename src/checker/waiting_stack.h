#pragma once
// WaitingStack: the successors the liveness search has generated but not yet taken, newest first.
//
// An entry is (parent state, interned transition, constraint): the successor's own state is
// computed only when the search takes the entry, from a clone of the parent, which still lies on
// the depth-first stack. The stack does not own the states; it holds a counted reference to the
// constraint, the clock condition under which priorities or guarded broadcast receivers let the
// transition be taken (the liveness successor stage checks it when the entry is taken). Its size is
// published as the statistic "Load" (id 2) of the group "Waiting stack".
//
//   WaitingStack waiting;
//   waiting.put(&successor);            // keeps {state, internEdgeVector(edges), constraint}
//   Successor next;
//   while (waiting.get(&next)) expand(next);

#include <cstdint>
#include <deque>

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace.h"
#include "storage/statistics.h"

class WaitingStack : public pipeline::Buffer<Successor, Successor>,
                     public AbstractStatisticsProvider {
 public:
  static constexpr int32_t kLoadStatistic = 2;

  using pipeline::Connectable::setProperty;
  // With "verifier:STATISTICS" (a StatisticsCollector) moves the "Load" statistic to that
  // collector; other keys are ignored.
  void setProperty(const char* key, const void* value) override;
  // Pushes {state, interned transition, constraint}; a null item or a successor without a
  // transition is not stored.
  // Always true; never releases the state.
  bool put(Successor* successor) override;
  // Pops the newest entry into *successor; false (and *successor untouched) when empty.
  bool get(Successor* successor) override;
  uint64_t size() override { return entries.size(); }
  // The number of entries for id 2; Bug "Unknown statistics ID" for any other id.
  int32_t get(int32_t id) override;
  void clear() { entries.clear(); }

 private:
  struct Entry {
    SymbolicState* state;  // not owned
    Transition transition;
    ObjectRef<Expression> constraint;
  };

  std::deque<Entry> entries;
};
