/*
 * Builds and looks up the tables of the runtime model. The add operations choose an index and, for
 * state-held values and clocks, a cell or clock number, note the index in the lists for that kind,
 * and pass the new object to one shared routine that numbers and keeps it. Dynamic numbers are
 * offset by the ordinary counts, so ordinary registrations must be complete before the first
 * dynamic one. Once the processes are in, finalisation analyses them and spreads clock bounds
 * along copies until they are stable. The lookups reverse the numbering and answer null for an
 * unknown index.
 */
#include "model/system.h"

#include <cstdint>
#include <limits>
#include <typeinfo>
#include <utility>

#include <boost/format.hpp>

#include "model/extrapolation_info.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"

System::System() = default;

System::~System() {
  // Pooled states go first, while the rest of the model still exists. The update chains are
  // dropped before the variables their expressions were built from, and the processes go last.
  statePool.clear();
  initialiser.reset();
  beforeUpdate.reset();
  afterUpdate.reset();
  locationTable.clear();
  dynamicVariables.clear();
  variables.clear();
  dynamicProcesses.clear();
  processes.clear();
}

void System::accept(ModelVisitor& visitor) {
  for (const ObjectRef<Process>& process : processes) process->accept(visitor);
  visitor.visitSystem(*this);
}

// With 5 ordinary and 2 dynamic variables the next dynamic index is 7. One more ordinary variable
// would then move every dynamic position up by one, while the ids already stored stayed as they
// were.
uint64_t System::nextIndex(bool dynamic) const {
  return dynamic ? variables.size() + dynamicVariables.size() : variables.size();
}

Variable* System::registerVariable(Variable* variable, bool dynamic) {
  // The id has to be taken before the variable joins its list; afterwards nextIndex would answer
  // one too many. Callers that computed the same index beforehand rely on nothing being appended
  // in between.
  variable->setId(nextIndex(dynamic));
  if (dynamic) {
    variable->setDynamic();
    dynamicVariables.emplace_back(variable);
  } else {
    variables.emplace_back(variable);
  }
  return variable;
}

Variable* System::addVariable(const std::string& name, int32_t lower, int32_t upper,
                              int32_t initial, bool dynamic) {
  const uint64_t index = nextIndex(dynamic);
  uint64_t cell;
  if (dynamic) {
    // Dynamic cells follow the ordinary ones: with 3 ordinary integer cells the first dynamic
    // variable gets cell 3 and the second cell 4.
    cell = integerCount + dynamicIntegerCount++;
    dynamicIntegerVariableIndices.push_back(index);
    dynamicStateVariableIndices.push_back(index);
  } else {
    cell = integerCount++;
    integerVariableIndices.push_back(index);
    stateVariableIndices.push_back(index);
  }
  return registerVariable(new StateVariable(initial, lower, upper, name, cell), dynamic);
}

// Meta cells have their own counter, so they leave the integer cell numbers alone. The index goes
// into both the meta list and the general state list.
Variable* System::addMetaVariable(const std::string& name, int32_t lower, int32_t upper,
                                  int32_t initial) {
  const uint64_t index = nextIndex(false);
  metaVariableIndices.push_back(index);
  stateVariableIndices.push_back(index);
  return registerVariable(new StateMetaVariable(initial, lower, upper, name, metaCount++), false);
}

// Takes no cell number and stays out of the state variable lists, because the value is kept
// outside the states.
Variable* System::addSystemMetaVariable(const std::string& name, int32_t lower, int32_t upper,
                                        int32_t initial, bool dynamic) {
  // The ordinary count, for a dynamic registration too; nothing reads the list for those.
  systemMetaVariableIndices.push_back(variables.size());
  return registerVariable(new SystemMetaVariable(initial, lower, upper, name), dynamic);
}

Variable* System::addFPVariable(const std::string& name, bool dynamic, double value) {
  const uint64_t index = nextIndex(dynamic);
  uint64_t cell;
  if (dynamic) {
    cell = doubleCount + dynamicDoubleCount++;
    dynamicDoubleVariableIndices.push_back(index);
    dynamicStateVariableIndices.push_back(index);
  } else {
    cell = doubleCount++;
    doubleVariableIndices.push_back(index);
    stateVariableIndices.push_back(index);
  }
  usesFloatingPoint = true;
  return registerVariable(new FPVariable(name, cell, value), dynamic);
}

Variable* System::addClock(const std::string& name, bool dynamic, double initialValue) {
  const uint64_t index = nextIndex(dynamic);
  uint64_t clock;
  if (dynamic) {
    dynamicClockVariableIndices.push_back(index);
    // The list has already grown here, hence the minus one: with 3 ordinary clocks the first
    // dynamic clock gets 3 + 1 - 1 = 3.
    clock = clockVariableIndices.size() + dynamicClockVariableIndices.size() - 1;
  } else {
    clockVariableIndices.push_back(index);
    clock = clockVariableIndices.size() - 1;
  }
  return registerVariable(new ClockVariable(name, static_cast<uint32_t>(clock), initialValue),
                          dynamic);
}

