/*
 * Supports repeated random runs of a model: decides when a run has reached its bound, adds and
 * removes the clock that measures model time, and resets one reusable state for each run. The time
 * clock must be in the System before a run bounded in model time is measured, since the measure is
 * looked up by clock index in the run's state. The message functions only write text and take no
 * part in a run.
 */
#include "smc/stochastic_run.h"

#include <limits>
#include <utility>

#include "language/kinds.h"
#include "model/exceptions.h"

// --- BoundClock ----------------------------------------------------------------------------------

void BoundClock::takeBound(const AbstractJob& job) {
  boundKind = job.boundKind;
  bound = job.bound;
  // For other kinds the clock is cleared, because measure() prefers a set clock over the time
  // clock; one left from an earlier bound would be measured instead.
  boundClock = boundKind == 2 ? job.lastExpression() : ObjectRef<Expression>();
}

void BoundClock::setBound(int32_t kind, double value, ObjectRef<Expression> clock) {
  boundKind = kind;
  bound = value;
  boundClock = kind == 2 ? std::move(clock) : ObjectRef<Expression>();
}

double BoundClock::measure(ConcreteState& state, int64_t steps) const {
  if (boundKind == 0) return static_cast<double>(steps);
  const ClockVector& clocks = state.clockVector();
  int64_t index = -1;
  if (boundClock) {
    // The expression yields the clock's index, not its value; the value is read from the vector
    // below.
    index = boundClock->evaluate(state);
  } else {
    // The time clock by its index: with dynamic processes their clocks follow it.
    index = state.getSystem()->getTimeClock();
  }
  // A System without a time clock gives -1 and ends here.
  if (index < 0 || static_cast<uint64_t>(index) >= clocks.size()) {
    throw Bug("Run bound clock outside the state");
  }
  return clocks.values[static_cast<uint64_t>(index)];
}

bool BoundClock::reached(ConcreteState& state, int64_t steps) const {
  // With a bound of 10, a run in steps ends at step 10, while a clock standing at exactly 10.0
  // goes on.
  if (boundKind == 0) return steps >= bound;
  return measure(state, steps) > bound;
}

// --- TimeClockScope ------------------------------------------------------------------------------

void TimeClockScope::acquire(System& owner) {
  release();
  if (owner.getTimeClock() != -1) return;
  owner.addTimeClock();
  // Set only after the clock was added, so if adding throws, the destructor removes nothing.
  system = &owner;
}

void TimeClockScope::release() {
  if (system == nullptr) return;
  system->removeTimeClock();
  system = nullptr;
}

// --- RunStarter ----------------------------------------------------------------------------------

RunStarter::RunStarter(System& owner) : system(owner) {
  if (!owner.getDynamicTemplates().empty()) {
    instances = std::make_shared<InstanceTable>(owner.getDynamicTemplates().size());
  }
}

ConcreteState& RunStarter::start(const ConcreteState& initial) {
  // The meta variables kept in the System carry no value over from the run before.
  system.restartSystemValues();
  if (state == nullptr) {
    state = std::make_unique<ConcreteState>(initial);
  } else {
    // The same object is overwritten, so a reference from an earlier start now shows the new run.
    state->assignFrom(initial);
  }
  dynamicAtStart = system.getDynamicProcesses().size();
  if (instances != nullptr) {
    // The compiled instances stay for reuse; the run begins with none alive.
    for (TemplateInstances& record : *instances) {
      record.liveCount = 0;
      record.numbers.clear();
    }
    state->setInstances(instances);
  }
  const uint64_t slots = state->getProcessCount() + state->getDynamicCount();
  const uint64_t wanted = system.getProcesses().size() + dynamicAtStart;
  // With 3 slots and 3 processes plus 2 dynamic ones, wanted is 5 and the state grows by 2. The
  // comparison comes first, so the unsigned difference cannot wrap.
  if (slots < wanted && !state->growLocations(wanted - slots)) {
    throw Bug("Unable to reallocate Location Vector");
  }
  for (uint64_t p = state->getProcessCount(); p < wanted; ++p) {
    state->setLocation(static_cast<uint32_t>(p), nullptr);
  }
  return *state;
}

// --- ZenoGuard -----------------------------------------------------------------------------------

namespace {

int64_t processZenoSteps = kZenoSteps;

}  // namespace

int64_t zenoSteps() { return processZenoSteps; }

void setZenoSteps(int64_t steps) { processZenoSteps = steps; }

// --- Messages ------------------------------------------------------------------------------------

void reportZenoRun(std::string* feedback) {
  if (feedback == nullptr) return;
  *feedback = "Run exceeds " + std::to_string(zenoSteps()) + " steps: probably Zeno behavior.\n";
}

void reportRunCount(std::string* feedback, int64_t runs) {
  if (feedback == nullptr) return;
  *feedback = "(" + std::to_string(runs) + " runs) ";
}

std::string boundLabel(const QELT::expression_t& boundOperand) {
  // The kind is tested before the value is read; a constant such as 5 falls through to its own
  // text.
  if (boundOperand.getKind() == QELT::CONSTANT) {
    if (boundOperand.getValue() == 0) return "run length in steps";
    if (boundOperand.getValue() == 1) return "run duration in time";
  }
  return boundOperand.toString();
}
