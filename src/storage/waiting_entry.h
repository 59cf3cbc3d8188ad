#pragma once
// WaitingEntry: a CSS entry as the passed/waiting lists allocate it, with the two per-state fields
// of the stored state behind the store's header.
//
// A list allocates its entries from the store; CSS::store marks them held while a waiting order
// holds them. When an entry leaves the order (popped, or drained by clear) the list lets go of it
// (CSS::letGo): the store frees it when it removes it, or at once when it removed it meanwhile.
//
//   CSS::NodePtr<WaitingEntry> fresh = WaitingEntry::allocate(css);
//   css.store(key, member, owner, fresh.get());
//   WaitingEntry* e = fresh.release();
//   e->setFields(*state);
//   ... order->pop(e) ...
//   css.letGo(e);

#include <cstdint>

#include "model/symbolic_state.h"
#include "storage/css.h"

struct WaitingEntry : CSS::Node {
  int32_t traceNumber;  // the state's trace number; -1: none
  int32_t keepFlag;     // the state's keep flag

  // Memory for CSS::store from the store's pool.
  static CSS::NodePtr<WaitingEntry> allocate(CSS& store) {
    return store.allocateNode<WaitingEntry>();
  }
  void setFields(const SymbolicState& state) {
    traceNumber = state.traceNumber;
    keepFlag = state.storeFlag;
  }
  void restoreFields(SymbolicState& state) const {
    state.traceNumber = traceNumber;
    state.storeFlag = keepFlag;
  }
};