Variable* System::addTimeClock() {
  // Read before addClock extends the list, so it equals the index the new clock is about to get: 2
  // when two clocks exist.
  timeClock = static_cast<int32_t>(clockVariableIndices.size());
  return addClock("#time", false, 0.0);
}

// A constant uses up a variable index but no state cell, and appears in none of the index lists.
Variable* System::addConstant(int32_t value, bool dynamic) {
  return registerVariable(new ConstantVariable(value, dynamic), dynamic);
}

Variable* System::addConstantFP(bool dynamic, double value) {
  usesFloatingPoint = true;
  return registerVariable(new ConstantFPVariable(value), dynamic);
}

Variable* System::addSystemMetaFPVariable(const std::string& name, bool dynamic, double value) {
  usesFloatingPoint = true;
  return registerVariable(new SystemMetaFPVariable(name, value), dynamic);
}

Variable* System::addLocationVariable(int32_t processNumber, Location* location, bool dynamic) {
  return registerVariable(new LocationVariable(location->getName(), processNumber, location),
                          dynamic);
}

Variable* System::addCostVariable() { return nullptr; }

std::vector<Variable*> System::addBitArray(const std::string& name, int32_t firstIndex,
                                           const std::vector<bool>& bits) {
  std::vector<Variable*> cells;
  for (size_t k = 0; k < bits.size(); ++k) {
    const auto position = static_cast<uint32_t>(k % 32);
    // A new integer cell opens at bits 0, 32, 64 and so on, and the bits up to the next opening
    // share it as integerCount - 1. An array of 40 bits takes two cells, the second holding bits
    // 32 to 39 at positions 0 to 7; an empty array takes none.
    if (position == 0) ++integerCount;
    const std::string cellName =
        (boost::format("%1%[%2%]") % name % (static_cast<int64_t>(firstIndex) + k)).str();
    const uint64_t index = nextIndex(false);
    integerVariableIndices.push_back(index);
    stateVariableIndices.push_back(index);
    cells.push_back(registerVariable(
        new StateBitVariable(cellName, position, bits[k] ? 1 : 0, integerCount - 1), false));
  }
  return cells;
}

std::vector<Variable*> System::addSystemMetaArray(const std::string& name, int32_t firstIndex,
                                                  const std::vector<bool>& bits) {
  std::vector<Variable*> cells;
  for (size_t k = 0; k < bits.size(); ++k) {
    const std::string cellName =
        (boost::format("%1%[%2%]") % name % (static_cast<int64_t>(firstIndex) + k)).str();
    systemMetaVariableIndices.push_back(nextIndex(false));
    cells.push_back(
        registerVariable(new SystemMetaVariable(bits[k] ? 1 : 0, 0, 1, cellName), false));
  }
  return cells;
}

void System::addDepthVariable() {
  // Without this test a repeated call would append a second increment, and the depth would grow by
  // two per transition.
  if (findVariable("#depth") != nullptr) return;
  Variable* depth = addMetaVariable("#depth", 0, std::numeric_limits<int32_t>::max(), 0);
  appendAfterUpdate(ObjectRef<Expression>(new IncrementVariable(depth)));
}

void System::addDistVariable() {
  if (findVariable("#dist") != nullptr) return;
  addMetaVariable("#dist", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                  0);
}

void System::removeVariable(uint64_t index) {
  if (index < variables.size()) {
    variables.erase(variables.begin() + static_cast<std::ptrdiff_t>(index));
  } else if (index - variables.size() < dynamicVariables.size()) {
    dynamicVariables.erase(dynamicVariables.begin() +
                           static_cast<std::ptrdiff_t>(index - variables.size()));
  }
}

Variable* System::addProcess(Process* process, bool dynamic) {
  const uint64_t number = dynamic ? processes.size() + dynamicProcesses.size() : processes.size();
  process->setNumber(static_cast<int32_t>(number));
  (dynamic ? dynamicProcesses : processes).emplace_back(process);
  return addConstant(static_cast<int32_t>(number), dynamic);
}

// Every process must be analysed before bounds are shared, since sharing starts from the bounds
// found at all locations.
void System::finalizeProcesses() {
  for (const ObjectRef<Process>& process : processes) {
    process->analyse(*this, hasClockCopies, false);
  }
  // Floating-point models get no clock bounds at all (see Process::analyse).
  if (hasClockCopies && !usesFloatingPoint && !hasFloatingPointInvariants) shareCopiedBounds();
}

// Each round first merges the bounds of all locations into one total, then lets every process
// inherit from it. Bounds raised in one round enter the next total, and the loop ends after a
// round in which no process reports a change.
void System::shareCopiedBounds() {
  for (bool changed = true; changed;) {
    ExtrapolationInfo everywhere;
    for (const ObjectRef<Process>& process : processes) {
      for (const Location* location : process->getLocations()) {
        if (location != nullptr) everywhere.merge(location->extrapolation);
      }
    }
    changed = false;
    for (const ObjectRef<Process>& process : processes) {
      // The call stands left of the "or" so that it runs for every process, even once a change has
      // been seen.
      changed = process->inheritCopiedBounds(*this, everywhere) || changed;
    }
  }
}

