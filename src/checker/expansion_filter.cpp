#include "checker/expansion_filter.h"

#include <memory>
#include <vector>

#include "checker/filter_configuration.h"
#include "model/channel_table.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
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
  } else if (key == pipeline::kPropertyStop) {
    stopped = true;
  } else if (key == pipeline::kPropertyCheckTrace) {
    checkTrace = true;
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
  last->connect([this](Successor* item) { return acceptCandidate(item); });
  successor->connect([this](Successor* item) { return acceptUnkept(item); });
  unkept = static_cast<pipeline::Sink<Successor>*>(waiting);
  for (pipeline::Filter<Successor, Successor>* stage :
       {delay, useTraceStore ? traceStore : nullptr}) {
    if (stage == nullptr) continue;
    stage->connect(unkept);
    unkept = stage;
  }
  waiting->connect(next);
}

// Only a transition whose successor the reduction may have dropped goes through the successor
// stage: the updates of the others, which the search kept and explores itself, must not run here,
// where a failing one would fail the reused search. The targets are judged with the sources put
// back before the successor stage reads them. A broadcast may move fewer receivers than the
// transition lists, so it always goes through.
bool ExpansionFilter::acceptCandidate(Successor* item) {
  if (item == nullptr || mayBeUnkept(*item)) return successor->put(item);
  item->state->recycle();
  return false;
}

bool ExpansionFilter::mayBeUnkept(const Successor& item) const {
  if (mode == 3) return true;
  const std::vector<ChannelRecord>& channels = channelTable();
  for (Edge* const* e = item.edges; e != nullptr && *e != nullptr; ++e) {
    for (int32_t channel : (*e)->getChannels()) {
      const uint32_t id = static_cast<uint32_t>(channel < 0 ? -channel : channel);
      if (id >= 1 && id <= channels.size() && channels[id - 1].broadcast) return true;
    }
  }
  SymbolicState& state = *item.state;
  const auto moveAlong = [&](Location* Edge::*end) {
    for (Edge* const* e = item.edges; e != nullptr && *e != nullptr; ++e) {
      state.setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->*end);
    }
  };
  moveAlong(&Edge::target);
  const bool committed = state.isCommitted(-1);
  const bool noLoopEntry = state.noneAtLoopEntry(item.edges);
  moveAlong(&Edge::source);
  return (mode == 2 || committed) && noLoopEntry;
}

bool ExpansionFilter::acceptUnkept(Successor* item) {
  if (item->state->storeFlag == 0) return unkept->put(item);
  item->state->recycle();
  return false;
}

void ExpansionFilter::explore(OwnedState state) {
  transition->put(state.release());
  SymbolicStateReference* reference = nullptr;
  while (waiting->get(&reference)) {
    if (!mayGoOn()) {
      reference->release(true);
      continue;
    }
    OwnedState replayed = system->allocateState();
    reference->getState(*replayed);
    reference->release(true);
    transition->put(replayed.release());
  }
}

// Exploring where nothing was dropped would find nothing, but it would evaluate the state's guards
// and updates once more, and one that fails would end the reused search with its error where a
// fresh search may meet the query's target first.
bool ExpansionFilter::mayHaveDropped() const {
  if (mode == 1) return system == nullptr || system->getLocationTable().anyCommitted();
  return mode != 0;
}

bool ExpansionFilter::put(SymbolicState* state) {
  OwnedState origin(state);
  stopped = false;
  if (mayHaveDropped()) explore(std::move(origin));
  return true;
}
