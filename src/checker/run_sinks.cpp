/*
 * Receives what a search reports and keeps the answer for reading after the run. The state sinks
 * share one owned state and one cost: a non-null put takes ownership of the incoming state, then
 * keeps it or lets it go. Properties go to the stage as addresses, some of them into the sink, so
 * the sink must outlive their use.
 */
#include "checker/run_sinks.h"

#include "model/symbolic_state.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

const bool kTrue = true;

}  // namespace

StopSink::StopSink(pipeline::Connectable* listener, CostFunction costMeasure)
    : stage(listener), costFunction(costMeasure) {}

int32_t StopSink::costOf(SymbolicState* candidate) const {
  return costFunction != nullptr ? costFunction(candidate) : 0;
}

void StopSink::reportStop() {
  if (stage == nullptr) return;
  stage->setProperty(pipeline::kPropertyStop, &kTrue);
  stage->setProperty(pipeline::kPropertyReachedState, state.get());
}

bool StopSink::put(Successor* item) {
  if (item == nullptr) {
    keep(nullptr);
    return false;
  }
  keep(OwnedState(item->state));
  if (costFunction != nullptr) cost = costFunction(state.get());
  reportStop();
  return true;
}

MinCostSink::MinCostSink(pipeline::Connectable* listener, CostFunction costMeasure)
    : StopSink(listener, costMeasure) {
  // The base class's starting cost of 0 would turn away every state costing 0 or more.
  cost = kWorstCost;
  if (listener != nullptr) listener->setProperty(pipeline::kPropertyMinCost, &cost);
}

bool MinCostSink::put(Successor* item) {
  if (item == nullptr) return StopSink::put(item);
  OwnedState candidate(item->state);
  const int32_t candidateCost = costOf(candidate.get());
  // Ties keep the earlier state: with a best of 7, another 7 is dropped as candidate goes out of
  // scope, while a 5 replaces it.
  if (candidateCost >= cost) return true;
  cost = candidateCost;
  keep(std::move(candidate));
  if (stage != nullptr) stage->setProperty(pipeline::kPropertyMinCost, &cost);
  return true;
}

MaxCostSink::MaxCostSink(pipeline::Connectable* listener, CostFunction costMeasure)
    : StopSink(listener, costMeasure) {
  // The start is negative here, so a first state of cost 0 already counts as dearer.
  cost = kWorstCost;
}

bool MaxCostSink::put(Successor* item) {
  if (item == nullptr) return StopSink::put(item);
  OwnedState candidate(item->state);
  const int32_t candidateCost = costOf(candidate.get());
  if (candidateCost <= cost) return true;
  cost = candidateCost;
  keep(std::move(candidate));
  return true;
}

bool TraceStopSink::put(std::pair<int, int>* item) {
  found = true;
  traces = *item;
  if (stage != nullptr) stage->setProperty(pipeline::kPropertyStop, &kTrue);
  return true;
}

bool CollectSuccessorSink::put(Successor* item) {
  // The copy stage ends each group with a null item, which carries nothing to collect.
  if (item == nullptr) return true;
  // A null transition is stored as noTransition(), so list entries never start from a null vector.
  Edge* const* edges = item->edges != nullptr ? item->edges : noTransition();
  list.push_back({item->state, internEdgeVector(edges), nullptr});
  return true;
}
