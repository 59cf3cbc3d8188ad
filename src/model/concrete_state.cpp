/*
 * Holds one numeric point of a run: the inherited discrete part, a flat array of clock values and
 * a counted share of the dynamic instance records. Constraint tests read clocks through one
 * bounds-checked accessor and answer without changing them. Construction sizes the array from the
 * System's current clock lists; copying and assigning then move the prefix both sides have. In the
 * instance records live processes stand in front of retired ones, and each process stores its own
 * index there.
 */
#include "model/concrete_state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/variable.h"

// --- TemplateInstances ---------------------------------------------------------------------------

void TemplateInstances::add(Process* process) {
  // The live prefix stays right only when no retired process is waiting: with one live and one
  // retired entry the newcomer would get index 2 while liveCount 2 covers 0 and 1.
  process->instancePosition = static_cast<int32_t>(processes.size());
  processes.emplace_back(process);
  numbers.push_back(process->getNumber());
  ++liveCount;
}

ObjectRef<Process> TemplateInstances::reuse() {
  if (liveCount >= processes.size()) throw Bug("TemplateInstances::reuse: no retired instance");
  // The first retired entry sits at liveCount, so raising the count revives it without moving
  // anything.
  ObjectRef<Process> process = processes[liveCount];
  process->instancePosition = static_cast<int32_t>(liveCount);
  numbers.push_back(process->getNumber());
  ++liveCount;
  return process;
}

// --- ConcreteState -------------------------------------------------------------------------------

namespace {

void sizeClocks(ClockVector& clocks, const System& system) {
  clocks.ordinaryClocks = system.getClockVariableIndices().size();
  clocks.dynamicClocks = system.getDynamicClockVariableIndices().size();
  clocks.values.assign(clocks.ordinaryClocks + clocks.dynamicClocks, 0.0);
}

}  // namespace

ConcreteState::ConcreteState(System& owner) : DiscreteState(owner) { sizeClocks(clocks, owner); }

ConcreteState::ConcreteState(const ConcreteState& other)
    : DiscreteState(other), instanceTable(other.instanceTable) {
  sizeClocks(clocks, *getSystem());
  // Clock lists only grow, so other's values fit; the guard keeps a stale copy from writing past.
  const uint64_t n = std::min(other.clocks.size(), clocks.size());
  std::copy(other.clocks.values.begin(), other.clocks.values.begin() + static_cast<long>(n),
            clocks.values.begin());
}

ConcreteState::~ConcreteState() = default;

double& ConcreteState::clock(uint32_t index) {
  // A negative index cast to uint32_t becomes huge and fails here too.
  if (index >= clocks.size()) {
    throw Bug("ConcreteState: no clock " + std::to_string(index));
  }
  return clocks.values[index];
}

bool ConcreteState::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  for (uint64_t k = 0; k < count; ++k) {
    const dbm::ClockConstraint& c = constraints[k];
    const double d = clock(static_cast<uint32_t>(c.i)) - clock(static_cast<uint32_t>(c.j));
    const double v = dbm_rawToValue(c.bound);
    // Tests for failure, so count 0 holds. At a difference of 3, strict 3 fails (3 >= 3) and weak
    // 3 passes.
    if (dbm_isStrict(c.bound) ? d >= v : d > v + kTolerance) return false;
  }
  return true;
}

bool ConcreteState::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  const double d = clock(i) - clock(j);
  return strict ? d < bound : d <= bound + kTolerance;
}

bool ConcreteState::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return tightenDouble(i, j, strict, bound);
}

bool ConcreteState::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  const double t = dbm_rawToValue(bound) + clock(j);
  return dbm_isStrict(bound) ? clock(i) < t : clock(i) <= t + kTolerance;
}

void ConcreteState::resetClock(uint32_t index, int32_t value) { clock(index) = value; }

void ConcreteState::copyClock(uint32_t x, uint32_t y) { clock(x) = clock(y); }

void ConcreteState::setClock(uint32_t index, double value) { clock(index) = value; }

void ConcreteState::getClock(uint32_t index, double& value) { value = clock(index); }

