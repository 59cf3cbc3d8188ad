/*
 * Runs a depth-first search as a loop around a fixed pipeline. Each round takes one waiting
 * successor, backtracks the path to its parent and sends a clone of the parent through the stages,
 * which add new waiting successors or emit a pair through the reporter. The constructor fixes the
 * branches, setProperty records which optional stages to use, and prepare joins them, so
 * properties must come before prepare and prepare before put. A stop sets a flag that the loop in
 * put acts on.
 */
#include "checker/liveness_checker.h"

#include <cassert>
#include <memory>
#include <string>
#include <utility>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

std::unique_ptr<LivenessChecker> LivenessChecker::create(FilterConfiguration& registry) {
  return std::unique_ptr<LivenessChecker>(new LivenessChecker(registry));
}

// A missing optional stage gives null and is later left out of the chain; a stage with the wrong
// item types is a Bug even when optional. The returned pointer stays valid as long as members owns
// the stage.
template <class Stage>
Stage* LivenessChecker::adopt(std::unique_ptr<pipeline::Connectable> created, const char* name,
                              bool required) {
  if (created == nullptr) {
    if (required) throw Bug(std::string("The liveness search needs the stage ") + name);
    return nullptr;
  }
  std::unique_ptr<Stage> stage = pipeline::stageAs<Stage>(std::move(created));
  if (stage == nullptr) throw Bug(std::string("The stage ") + name + " has the wrong item types");
  return members.add(std::move(stage));
}

LivenessChecker::LivenessChecker(FilterConfiguration& registry) {
  using SuccessorStage = pipeline::Filter<Successor, Successor>;
  passed = adopt<PassedList>(registry.create("passed-list"), "passed-list", true);
  successors = adopt<SuccessorStage>(registry.create("successor-filter-liveness"),
                                     "successor-filter-liveness", true);
  traceStore =
      adopt<SuccessorStage>(registry.create("tracestore-filter"), "tracestore-filter", false);
  extrapolation =
      adopt<SuccessorStage>(registry.create("extrapolation-filter"), "extrapolation-filter", false);
  transitions = adopt<pipeline::Filter<SymbolicState, Successor>>(
      registry.create("transition-filter-liveness"), "transition-filter-liveness", true);

  extractor = members.add(SuccessorToSymbolicStateFilter::create());
  waiting = members.add(std::make_unique<WaitingStack>());
  restrictedDelay = members.add(std::make_unique<RestrictedDelayFilter>());
  convexDelay = members.add(std::make_unique<ConvexDelayFilter>());
  path = members.add(std::make_unique<DFSStack>(passed));
  deadlocks = members.add(std::make_unique<DeadlockDetector>(registry));
  unbounded = members.add(std::make_unique<UnboundednessDetector>());
  branching = members.add(std::make_unique<pipeline::While<Successor>>());
  progress = members.add(std::make_unique<JobProgressFilter<Successor>>());
  auto report = [this](std::pair<int, int>* pair) {
    // Noted before the pair goes out, so a sink that asks for reportedRunStart while handling it
    // gets this run.
    reportedStart = runStart;
    return next->put(pair);
  };
  reporter = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(report), std::pair<int, int>>>(
          report));

  // The branches never change, so they are connected once: the passed list (which refuses what
  // was explored before and passes the rest to the path), then the two end detectors, then the
  // expansion of the state into the waiting successors.
  branching->connect(passed);
  branching->connect(deadlocks);
  branching->connect(unbounded);
  branching->connect(extractor);
  passed->connect(path);
  extractor->connect(transitions);
  // The pipeline ends here: successors rest on the stack until the loop in put takes them, so a
  // longer path does not deepen the call stack.
  transitions->connect(waiting);
}

void LivenessChecker::setProperty(const char* key, const void* value) {
  members.setProperty(key, value);
  if (key == pipeline::kPropertyStop) {
    stop = true;
  } else if (auto givenPhi = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    // This only selects the stage; the chain is joined to it in prepare, so a new phi needs
    // another prepare.
    delay = delayStageFor(*givenPhi, convexDelay, restrictedDelay);
  } else if (auto givenStore = base::matchProperty(pipeline::kPropertyTraceStore, key, value)) {
    traced = *givenStore != nullptr;
  } else if (auto quiet = base::matchProperty(pipeline::kPropertySilent, key, value)) {
    silent = **quiet;
  }
}

void LivenessChecker::prepare() {
  if (delay == nullptr) throw Bug("The liveness search was prepared without its predicate");
  if (next == nullptr) throw Bug("The liveness search was prepared without an output");
  // In a silent run the progress stage is bypassed, so no job is needed; otherwise its put ticks
  // the job.
  entry = silent ? static_cast<pipeline::Sink<Successor>*>(successors) : progress;
  connectChain();
  path->connect(reporter);
  deadlocks->connect(reporter);
  unbounded->connect(reporter);
  members.prepare();
}

void LivenessChecker::connectChain() {
  progress->connect(successors);
  pipeline::Generator<Successor>* last = successors;
  // For example, with a trace store and no extrapolation the chain is successors, traceStore,
  // delay, branching.
  for (pipeline::Filter<Successor, Successor>* stage :
       {traced ? traceStore : nullptr, delay, extrapolation}) {
    if (stage == nullptr) continue;
    last->connect(stage);
    last = stage;
  }
  last->connect(branching);
}

bool LivenessChecker::put(Successor* initial) {
  stop = false;
  // Read before the state is handed to the delay stage, after which it no longer belongs to this
  // method.
  runStart = initial->state->traceNumber;
  // The initial state has its trace number already and was delayed by nobody: it enters at the
  // delay stage.
  delay->put(initial);
  Successor current{nullptr, noTransition(), {}};
  for (;;) {
    if (stop) {
      endRun(false);
      return true;
    }
    if (!waiting->get(&current)) {
      if (stop) continue;
      // Nothing is waiting, so the states still on the path are explored completely and may be
      // recorded as such. A stopped run must not reach this call.
      endRun(true);
      return true;
    }
    // Successors of a state that closed a loop have no parent on the path to go back to; they are
    // waiting only when no sink stopped the run at the loop.
    if (path->isLoopCloser(current.state)) continue;
    // The newest successor comes first, so states above its parent have none waiting. With path
    // s0, s1, s2 and a successor of s0, s2 and s1 are popped as explored and s0 stays on top.
    while (path->topState() != current.state) {
      assert(path->topState() != nullptr);
      path->pop(true);
    }
    // The parent must stay unchanged on the path for its other successors, so the pipeline gets a
    // clone to take over.
    current.state = current.state->clone().release();
    entry->put(&current);
  }
}

void LivenessChecker::endRun(bool finished) {
  path->popAll(finished);
  // Waiting successors point to parents on the path or among the loop closers; one left over would
  // send the next run looking for a parent that is gone.
  waiting->clear();
  path->releaseLoopClosers();
}

void LivenessChecker::cleanup() {
  // After an error in put, this returns the states the run still held; nothing is recorded, as the
  // passed list is emptied next.
  endRun(false);
  passed->clear();
}
