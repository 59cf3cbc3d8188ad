/*
 * Batches the successors of one expanded state in put until an end marker flushes them onto the
 * stack, from whose back get pops, so a restart pushed later comes out first.
 */
#include "checker/robust_waiting_stack.h"

#include <utility>

#include "model/transition.h"

bool RWaitingStack::put(Successor* item) {
  if (item != nullptr && hasTransition(*item)) {
    RSuccessor record;
    record.state = item->state;
    record.edges = internEdgeVector(item->edges);
    record.constraint = item->constraint;
    // The counter is copied here but the flag only at the flush, so setPending has to precede the
    // batch's first put.
    record.counter = pendingCounter;
    pending.push_back(std::move(record));
    return true;
  }
  uint64_t remaining = pending.size();
  for (RSuccessor& record : pending) {
    // A batch of three gets 3, 2, 1, and the record popped first carries 1.
    record.siblings = remaining--;
    record.matched = pendingFlag ? 1 : 0;
    stack.push_back(std::move(record));
  }
  pending.clear();
  pendingCounter = 1;
  pendingFlag = false;
  return true;
}

bool RWaitingStack::get(RSuccessor* item) {
  if (stack.empty()) return false;
  *item = std::move(stack.back());
  stack.pop_back();
  return true;
}

void RWaitingStack::pushRestart(SymbolicState* state, ObjectRef<Expression> attachment) {
  RSuccessor record;
  record.state = state;
  record.edges = noTransition();
  record.constraint = std::move(attachment);
  stack.push_back(std::move(record));
}

void RWaitingStack::clear() {
  stack.clear();
  pending.clear();
  pendingCounter = 1;
  pendingFlag = false;
}
