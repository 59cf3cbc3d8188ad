// What happens to every run of the compiled model: its initial states, the updates of a transition
// (with or without simultaneous assignment), processes created at run time and the step back over a
// transition into a zone.
#include "model/system.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "language/system.h"
#include "model/concrete_state.h"
#include "model/discrete_state.h"
#include "model/exceptions.h"
#include "model/polyhedra_state.h"
#include "model/state_decorators.h"
#include "model/symbolic_state.h"

namespace {

// The declared initial value of every variable of the initialisation list; a value outside a
// variable's range is refused by the variable and the cell keeps 0.
void setInitialValues(const System& system, PublicState& state) {
  // removeVariable leaves the index lists as they are, so an index can outlive its variable;
  // getVariable then yields null and the index is skipped.
  for (uint64_t index : system.getStateVariableIndices()) {
    Variable* variable = system.getVariable(index);
    if (variable != nullptr) variable->setValue(state, variable->getInitialValue());
  }
}

// Covers the declared processes, whose slot is their position in the list; a spawned instance gets
// its location in initialiseInstance.
void enterInitialLocations(const System& system, DiscreteState& state) {
  const std::vector<ObjectRef<Process>>& processes = system.getProcesses();
  for (uint64_t p = 0; p < processes.size(); ++p) {
    state.setLocation(static_cast<uint32_t>(p), processes[p]->initial);
  }
}

// Every cell, those of dynamic processes included: a pooled state holds the values of its last use.
void zeroCells(IntVector& cells) {
  for (uint32_t k = 0; k < cells.size(); ++k) cells.cells[k] = 0;
}

}  // namespace

// --- Initial states ------------------------------------------------------------------------------

void System::setInitialDoubles(DiscreteState& state) {
  // The fill also clears cells that no declared floating point variable covers, such as those of
  // spawned instances in a pooled state. The cast skips a null variable as well as one of another
  // type.
  DoubleVector& cells = state.doubleVectorMutable();
  std::fill_n(cells.cells, cells.size(), 0.0);
  for (uint64_t index : doubleVariableIndices) {
    if (auto* variable = dynamic_cast<FPVariable*>(getVariable(index))) {
      variable->setDouble(state, variable->getInitialDouble());
    }
  }
}

// Some variables keep their value in the Variable object instead of in a state, so what one run
// leaves there would leak into the next. Each initial state therefore begins here, before an
// initialiser or invariant can read such a value.
void System::restartSystemValues() {
  for (const std::vector<ObjectRef<Variable>>* list : {&variables, &dynamicVariables}) {
    for (const ObjectRef<Variable>& variable : *list) variable->restart();
  }
}

void System::setInitialiser(ObjectRef<Expression> expression) {
  initialiser = std::move(expression);
}

void System::runInitialiser(PublicState& state) {
  if (initialiser) initialiser->evaluate(state);
}

// Builds the start of a symbolic run in a pooled state, so each part that could hold data of its
// last use is overwritten. The initialiser runs once cells, locations and zone are set, and the
// invariants are checked last because they have to hold for the values it leaves.
OwnedState System::makeInitialState(const uint8_t* mask) {
  restartSystemValues();
  OwnedState state = allocateState();
  zeroCells(state->integerVectorMutable());
  zeroCells(state->metaVectorMutable());
  enterInitialLocations(*this, *state);
  // A zone needs its reference clock, so a System without clocks still gets dimension 1; with the
  // clocks t(0), x and y it is 3.
  const auto dimension = static_cast<uint32_t>(std::max<uint64_t>(1, clockVariableIndices.size()));
  if (state->zone.getDimension() != dimension) state->zone = dbm::fed_t(dimension);
  state->zone.setZero();
  state->storeFlag = 0;
  state->traceNumber = -1;
  // The state variable indices include the floating point variables, so setInitialDoubles has to
  // come second to have the last word on their cells.
  setInitialValues(*this, *state);
  setInitialDoubles(*state);
  runInitialiser(*state);
  if (!checkInvariants(*state, mask)) throw InitialStateUndefinedException();
  return state;
}

