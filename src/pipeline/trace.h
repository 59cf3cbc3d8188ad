#pragma once
// Trace: a diagnostic path read step by step, each step a transition (a null-terminated array of
// interned `Edge` pointers, one per participating process).
//
// A trace is read with reset, then current and next until atEnd; a newly built trace is already
// reset. Traces hold the transitions themselves, so they outlive the store they were built from.
// `NullTrace` has no step, `MTSTrace` holds its steps in path order and `ConcatTrace` reads one
// trace after another.
//
//   ObjectRef<Trace> t = concatTraces(prefix, loop);
//   for (t->reset(); !t->atEnd(); t->next()) printEdgeVector(out, t->current());

#include <cstdint>
#include <deque>

#include "base/object.h"

class Edge;

// One step: interned, valid until the intern table is cleared.
using Transition = Edge* const*;

class Trace : public base::Object {
 public:
  virtual void reset() = 0;
  // Advances by one step; nothing at the end.
  virtual void next() = 0;
  virtual uint32_t length() = 0;
  // The step under the cursor; only meaningful while not atEnd.
  virtual Transition current() = 0;
  virtual bool atEnd() = 0;
};

class NullTrace : public Trace {
 public:
  void reset() override {}
  void next() override {}
  uint32_t length() override { return 0; }
  // The shared empty transition.
  Transition current() override;
  bool atEnd() override { return true; }
};

class MTSTrace : public Trace {
 public:
  void pushFront(Transition transition) { steps.push_front(transition); }
  void pushBack(Transition transition) { steps.push_back(transition); }

  void reset() override { cursor = 0; }
  void next() override;
  uint32_t length() override { return static_cast<uint32_t>(steps.size()); }
  Transition current() override { return steps[cursor]; }
  bool atEnd() override { return cursor >= steps.size(); }

 private:
  std::deque<Transition> steps;
  std::size_t cursor = 0;
};

// Reads all of `head`, then all of `tail`. Both must be non-empty (concatTraces ensures it).
class ConcatTrace : public Trace {
 public:
  ConcatTrace(ObjectRef<Trace> head, ObjectRef<Trace> tail);

  void reset() override;
  void next() override;
  uint32_t length() override { return first->length() + second->length(); }
  Transition current() override { return reading->current(); }
  bool atEnd() override { return reading.isNull(); }

 private:
  ObjectRef<Trace> first;
  ObjectRef<Trace> second;
  ObjectRef<Trace> reading;  // the part being read; null once both are read
};

// The joined trace: `second` when `first` is empty, `first` when `second` is empty, otherwise a
// new ConcatTrace of both.
ObjectRef<Trace> concatTraces(const ObjectRef<Trace>& first, const ObjectRef<Trace>& second);
