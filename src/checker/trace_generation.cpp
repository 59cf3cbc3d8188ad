#include "checker/trace_generation.h"

#include <cassert>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

#include "checker/model_checker.h"
#include "model/exceptions.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/pipeline.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"
#include "pipeline/successor_filter.h"

Path::Path(ObjectRef<Path> previous, Transition taken, OwnedState reached)
    : transition(taken), state(std::move(reached)) {
  if (!previous.isNull()) {
    previous->addRef();
    parent.reset(previous.get());
  }
}

Path::~Path() {
  std::unique_ptr<Path, ReleaseReference> ancestor = std::move(parent);
  while (ancestor != nullptr && ancestor->refCount() == 1) {
    // The ancestor dies on this assignment with its parent already taken, so its own destructor
    // has nothing to unwind.
    std::unique_ptr<Path, ReleaseReference> above = std::move(ancestor->parent);
    ancestor = std::move(above);
  }
}

Path* Path::linkBackwards(Path* last) {
  Path* child = last;
  while (child->parent != nullptr) {
    child->parent->next = child;
    child = child->parent.get();
  }
  return child;
}

namespace {

using SuccessorStage = pipeline::Filter<Successor, Successor>;

// Drops every path that an earlier one includes or equals, and every earlier path that a later one
// includes.
void prune(PathList& frontier) {
  for (auto i = frontier.begin(); i != frontier.end();) {
    bool included = false;
    for (auto j = std::next(i); j != frontier.end() && !included;) {
      switch ((*i)->getState().relation((*j)->getState())) {
        case 1:  // i includes j
        case 3:  // equal
          j = frontier.erase(j);
          break;
        case 2:  // j includes i
          included = true;
          break;
        default: ++j; break;
      }
    }
    i = included ? frontier.erase(i) : std::next(i);
  }
}

// The stages of one replay, wired from the registry, and the working frontier they append to.
//
// Plain mode: successor -> delay -> append. When the System has priorities, or clock guards on
// broadcast receivers, the successor by a transition depends on the other enabled transitions, so
// every transition of the source is computed and only the step's one is kept:
// transition -> copy -> successor -> by-transition -> delay -> append.
class Replay {
 public:
  Replay(FilterConfiguration& registry, System& system);
  Replay(const Replay&) = delete;
  Replay& operator=(const Replay&) = delete;

  PathList& frontier() { return working; }

  // The delayed initial state, one path per member of its zone, without parent.
  void seed(SymbolicState& initial);
  // Replaces the working frontier by the successors of its paths by `step`, without the paths an
  // earlier one includes.
  void advance(Transition step);
  // The first path, in frontier order, whose state satisfies `expression` (any when null); none
  // when no path does.
  ObjectRef<Path> choose(Expression* expression) const;

 private:
  struct AppendToFrontier {
    Replay* replay;
    bool operator()(Successor* item) const { return replay->append(item); }
  };

  void wire();
  // Puts the successor of a copy of `from`'s state by `step` into the pipeline; the new paths take
  // `from` as parent.
  void expand(const ObjectRef<Path>& from, Transition step);
  bool append(Successor* item);

  pipeline::ConnectableCollection stages;
  SuccessorStage* delay = nullptr;
  SuccessorStage* successor = nullptr;
  SuccessorStage* copy = nullptr;
  pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
  FilterSuccessorByTransition* byTransition = nullptr;  // present in priority mode only
  pipeline::Sink<Successor>* sink = nullptr;
  // Where an expanded state enters in plain mode, and where the seed enters.
  pipeline::Sink<Successor>* successorEntry = nullptr;
  pipeline::Sink<Successor>* delayEntry = nullptr;