// Same sequence for a concrete run, on a newly made state rather than a pooled one. Instead of a
// zone at zero, each declared clock receives its own initial value as a double.
std::unique_ptr<ConcreteState> System::makeInitialConcreteState() {
  restartSystemValues();
  auto state = std::make_unique<ConcreteState>(*this);
  setInitialValues(*this, *state);
  setInitialDoubles(*state);
  for (uint64_t index : clockVariableIndices) {
    if (auto* clock = dynamic_cast<ClockVariable*>(getVariable(index))) {
      clock->setDouble(*state, clock->getInitialClockValue());
    }
  }
  enterInitialLocations(*this, *state);
  runInitialiser(*state);
  if (!checkInvariants(*state, nullptr)) throw InitialStateUndefinedException();
  return state;
}

std::unique_ptr<PolyhedraState> System::makeInitialPolyhedraState() {
  restartSystemValues();
  auto state = std::make_unique<PolyhedraState>(*this);
  enterInitialLocations(*this, *state);
  setInitialValues(*this, *state);
  // The polyhedron takes the place of the clock values and has to be in its initial form before
  // the initialiser and the invariants are evaluated on the state.
  state->getPolyhedron().toInitial();
  runInitialiser(*state);
  if (!checkInvariants(*state, nullptr)) throw InitialStateUndefinedException();
  return state;
}

// --- Updates -------------------------------------------------------------------------------------

namespace {

// Evaluates the before chain, the edges in array order, then the after chain, all for their effect
// on the state; results are dropped. The transition is an array ended by a null pointer, and a
// null array runs just the two chains.
void runUpdates(PublicState& state, const Edge* const* transition,
                const ObjectRef<Expression>& before, const ObjectRef<Expression>& after) {
  if (before) before->evaluate(state);
  for (const Edge* const* e = transition; e != nullptr && *e != nullptr; ++e) {
    const ObjectRef<Expression>& update = (*e)->getUpdate();
    if (update) update->evaluate(state);
  }
  if (after) after->evaluate(state);
}

}  // namespace

// Sequentially, each update sees what the earlier ones wrote. Simultaneously, ModestState holds
// the integer writes back until commit: with a = 2 and b = 7, the edges a := b and b := a give 7
// and 7 in the first mode, 7 and 2 in the second. Both chains run inside the same bracket.
void System::applyUpdates(PublicState& state, const Edge* const* transition) {
  if (!simultaneousAssignment) {
    runUpdates(state, transition, beforeUpdate, afterUpdate);
    return;
  }
  // The cells of the instances spawned so far follow the declared ones: they are assigned
  // simultaneously as well.
  const auto* discrete = dynamic_cast<const DiscreteState*>(&state);
  // A state that is no DiscreteState has no integer vector to ask, so the System's own counts,
  // declared plus dynamic, give the size.
  const uint64_t cells =
      discrete != nullptr ? discrete->integerVector().size() : integerCount + dynamicIntegerCount;
  // The buffer belongs to the System and is reused from one transition to the next. It grows but
  // is not shrunk here, which is why the cell count is passed along separately. Two simultaneous
  // updates on one System must not overlap.
  if (scratchIntegers.size() < cells) scratchIntegers.resize(cells);
  ModestState modest;
  modest.init(state, scratchIntegers.data(), cells);
  runUpdates(modest, transition, beforeUpdate, afterUpdate);
  modest.commit();
}

// --- Processes created at run time ---------------------------------------------------------------

