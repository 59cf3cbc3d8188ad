#pragma once
// TraceStore: one (transition, parent) entry per state a search keeps, numbered from 0 in the
// order of addition, from which diagnostic traces are rebuilt by following the parent numbers.
//
// Entries never change once added; only the last one can be removed (a state refused right after
// it was numbered). A root entry has parent -1. A state's number lives in its `traceNumber`, and a
// clone starts with its parent's number, so `TraceStoreFilter` adds {transition, parent} for it.
//
//   ObjectRef<TraceStore> store(new MemoryTraceStore);
//   int32_t root = store->add(nullptr, -1);         // 0
//   int32_t child = store->add(t, root);            // 1
//   store->createTraceFromRoot(child);              // one step: t

#include <cstdint>
#include <deque>

#include "base/object.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace.h"

class TraceStore : public base::Object {
 public:
  // Appends {transition, parent}; answers its number (the number of entries before the call).
  virtual int32_t add(Transition transition, int32_t parent) = 0;
  // Precondition: the store is not empty.
  virtual void removeLast() = 0;
  // The transitions from the root down to entry i; a NullTrace for i = -1. Precondition: i is -1
  // or below the number of entries.
  virtual ObjectRef<Trace> createTraceFromRoot(int32_t i) = 0;
  // The transitions below entry a down to and including entry b, where a is an ancestor of b. A
  // NullTrace when b is -1, a equals b, or a or b is not an entry. Throws Bug when a is not an
  // ancestor of b.
  virtual ObjectRef<Trace> createTrace(int32_t a, int32_t b) = 0;
};

class MemoryTraceStore : public TraceStore {
 public:
  int32_t add(Transition transition, int32_t parent) override;
  void removeLast() override;
  ObjectRef<Trace> createTraceFromRoot(int32_t i) override;
  ObjectRef<Trace> createTrace(int32_t a, int32_t b) override;

  int32_t size() const { return static_cast<int32_t>(entries.size()); }

 private:
  struct Entry {
    Transition transition;
    int32_t parent;
  };

  const Entry& entry(int32_t i) const;

  std::deque<Entry> entries;
};

// Numbers every successor it passes: the store gets {transition, the state's current number} and
// the state gets the new entry's number. When the next stage refuses the successor the entry is
// removed again (the state keeps the number). Stages after it must add no entry of their own
// before they refuse a successor. Must not receive items before a store is set.
class TraceStoreFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  using pipeline::Connectable::setProperty;
  // Keeps the TraceStore given with "verifier:TRACESTORE"; ignores other keys.
  void setProperty(const char* key, const void* value) override;
  bool put(Successor* successor) override;

 private:
  ObjectRef<TraceStore> store;
};
