#include "server/symbolic_simulation.h"

#include <memory>
#include <sstream>
#include <vector>

#include "checker/deadlock_expr.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/variable.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"
#include "server/model_loading.h"
#include "server/symbolic_wire.h"
#include "server/transition_printing.h"

namespace {

using SuccessorFilter = pipeline::Filter<Successor, Successor>;
using TransitionStage = pipeline::Filter<SymbolicState, Successor>;

// The successor pipeline of one source state, ending in the printing sink.
class TransitionPipeline {
 public:
  TransitionPipeline(FilterConfiguration& registry, System& system, std::ostream& out,
                     int32_t zoneFormat) {
    transitions = registry.createInto<TransitionStage>("transition-filter", stages);
    SuccessorFilter* successor = registry.createInto<SuccessorFilter>("successor-filter", stages);
    SuccessorFilter* copy = registry.createInto<SuccessorFilter>("copy-filter", stages);
    source = stages.add(std::make_unique<SourceFilter>(system, out, zoneFormat));
    auto* dropped = stages.add(std::make_unique<DroppedTransitionFilter>(*source));
    auto* print = stages.add(std::make_unique<PrintTransitionSink>(*source));
    SuccessorFilter* delay = registry.createInto<SuccessorFilter>("delay-filter", stages);
    connect({copy, source, successor, dropped, delay}, print);
    configure(system);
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
  void connect(const std::vector<SuccessorFilter*>& chain, pipeline::Sink<Successor>* last) {
    std::vector<SuccessorFilter*> present;
    for (SuccessorFilter* stage : chain) {
      if (stage != nullptr) present.push_back(stage);
    }
    for (std::size_t i = 0; i + 1 < present.size(); ++i) present[i]->connect(present[i + 1]);
    present.back()->connect(last);
    if (transitions != nullptr) transitions->connect(present.front());
  }

  void configure(System& system) {
    stages.setProperty(pipeline::kPropertyRecordSource, source->recordedSource());
    stages.setProperty(pipeline::kPropertyTurnAction, system.findVariable("#action"));
    stages.setProperty(pipeline::kPropertySystem, &system);
    stages.prepare();
  }

  pipeline::ConnectableCollection stages;
  TransitionStage* transitions = nullptr;
  SourceFilter* source = nullptr;
};

// The valuations of the state from which no transition can be taken, now or after any delay. The
// predicate reads only delays that stay inside the zone, so it is evaluated on the delay closure
// and then cut back to the zone: a client's state need not be closed under delay (x == 0 where
// waiting enables an edge on x >= 1 is not deadlocked).
dbm::fed_t deadlockedPart(FilterConfiguration& registry, const ObjectRef<System>& system,
                          SymbolicState& state) {
  const OwnedState closure = state.clone();
  if (!closure->isCommittedOrUrgent(-1) && !closure->hasUrgentSync(-1, nullptr)) {
    closure->applyClockRates();
    system->checkInvariants(*closure, nullptr);
  }
  ObjectRef<Expression> deadlock(new DeadlockExpr(registry, system));
  deadlock->evaluate(*closure);
  dbm::fed_t part = closure->zone;
  part.intersectFed(state.zone);
  return part;
}

// A "1" block per member zone of the deadlocked part of the state.
void writeDeadlockedPart(std::ostream& out, FilterConfiguration& registry,
                         const ObjectRef<System>& system, SymbolicState& state,
                         int32_t zoneFormat) {
  const dbm::fed_t part = deadlockedPart(registry, system, state);
  for (const dbm::MemberNode* m = part.first(); m != nullptr; m = m->next) {
    state.zone = dbm::fed_t(m->dbm);
    out << "1\n";
    writeSymbolicState(out, state, zoneFormat);
  }
}

}  // namespace

void getInitialState(Session& session) {
  ensureModelChecker(session.state);
  ObjectRef<System> system = session.state.modelChecker->getSystem();
  system->restartSystemValues();
  writeInitialSymbolicState(session.out, *system, session.state.zoneFormat);
}

void getTransitions(Session& session) {
  ServerState& state = session.state;
  ensureModelChecker(state);
  ModelChecker& checker = *state.modelChecker;
  ObjectRef<System> system = checker.getSystem();
  // The state on the wire carries no system-wide values: each request starts from their initial
  // values, whatever the requests before it left there.
  system->restartSystemValues();
  const OwnedState read = readSymbolicState(session.in, *system);
  // The answer is built whole first: an error from the model midway (an overflow, an index out of
  // range) is then answered as an error alone, not after a partial "ok".
  std::ostringstream answer;
  answer << "ok\n";
  FilterConfiguration& registry = checker.getFilterConfiguration();
  {
    TransitionPipeline pipeline(registry, *system, answer, state.zoneFormat);
    pipeline.put(read->clone());
  }
  writeDeadlockedPart(answer, registry, system, *read, state.zoneFormat);
  answer << "\n.\n";
  session.out << answer.str();
}
