/*
 * Builds a compound stage from the two flags and links it into one chain. The constructor only
 * creates the stages; prepare connects them, and put feeds the source state to the first. The sink
 * must therefore be connected before prepare, and prepare must run before put.
 */
#include "pipeline/special_liveness_transition_filter.h"

#include <memory>
#include <utility>

#include "pipeline/exploration_filters.h"
#include "pipeline/priority_filter.h"
#include "pipeline/successor_filter_broadcast.h"

std::unique_ptr<SpecialLivenessTransitionFilter> SpecialLivenessTransitionFilter::create(
    bool priority, bool broadcast, std::unique_ptr<Transitions> transitions) {
  return std::unique_ptr<SpecialLivenessTransitionFilter>(
      new SpecialLivenessTransitionFilter(priority, broadcast, std::move(transitions)));
}

SpecialLivenessTransitionFilter::SpecialLivenessTransitionFilter(
    bool priority, bool broadcast, std::unique_ptr<Transitions> transitionStage)
    : copySource(members.add(std::make_unique<CopySource>())),
      transitions(members.add(std::move(transitionStage))) {
  if (broadcast && !priority) copy = members.add(LazyCopyFilter::create());
  if (priority) priorities = members.add(PriorityFilter::create());
  if (broadcast) broadcasts = members.add(SuccessorFilterBroadcast::create());
  restore = members.add(std::make_unique<RestoreSource>(copySource));
}

void SpecialLivenessTransitionFilter::prepare() {
  if (transitions != nullptr) {
    copySource->connect(transitions);
    // Links from the back: head is the stage that the next one placed in front must feed. With
    // both flags set the result is transitions, priorities, broadcasts, restore.
    pipeline::Sink<Successor>* head = restore;
    if (broadcasts != nullptr) {
      broadcasts->connect(head);
      head = broadcasts;
    }
    if (copy != nullptr) {
      copy->connect(head);
      head = copy;
    }
    if (priorities != nullptr) {
      priorities->connect(head);
      head = priorities;
    }
    transitions->connect(head);
  }
  restore->connect(next);
  CompoundFilter::prepare();
}

bool SpecialLivenessTransitionFilter::put(SymbolicState* state) {
  // Without a transition stage prepare leaves copySource unconnected, so the state must not reach
  // it.
  if (transitions == nullptr) return false;
  return copySource->put(state);
}
