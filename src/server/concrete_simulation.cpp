#include "server/concrete_simulation.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/system.h"
#include "server/concrete_transitions.h"
#include "server/concrete_wire.h"
#include "server/model_loading.h"
#include "server/protocol_error.h"
#include "server/taken_transition.h"
#include "server/transition_windows.h"

namespace {

// No clock is below 0: time only adds to clocks, and resets set them to 0 or more.
bool clocksAtLeastZero(const ConcreteState& state) {
  const std::vector<double>& values = state.clockVector().values;
  return std::all_of(values.begin(), values.end(), [](double value) { return value >= 0; });
}

// The invariants of every process hold, those of the processes the step created included.
void requireInvariants(System& system, ConcreteState& state) {
  if (!clocksAtLeastZero(state) || !system.checkInvariants(state, nullptr) ||
      !createdProcessesHold(system, state)) {
    throw ProtocolError("$State_violates_invariant");
  }
}

// A client reads the successor back from its line, where a clock that is no finite number is
// written "inf" or "nan": the reader refuses such a state, and so the step that reaches it is
// refused as the reader refuses it, before its invariants are asked.
void requireFiniteClocks(const ConcreteState& state) {
  const std::vector<double>& values = state.clockVector().values;
  if (!std::all_of(values.begin(), values.end(),
                   [](double value) { return std::isfinite(value); })) {
    throw ProtocolError("Bad number value");
  }
}

// Moves each process of the transition along its edge, the guards of every edge evaluated with
// the earlier processes already moved. An edge that does not leave its process's location is no
// more enabled than one whose guard fails: a client naming it would otherwise be handed a
// successor that no run of the model reaches.
void takeEdges(ConcreteState& state, Edge* const* transition) {
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    Edge& edge = **e;
    const auto process = static_cast<uint32_t>(edge.getProcess()->getNumber());
    if (state.getLocation(process) != edge.source || !edge.evaluateGuard(state) ||
        !edge.evaluateClockGuard(state)) {
      throw ProtocolError("$State_does_not_satisfy_guards_of_transition");
    }
    state.setLocation(process, edge.target);
  }
}

std::string stateLine(System& system, ConcreteState& state, DelayLimit largest) {
  std::ostringstream line;
  writeConcreteState(line, system, state, largest);
  return line.str();
}

// What may happen next from the successor, within the delays its invariants allow: the transition
// windows, then the gantt entries.
void writeWhatFollows(std::ostream& out, ModelChecker& checker, System& system,
                      ConcreteState& successor, const DelayRange& allowed, double readStep) {
  out << "ok\n";
  writeTransitionLines(
      out,
      transitionWindows(checker.getFilterConfiguration(), system, successor, allowed, readStep),
      stateCanDelay(system, successor));
  out << "\n.\n";
  writeGanttRows(out, system, successor, readStep);
}

}  // namespace

void concreteGetInitial(Session& session) {
  ensureModelChecker(session.state);
  ObjectRef<System> system = session.state.modelChecker->getSystem();
  system->restartSystemValues();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  takeClocksAsWritten(*state);
  requireInvariants(*system, *state);
  const DelayLimit largest = largestDelay(*system, *state, session.state.options.timeStep);
  session.out << "ok\n" << stateLine(*system, *state, largest) << "\n.\n";
  session.out.flush();
}

void concreteGetSuccessor(Session& session) {
  // A process the step creates is compiled into the System, which is dropped when the command
  // ends: the next command finds the model as the client loaded it.
  const ModelKeptAsLoaded kept(session.state);
  // Read before anything can be refused, "No system received" included.
  ConcreteRequest request(readConcretePayload(session.in));
  ensureModelChecker(session.state);
  ObjectRef<ModelChecker> checker = session.state.modelChecker;
  ObjectRef<System> system = checker->getSystem();
  // The state on the wire carries no system-wide values: each request steps from their initial
  // values, whatever the requests before it left there.
  system->restartSystemValues();
  request.readNumber();  // the client's own clock; the step does not depend on it
  std::unique_ptr<ConcreteState> state = request.readState(*system);
  requireInvariants(*system, *state);
  Edge* const* transition = request.readTransition(*system);
  takeEdges(*state, transition);
  system->applyUpdates(*state, transition);
  takeClocksAsWritten(*state);
  requireFiniteClocks(*state);
  requireInvariants(*system, *state);
  // The answer is about the state the client holds once it reads the line, which carries no
  // doubles, system-wide values or processes created at run time: a request from it reads them at
  // their initial values and without those processes, as symbolic simulation does. Its largest
  // delay and what follows are found from that state, which must satisfy its invariants too.
  system->restartSystemValues();
  const std::unique_ptr<ConcreteState> held = heldByClient(*state);
  requireInvariants(*system, *held);
  const double readStep = session.state.options.timeStep;
  // Built whole first: whatever fails on the way is answered as an error alone.
  std::ostringstream answer;
  const DelayRange allowed = allowedDelays(*system, *held, readStep);
  answer << "ok\n" << stateLine(*system, *held, largestDelay(*system, *held, allowed));
  writeWhatFollows(answer, *checker, *system, *held, allowed, readStep);
  // The stream is left in the notation the answer used, as if it had been written there.
  session.out << std::fixed << std::setprecision(6) << answer.str();
  session.out.flush();
}

void concreteModelCheck(Session& session) { session.out << "ok\n.\n"; }
