#pragma once
// What may happen next from a concrete state: for every enabled transition the window of delays
// in which its clock guard holds and the window in which taking it is admissible, and for every
// gantt chart row the delays during which its condition holds. The windows are computed on a
// symbolic view of the concrete state (its locations and values with the initial zone), which the
// successor pipeline turns into one item per enabled transition.
//
// One transition line: "1 " (some edge uncontrollable) or "0 ", the guard window and the
// admissible window as delay bounds, "0 ", the number of edges, the edge identities, then a
// newline, ".", a newline and a blank. A delay bound is the value in fixed notation with six
// digits, a blank, the strictness flag and a blank ("inf 1 " when unbounded).
//
//   OwnedState view = makeSymbolicView(system, concrete);      // "$State_violates_invariant"
//   PrintConcreteTransitionFilter print(out, concrete);         // transition-filter, copy-filter
//   SuccessorSink sink;                                         //   -> print -> successor-filter
//   ...                                                         //   -> sink
//   writeGanttRows(out, system, concrete);

#include <ostream>

#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class ConcreteState;
class SymbolicState;
class System;

// Writes one delay bound and leaves the stream in fixed notation with six digits. The smallest
// positive normalised double stands for minus infinity ("-inf 1 "); values from the largest
// finite double up are infinite ("inf 1 ").
void writeBound(std::ostream& out, double value, bool strict);

// A state from the system's pool with the concrete state's locations and values and the initial
// zone narrowed by the invariants of its locations. Throws ProtocolError
// "$State_violates_invariant" (the state back in the pool) when the invariants cannot hold or the
// concrete clock values lie outside them.
OwnedState makeSymbolicView(System& system, ConcreteState& concrete);

// Writes the transition line of each successor it receives and the windows of its transition
// relative to the clock values of the concrete state (not owned, alive while the filter runs).
// It connects to the successor stage, which must only refuse an item through its own downstream
// sink (which keeps the state): the clock guards hold already when the item reaches it.
class PrintConcreteTransitionFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  PrintConcreteTransitionFilter(std::ostream& output, ConcreteState& concreteState)
      : out(output), concrete(concreteState) {}

  // A null item answers true. An item whose clock guard cannot hold, or whose guard window is
  // empty, writes nothing and answers false; any other is written and answers true. Every state
  // that reaches it goes back to the pool.
  bool put(Successor* item) override;

 private:
  std::ostream& out;
  ConcreteState& concrete;
};

// The end of the concrete successor pipeline: lets time pass when the state can delay and answers
// whether the invariants of its locations hold. The state stays with the sender.
class SuccessorSink : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override;
};

// Writes the gantt chart entries of the concrete state: their number and a blank, then for each
// the row number, the value and the earliest and latest delay bounds, then a newline and a line
// "."; flushes.
void writeGanttRows(std::ostream& out, System& system, ConcreteState& concrete);
