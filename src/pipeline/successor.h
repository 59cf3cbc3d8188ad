#pragma once
// Successor: the item of the symbolic pipelines, a state together with the transition that leads
// out of it (or into it, once a successor filter has taken the step).
//
// Hand-over protocol: a transition stage puts one item per enabled transition, all carrying the
// same source state, then one item with an empty transition that hands the state itself downstream.
// After the copy stage every item owns its state and a null item ends the group. A stage that drops
// an item recycles the state it owns; one that works on it first holds it in an `OwnedState` and
// releases it into the item it passes on, so an exception returns it to the pool. The edge array
// belongs to its producer and is valid only during `put`: keep `internEdgeVector(edges)`, never
// the array.
//
//   Edge* t[] = {send, receive, nullptr};
//   Successor item{state, t, nullptr};
//   next->put(&item);
//   if (!hasTransition(item)) ...                  // the end of a transition stage's group

#include "base/object.h"
#include "model/expression.h"
#include "model/owned_state.h"

class Edge;
class SymbolicState;

struct Successor {
  SymbolicState* state = nullptr;
  // One edge per participating process, sender first, null-terminated; first entry null: none.
  Edge* const* edges = nullptr;
  // An extra clock condition under which the transition is taken; usually null.
  ObjectRef<Expression> constraint;
};

// The edge array of an item without a transition; valid for the whole process.
Edge* const* noTransition();

inline bool hasTransition(const Successor& item) {
  return item.edges != nullptr && item.edges[0] != nullptr;
}
