/*
 * Wires the exploration stages of a reachability query into one pipeline and drives the search
 * through it. Properties come first, because prepare reads them to choose the head, the optional
 * stages and the query stage; put then replays a stored exploration and, if no stop stands,
 * searches from the initial successor. Both loops take a state from the passed/waiting list, push
 * it into a stage and then look at the shared stop flag, which setProperty raises while that push
 * is still running. Under check trace a raised stop goes through checkTrace, which may clear the
 * flag so that the same loop carries on.
 */
#include "checker/reachability_filter.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <vector>

#include "base/debug_stream.h"
#include "base/settings.h"
#include "checker/expansion_filter.h"
#include "checker/filter_configuration.h"
#include "checker/property_builder.h"
#include "checker/trace_generation.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"
#include "pipeline/sorting_filter.h"

namespace {

// Gives the search's own copies of states back to their pool when the search ends, however it
// ends.
class ReleaseOnExit {
 public:
  ReleaseOnExit(OwnedState& startSlot, std::vector<OwnedState>& targetList)
      : slot(startSlot), targets(targetList) {}
  ~ReleaseOnExit() {
    slot.reset();
    targets.clear();
  }
  ReleaseOnExit(const ReleaseOnExit&) = delete;
  ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

 private:
  // Both references name members of the filter, which outlives a search; without the release the
  // copies would be held until the next put or the filter's end.
  OwnedState& slot;
  std::vector<OwnedState>& targets;
};

// A null pointer reads as false, so a null value for kPropertySilent turns silent off.
bool flagBehind(const bool* flag) { return flag != nullptr && *flag; }

// Looked up at each setting, so a test can switch the dumps on and off between two searches.
bool dumpRequested() { return base::settings().dumpState; }

using SuccessorStage = pipeline::Filter<Successor, Successor>;

// Connects the present stages of `chain` one after the other; the last present one (or `from`
// when none is) is returned.
template <class T>
pipeline::Generator<T>* connectChain(pipeline::Generator<T>* from,
                                     std::initializer_list<pipeline::Filter<T, T>*> chain) {
  // Skipping nulls lets a caller write an optional stage as a conditional entry: from A, the chain
  // {null, B, null} gives A -> B and returns B, ready for the next connect.
  for (pipeline::Filter<T, T>* stage : chain) {
    if (stage == nullptr) continue;
    from->connect(stage);
    from = stage;
  }
  return from;
}

}  // namespace

std::unique_ptr<ReachabilityFilter> ReachabilityFilter::create(FilterConfiguration& registry) {
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<ReachabilityFilter>(new ReachabilityFilter(registry));
}

ReachabilityFilter::ReachabilityFilter(FilterConfiguration& configuration)
    : registry(configuration) {
  canonize = registry.createInto<SuccessorStage>("canonize-filter", members);
  extrapolation = registry.createInto<SuccessorStage>("extrapolation-filter", members);
  expansion = registry.createInto<ExpansionFilter>("expansion-filter", members);
  delay = registry.createInto<SuccessorStage>("delay-filter", members);
  query = registry.createInto<SuccessorStage>("query-filter", members);
  polyhedra = registry.createInto<SuccessorStage>("polyhedra-filter", members);
  successor = registry.createInto<SuccessorStage>("successor-filter", members);
  transition =
      registry.createInto<pipeline::Filter<SymbolicState, Successor>>("transition-filter", members);
  progress = registry.createInto<pipeline::Filter<SymbolicState, SymbolicState>>("progress-filter",
                                                                                 members);
  traceStoreStage = registry.createInto<SuccessorStage>("tracestore-filter", members);
  sorting = registry.createInto<SortingFilter>("sorting-filter", members);
  copy = registry.createInto<SuccessorStage>("copy-filter", members);
  symmetry = registry.createInto<SuccessorStage>("symmetry-filter", members);
  list = registry.createInto<PassedWaitingList>("passed-waiting-list", members);
  distance = registry.createInto<SuccessorStage>("distance-filter", members);
  // Both bound stages are built whatever the query is, since the job's kind is known only once
  // setProperty has run; queryStage picks between them later.
  sup = members.add(std::make_unique<ReachabilitySup>());
  inf = members.add(std::make_unique<ReachabilityInf>());
  // Needs sorting to be assigned already. It is built even when sorting is null: it then still
  // starts the state chain, but prepare picks a later stage as head.
  observable = members.add(std::make_unique<pipeline::ObservableFilter<SymbolicState>>(sorting));
}

void ReachabilityFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (auto givenExpression =
                 base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    expression = *givenExpression;
  } else if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) {
    job = *givenJob;
    // A null job clears both flags, which brings the search back to the plain query stage.
    isSup = job != nullptr && job->kind == PropertyKind::kSup;
    isInf = job != nullptr && job->kind == PropertyKind::kInf;
  } else if (auto givenStore = base::matchProperty(pipeline::kPropertyTraceStore, key, value)) {
    traceStore = *givenStore;
    hasTraceStore = *givenStore != nullptr;
  } else if (auto quiet = base::matchProperty(pipeline::kPropertySilent, key, value)) {
    silent = flagBehind(*quiet);
  } else if (auto onPolyhedra = base::matchProperty(pipeline::kPropertyUsePolyhedra, key, value)) {
    usePolyhedra = flagBehind(*onPolyhedra);
  } else if (key == pipeline::kPropertyTargetOrder) {
    // Setting the key is enough: its value is not read, and no later setting here switches the
    // flag off.
    targetOrder = true;
  } else if (key == pipeline::kPropertyCheckTrace) {
    checkTraceRequested = true;
  } else if (auto reached = base::matchProperty(pipeline::kPropertyReachedState, key, value)) {
    if (*reached != nullptr && dumpRequested()) dumpReachedState(**reached);
    // The stop stage lets a later target of the same expansion replace this one: the trace check
    // needs them all.
    if (*reached != nullptr && checkTraceRequested) {
      // The clone stays usable when the stop stage drops or replaces the state it holds.
      reportedTargets.push_back(const_cast<SymbolicState*>(*reached)->clone());
    }
  } else if (auto cost = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
    if (*cost != nullptr && dumpRequested()) base::debugStream() << "cost=" << **cost << '\n';
  } else if (key == pipeline::kPropertyStop) {
    // The loops see the flag only after the current put returns, so one expansion can still report
    // further targets.
    stop = true;
  }
  CompoundFilter::setProperty(key, value);
}

void ReachabilityFilter::dumpReachedState(const SymbolicState& state) const {
  auto& printable = const_cast<SymbolicState&>(state);
  std::ostream& out = base::debugStream();
  out << "Reached:\n";
  printable.print(out);
  const SystemClockAccessor clocks(*printable.getSystem(), printable);
  out << state.getZone().toString(clocks) << '\n';
}

pipeline::Filter<Successor, Successor>* ReachabilityFilter::queryStage() const {
  if (isSup) return sup;
  if (isInf) return inf;
  return query;
}

void ReachabilityFilter::prepare() {
  if (transition == nullptr || list == nullptr) {
    throw Bug("ReachabilityFilter needs a transition stage and a passed-waiting list");
  }
  // The head must fit the chain that connectExplorationChain builds, observable -> [progress] ->
  // transition. Each later choice enters that chain further down, and both places leave progress
  // out when silent.
  if (sorting != nullptr) {
    head = observable;
  } else if (!silent && progress != nullptr) {
    head = progress;
  } else {
    head = transition;
  }
  const bool polyhedraCheck = job != nullptr && usePolyhedra && !isSup && !isInf && hasTraceStore &&
                              !containsDeadlock(job->formula);
  if (job != nullptr) job->setPolyhedraConfirm(polyhedraCheck);
  // Decided by what the job reports back, so that the wiring and the job agree on whether the
  // confirmation takes place.
  SuccessorStage* checked = job != nullptr && job->hasPolyhedraConfirm() ? polyhedra : nullptr;

  connectExplorationChain();
  pipeline::Generator<Successor>* tail = connectChain<Successor>(list, {queryStage(), checked});
  tail->connect(next);
  replayTarget = next;
  // The last present entry wins, so the stages are listed from back to front: with both present
  // the target is the query stage, with only polyhedra it is that one, and with neither it stays
  // the connected stop stage.
  for (SuccessorStage* stage : {checked, queryStage()}) {
    if (stage != nullptr) replayTarget = stage;
  }
  if (expansion != nullptr) expansion->connect(replayTarget);
  CompoundFilter::prepare();
}

void ReachabilityFilter::connectExplorationChain() {
  pipeline::Generator<SymbolicState>* states =
      connectChain<SymbolicState>(observable, {silent ? nullptr : progress});
  states->connect(transition);
  // The flags are read once, here: setting silent, the target order or the trace store after
  // prepare leaves the wiring as it was.
  pipeline::Generator<Successor>* tail =
      connectChain<Successor>(transition, {copy, successor, targetOrder ? distance : nullptr,
                                           sorting, hasTraceStore ? traceStoreStage : nullptr,
                                           delay, canonize, symmetry, extrapolation});
  // The list has two roles, and the cast picks its receiving side: it ends this chain as a sink
  // and starts the query chain as a generator.
  tail->connect(static_cast<pipeline::Sink<Successor>*>(list));
}

