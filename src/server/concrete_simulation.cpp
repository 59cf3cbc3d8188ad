#include "server/concrete_simulation.h"

#include <memory>
#include <sstream>
#include <utility>

#include "checker/abstract_job.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "server/concrete_transitions.h"
#include "server/concrete_wire.h"
#include "server/model_loading.h"
#include "server/protocol_error.h"

namespace {

using SuccessorStage = pipeline::Filter<Successor, Successor>;
using TransitionStage = pipeline::Filter<SymbolicState, Successor>;

// The registry's successor stage, except the broadcast one: that stage keeps broadcast items (and
// their states) until the end of the source state and answers for them before their successors
// exist, while the windows of a transition are measured on its successor as soon as it is handed
// on. The plain stage takes the broadcast with exactly the receivers the item names, which is the
// transition whose windows are written.
SuccessorStage* takeSuccessorStage(FilterConfiguration& registry,
                                   pipeline::ConnectableCollection& stages) {
  std::unique_ptr<pipeline::Connectable> stage = registry.create("successor-filter");
  if (dynamic_cast<SuccessorFilterBroadcast*>(stage.get()) != nullptr) {
    stage = SuccessorFilter::create();
  }
  return stages.add(pipeline::stageAs<SuccessorStage>(std::move(stage)));
}

// transition-filter -> copy-filter -> PrintConcreteTransitionFilter -> successor-filter ->
// SuccessorSink, the registry's stages it lacks left out.
class WindowPipeline {
 public:
  WindowPipeline(FilterConfiguration& registry, System& system, std::ostream& out,
                 ConcreteState& concrete) {
    transitions = registry.createInto<TransitionStage>("transition-filter", stages);
    SuccessorStage* successor = takeSuccessorStage(registry, stages);
    SuccessorStage* copy = registry.createInto<SuccessorStage>("copy-filter", stages);
    auto* print = stages.add(std::make_unique<PrintConcreteTransitionFilter>(out, concrete));
    auto* sink = stages.add(std::make_unique<SuccessorSink>());
    pipeline::Sink<Successor>* afterPrint = sink;
    if (successor != nullptr) {
      successor->connect(sink);
      afterPrint = successor;
    }
    print->connect(afterPrint);
    pipeline::Sink<Successor>* first = print;
    if (copy != nullptr) {
      copy->connect(print);
      first = copy;
    }
    if (transitions != nullptr) transitions->connect(first);
    stages.setProperty(pipeline::kPropertySystem, &system);
    stages.prepare();
  }

  void put(OwnedState state) {
    if (transitions == nullptr) return;
    try {
      transitions->put(state.release());
    } catch (...) {
      stages.cleanup();
      throw;
    }
    stages.cleanup();
  }

 private:
  pipeline::ConnectableCollection stages;
  TransitionStage* transitions = nullptr;
};

// The invariants hold on the state both as the concrete state tests them (with its tolerance) and
// exactly, as the state writer measures the largest delay.
void requireInvariants(System& system, ConcreteState& state) {
  if (!system.checkInvariants(state, nullptr) || !largestDelay(system, state)) {
    throw ProtocolError("$State_violates_invariant");
  }
}

// Moves each process of the transition along its edge, the guards of every edge evaluated with
// the earlier processes already moved.
void takeEdges(ConcreteState& state, Edge* const* transition) {
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    Edge& edge = **e;
    if (!edge.evaluateGuard(state) || !edge.evaluateClockGuard(state)) {
      throw ProtocolError("$State_does_not_satisfy_guards_of_transition");
    }
    state.setLocation(static_cast<uint32_t>(edge.getProcess()->getNumber()), edge.target);
  }
}

std::string stateLine(System& system, ConcreteState& state) {
  std::ostringstream line;
  writeConcreteState(line, system, state);
  return line.str();
}

// What may happen next from the successor: the transition windows, then the gantt entries.
void writeWhatFollows(std::ostream& out, ModelChecker& checker, System& system,
                      ConcreteState& successor) {
  const OwnedState view = makeSymbolicView(system, successor);
  out << "ok\n";
  {
    WindowPipeline pipeline(checker.getFilterConfiguration(), system, out, successor);
    pipeline.put(view->clone());
  }
  out << "\n.\n";
  out.flush();
  writeGanttRows(out, system, successor);
}

}  // namespace

void concreteGetInitial(Session& session) {
  ensureModelChecker(session.state);
  ObjectRef<System> system = session.state.modelChecker->getSystem();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  requireInvariants(*system, *state);
  session.out << "ok\n" << stateLine(*system, *state) << "\n.\n";
  session.out.flush();
}

void concreteGetSuccessor(Session& session) {
  // Read before anything can be refused, "No system received" included.
  ConcreteRequest request(readConcretePayload(session.in));
  ensureModelChecker(session.state);
  ObjectRef<ModelChecker> checker = session.state.modelChecker;
  ObjectRef<System> system = checker->getSystem();
  request.readNumber();  // the client's own clock; the step does not depend on it
  std::unique_ptr<ConcreteState> state = request.readState(*system);
  requireInvariants(*system, *state);
  Edge* const* transition = request.readTransition(*system);
  takeEdges(*state, transition);
  system->applyUpdates(*state, transition);
  requireInvariants(*system, *state);
  session.out << "ok\n" << stateLine(*system, *state);
  writeWhatFollows(session.out, *checker, *system, *state);
}

void concreteModelCheck(Session& session) { session.out << "ok\n.\n"; }
