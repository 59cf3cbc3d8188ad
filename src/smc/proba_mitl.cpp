#include "smc/proba_mitl.h"

#include <cmath>
#include <limits>
#include <utility>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "smc/log_ratio.h"
#include "smc/run_values.h"

namespace {

// A copy of `state` with its own copy of the instance records, so that the run going on cannot
// change what the copy observed.
std::unique_ptr<ConcreteState> observedCopy(const ConcreteState& state) {
  auto copy = std::make_unique<ConcreteState>(state);
  if (state.instances() != nullptr) {
    copy->setInstances(std::make_shared<InstanceTable>(*state.instances()));
  }
  return copy;
}

}  // namespace

// --- ConcreteMitlQuery ---------------------------------------------------------------------------

void ConcreteMitlQuery::setProperty(const char* key, const void* value) {
  const auto formula = base::matchProperty(pipeline::kPropertyExpression, key, value);
  if (!formula) return;
  current = ObjectRef<MitlExpr>(dynamic_cast<MitlExpr*>(*formula));
}

void ConcreteMitlQuery::begin(const ObjectRef<MitlExpr>& formula, const ConcreteState& state) {
  current = formula;
  deepest = formula;
  stayed = false;
  remember(state);
}

bool ConcreteMitlQuery::put(ConcreteState* state) {
  ++observations;
  // Atoms are evaluated on each observed state as it was entered, before its delay.
  const double elapsed = stayed ? time(*state) - time(*previous) : *delay;
  stayed = false;
  settle(alterator.alter(current, *previous, elapsed));
  remember(*state);
  return *satisfied;
}

void ConcreteMitlQuery::stay(const ConcreteState& state) {
  stayed = true;
  const double elapsed = time(state) - time(*previous);
  if (!(elapsed > 2 * lookedAfter)) return;
  lookedAfter = elapsed;
  ObjectRef<MitlExpr> ahead = alterator.alterCopy(current, *previous, elapsed);
  if (ahead->isTrue() || ahead->isFalse()) settle(std::move(ahead));
}

void ConcreteMitlQuery::settle(ObjectRef<MitlExpr> formula) {
  current = std::move(formula);
  if (measure) recordMeasures();
  if (current->isTrue()) {
    *satisfied = true;
    *decided = true;
  } else if (current->isFalse()) {
    *satisfied = false;
    *decided = true;
  }
}

void ConcreteMitlQuery::clearMeasures() {
  depthSeen = false;
  terminalsSeen = false;
}

void ConcreteMitlQuery::remember(const ConcreteState& state) {
  previous = observedCopy(state);
  lookedAfter = 0;
}

double ConcreteMitlQuery::time(const ConcreteState& state) const {
  return state.clockValues()[static_cast<uint64_t>(timeClock)];
}

void ConcreteMitlQuery::recordMeasures() {
  const int32_t depth = depthCalculator.calculate(current);
  const int32_t terminals = termCalculator.calculate(current);
  if (!depthSeen || depth >= largestDepth) {
    depthSeen = true;
    largestDepth = depth;
    deepest = current;
  }
  if (!terminalsSeen || terminals >= mostTerminals) {
    terminalsSeen = true;
    mostTerminals = terminals;
    largest = current;
  }
}

// --- ProbaMitl -----------------------------------------------------------------------------------

std::unique_ptr<StatisticalChecker> ProbaMitl::create(FilterConfiguration&) {
  return std::make_unique<ProbaMitl>();
}

int64_t ProbaMitl::plannedRuns(double alpha, double epsilon) {
  const double runs = std::ceil(logRatio(2, alpha) / (2 * epsilon * epsilon));
  // A plan past the 64-bit count could never run to its end anyway; converting it would be
  // undefined.
  return runs < 0x1p63 ? static_cast<int64_t>(runs) : std::numeric_limits<int64_t>::max();
}

ProbaMitl::ProbaMitl()
    : run(members, false), sink(members.add(std::make_unique<ConcreteMitlQuery>())) {}

ProbaMitl::~ProbaMitl() = default;