// Suppose only z has a bound, 10, and the edges are visited in the order y = x, z = y. The first
// pass raises y, the second raises x, and the third changes nothing and ends the loop. All clocks
// an edge reads are paired with all it may write, without matching single assignments.
void System::closeOverClockCopies(ExtrapolationInfo& info) const {
  if (!hasClockCopies) return;
  for (bool changed = true; changed;) {
    changed = false;
    for (const ObjectRef<Process>& process : processes) {
      for (const ObjectRef<Edge>& edge : process->getEdges()) {
        const ClockSet read = mapVariables(edge->collectReads());
        if (read.empty()) continue;
        const ClockSet copied = mapVariables(edge->collectPossibleWrites());
        changed = info.merge(ExtrapolationInfo(info, copied, read)) || changed;
      }
    }
  }
}

void System::reserveLocations(uint64_t n) { locationTable.reserve(n); }

void System::setDynamicTemplates(std::vector<QELT::template_t*> templates) {
  dynamicTemplates = std::move(templates);
}

void System::addProgressMeasure(ObjectRef<Expression> guard, ObjectRef<Expression> value) {
  progressMeasures.push_back({std::move(guard), std::move(value)});
}

void System::addGanttChart(GanttChart chart) { ganttCharts.push_back(std::move(chart)); }

namespace {

// The first expression becomes the chain itself. Appending a, b and c gives ((a, b), c), which
// evaluates from left to right.
void appendToChain(ObjectRef<Expression>& chain, ObjectRef<Expression> expression) {
  if (!chain) {
    chain = std::move(expression);
  } else {
    chain = ObjectRef<Expression>(new CommaExpression(chain, std::move(expression)));
  }
}

}  // namespace

void System::appendBeforeUpdate(ObjectRef<Expression> expression) {
  appendToChain(beforeUpdate, std::move(expression));
}

void System::appendAfterUpdate(ObjectRef<Expression> expression) {
  appendToChain(afterUpdate, std::move(expression));
}

Variable* System::findVariable(const std::string& name) const {
  for (const ObjectRef<Variable>& variable : variables) {
    if (variable->getName() == name) return variable.get();
  }
  return nullptr;
}

Variable* System::getVariable(uint64_t index) const {
  if (index < variables.size()) return variables[index].get();
  // Cannot wrap below zero, as smaller indices have already returned. With 5 ordinary and 2
  // dynamic variables, index 6 is dynamic variable 1 and index 7 gives null.
  index -= variables.size();
  return index < dynamicVariables.size() ? dynamicVariables[index].get() : nullptr;
}

// Goes from clock index to variable index to variable. The dynamic list stores indices that
// already include the ordinary count, so getVariable serves both branches.
Variable* System::clockVariable(uint32_t clock) const {
  if (clock < clockVariableIndices.size()) return getVariable(clockVariableIndices[clock]);
  const uint64_t position = clock - clockVariableIndices.size();
  return position < dynamicClockVariableIndices.size()
             ? getVariable(dynamicClockVariableIndices[position])
             : nullptr;
}

System::ClockSet System::mapVariables(const Expression::VariableSet& indices) const {
  ClockSet clocks;
  for (uint32_t index : indices) {
    Variable* variable = getVariable(index);
    // The exact type test makes the cast below valid; indices of other variables, or of none, are
    // dropped silently.
    if (variable != nullptr && typeid(*variable) == typeid(ClockVariable)) {
      clocks.insert(static_cast<ClockVariable*>(variable)->getClockIndex());
    }
  }
  return clocks;
}

Process* System::getProcess(uint64_t number) const {
  if (number < processes.size()) return processes[number].get();
  number -= processes.size();
  return number < dynamicProcesses.size() ? dynamicProcesses[number].get() : nullptr;
}

uint64_t System::clockCount() const {
  return clockVariableIndices.size() + dynamicClockVariableIndices.size();
}

SystemClockAccessor::SystemClockAccessor(const System& clockOwner, PublicState& state)
    : system(&clockOwner), clockTable(clockOwner.clockCount(), -1) {
  // Each clock variable's value in the given state is read as a clock index. A missing variable or
  // a negative value leaves the entry at -1, which getClockName turns into an empty name.
  for (uint64_t i = 0; i < clockTable.size(); ++i) {
    Variable* clock = clockOwner.clockVariable(static_cast<uint32_t>(i));
    const int32_t index = clock != nullptr ? clock->getValue(state) : -1;
    if (index >= 0) clockTable[i] = index;
  }
}

std::string SystemClockAccessor::getClockName(uint32_t clock) const {
  if (clock >= clockTable.size() || clockTable[clock] < 0) return std::string();
  Variable* variable = system->clockVariable(static_cast<uint32_t>(clockTable[clock]));
  return variable != nullptr ? variable->getName() : std::string();
}
