#include "smc/proba_e_checker.h"

#include "model/sample_statistics.h"
#include "pipeline/property_keys.h"

namespace {

template <class T>
T valueOf(const void* value) {
  return *static_cast<const T*>(value);
}

}  // namespace

std::unique_ptr<StatisticalChecker> ProbaEChecker::create(FilterConfiguration&) {
  return std::make_unique<ProbaEChecker>();
}

ProbaEChecker::ProbaEChecker()
    : delay(members.add(std::make_unique<ConcreteDelay>(false))),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      observer(members.add(std::make_unique<ConcreteValue>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())) {
  delay->violation = &violation;
  delay->deadlock = &deadlock;
  delay->querySink = observer;
  transitions->violation = &violation;
  transitions->transitionCounter = &steps;
  observer->slot = &value;
}

ProbaEChecker::~ProbaEChecker() = default;

void ProbaEChecker::setProperty(const char* key, const void* property) {
  if (key == pipeline::kPropertySystem) {
    system = static_cast<System*>(const_cast<void*>(property));
  } else if (key == pipeline::kPropertySilent) {
    silent = valueOf<bool>(property);
  } else if (key == pipeline::kPropertyFeedback) {
    feedback = static_cast<std::string*>(const_cast<void*>(property));
  } else if (key == pipeline::kPropertyHistoBars) {
    bucketCount = valueOf<int32_t>(property);
  } else if (key == pipeline::kPropertyHistoWidth) {
    bucketWidth = valueOf<double>(property);
  } else if (key == pipeline::kPropertyNbRuns) {
    runsWanted = valueOf<int32_t>(property);
  } else if (key == pipeline::kPropertyJob) {
    job = static_cast<AbstractJob*>(const_cast<void*>(property));
    takeBound(*job);
    if (boundClock) delay->setBoundClock(boundClock);
  }
  members.setProperty(key, property);
}

void ProbaEChecker::prepare() {
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  progress->connect(delay);
  delay->connect(transitions);
  transitions->connect(observer);
  delay->timeBounded = timeBounded();
  delay->runBound = timeBounded() ? bound : 0;
  transitions->validSamples = &delay->validSamples();
  timeClock.acquire(*system);
  system->resetStatistics();
  observer->clock = job->valueIsClock;
  members.prepare();
}

void ProbaEChecker::cleanup() {
  timeClock.release();
  members.cleanup();
}

bool ProbaEChecker::put(ConcreteState* initial) {
  violation = false;
  const bool maximum = job->aggregate != 0;
  std::vector<double> extremes;
  extremes.reserve(static_cast<size_t>(std::max<int64_t>(runsWanted, 0)));
  double sum = 0;
  bool verdict = true;
  RunStarter starter(*system);
  for (int64_t done = 0; done < runsWanted; ++done) {
    double best = 0;
    if (!runOnce(*initial, starter, maximum, best)) {
      verdict = false;
      break;
    }
    extremes.push_back(best);
    sum += best;
  }
  if (!violation) {
    if (!extremes.empty()) writeJob(extremes, sum);
    reportRunCount(feedback, static_cast<int64_t>(extremes.size()));
  }
  next->put(&verdict);
  return verdict;
}

bool ProbaEChecker::runOnce(const ConcreteState& initial, RunStarter& starter, bool maximum,
                            double& best) {
  deadlock = false;
  steps = 0;
  delay->resetSamples();
  ConcreteState& state = starter.start(initial);
  observer->put(&state);
  best = value;
  zeno.reset();
  for (;;) {
    if (deadlock || reached(state, steps)) return true;
    if (timeBounded() && !zeno.progressing([&] { return measure(state, steps); })) {
      reportZenoRun(feedback);
      violation = true;
      return false;
    }
    // The value of the state about to be stepped; the state that ends the run takes no part.
    if (maximum ? value > best : value < best) best = value;
    entry->put(&state);
    if (violation) return false;
  }
}

void ProbaEChecker::writeJob(const std::vector<double>& extremes, double sum) {
  const QELT::expression_t& formula = job->formula;
  const QELT::expression_t& observed = formula[3];
  job->probability = sum / static_cast<double>(extremes.size());
  const std::string label = (job->aggregate == 0 ? "min: " : "max: ") + observed.toString();
  const bool realValued = !observed.getType().isIntegral();
  job->samples = SampleStatistics(realValued, static_cast<uint64_t>(bucketCount), extremes,
                                  extremes.size(), label, bucketWidth);
}