void ProbaMitl::setProperty(const char* key, const void* value) {
  run.setProperty(key, value);
  if (auto error = base::matchProperty(pipeline::kPropertyEpsilon, key, value)) {
    epsilon = **error;
  } else if (auto confidence = base::matchProperty(pipeline::kPropertyAlpha, key, value)) {
    alpha = **confidence;
  } else if (auto measure = base::matchProperty(pipeline::kPropertyMeasureMitlDepth, key, value)) {
    sink->measure = **measure;
  } else if (key == pipeline::kPropertyJob) {
    run.delay->setProperty(pipeline::kPropertySmcDelayVariable, &stepDelay);
    formula = ObjectRef<MitlExpr>(dynamic_cast<MitlExpr*>(run.job->getExpression(0).get()));
    if (!formula) throw Bug("An MITL query without a formula");
  }
  members.setProperty(key, value);
}

void ProbaMitl::prepare() {
  run.prepare(sink);
  // MITL runs have no bound: they go on until the formula is decided or the run cannot go on.
  run.delay->runBound = 0;
  run.delay->timeBounded = false;
  run.delay->endsWhenIdle = true;
  run.transitions->passesStepsWithoutTransition = false;
  sink->decided = &decided;
  sink->satisfied = &run.satisfied;
  sink->delay = &stepDelay;
  sink->timeClock = run.system->getTimeClock();
  members.prepare();
}

void ProbaMitl::cleanup() {
  run.cleanup();
  members.cleanup();
}

bool ProbaMitl::put(ConcreteState* initial) {
  const int64_t planned = plannedRuns(alpha, epsilon);
  int64_t runsDone = 0;
  int64_t satisfiedRuns = 0;
  RunValues durations(run.job->budget);
  run.violation = false;
  dynamicSeen = run.system->getDynamicProcesses().size();
  RunStarter starter(*run.system);
  bool verdict = true;
  while (runsDone < planned) {
    double decidedAt = 0;
    if (!runOnce(*initial, starter, decidedAt)) {
      verdict = false;
      next->put(&verdict);
      return verdict;
    }
    if (run.satisfied) {
      durations.add(std::isinf(decidedAt) ? std::numeric_limits<double>::max() : decidedAt);
      ++satisfiedRuns;
    }
    sink->clearMeasures();
    if (run.violation) {
      verdict = false;
      break;
    }
    ++runsDone;
  }
  run.job->probability = static_cast<double>(satisfiedRuns) / static_cast<double>(planned);
  if (!durations.values().empty()) {
    run.writeSamples(true, durations.values(), static_cast<uint64_t>(planned),
                     "run duration in time");
  }
  if (!run.violation) reportRunCount(run.feedback, runsDone);
  next->put(&verdict);
  return verdict;
}

bool ProbaMitl::runOnce(const ConcreteState& initial, RunStarter& starter, double& decidedAt) {
  run.beginRun();
  decided = false;
  int64_t guardCount = 0;
  double guardTime = 0;
  ConcreteState& state = starter.start(initial);
  sink->begin(formula, state);
  double observedAt = time(state);
  for (;;) {
    if (run.deadlock) {
      // The run cannot go on: the pending formula is rewritten once more over the last state.
      sink->put(&state);
      return true;
    }
    // A report ends the run: a stage that refused a step would refuse it again and again.
    if (decided || run.violation) return true;
    stepDelay = 0;
    decidedAt = observedAt;
    const int64_t observed = sink->getObservations();
    run.entry->put(&state);
    // A step that fired no transition (a step of delta time where the model runs in steps, a
    // delay cut short of the winner's, or a winner whose edges have closed) leaves the run in the
    // state observed last.
    if (sink->getObservations() == observed) {
      sink->stay(state);
    } else {
      observedAt = time(state);
    }
    // Steps without the time clock passing one time unit make the run Zeno.
    if (++guardCount > zenoSteps()) {
      const double now = time(state);
      if (now <= guardTime + 1.0) {
        run.abandonZenoRun();
        return false;
      }
      guardTime = now;
      guardCount = 0;
    }
    if (run.followDynamicProcesses(dynamicSeen) && run.deadlock) {
      sink->put(&state);
      return true;
    }
  }
}

// The run's model time: the time clock, found by its index because the clocks of dynamic processes
// follow it.
double ProbaMitl::time(const ConcreteState& state) const {
  return state.clockValues()[static_cast<uint64_t>(run.system->getTimeClock())];
}
