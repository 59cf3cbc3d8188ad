#pragma once
// DFSStack: the current path of the liveness search, newest state on top, indexed by a hash of the
// discrete part so that a state closing a loop is found at once.
//
// A successor whose state meets a state on the path with the same discrete part, and from which
// time can go around the cycle again and again (a backward refinement of the zones around the
// cycle settles without emptying), closes a loop: the pair (trace number of the state on the path,
// trace number of the new state) is emitted and the new state is kept aside as a loop closer
// instead of being pushed. Every other successor is pushed. The stack owns the states on the path
// and the loop closers; a closer stays valid until `releaseLoopClosers`, because the later stages
// of the search and its waiting successors still refer to it.
//
//   DFSStack stack(passed);
//   stack.connect(&pairs);
//   stack.put(&successor);               // pushed, or (e, n) emitted
//   while (stack.topState() != current) stack.pop(true);   // backtrack; finished states recorded

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/intrusive_hash_table.h"
#include "base/object.h"
#include "checker/abstract_job.h"
#include "model/expression.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace.h"
#include "storage/passed_list.h"

// One state of a path, with the transition (and the clock condition it was taken under) that
// entered it.
struct PathStep {
  SymbolicState* state;
  Transition transition;
  Expression* constraint;
};

// Whether time can run round a cycle forever. `steps` leads from `earlier` (not included) to a
// last state with earlier's discrete part, oldest first. The zones along the path are stepped
// back from the last state down to earlier, then refined round the cycle until every zone is
// consistent with the one it leads to (the loop is real) or one becomes empty (it is not).
// RuntimeException for an invalid clock rate passes through.
bool closesLoop(const SymbolicState& earlier, const std::vector<PathStep>& steps);

class DFSStack : public pipeline::AbstractFilter<Successor, std::pair<int, int>> {
 public:
  // `passedList` receives the finished states that pop records; not owned.
  explicit DFSStack(PassedList* passedList) : passed(passedList) {}
  ~DFSStack() override;
  DFSStack(const DFSStack&) = delete;
  DFSStack& operator=(const DFSStack&) = delete;

  using pipeline::Connectable::setProperty;
  // Keeps the System of "verifier:SYSTEM".
  void setProperty(const char* key, const void* value) override;
  // Takes the successor's state over: pushes it, or emits the loop pair and keeps it as a loop
  // closer. Always true. RuntimeException for an invalid clock rate passes through.
  bool put(Successor* item) override;

  // The state of the top entry; null when the stack is empty.
  SymbolicState* topState() const {
    return entries.empty() ? nullptr : entries.back()->state.get();
  }
  // Whether `state` closed a loop in this run.
  bool isLoopCloser(const SymbolicState* state) const;
  // Removes the top entry; with `finished` its state is first added to the passed list. The state
  // goes back to its pool. Precondition: the stack is not empty.
  void pop(bool finished);
  void popAll(bool finished);
  // Returns the loop closers to their pool.
  void releaseLoopClosers() { closers.clear(); }

 private:
  struct Entry : IntrusiveHashTable::Element {
    OwnedState state;
    Transition transition;  // interned; into the state from the entry below
    ObjectRef<Expression> constraint;
    uint64_t depth;  // the index of the entry in `entries`
  };

  static uint32_t hashDiscrete(const SymbolicState& state);
  // The entry on the path with the same discrete part from which the successor closes a loop, or
  // null.
  const Entry* findLoop(uint32_t hash, const Successor& item);
  // Whether the successor closes a loop through `earlier` (see closesLoop).
  bool closesLoopThrough(const Entry& earlier, const Successor& item) const;

  // Declared first: the states below go back to this System's pool when the stack dies.
  ObjectRef<System> system;
  IntrusiveHashTable index;
  std::vector<std::unique_ptr<Entry>> entries;  // bottom first
  std::vector<OwnedState> closers;
  PassedList* passed;  // not owned
};
