#include "pipeline/special_liveness_transition_filter.h"

#include "pipeline/exploration_filters.h"
#include "pipeline/priority_filter.h"
#include "pipeline/successor_filter_broadcast.h"

SpecialLivenessTransitionFilter* SpecialLivenessTransitionFilter::create(
    bool priority, bool broadcast, pipeline::Filter<SymbolicState, Successor>* transitions) {
  return new SpecialLivenessTransitionFilter(priority, broadcast, transitions);
}

SpecialLivenessTransitionFilter::SpecialLivenessTransitionFilter(
    bool priority, bool broadcast, pipeline::Filter<SymbolicState, Successor>* transitions)
    : copySource(new CopySource), transitions(transitions) {
  members.add(copySource);
  members.add(transitions);
  if (broadcast && !priority) {
    copy = LazyCopyFilter::create();
    members.add(copy);
  }
  if (priority) {
    priorities = PriorityFilter::create();
    members.add(priorities);
  }
  if (broadcast) {
    broadcasts = SuccessorFilterBroadcast::create();
    members.add(broadcasts);
  }
  restore = new RestoreSource(copySource);
  members.add(restore);
}

void SpecialLivenessTransitionFilter::prepare() {
  if (transitions != nullptr) {
    copySource->connect(transitions);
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
  if (transitions == nullptr) return false;
  return copySource->put(state);
}
