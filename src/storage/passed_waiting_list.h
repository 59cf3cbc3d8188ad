#pragma once
// PassedWaitingList: the memory of a symbolic search. Successors flow in through `put`, which keeps
// only the part of each zone that no stored state covers, queues it as waiting and passes the
// successor on; the search pulls waiting states out through `get` as SymbolicStateReference
// handles, rebuilds each with `getState` and hands it back with `release`, which makes it passed
// (or deletes it).
//
// A reference handed out by `get` designates the list's current element and is valid until the
// next `get` or `release`. A list keeps its states in the run's CSS and must not outlive it.
//
//   list->put(&successor);                 // stores the uncovered part, then next->put
//   SymbolicStateReference* ref;
//   while (list->get(&ref)) {
//     OwnedState s = system.allocateState();
//     ref->getState(*s);
//     ref->release(s->storeFlag == 0);     // discard states nobody needs to keep
//     explore(s.release());
//   }

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "model/exceptions.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class SymbolicState;

class SymbolicStateReference : public base::Object {
 public:
  // Reference counting keeps its name next to the list operation below.
  using base::Object::release;

  // Rebuilds the designated state into `out`: locations, variables, zone, and the per-state fields
  // the list keeps.
  virtual void getState(SymbolicState& out) = 0;
  // Ends the use of the designated state: discard deletes it, otherwise it becomes passed.
  virtual void release(bool discard) = 0;
};

class PassedWaitingList : public pipeline::Generator<Successor>,
                          public pipeline::Buffer<Successor, SymbolicStateReference*> {
 public:
  using pipeline::Generator<Successor>::connect;
  // The downstream sink receives every successor the list accepted; it is not owned. It is required
  // before the first put: without it put throws Bug (the successor's state recycled) rather than
  // accept a successor that would have nowhere to go.
  void connect(pipeline::Sink<Successor>* sink) override { next = sink; }
  // Every stored state, passed and waiting, for reuse by a later search; null when the list cannot
  // enumerate. The source must not outlive the list, and the list must not change while it is used.
  virtual std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerate() = 0;
  // The stored states already taken from the waiting list to be explored (the passed ones), in the
  // same way; null when the list cannot enumerate them.
  virtual std::unique_ptr<pipeline::Source<SymbolicStateReference*>> enumerateExplored() {
    return nullptr;
  }
  // Forgets every state.
  virtual void clear() = 0;
  // Number of stored states, passed and waiting.
  virtual uint64_t storedCount() { return 0; }

 protected:
  // The connected sink, the only way to it. Every put asks for it before it takes anything in, so
  // a successor is never accepted and then lost; Bug when none is connected.
  pipeline::Sink<Successor>& connectedSink() const {
    if (next == nullptr) throw Bug("Passed/waiting list used before it is connected");
    return *next;
  }

 private:
  pipeline::Sink<Successor>* next = nullptr;  // not owned
};

// A list made of parts (its waiting orders), which receive its property settings, prepare and
// cleanup and die with it.
class CompoundPassedWaitingList : public PassedWaitingList {
 public:
  using pipeline::Connectable::setProperty;
  void setProperty(const char* key, const void* value) override { parts.setProperty(key, value); }
  void prepare() override { parts.prepare(); }
  void cleanup() override { parts.cleanup(); }

 protected:
  pipeline::ConnectableCollection parts;
};

// The best cost value that stands for "no goal found yet".
inline constexpr int32_t kNoBestCost = 0x3fffffff;
