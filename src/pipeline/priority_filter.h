#pragma once
// PriorityFilter: applies channel and process priorities to the transitions of one symbolic state.
// It takes the place of the copy stage: it buffers the transitions of a source state and, at the
// end item, hands on each transition that priorities allow, each with its own copy of the source
// state, and then a null item.
//
// Transition t1 beats t2 when t1's channel (that of its first edge, 0 for none) has priority over
// t2's, or, unless t2's channel has priority over t1's, when t1's process level is higher
// (compared unsigned, so a process created at run time, level -1, ranks above all declared ones).
// A broadcast is ranked by its sender alone. With clocks, a beaten transition survives where the
// transitions beating it cannot be taken: the successor carries that condition as its constraint
// and its zone is cut to it (pairwise), or the groups of equal rank are handed on in order, each
// lower group in the part of the zone where no higher one can be taken (ranked, for a total channel
// order).
//
//   PriorityFilter f;
//   f.setProperty(pipeline::kPropertySystem, system);   // before the first item
//   transitions.connect(&f);  f.connect(&successors);
//   transitions.put(s);          // successors sees the surviving transitions, then nullptr

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "model/owned_state.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class PriorityFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<PriorityFilter> create() {
    return std::unique_ptr<PriorityFilter>(new PriorityFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertySystem: pairwise = the System's channel order is not total.
  void setProperty(const char* key, const void* value) override;
  // Always true. A null item is ignored. Evaluation errors leave after the source state, the
  // copies not yet handed on and the buffer have been released.
  bool put(Successor* item) override;

  // The relation between two buffered transitions of the state (exposed for tests).
  bool beats(Edge* const* t1, Edge* const* t2, SymbolicState& state) const;
  // The disabling condition of a transition: where none of its clock guards (for a broadcast, the
  // sender's) holds.
  static ObjectRef<Expression> disablingCondition(Edge* const* transition, SymbolicState& state);

 private:
  struct Rank {
    uint32_t channel;
    uint32_t level;
  };

  static Rank rankOf(Edge* const* transition, SymbolicState& state);
  bool beatsRanked(const Rank& a, const Rank& b) const;
  void sortBuffer(SymbolicState& state);
  void pairwiseDiscrete(OwnedState state);
  void pairwiseClocks(OwnedState state);
  void rankedDiscrete(OwnedState state);
  void rankedClocks(OwnedState state);
  void forward(OwnedState state, Edge* const* edges, const ObjectRef<Expression>& constraint);

  std::vector<Edge* const*> buffer;  // interned transitions of the current source state
  bool pairwise = true;
  ObjectRef<System> system;
};
