/*
 * Wires the stages into a loop that closes through a stack, not a call: expanding a state leaves
 * records on the waiting stack, and the driver feeds them back to the successor stage one at a
 * time, first backtracking the path to the state each belongs to. When no record is left, the path
 * is emptied and an enlarged state, if there is one, becomes the root of the next round.
 * Properties and the connection to the stop stage must come before prepare, which builds the
 * wiring from them.
 */
#include "checker/robust_reachability.h"

#include <initializer_list>
#include <memory>

#include "checker/filter_configuration.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

using SuccessorStage = pipeline::Filter<Successor, Successor>;

// Sits before the transition stage, which returns the state it expands to the pool when it
// throws. That state belongs to the top of the path, so the path must let go of it, or cleaning up
// after the exception would return it to the pool a second time.
class ExpansionGuard : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
 public:
  explicit ExpansionGuard(RobustDFSStack& pathStack) : path(pathStack) {}

  bool put(SymbolicState* state) override {
    try {
      return next->put(state);
    } catch (...) {
      path.disown(state);
      throw;
    }
  }

 private:
  RobustDFSStack& path;
};

// Connects the present stages one after the other; the last present one (or `from`) is returned.
pipeline::Generator<Successor>* connectChain(pipeline::Generator<Successor>* from,
                                             std::initializer_list<SuccessorStage*> chain) {
  for (SuccessorStage* stage : chain) {
    if (stage == nullptr) continue;
    from->connect(stage);
    from = stage;
  }
  return from;
}

}  // namespace

bool StateDuplicator::put(Successor* item) {
  // The path still owns the original state, so this branch needs one of its own to give away. The
  // record itself dies on return; only the state may be kept.
  Successor copy{item->state->clone().release(), item->edges, item->constraint};
  return next->put(&copy);
}

std::unique_ptr<RobustReachabilityChecker> RobustReachabilityChecker::create(
    FilterConfiguration& registry) {
  // The constructor is private, which std::make_unique cannot call.
  return std::unique_ptr<RobustReachabilityChecker>(new RobustReachabilityChecker(registry));
}

RobustReachabilityChecker::RobustReachabilityChecker(FilterConfiguration& registry) {
  passed = registry.createInto<PassedList>("passed-list", members);
  successor = registry.createInto<SuccessorStage>("successor-filter", members);
  traceStoreStage = registry.createInto<SuccessorStage>("tracestore-filter", members);
  transition =
      registry.createInto<pipeline::Filter<SymbolicState, Successor>>("transition-filter", members);
  delay = registry.createInto<SuccessorStage>("delay-filter", members);
  query = registry.createInto<SuccessorStage>("query-filter", members);
  extrapolation = registry.createInto<SuccessorStage>("extrapolation-filter", members);
  progress = members.add(std::make_unique<JobProgressFilter<Successor>>());
  stateStage = members.add(SuccessorToSymbolicStateFilter::create());
  waiting = members.add(std::make_unique<RWaitingStack>());
  restart = members.add(std::make_unique<RWaitingStack>());
  // The path holds the passed list by reference, so without a list both it and the guard stay
  // null; prepare then throws before wiring them.
  if (passed != nullptr) {
    path = members.add(std::make_unique<RobustDFSStack>(registry, *passed, *waiting, *restart));
    expansionGuard = members.add(std::make_unique<ExpansionGuard>(*path));
  }
  fanOut = members.add(std::make_unique<pipeline::While<Successor>>());
  duplicator = members.add(std::make_unique<StateDuplicator>());
}

void RobustReachabilityChecker::setProperty(const char* key, const void* value) {
  // Compared by address: the caller must pass the constant itself, not an equal string.
  if (key == pipeline::kPropertyStop) {
    stop = true;
  } else if (key == pipeline::kPropertyTraceStore) {
    hasTraceStore = value != nullptr;
  } else if (auto quiet = base::matchProperty(pipeline::kPropertySilent, key, value)) {
    silent = **quiet;
  }
  CompoundFilter::setProperty(key, value);
}

void RobustReachabilityChecker::prepare() {
  if (successor == nullptr || transition == nullptr || passed == nullptr) {
    throw Bug(
        "RobustReachabilityChecker needs a successor stage, a transition stage and a "
        "passed list");
  }
  wire();
  // With extrapolation switched off by the options there is no stage to carry the drift; the
  // enlargement of cycles still applies.
  static const bool kDrift = true;
  // The property travels as an address, so the value is static and outlives this call.
  if (extrapolation != nullptr) extrapolation->setProperty(pipeline::kPropertyHalskDrift, &kDrift);
  CompoundFilter::prepare();
}

void RobustReachabilityChecker::wire() {
  // A silent search with neither trace store nor delay gives successor -> extrapolation; if
  // extrapolation is absent too, the tail is the successor stage itself.
  pipeline::Generator<Successor>* tail =
      connectChain(successor, {silent ? nullptr : progress,
                               hasTraceStore ? traceStoreStage : nullptr, delay, extrapolation});
  tail->connect(static_cast<pipeline::Sink<Successor>*>(passed));
  passed->connect(path);
  path->connect(fanOut);

  fanOut->connect(stateStage);
  stateStage->connect(expansionGuard);
  expansionGuard->connect(transition);
  transition->connect(waiting);

  fanOut->connect(duplicator);
  // Without a query stage the duplicator feeds the stop stage directly.
  connectChain(duplicator, {query})->connect(next);
}

void RobustReachabilityChecker::cleanup() {
  if (path != nullptr) {
    emptyPath(false);
    passed->clear();
  }
  // Waiting records only point at states the path owned, so they are just discarded, while restart
  // records own theirs and must recycle them.
  waiting->clear();
  dropRestarts();
  CompoundFilter::cleanup();
}

bool RobustReachabilityChecker::put(Successor* initial) {
  stop = false;
  RSuccessor first;
  first.state = initial->state;
  first.edges = initial->edges;
  // The last present stage in the list wins: delay, else extrapolation, else the passed list. The
  // initial state has no transition to apply, so it enters behind the successor stage.
  pipeline::Sink<Successor>* entry = passed;
  for (SuccessorStage* stage : {extrapolation, delay}) {
    if (stage != nullptr) entry = stage;
  }
  entry->put(&first);
  for (;;) {
    exploreWaiting();
    emptyPath(true);
    RSuccessor root;
    // The stop flag is tested first so that no record is taken after a stop; a state taken here
    // and not passed on would never return to the pool.
    if (stop || !restart->get(&root)) break;
    // An enlarged state is recorded and, unless covered, explored again as a new root.
    passed->put(&root);
  }
  // After a stop, leftover records point at states already popped, and the next run must not meet
  // them.
  waiting->clear();
  dropRestarts();
  return true;
}

void RobustReachabilityChecker::exploreWaiting() {
  RSuccessor record;
  while (!stop && waiting->get(&record)) {
    // With A, B, C on the path and a record of A, C and B are popped and recorded as passed.
    while (!path->topHolds(record.state)) {
      if (path->empty()) throw Bug("Waiting record of a state that is not on the path");
      path->pop(true);
    }
    // The stages take over the state they are given, but the path keeps this one for its remaining
    // transitions, so a clone goes in.
    record.state = record.state->clone().release();
    successor->put(&record);
  }
}

void RobustReachabilityChecker::emptyPath(bool remember) {
  while (!path->empty()) path->pop(remember);
}

void RobustReachabilityChecker::dropRestarts() {
  RSuccessor record;
  while (restart->get(&record)) record.state->recycle();
}
