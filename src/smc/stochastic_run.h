#pragma once
// The run machinery the statistical checkers share: the run bound and its measure (BoundClock),
// the time clock that exists for the length of an experiment (TimeClockScope), the start of each
// run from the initial state (RunStarter), the guard against runs whose time stops advancing
// (ZenoGuard) and the message texts at the end of an experiment.
//
// A run is bounded in steps (bound kind 0), in model time (1, measured on the time clock "#time")
// or in the value of a clock (2, the job's last compiled expression names it). A run has reached
// its bound when it took at least `bound` steps, or when its measure is strictly past the bound.
//
//   BoundClock bound;
//   bound.takeBound(job);
//   TimeClockScope time;
//   time.acquire(system);                         // "#time" until released
//   std::unique_ptr<ConcreteState> s = starter.start(initial);
//   while (!bound.reached(*s, steps) && zeno.progressing(bound.measure(*s, steps))) ...

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/object.h"
#include "checker/abstract_job.h"
#include "model/concrete_state.h"
#include "model/expression.h"
#include "model/system.h"

class BoundClock {
 public:
  // Bound kind and value from the job; for a clock bound the clock is the job's last pair.
  void takeBound(const AbstractJob& job);
  // An explicit bound: kind 0 steps, 1 model time, 2 the value of `clock`.
  void setBound(int32_t kind, double value, ObjectRef<Expression> clock);
  bool timeBounded() const { return boundKind != 0; }
  double getBound() const { return bound; }
  const ObjectRef<Expression>& getBoundClock() const { return boundClock; }

  // The step count for a step bound; otherwise the value of the bound clock, or of the time clock
  // when the bound is model time. Precondition for model time: the System has its time clock.
  double measure(ConcreteState& state, int64_t steps) const;
  bool reached(ConcreteState& state, int64_t steps) const;

 protected:
  ObjectRef<Expression> boundClock;
  int32_t boundKind = 0;
  double bound = 0;  // a whole number for a bound on steps
};

// Holds the time clock "#time" of an experiment: `acquire` adds it to the System, `release` (or the
// end of the scope, however the experiment ends) removes it again. A System that already has a
// time clock keeps it and gets no second one, so a nested acquire never removes a clock it did not
// add.
class TimeClockScope {
 public:
  TimeClockScope() = default;
  ~TimeClockScope() { release(); }
  TimeClockScope(const TimeClockScope&) = delete;
  TimeClockScope& operator=(const TimeClockScope&) = delete;

  void acquire(System& system);
  void release();

 private:
  System* system = nullptr;  // not owned; set only while this scope owns the clock
};

// Makes the state of each run: a copy of the initial state whose dynamic processes are all gone
// and whose instance records (shared by the runs of one experiment, their compiled processes
// kept for reuse) start empty. The state is reused from run to run, so a run costs no allocation
// once the first run has sized it.
class RunStarter {
 public:
  explicit RunStarter(System& system);

  // The run state, reset from `initial`; owned by the starter and valid until the next start.
  ConcreteState& start(const ConcreteState& initial);
  // The state of the current run; null before the first start.
  ConcreteState* current() const { return state.get(); }
  // Number of dynamic processes of the System at the last start.
  uint64_t dynamicCountAtStart() const { return dynamicAtStart; }

 private:
  System& system;
  std::shared_ptr<InstanceTable> instances;
  std::unique_ptr<ConcreteState> state;
  uint64_t dynamicAtStart = 0;
};

// The steps without progress after which a run counts as Zeno.
constexpr int64_t kZenoSteps = 100000;

// The Zeno steps of every run: kZenoSteps, unless a harness that serves thousands of inputs a
// second lowers it for the whole process (the cheap mode of the command-loop fuzz target), so that
// a run whose time never passes costs it milliseconds. Read at every check.
int64_t zenoSteps();
void setZenoSteps(int64_t steps);

// Stops a run that makes no progress towards its end over the last zenoSteps() steps, which would
// never reach its bound: a time-bounded run whose measure has not advanced by more than 0.3; a run
// bounded in steps whose state stands still, having taken no transition while no clock moved (each
// delay is lost in rounding, or is 0). A run in steps whose clocks still move goes on, however
// small its delays and however far out its time.
class ZenoGuard {
 public:
  void reset() {
    steps = 0;
    lastMeasure = 0;
    lastTransitions = 0;
  }
  // Counts one step; false when the run makes no progress. `measure` is read only after every
  // zenoSteps() steps.
  template <class Measure>
  bool progressing(Measure measure) {
    if (++steps <= zenoSteps()) return true;
    const double now = measure();
    if (now <= lastMeasure + 0.3) return false;
    lastMeasure = now;
    steps = 0;
    return true;
  }
  // The same for a run bounded in steps, which has taken `transitions` so far and whose clocks
  // stand at `clocks`: true when it makes no progress.
  bool standsStill(int64_t transitions, const std::vector<double>& clocks) {
    if (steps++ == 0) {
      lastClocks = clocks;
      lastTransitions = transitions;
    }
    if (steps <= zenoSteps()) return false;
    steps = 0;
    return transitions == lastTransitions && clocks == lastClocks;
  }

 private:
  int64_t steps = 0;
  double lastMeasure = 0;
  int64_t lastTransitions = 0;
  std::vector<double> lastClocks;  // kept from run to run, so that a check allocates nothing
};

// Replaces the message text (when there is one) by the report of a run that stopped advancing.
void reportZenoRun(std::string* feedback);
// Replaces the message text (when there is one) by "(n runs) ".
void reportRunCount(std::string* feedback, int64_t runs);
// The sample label of a probability query: the text of its bound operand, or the step or time
// wording for the constants 0 and 1.
std::string boundLabel(const QELT::expression_t& boundOperand);