namespace {

constexpr const char* kVariableGrowth = "Failed to allocate space for extended variable vector";
constexpr const char* kClockGrowth = "Failed to allocate space for clock  vector";
constexpr const char* kLocationGrowth = "Failed to allocate space for extended location vector";

// Clock growth reports failure by exception, while growSecond and growLocations return false; this
// turns it into the same kind of Bug.
void growClocks(ConcreteState& state, uint64_t n) {
  try {
    state.growClocks(n);
  } catch (const std::bad_alloc&) {
    throw Bug(kClockGrowth);
  }
}

// A state made before other instances were compiled lacks their cells; registering a new instance
// must never leave the state with fewer cells, clocks or slots than the System numbers.
void fitDynamicParts(const System& system, ConcreteState& state) {
  // Each size is compared before the subtraction, which is unsigned and would wrap if the state
  // already had more than the System numbers.
  const uint64_t integers = system.getIntegerCount() + system.getDynamicIntegerCount();
  const uint64_t doubles = system.getDoubleCount() + system.getDynamicDoubleCount();
  IntVector& ints = state.integerVectorMutable();
  if (ints.size() < integers && !ints.growSecond(static_cast<uint32_t>(integers - ints.size()))) {
    throw Bug(kVariableGrowth);
  }
  DoubleVector& reals = state.doubleVectorMutable();
  if (reals.size() < doubles && !reals.growSecond(static_cast<uint32_t>(doubles - reals.size()))) {
    throw Bug(kVariableGrowth);
  }
  const uint64_t clocks = system.clockCount();
  if (state.clockVector().size() < clocks) growClocks(state, clocks - state.clockVector().size());
  const uint64_t slots = system.getProcesses().size() + system.getDynamicProcesses().size();
  const uint64_t have = state.getProcessCount() + state.getDynamicCount();
  if (have < slots && !state.growLocations(slots - have)) throw Bug(kLocationGrowth);
}

// The spawned instance's cells, clocks and slot, as many as it registered.
void growForInstance(ConcreteState& state, const Process& process) {
  // Parameters occupy integer cells too: 2 parameters and 3 integer variables add 5 cells. The
  // location slot is not added here but in spawnProcess, once the instance is in its record.
  const auto integers =
      static_cast<uint32_t>(process.parameters.size() + process.integerVariables.size());
  if (!state.integerVectorMutable().growSecond(integers)) throw Bug(kVariableGrowth);
  const auto doubles = static_cast<uint32_t>(process.doubleVariables.size());
  if (!state.doubleVectorMutable().growSecond(doubles)) throw Bug(kVariableGrowth);
  growClocks(state, process.clocks.size());
}

// Fresh initial values, the arguments, the clocks' initial values and the initial location.
void initialiseInstance(Process& process, const std::vector<int32_t>& arguments,
                        ConcreteState& state) {
  // Runs for reused instances as well, whose cells still hold the values of their previous life.
  for (Variable* variable : process.integerVariables) {
    variable->setValue(state, variable->getInitialValue());
  }
  // Stops at the shorter list: surplus arguments are ignored, and a parameter without an argument
  // is not written.
  for (uint64_t j = 0; j < process.parameters.size() && j < arguments.size(); ++j) {
    process.parameters[j]->initialise(state, arguments[j]);
  }
  for (Variable* clock : process.clocks) {
    if (auto* clockVariable = dynamic_cast<ClockVariable*>(clock)) {
      clockVariable->setValue(state, static_cast<int32_t>(clockVariable->getInitialClockValue()));
    }
  }
  for (Variable* variable : process.doubleVariables) {
    if (auto* fp = dynamic_cast<FPVariable*>(variable)) {
      fp->initialiseDouble(state, fp->getInitialDouble());
    }
  }
  state.setLocation(static_cast<uint32_t>(process.getNumber()), process.initial);
}

}  // namespace

// Turns a template number and arguments into a running instance: find the template's record in the
// state, reuse an idle instance or compile a new one, make room, then initialise it. The state may
// be a decorator in the middle of a transition; asConcrete gives the concrete state, or null for
// other kinds of run.
void System::spawnProcess(int32_t templateNumber, const std::vector<int32_t>& arguments,
                          DynamicTemplateCompiler& compiler, PublicState& state) {
  ConcreteState* concrete = state.asConcrete();
  if (concrete == nullptr) {
    throw Bug("System::spawnProcess: processes are created in concrete runs");
  }
  if (templateNumber < 0 || static_cast<uint64_t>(templateNumber) >= dynamicTemplates.size() ||
      dynamicTemplates[static_cast<uint64_t>(templateNumber)] == nullptr) {
    throw Bug("System::spawnProcess: no dynamic template " + std::to_string(templateNumber));
  }
  QELT::template_t& dynamicTemplate = *dynamicTemplates[static_cast<uint64_t>(templateNumber)];
  InstanceTable& table = concrete->ensureInstances();
  // Two numberings meet here: templateNumber selects the entry in dynamicTemplates, while the
  // template's dynindex selects its record in the state's instance table.
  if (dynamicTemplate.dynindex < 0 ||
      static_cast<uint64_t>(dynamicTemplate.dynindex) >= table.size()) {
    throw Bug("System::spawnProcess: no instance record for dynamic template " +
              std::to_string(dynamicTemplate.dynindex));
  }
  TemplateInstances& record = table[static_cast<uint64_t>(dynamicTemplate.dynindex)];
  ObjectRef<Process> process;
  // An instance that is compiled but not live is taken before a new one is made: with 3 processes
  // and 2 live one is reused, with 3 live a fourth is compiled.
  if (record.liveCount < record.processes.size()) {
    process = record.reuse();
  } else {
    process = compiler.compileDynamicTemplate(dynamicTemplate, arguments);
    growForInstance(*concrete, *process);
    record.add(process.get());
    if (!concrete->growLocations(1)) throw Bug(kLocationGrowth);
  }
  // Suppose this state has 4 integers, another run added an instance with 2, and the new one has
  // 3. The System then numbers 9, growForInstance reaches 7 and this call supplies the other 2.
  fitDynamicParts(*this, *concrete);
  // The fresh instance's initial values are no assignment of the transition that spawns it: they
  // go to the state itself, past any decorator that holds the transition's assignments back.
  initialiseInstance(*process, arguments, *concrete);
}

