#pragma once
// SpecialLivenessTransitionFilter: the transition stage of liveness and leads-to checks on models
// with priorities or broadcast channels. An inner chain works on a copy of the source state and
// decides which transitions priorities allow and under which clock condition the broadcast
// receivers take part; the items that leave carry the source state itself, the transition and that
// condition, followed by a null item that ends the group.
//
// Inner chain: CopySource -> transition stage -> [PriorityFilter] -> [LazyCopyFilter ->
// SuccessorFilterBroadcast] -> RestoreSource -> next. The copy stage is used only without the
// priority filter: the priority filter already gives every item its own state and ends the group
// with a null item, which the copy stage cannot take.
//
//   auto f = SpecialLivenessTransitionFilter::create(true, true, TransitionFilter::create());
//   f->setProperty(pipeline::kPropertySystem, system);
//   f->connect(&blockingSuccessors);
//   f->prepare();
//   f->put(s);              // items {s, t, condition}..., then nullptr; s stays the caller's

#include <memory>

#include "pipeline/copy_source.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class LazyCopyFilter;
class PriorityFilter;
class SuccessorFilterBroadcast;

class SpecialLivenessTransitionFilter : public pipeline::CompoundFilter<SymbolicState, Successor> {
 public:
  // `transitions` is the stage the registry gives for "transition-filter" (may be null, and then
  // nothing is ever emitted).
  using Transitions = pipeline::Filter<SymbolicState, Successor>;

  static std::unique_ptr<SpecialLivenessTransitionFilter> create(
      bool priority, bool broadcast, std::unique_ptr<Transitions> transitions);

  // Wires the inner chain to the connected sink, then prepares every inner stage.
  void prepare() override;
  // The source state stays with the caller.
  bool put(SymbolicState* state) override;

 private:
  SpecialLivenessTransitionFilter(bool priority, bool broadcast,
                                  std::unique_ptr<Transitions> transitionStage);

  // The inner stages, all in members.
  CopySource* copySource;
  Transitions* transitions;  // may be null
  LazyCopyFilter* copy = nullptr;
  PriorityFilter* priorities = nullptr;
  SuccessorFilterBroadcast* broadcasts = nullptr;
  RestoreSource* restore;
};
