/*
 * Records how each state was reached and rebuilds paths by walking parent numbers upwards, pushing
 * each transition to the front so that the result reads downwards. The filter adds the entry
 * before it passes the successor on, so later stages see the new number, and takes the entry back
 * when they refuse.
 */
#include "pipeline/trace_store.h"

#include <cassert>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

int32_t MemoryTraceStore::add(Transition transition, int32_t parent) {
  const int32_t number = size();
  entries.push_back(Entry{transition, parent});
  return number;
}

void MemoryTraceStore::removeLast() {
  assert(!entries.empty());
  entries.pop_back();
}

const MemoryTraceStore::Entry& MemoryTraceStore::entry(int32_t i) const {
  assert(i >= 0 && i < size());
  const Entry& e = entries[static_cast<std::size_t>(i)];
  // Parents are always older entries; anything else would make the walks below loop.
  if (e.parent >= i) throw Bug("Trace store entry refers to a parent that is not older");
  return e;
}

ObjectRef<Trace> MemoryTraceStore::createTraceFromRoot(int32_t i) {
  if (i == -1) return ObjectRef<Trace>(new NullTrace);
  ObjectRef<MTSTrace> trace(new MTSTrace);
  // The walk stops at the entry whose parent is -1 without taking its transition, so a root gives
  // an MTSTrace of length 0.
  for (int32_t j = i; entry(j).parent != -1; j = entry(j).parent) {
    trace->pushFront(entry(j).transition);
  }
  trace->reset();
  return trace;
}

ObjectRef<Trace> MemoryTraceStore::createTrace(int32_t a, int32_t b) {
  if (b == -1 || a == b || b >= size() || a >= size()) return ObjectRef<Trace>(new NullTrace);
  ObjectRef<MTSTrace> trace(new MTSTrace);
  int32_t j = b;
  // If 4 has parent 3 and 3 has parent 1, a = 1 and b = 4 push the transitions of 4 and 3 and stop
  // at 1. Reaching a root before a means that a is no ancestor of b.
  do {
    if (j < 0 || entry(j).parent == -1) {
      throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
    }
    trace->pushFront(entry(j).transition);
    j = entry(j).parent;
  } while (j != a);
  trace->reset();
  return trace;
}

void TraceStoreFilter::setProperty(const char* key, const void* value) {
  if (auto givenStore = base::matchProperty(pipeline::kPropertyTraceStore, key, value)) {
    store = *givenStore;
  }
}

bool TraceStoreFilter::put(Successor* successor) {
  assert(!store.isNull());
  SymbolicState* state = successor->state;
  const int32_t number = store->add(successor->edges, state->traceNumber);
  state->traceNumber = number;
  const bool kept = next->put(successor);
  if (!kept) store->removeLast();
  return kept;
}