// --- Stepping back over a transition -------------------------------------------------------------

void System::recordInvariants(PublicState& state, Edge* const* transition, dbm::fed_t& zone,
                              Expression* extra, int32_t group, const uint8_t* mask) {
  // Turns a zone behind the transition into the zone before it. The recorder collects clock
  // constraints and resets while the expressions are evaluated on the source state; afterwards the
  // resets are undone in the zone and the constraints are applied.
  const auto* discrete = dynamic_cast<const DiscreteState*>(&state);
  const uint64_t integers =
      discrete != nullptr ? discrete->integerVector().size() : integerCount + dynamicIntegerCount;
  const uint64_t metas = discrete != nullptr ? discrete->metaVector().size() : metaCount;
  const uint64_t doubles =
      discrete != nullptr ? discrete->doubleVector().size() : doubleCount + dynamicDoubleCount;
  // The updates need cells they can write, yet the source state must stay as it is, so the
  // recorder works on copies of matching size.
  OwnedCellCopies copies(integers, metas, doubles);
  StepBackRecorder recorder(state, copies.view());

  for (uint64_t p = 0; p < processes.size(); ++p) {
    // A mask, when given, decides alone and the group is ignored; without one, a negative group
    // selects every process.
    const bool selected =
        mask != nullptr ? mask[p] != 0 : group < 0 || processes[p]->getGroup() == group;
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (!selected || location == nullptr || !location->getInvariant()) continue;
    location->getInvariant()->evaluate(recorder);
  }
  if (extra != nullptr) extra->evaluate(recorder);
  // Guards, like the invariants above, speak about the values before the updates, so they are
  // evaluated before applyUpdates changes the copies.
  for (Edge* const* e = transition; e != nullptr && *e != nullptr; ++e) {
    (*e)->evaluateClockGuard(recorder);
  }
  applyUpdates(recorder, transition);

  const std::vector<StepBackRecorder::Reset>& resets = recorder.getResets();
  // The last reset is undone first. After y := 0 and x := y, the zone must first satisfy x = y and
  // lose x, then satisfy y = 0 and lose y. In forward order a target with x = 1, y = 0 would
  // wrongly survive, because y is already free when x = y is imposed.
  for (auto r = resets.rbegin(); r != resets.rend(); ++r) {
    const auto x = static_cast<uint32_t>(r->first);
    if (r->second >= 0) {
      zone.constrainClockValue(x, r->second);
    } else {
      // A negative second part names a source clock: (1, -2) records that clock 1 was copied from
      // clock 2. The two weak zero bounds say x - y <= 0 and y - x <= 0, hence equality.
      const auto y = -r->second;
      const dbm::ClockConstraint equal[2] = {{r->first, y, RAW_ZERO_WEAK},
                                             {y, r->first, RAW_ZERO_WEAK}};
      zone.constrainList(equal, 2);
    }
    // The zone has just been cut to the value the reset produced; the value before it is
    // arbitrary, so the clock is released.
    zone.freeClock(x);
  }
  const std::vector<dbm::ClockConstraint>& constraints = recorder.getConstraints();
  // These constraints bind the clocks before the transition. Applied ahead of the loop, those on a
  // reset clock would be lost again in freeClock.
  if (!constraints.empty()) {
    zone.constrainList(constraints.data(), static_cast<uint32_t>(constraints.size()));
  }
}