void ConcreteState::growClocks(uint64_t n) {
  // New clocks go to the end, so existing indices keep their meaning, but pointers from
  // clockValues() may become invalid.
  clocks.values.resize(clocks.values.size() + n, 0.0);
  clocks.dynamicClocks += n;
}

void ConcreteState::assignFrom(const ConcreteState& other) {
  copyDiscreteFrom(other);
  doubleVectorMutable().assign(other.doubleVector());
  const uint64_t ordinary = getProcessCount();
  const uint64_t otherSlots = other.getProcessCount() + other.getDynamicCount();
  // With 2 ordinary processes, 2 dynamic slots here and 1 in other, slot 2 is copied and slot 3
  // becomes null.
  for (uint64_t p = ordinary; p < ordinary + getDynamicCount(); ++p) {
    setLocation(static_cast<uint32_t>(p), p < otherSlots ? other.locationVector()[p] : nullptr);
  }
  const uint64_t n = std::min(other.clocks.size(), clocks.size());
  std::copy(other.clocks.values.begin(), other.clocks.values.begin() + static_cast<long>(n),
            clocks.values.begin());
  // Without this, clocks beyond other's would keep values of the previous run.
  std::fill(clocks.values.begin() + static_cast<long>(n), clocks.values.end(), 0.0);
  instanceTable = other.instanceTable;
  owns = false;
}

void ConcreteState::assignFromSymbolic(const SymbolicState& symbolic) {
  copyDiscreteFrom(symbolic);
  const dbm::fed_t& zone = symbolic.getZone();
  const uint64_t n = std::min<uint64_t>(zone.getDimension(), clocks.size());
  std::vector<double> point(zone.getDimension(), 0.0);
  zone.getValuation(point.data());
  std::copy(point.begin(), point.begin() + static_cast<long>(n), clocks.values.begin());
  if (!clocks.values.empty()) clocks.values.back() = clocks.values.front();
}

void ConcreteState::setInstances(std::shared_ptr<InstanceTable> table) {
  instanceTable = std::move(table);
  owns = instanceTable != nullptr;
}

InstanceTable& ConcreteState::ensureInstances() {
  // An existing table is returned even when it is shared, so owns may stay false.
  if (!instanceTable) {
    setInstances(std::make_shared<InstanceTable>(getSystem()->getDynamicTemplates().size()));
  }
  return *instanceTable;
}

void ConcreteState::removeInstance(int32_t processNumber) {
  Process* process =
      processNumber >= 0 ? getSystem()->getProcess(static_cast<uint64_t>(processNumber)) : nullptr;
  const auto position = process != nullptr ? static_cast<uint64_t>(process->instancePosition) : 0;
  InstanceTable* table = instances();
  // The order matters: each test guards the access after it. The last one rejects a process whose
  // stored position refers to another state's table.
  if (process == nullptr || table == nullptr || process->dynamicTemplate < 0 ||
      static_cast<uint64_t>(process->dynamicTemplate) >= table->size() ||
      position >= (*table)[static_cast<uint64_t>(process->dynamicTemplate)].liveCount ||
      (*table)[static_cast<uint64_t>(process->dynamicTemplate)].processes[position].get() !=
          process) {
    throw Bug("ConcreteState::removeInstance: process " + std::to_string(processNumber) +
              " is not a live dynamic instance");
  }
  TemplateInstances& record = (*table)[static_cast<uint64_t>(process->dynamicTemplate)];
  const uint64_t last = record.liveCount - 1;
  setLocation(static_cast<uint32_t>(processNumber), nullptr);
  // Swapping with the last live entry keeps the live ones contiguous: removing 2 from {2, 3} gives
  // {3, 2}, numbers {3} and liveCount 1. When position equals last, only the count and numbers
  // shrink.
  std::swap(record.processes[position], record.processes[last]);
  record.processes[position]->instancePosition = static_cast<int32_t>(position);
  record.processes[last]->instancePosition = static_cast<int32_t>(last);
  record.numbers[position] = record.numbers[last];
  record.numbers.pop_back();
  record.liveCount = last;
}