OwnedState ReachabilityFilter::takeState(SymbolicStateReference& reference,
                                         bool discardWhenUnkept) {
  OwnedState state = system->allocateState();
  reference.getState(*state);
  // Must follow getState, which fills the storeFlag tested here. Only the search passes true, so a
  // replay does not ask for any stored state to be discarded.
  reference.release(discardWhenUnkept && state->storeFlag == 0);
  return state;
}

// Every stored state is judged before anything is explored from any of them: exploring can fail (an
// update that cannot be evaluated), and a target among the stored states must then be found
// whatever order the store enumerates them in, as a fresh search would find it.
bool ReachabilityFilter::replayStoredStates() {
  std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored = list->enumerate();
  // There is no exploration to reuse, so put goes on to a fresh search.
  if (stored == nullptr) return false;
  forEachStoredState(*stored, [this](OwnedState state) {
    Successor item{state.release(), nullptr, nullptr};
    replayTarget->put(&item);
  });
  if (stop || expansion == nullptr || !expansion->mayHaveDropped()) return stop;
  // A waiting state was never explored: the search explores it, and meets what the reduction
  // would drop from it, in its own order, where a fresh search would.
  stored = list->enumerateExplored();
  if (stored != nullptr) {
    forEachStoredState(*stored, [this](OwnedState state) { expansion->put(state.release()); });
  }
  return stop;
}

void ReachabilityFilter::forEachStoredState(pipeline::Source<SymbolicStateReference*>& stored,
                                            const std::function<void(OwnedState)>& visit) {
  SymbolicStateReference* reference = nullptr;
  // Testing stop first keeps the loop from drawing a reference that it would then neither visit
  // nor release.
  while (!stop && stored.get(&reference)) {
    visit(takeState(*reference, false));
    // This may clear stop, and the loop then goes on with the next stored state.
    if (stop && checkTraceRequested) checkTrace();
  }
}

void ReachabilityFilter::searchFrom(Successor* initial) {
  // takeState asks for a discard only at flag 0, so 1 marks the initial state as one to keep.
  initial->state->storeFlag = 1;
  pipeline::Sink<Successor>* entry = static_cast<pipeline::Sink<Successor>*>(list);
  // Walks from the list back towards delay, so the earliest present stage becomes the entry. With
  // only canonize and extrapolation present, entry is first extrapolation, then canonize, and the
  // state runs canonize -> extrapolation -> list. The stages before delay are bypassed, as no
  // transition led to this state.
  for (SuccessorStage* stage : {extrapolation, symmetry, canonize, delay}) {
    if (stage != nullptr) entry = stage;
  }
  entry->put(initial);
  SymbolicStateReference* reference = nullptr;
  while (!stop && list->get(&reference)) {
    head->put(takeState(*reference, true).release());
    if (stop && checkTraceRequested) checkTrace();
  }
}

void ReachabilityFilter::checkTrace() {
  std::vector<OwnedState> targets;
  // Emptying the member first lets a resumed search collect its targets afresh, while the local
  // vector gives the old copies back on each way out.
  targets.swap(reportedTargets);
  // With nothing to replay, the stop stands unchecked.
  if (targets.empty() || traceStore.isNull()) return;
  // With A, B and C reported in that order, C is replayed first. If it fails and B passes, B
  // replaces C in the stop stage and A is not replayed.
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
    if (!traceIsReal(**target)) continue;
    if (target != targets.rbegin()) {
      // The stop stage keeps this one instead, and reports it again.
      Successor real{target->release(), noTransition(), nullptr};
      next->put(&real);
      // The put above makes the stop stage report the state again, which adds another clone to the
      // list through setProperty.
      reportedTargets.clear();
    }
    return;
  }
  stop = false;
  withdrew = true;
  // The stop stage drops the state it kept.
  next->put(nullptr);
}

bool ReachabilityFilter::traceIsReal(const SymbolicState& target) {
  // The replay gets its own copy, because start must stay unchanged for the next target.
  const OwnedState initial = start->clone();
  const ObjectRef<Trace> trace = traceStore->createTraceFromRoot(target.traceNumber);
  return !generateTrace(registry, *initial, *trace, expression.get()).isNull();
}

bool ReachabilityFilter::put(Successor* initial) {
  stop = false;
  withdrew = false;
  reportedTargets.clear();
  // Owns the state during the replay, so an early return or an exception gives it back to the
  // pool.
  OwnedState given(initial->state);
  // Copied now because the search hands the original over to the stages.
  start = given->clone();
  const ReleaseOnExit release(start, reportedTargets);
  // A stop that survived the replay (and its trace check) ends the search, so the fresh search
  // never takes the initial state over.
  if (replayStoredStates()) return true;
  // Gives up ownership only: initial->state still points at the state, and searchFrom passes it
  // on.
  given.release();
  searchFrom(initial);
  // The result says nothing about reachability; that answer lies with the stop stage.
  return true;
}
