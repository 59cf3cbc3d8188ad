#include "smc/proba_checker.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "model/exceptions.h"
#include "model/sample_statistics.h"
#include "pipeline/property_keys.h"

namespace {

// The tolerance with which a run that met its query exactly at the time bound still counts.
constexpr double kBoundTolerance = 2.220446049250313e-16;  // 2^-52

template <class T>
T valueOf(const void* value) {
  return *static_cast<const T*>(value);
}

}  // namespace

// Wald's sequential probability ratio test between p+ = theta + delta+ (accepted: the verdict is
// true) and p- = theta - delta- (accepted: false).
struct ProbaChecker::Test {
  Test(double theta, double deltaPlus, double deltaMinus, double alpha, double beta) {
    const double upper = theta + deltaPlus;
    const double lower = theta - deltaMinus;
    if (!(upper > 0 && upper < 1)) throw RuntimeException("Invalid theta+delta = %g", upper);
    if (!(lower > 0 && lower < 1)) throw RuntimeException("Invalid theta-delta = %g", lower);
    successWeight = std::log(lower / upper);
    failureWeight = std::log((1 - lower) / (1 - upper));
    acceptLimit = std::log(beta / (1 - alpha));
    rejectLimit = std::log((1 - beta) / alpha);
  }

  Decision after(bool success) {
    sum += success ? successWeight : failureWeight;
    if (sum <= acceptLimit) return Decision::kTrue;
    if (sum >= rejectLimit) return Decision::kFalse;
    return Decision::kUndecided;
  }

  double successWeight = 0;
  double failureWeight = 0;
  double acceptLimit = 0;
  double rejectLimit = 0;
  double sum = 0;
};

std::unique_ptr<StatisticalChecker> ProbaChecker::create(FilterConfiguration&) {
  return std::make_unique<ProbaChecker>();
}

ProbaChecker::ProbaChecker()
    : delay(members.add(std::make_unique<ConcreteDelay>(true))),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      query(members.add(std::make_unique<ConcreteQuery>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())) {
  delay->violation = &violation;
  delay->deadlock = &deadlock;
  delay->stopConditionFlag = &stopFlag;
  delay->querySink = query;
  transitions->violation = &violation;
  transitions->transitionCounter = &steps;
  query->runOver = &runOver;
  query->satisfied = &satisfied;
}

ProbaChecker::~ProbaChecker() = default;

void ProbaChecker::setProperty(const char* key, const void* value) {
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
  } else if (key == pipeline::kPropertyDeltaMinus) {
    deltaMinus = valueOf<double>(value);
  } else if (key == pipeline::kPropertyDeltaPlus) {
    deltaPlus = valueOf<double>(value);
  } else if (key == pipeline::kPropertyAlpha) {
    alpha = valueOf<double>(value);
  } else if (key == pipeline::kPropertyBeta) {
    beta = valueOf<double>(value);
  } else if (key == pipeline::kPropertyProbability) {
    theta = valueOf<double>(value);
    estimate = theta <= 0;
  } else if (key == pipeline::kPropertyJob) {
    job = static_cast<AbstractJob*>(const_cast<void*>(value));
    box = job->kind == PropertyKind::kHypothesisBox || job->kind == PropertyKind::kEstimateBox;
    takeBound(*job);
    if (boundClock) delay->setBoundClock(boundClock);
    // Only the diamond estimation has a stop predicate: the left side of "until" failing.
    if (job->kind == PropertyKind::kEstimateDiamond) {
      stopCondition = job->getExpression(1);
      delay->setProperty(pipeline::kPropertySmcStopCondition, stopCondition.get());
    }
  }
  members.setProperty(key, value);
}

void ProbaChecker::prepare() {
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  progress->connect(delay);
  delay->connect(transitions);
  transitions->connect(query);
  timeClock.acquire(*system);
  system->resetStatistics();
  delay->timeBounded = timeBounded();
  delay->runBound = timeBounded() ? bound : 0;
  transitions->validSamples = &delay->validSamples();
  members.prepare();
}

void ProbaChecker::cleanup() {
  timeClock.release();
  members.cleanup();
}

bool ProbaChecker::put(ConcreteState* initial) {
  violation = false;
  successes = 0;
  runs = 0;
  samples.clear();
  std::unique_ptr<Test> test;
  if (!estimate) test = std::make_unique<Test>(theta, deltaPlus, deltaMinus, alpha, beta);
  RunStarter starter(*system);
  bool verdict = false;
  for (;;) {
    if (!runOnce(*initial, starter)) break;
    ConcreteState& state = *starter.current();
    const bool reached = satisfiedRun(state);
    const bool success = box ? !reached : reached;
    dumpRun(success, state);
    ++runs;
    const Decision decision = test ? test->after(success) : estimateAfter(success, reached, state);
    if (decision != Decision::kUndecided) {
      verdict = decision == Decision::kTrue;
      break;
    }
  }
  if (!violation) reportRunCount(feedback, runs);
  next->put(&verdict);
  return verdict;
}

bool ProbaChecker::runOnce(const ConcreteState& initial, RunStarter& starter) {
  stopFlag = false;
  deadlock = false;
  steps = 0;
  delay->resetSamples();
  runOver = false;
  satisfied = false;
  ConcreteState& state = starter.start(initial);
  query->put(&state);
  zeno.reset();
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  while (!runOver) {
    if (stopFlag || deadlock) break;
    if (reached(state, steps)) break;
    if (timeBounded() && !zeno.progressing([&] { return measure(state, steps); })) {
      reportZenoRun(feedback);
      violation = true;
      return false;
    }
    if (system->getDynamicProcesses().size() != dynamicSeen) {
      dynamicSeen = system->getDynamicProcesses().size();
      transitions->prepare();
    }
    entry->put(&state);
    if (violation) return false;
  }
  return true;
}

bool ProbaChecker::satisfiedRun(ConcreteState& state) const {
  if (!satisfied || stopFlag || deadlock) return false;
  return !timeBounded() || measure(state, steps) <= bound + kBoundTolerance;
}

ProbaChecker::Decision ProbaChecker::estimateAfter(bool success, bool reached,
                                                   ConcreteState& state) {
  if (success) ++successes;
  if (reached) samples.push_back(timeBounded() ? measure(state, steps) : static_cast<double>(steps));
  const auto n = static_cast<uint64_t>(runs);
  const auto k = static_cast<uint64_t>(successes);
  const double lower = clopperPearsonLower(k, n, alpha / 2);
  const double upper = clopperPearsonUpper(k, n, alpha / 2);
  if (upper - lower > 2 * epsilon) return Decision::kUndecided;
  job->probability = static_cast<double>(k) / static_cast<double>(n);
  job->intervalLow = lower;
  job->intervalHigh = upper;
  job->samples = SampleStatistics(timeBounded(), static_cast<uint64_t>(bucketCount), samples, n,
                                  boundLabel(job->formula[0]), bucketWidth);
  return Decision::kTrue;
}

// With KORVEL_DUMP_STATE set, the outcome and the final state of every run go to standard error.
void ProbaChecker::dumpRun(bool success, ConcreteState& state) const {
  if (std::getenv("KORVEL_DUMP_STATE") == nullptr) return;
  std::cerr << (success ? '1' : '0') << ' ';
  state.print(std::cerr);
}
