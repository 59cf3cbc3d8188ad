#pragma once
// ConcreteState: a state of concrete and statistical simulation, the discrete part with a real
// value for every clock and the bookkeeping of dynamically created processes.
//
// Clock constraints are tests of numbers here, never narrowings: a strict bound has no tolerance,
// a weak bound accepts values up to 1e-14 above it, so that values reached by floating-point
// delays do not fail a bound they meet in exact arithmetic. Clock values are one flat array indexed
// by zone clock index (0 the reference clock, then the ordinary clocks, then those of dynamic
// processes).
//
// The instance records (one `TemplateInstances` per dynamic template) are shared by copies of a
// state; a state that wants its own installs a fresh table (`setInstances`). Sharing is counted, so
// a copy never outlives the records it reads.
//
//   std::unique_ptr<ConcreteState> s = system.makeInitialConcreteState();
//   s->clockValues()[1] = 3.0;
//   dbm::ClockConstraint c{1, 0, dbm_boundFromValue(3, true)};   // x1 <= 3
//   s->constrainAll(&c, 1);                                    // true; nothing changes
//   ConcreteState copy(*s);                                    // shares the instance records

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/clock_turn.h"
#include "model/discrete_state.h"
#include "model/process.h"

class SymbolicState;

// The instances of one dynamic template in one run: the first `liveCount` processes are alive,
// those after them are retired and revived by the next creation.
struct TemplateInstances {
  // A newly compiled instance: its position is the current size of `processes`.
  void add(Process* process);
  // Revives the retired process at position liveCount. Requires liveCount < processes.size().
  ObjectRef<Process> reuse();

  uint64_t liveCount = 0;
  std::vector<ObjectRef<Process>> processes;
  // Process numbers of the live instances, in the order of the first liveCount processes.
  std::vector<int32_t> numbers;
};

using InstanceTable = std::vector<TemplateInstances>;

// The clock values with their split into ordinary clocks (reference clock included) and clocks of
// dynamic processes, which start at index `ordinaryClocks`.
struct ClockVector {
  std::vector<double> values;
  uint64_t dynamicClocks = 0;
  uint64_t ordinaryClocks = 0;

  uint64_t size() const { return values.size(); }
};

class ConcreteState : public DiscreteState {
 public:
  static constexpr double kTolerance = kClockTolerance;

  // Every clock 0, no instance records.
  explicit ConcreteState(System& owner);
  // The discrete part and the clock values of other, clock vector sized from the System's current
  // clock lists (clocks other does not have are 0); shares other's instance records.
  ConcreteState(const ConcreteState& other);
  ~ConcreteState() override;

  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  // The same test as tightenDouble.
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  ConcreteState* asConcrete() override { return this; }
  uint64_t dynamicProcessCount() override { return getDynamicCount(); }

  ClockVector& clockVector() { return clocks; }
  const ClockVector& clockVector() const { return clocks; }
  double* clockValues() { return clocks.values.data(); }
  const double* clockValues() const { return clocks.values.data(); }
  // n more clocks of dynamic processes, all 0.
  void growClocks(uint64_t n);

  // Takes other's locations, cells, clock values and instance records into this state's storage,
  // which only grows (a state reused for many runs allocates nothing once it is large enough).
  // Slots and clocks other does not have become empty and 0. Both belong to one System.
  void assignFrom(const ConcreteState& other);
  // Takes the locations, integer and meta cells of a symbolic state and one clock valuation of
  // its zone; the last clock then gets the value of the first (the reference clock, 0), so that a
  // time clock added after the zone was made starts at 0. Throws std::out_of_range for an empty
  // zone.
  void assignFromSymbolic(const SymbolicState& symbolic);

  // Null when no dynamic process exists in the run.
  InstanceTable* instances() const { return instanceTable.get(); }
  bool ownsInstances() const { return owns; }
  // Installs a table of this state's own (shared copies keep the old one).
  void setInstances(std::shared_ptr<InstanceTable> table);
  // The records of the run, made (one empty record per dynamic template of the System) and owned by
  // this state when there are none yet.
  InstanceTable& ensureInstances();

  // Retires the live dynamic process of that number: its slot becomes null and the process stays
  // in its template's record for reuse. Throws Bug when the number names no live dynamic instance.
  void removeInstance(int32_t processNumber);

 private:
  // Bug for a clock index outside the clock vector.
  double& clock(uint32_t index);

  ClockVector clocks;
  std::shared_ptr<InstanceTable> instanceTable;
  bool owns = false;
};
