#pragma once
// WaitingEntry: a CSS entry as the passed/waiting lists allocate it, with the two per-state fields
// of the stored state behind the store's header, and the rules by which a list lets go of an entry.
//
// A list allocates its entries itself; CSS::store marks them held while a waiting order holds
// them. When an entry leaves the order (popped, or drained by clear) the list either clears the
// held mark (the store still has the entry and frees it when it removes it) or, when the store
// removed it meanwhile (owner 0), frees it, since nobody else will.
//
//   CSS::NodePtr<WaitingEntry> fresh = WaitingEntry::allocate();
//   css.store(key, member, owner, fresh.get());
//   WaitingEntry* e = fresh.release();
//   e->setFields(*state);
//   ... order->pop(e) ...
//   letGo(e);

#include <cstdint>
#include <cstdlib>

#include "model/symbolic_state.h"
#include "storage/css.h"

struct WaitingEntry : CSS::Node {
  int32_t traceNumber;  // the state's trace number; -1: none
  int32_t keepFlag;     // the state's keep flag

  // Uninitialised memory for CSS::store.
  static CSS::NodePtr<WaitingEntry> allocate() { return CSS::allocateNode<WaitingEntry>(); }
  void setFields(const SymbolicState& state) {
    traceNumber = state.traceNumber;
    keepFlag = state.storeFlag;
  }
  void restoreFields(SymbolicState& state) const {
    state.traceNumber = traceNumber;
    state.storeFlag = keepFlag;
  }
};

// Called when no waiting order holds the entry any more: clears the held mark of an entry the store
// still has, frees one it removed.
inline void letGo(CSS::Node* node) {
  if (node->owner() != 0) {
    node->tag &= ~CSS::kHeld;
  } else {
    std::free(node);
  }
}
