#include "checker/expansion_filter.h"

#include <memory>

#include "checker/filter_configuration.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

std::unique_ptr<ExpansionFilter> ExpansionFilter::create(FilterConfiguration& registry) {
  return std::unique_ptr<ExpansionFilter>(new ExpansionFilter(registry));
}

ExpansionFilter::ExpansionFilter(FilterConfiguration& registry) {
  using SuccessorStage = pipeline::Filter<Successor, Successor>;
  transition =
      registry.createInto<pipeline::Filter<SymbolicState, Successor>>("transition-filter", members);
  copy = registry.createInto<SuccessorStage>("copy-filter", members);
  successor = registry.createInto<SuccessorStage>("successor-filter", members);
  delay = registry.createInto<SuccessorStage>("delay-filter", members);
  traceStore = registry.createInto<SuccessorStage>("tracestore-filter", members);
  waiting = registry.createInto<PassedWaitingList>("passed-waiting-list", members);
}

void ExpansionFilter::setProperty(const char* key, const void* value) {
  if (key == pipeline::kPropertyStatistics) return;
  members.setProperty(key, value);
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (auto givenStore = base::matchProperty(pipeline::kPropertyTraceStore, key, value)) {
    useTraceStore = *givenStore != nullptr;
  } else if (auto reduction = base::matchProperty(pipeline::kPropertySpaceOpt, key, value)) {
    mode = **reduction;
  }
}

void ExpansionFilter::prepare() {
  if (transition == nullptr || successor == nullptr || waiting == nullptr) {
    throw Bug("ExpansionFilter needs a transition stage, a successor stage and a waiting list");
  }
  members.prepare();
  pipeline::Generator<Successor>* last = transition;
  if (copy != nullptr) {
    transition->connect(copy);
    last = copy;
  }
  last->connect([this](Successor* item) { return acceptSuccessor(item); });
  pipeline::Filter<Successor, Successor>* tail = successor;
  for (pipeline::Filter<Successor, Successor>* stage :
       {useTraceStore ? traceStore : nullptr, delay}) {
    if (stage == nullptr) continue;
    tail->connect(stage);
    tail = stage;
  }
  tail->connect(static_cast<pipeline::Sink<Successor>*>(waiting));
  waiting->connect(next);
}

bool ExpansionFilter::acceptSuccessor(Successor* item) {
  if (item == nullptr) return false;
  SymbolicState* state = item->state;
  for (Edge* const* e = item->edges; e != nullptr && *e != nullptr; ++e) {
    state->setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  const bool committed = state->isCommitted(-1);
  const bool noLoopEntry = state->noneAtLoopEntry(item->edges);
  if ((mode == 2 || committed) && (noLoopEntry || mode == 3)) return successor->put(item);
  state->recycle();
  return false;
}

void ExpansionFilter::explore(SymbolicState& state) {
  transition->put(state.clone());
  SymbolicStateReference* reference = nullptr;
  while (waiting->get(&reference)) {
    SymbolicState* replayed = system->allocateState();
    RecycleOnThrow guard(replayed);
    reference->getState(*replayed);
    reference->release(true);
    guard.release();
    transition->put(replayed);
  }
}

bool ExpansionFilter::put(SymbolicState* state) {
  RecycleOnThrow guard(state);
  if (mode != 0) explore(*state);
  guard.release();
  Successor item{state, nullptr, nullptr};
  return next->put(&item);
}
