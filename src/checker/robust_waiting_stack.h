#pragma once
// RSuccessor and RWaitingStack: the item and the waiting stack of the robust (drift-aware)
// reachability search.
//
// An RSuccessor is a Successor with three more fields that the depth-first path reads to decide how
// often a cycle may be followed again: the number of siblings of a waiting record (itself and the
// records of its batch pushed after it), the repetition budget inherited from the expanded state,
// and whether that state matched a state on the path.
//
// The stack collects the transitions of one expanded state in a pending batch and moves the batch
// onto the stack at the transition stage's end marker, so the transitions come back in reverse
// order. Records hold the expanded state without owning it (it lies on the depth-first path);
// restart records, pushed by the cycle enlargement, own theirs until they are taken.
//
//   RWaitingStack waiting;
//   waiting.setPending(3, false);                  // budget and flag of the state expanded next
//   transitions.connect(&waiting);  transitions.put(state);
//   RSuccessor record;
//   while (waiting.get(&record)) expand(record);   // the last transition first

#include <cstdint>
#include <deque>

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

struct RSuccessor : Successor {
  // In a waiting record: the records of its batch from it to the last one pushed, itself
  // included. 1 otherwise.
  uint64_t siblings = 1;
  // Repetition budget inherited from the expanded state.
  uint64_t counter = 1;
  // Whether the expanded state matched a state on the depth-first path.
  uint8_t matched = 0;
};

class RWaitingStack : public pipeline::Buffer<Successor, RSuccessor> {
 public:
  // A successor with a transition joins the pending batch (its transition interned). The end
  // marker (no transition, or no item) moves the batch onto the stack in order, each record
  // carrying the pending flag and its sibling count, and resets the counter to 1 and the flag to
  // false; the marker itself is not kept. True.
  bool put(Successor* item) override;
  uint64_t size() override { return stack.size(); }
  // Pops the record pushed last; false when the stack is empty.
  bool get(RSuccessor* item) override;

  // The budget and flag that the next batch's records carry.
  void setPending(uint64_t counter, bool flag) {
    pendingCounter = counter;
    pendingFlag = flag;
  }
  // Pushes {state, no transition, attachment, 1, 1, 0} straight onto the stack.
  void pushRestart(SymbolicState* state, ObjectRef<Expression> attachment);
  // Forgets every record (pending ones too) without touching their states.
  void clear();

 private:
  std::deque<RSuccessor> stack;
  std::deque<RSuccessor> pending;
  uint64_t pendingCounter = 1;
  bool pendingFlag = false;
};
