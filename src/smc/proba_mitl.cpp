#include "smc/proba_mitl.h"

#include <cmath>
#include <limits>

#include "model/exceptions.h"
#include "model/sample_statistics.h"
#include "pipeline/property_keys.h"

namespace {

template <class T>
T valueOf(const void* value) {
  return *static_cast<const T*>(value);
}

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
  if (key != pipeline::kPropertyExpression) return;
  current = ObjectRef<MitlExpr>(static_cast<MitlExpr*>(const_cast<void*>(value)));
}

void ConcreteMitlQuery::begin(const ObjectRef<MitlExpr>& formula, const ConcreteState& state) {
  current = formula;
  deepest = formula;
  remember(state);
}

bool ConcreteMitlQuery::put(ConcreteState* state) {
  // Atoms are evaluated on each observed state as it was entered, before its delay.
  current = alterator.alter(current, *previous, *delay);
  if (measure) recordMeasures();
  if (current->isTrue()) {
    *satisfied = true;
    *decided = true;
  } else if (current->isFalse()) {
    *satisfied = false;
    *decided = true;
  }
  remember(*state);
  return *satisfied;
}

void ConcreteMitlQuery::clearMeasures() {
  depthSeen = false;
  terminalsSeen = false;
}

void ConcreteMitlQuery::remember(const ConcreteState& state) { previous = observedCopy(state); }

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
  return static_cast<int64_t>(std::ceil(std::log(2 / alpha) / (2 * epsilon * epsilon)));
}

ProbaMitl::ProbaMitl()
    : delay(members.add(std::make_unique<ConcreteDelay>(false))),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())),
      sink(members.add(std::make_unique<ConcreteMitlQuery>())) {
  delay->violation = &violation;
  delay->deadlock = &deadlock;
  delay->stopConditionFlag = &stopFlag;
  transitions->violation = &violation;
  transitions->transitionCounter = &steps;
}

ProbaMitl::~ProbaMitl() = default;

void ProbaMitl::setProperty(const char* key, const void* value) {
  if (key == pipeline::kPropertySystem) {
    system = static_cast<System*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertySilent) {
    silent = valueOf<bool>(value);
  } else if (key == pipeline::kPropertyFeedback) {
    feedback = static_cast<std::string*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertyHistoBars) {
    bucketCount = valueOf<int32_t>(value);
  } else if (key == pipeline::kPropertyHistoWidth) {
    bucketWidth = valueOf<double>(value);
  } else if (key == pipeline::kPropertyEpsilon) {
    epsilon = valueOf<double>(value);
  } else if (key == pipeline::kPropertyAlpha) {
    alpha = valueOf<double>(value);
  } else if (key == pipeline::kPropertyMeasureMitlDepth) {
    sink->measure = valueOf<bool>(value);
  } else if (key == pipeline::kPropertyJob) {
    job = static_cast<AbstractJob*>(const_cast<void*>(value));
    delay->setProperty(pipeline::kPropertySmcDelayVariable, &stepDelay);
    formula = ObjectRef<MitlExpr>(dynamic_cast<MitlExpr*>(job->getExpression(0).get()));
    if (!formula) throw Bug("An MITL query without a formula");
  }
  members.setProperty(key, value);
}

void ProbaMitl::prepare() {
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  progress->connect(delay);
  delay->connect(transitions);
  transitions->connect(sink);
  timeClock.acquire(*system);
  system->resetStatistics();
  // MITL runs have no bound: they go on until the formula is decided or the run cannot go on.
  delay->runBound = 0;
  delay->timeBounded = false;
  transitions->validSamples = &delay->validSamples();
  sink->decided = &decided;
  sink->satisfied = &satisfied;
  sink->delay = &stepDelay;
  members.prepare();
}

void ProbaMitl::cleanup() {
  timeClock.release();
  members.cleanup();
}

bool ProbaMitl::put(ConcreteState* initial) {
  const int64_t planned = plannedRuns(alpha, epsilon);
  int64_t runsDone = 0;
  int64_t satisfiedRuns = 0;
  std::vector<double> durations;
  violation = false;
  dynamicSeen = system->getDynamicProcesses().size();
  RunStarter starter(*system);
  bool verdict = true;
  while (runsDone < planned) {
    double decidedAt = 0;
    if (!runOnce(*initial, starter, decidedAt)) {
      verdict = false;
      next->put(&verdict);
      return verdict;
    }
    if (satisfied) {
      durations.push_back(std::isinf(decidedAt) ? std::numeric_limits<double>::max() : decidedAt);
      ++satisfiedRuns;
    }
    sink->clearMeasures();
    if (violation) {
      verdict = false;
      break;
    }
    ++runsDone;
  }
  job->probability = static_cast<double>(satisfiedRuns) / static_cast<double>(planned);
  if (!durations.empty()) {
    job->samples = SampleStatistics(true, static_cast<uint64_t>(bucketCount), durations,
                                    static_cast<uint64_t>(planned), "run duration in time",
                                    bucketWidth);
  }
  if (!violation) reportRunCount(feedback, runsDone);
  next->put(&verdict);
  return verdict;
}

bool ProbaMitl::runOnce(const ConcreteState& initial, RunStarter& starter, double& decidedAt) {
  decided = false;
  satisfied = false;
  deadlock = false;
  steps = 0;
  delay->resetSamples();
  int64_t guardCount = 0;
  double guardTime = 0;
  ConcreteState& state = starter.start(initial);
  sink->begin(formula, state);
  for (;;) {
    if (deadlock) {
      // The run cannot go on: the pending formula is rewritten once more over the last state.
      sink->put(&state);
      return true;
    }
    // A report ends the run: a stage that refused a step would refuse it again and again.
    if (decided || violation) return true;
    stepDelay = 0;
    decidedAt = time(state);
    entry->put(&state);
    if (++guardCount > kGuardSteps) {
      const double now = time(state);
      if (now <= guardTime + 1.0) {
        reportZenoRun(feedback);
        violation = true;
        return false;
      }
      guardTime = now;
      guardCount = 0;
    }
    if (system->getDynamicProcesses().size() != dynamicSeen) {
      dynamicSeen = system->getDynamicProcesses().size();
      transitions->prepare();
      if (deadlock) {
        sink->put(&state);
        return true;
      }
    }
  }
}

// The run's model time: the time clock, found by its index because the clocks of dynamic processes
// follow it.
double ProbaMitl::time(const ConcreteState& state) const {
  return state.clockValues()[static_cast<uint64_t>(system->getTimeClock())];
}