  PathList working;
  ObjectRef<Path> parent;  // the path being expanded; none while seeding
};

Replay::Replay(FilterConfiguration& registry, System& system) {
  delay = registry.createInto<SuccessorStage>("delay-filter", stages);
  successor = registry.createInto<SuccessorStage>("successor-filter", stages);
  if (system.hasPriorities || system.hasBroadcastReceiveClockGuards) {
    copy = registry.createInto<SuccessorStage>("copy-filter", stages);
    using TransitionStage = pipeline::Filter<SymbolicState, Successor>;
    transitions = registry.createInto<TransitionStage>("transition-filter", stages);
    if (transitions == nullptr) throw Bug("Trace generation needs a transition stage");
    byTransition = stages.add(std::make_unique<FilterSuccessorByTransition>());
  }
  sink = stages.add(std::make_unique<pipeline::FunctionToSinkAdapter<AppendToFrontier, Successor>>(
      AppendToFrontier{this}));
  stages.setProperty(pipeline::kPropertySystem, &system);
  wire();
  stages.prepare();
}

// Connects the present stages one after the other, ending in the append sink; the first present
// one is returned (the sink when none is).
pipeline::Sink<Successor>* chainInto(std::initializer_list<SuccessorStage*> chain,
                                     pipeline::Sink<Successor>* end) {
  pipeline::Sink<Successor>* entry = end;
  for (auto stage = std::rbegin(chain); stage != std::rend(chain); ++stage) {
    if (*stage == nullptr) continue;
    (*stage)->connect(entry);
    entry = *stage;
  }
  return entry;
}

void Replay::wire() {
  delayEntry = chainInto({delay}, sink);
  successorEntry = chainInto({copy, successor, byTransition}, delayEntry);
  if (transitions != nullptr) transitions->connect(successorEntry);
}

void Replay::seed(SymbolicState& initial) {
  Successor item{initial.clone().release(), noTransition(), nullptr};
  delayEntry->put(&item);
}

void Replay::advance(Transition step) {
  PathList sources;
  sources.swap(working);
  while (!sources.empty()) {
    ObjectRef<Path> from = std::move(sources.front());
    sources.pop_front();
    expand(from, step);
  }
  prune(working);
}

void Replay::expand(const ObjectRef<Path>& from, Transition step) {
  parent = from;
  if (byTransition != nullptr) byTransition->setTransition(step);
  OwnedState source = from->getState().clone();
  if (transitions != nullptr) {
    transitions->put(source.release());
  } else {
    Successor item{source.release(), step, nullptr};
    successorEntry->put(&item);
    // Ends the group, for a successor stage that buffers the transitions of one source.
    if (successor != nullptr) successor->put(nullptr);
  }
  parent.reset();
}

bool Replay::append(Successor* item) {
  if (item == nullptr) return true;
  OwnedState state(item->state);
  const Transition transition = internEdgeVector(item->edges);
  assert(!state->zone.isEmpty() && "the delay stage drops empty successors");
  const dbm::MemberNode* first = state->zone.first();
  for (const dbm::MemberNode* member = first->next; member != nullptr; member = member->next) {
    OwnedState part = state->cloneDiscrete();
    part->zone.assignDbm(member->dbm);
    ObjectRef<Path> path(new Path(parent, transition, std::move(part)));
    working.push_back(std::move(path));
  }
  // A copy of the handle: the member lives in the federation that the assignment replaces.
  const dbm::dbm_t firstMember = first->dbm;
  state->zone.assignDbm(firstMember);
  ObjectRef<Path> path(new Path(parent, transition, std::move(state)));
  working.push_back(std::move(path));
  return true;
}

ObjectRef<Path> Replay::choose(Expression* expression) const {
  for (const ObjectRef<Path>& path : working) {
    if (expression == nullptr) return path;
    // Clock expressions narrow the zone they are evaluated on.
    const OwnedState probe = path->getState().clone();
    if (expression->evaluate(*probe) != 0) return path;
  }
  return nullptr;
}

}  // namespace

ObjectRef<Path> generateTrace(FilterConfiguration& registry, SymbolicState& initial, Trace& trace,
                              Expression* expression) {
  Replay replay(registry, *initial.getSystem());
  replay.seed(initial);
  for (trace.reset(); !trace.atEnd(); trace.next()) {
    replay.advance(trace.current());
    // A trace that cannot be replayed (a path of an over-approximation, or one from a state the
    // client sent) is a refusal of the request, not a fault of the checker: the caller answers
    // that no trace can be generated.
    if (replay.frontier().empty()) return nullptr;
  }
  return replay.choose(expression);
}

PathList replayTrace(FilterConfiguration& registry, SymbolicState& initial, Trace& trace) {
  Replay replay(registry, *initial.getSystem());
  PathList& working = replay.frontier();
  replay.seed(initial);
  for (trace.reset(); !trace.atEnd() && !working.empty(); trace.next()) {
    replay.advance(trace.current());
  }
  PathList reached;
  reached.swap(working);
  return reached;
}

ObjectRef<Path> ModelChecker::generatePath(SymbolicState& start, ObjectRef<Trace> trace,
                                           ObjectRef<Expression> expression) {
  return generateTrace(getFilterConfiguration(), start, *trace, expression.get());
}
