/*
 * Wires the delay, transition and progress stages into one pipeline and clears their shared
 * results between runs. Properties come first, because prepare dereferences the system; prepare
 * then joins the stages, and beginRun resets the state of the former run. During a run the stages
 * write through pointers into this object's flags and step count, and progressing reads the count
 * back to notice a run that has stopped advancing. Afterwards writeSamples turns the values
 * gathered into the job's sample record, and cleanup releases the time clock.
 */
#include "smc/concrete_run_stages.h"

#include <memory>
#include <utility>

#include "pipeline/property_keys.h"

void SequentialTestBounds::setProperty(const char* key, const void* value) {
  if (auto below = base::matchProperty(pipeline::kPropertyDeltaMinus, key, value)) {
    deltaMinus = **below;
  } else if (auto above = base::matchProperty(pipeline::kPropertyDeltaPlus, key, value)) {
    deltaPlus = **above;
  } else if (auto first = base::matchProperty(pipeline::kPropertyAlpha, key, value)) {
    alpha = **first;
  } else if (auto second = base::matchProperty(pipeline::kPropertyBeta, key, value)) {
    beta = **second;
  }
}

ConcreteRunStages::ConcreteRunStages(pipeline::ConnectableCollection& members,
                                     bool delayUsesExpression)
    : delay(members.add(std::make_unique<ConcreteDelay>(delayUsesExpression))),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())) {
  // Both stages get the same violation flag, so a report from either one shows up in a single
  // place.
  delay->violation = &violation;
  delay->deadlock = &deadlock;
  delay->stopConditionFlag = &stopFlag;
  transitions->violation = &violation;
  transitions->transitionCounter = &steps;
}

ConcreteQuery* ConcreteRunStages::addQuery(pipeline::ConnectableCollection& members) {
  ConcreteQuery* query = members.add(std::make_unique<ConcreteQuery>());
  query->runOver = &runOver;
  query->satisfied = &satisfied;
  return query;
}

void ConcreteRunStages::setProperty(const char* key, const void* value) {
  // The system, job and message text are kept as pointers and must stay alive during the runs; the
  // other settings are copied by value.
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) {
    job = *givenJob;
  } else if (auto quiet = base::matchProperty(pipeline::kPropertySilent, key, value)) {
    silent = **quiet;
  } else if (auto message = base::matchProperty(pipeline::kPropertyFeedback, key, value)) {
    feedback = *message;
  } else if (auto bars = base::matchProperty(pipeline::kPropertyHistoBars, key, value)) {
    bucketCount = **bars;
  } else if (auto width = base::matchProperty(pipeline::kPropertyHistoWidth, key, value)) {
    bucketWidth = **width;
  }
}

void ConcreteRunStages::prepare(
    pipeline::Sink<ConcreteState>* end,
    pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>* afterDelay) {
  // The cast gives both branches of the conditional a common type. The progress filter is
  // connected to the delay stage even when silent; only the entry decides whether states pass
  // through it.
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  progress->connect(delay);
  if (afterDelay != nullptr) {
    delay->connect(afterDelay);
    afterDelay->connect(transitions);
  } else {
    delay->connect(transitions);
  }
  transitions->connect(end);
  // Lets the transition stage invalidate the kept delays of processes that moved, so the delay
  // stage does not reuse them.
  transitions->validSamples = &delay->validSamples();
  timeClock.acquire(*system);
  system->resetStatistics();
}

void ConcreteRunStages::cleanup() { timeClock.release(); }

void ConcreteRunStages::boundRuns(const BoundClock& bound) {
  // Only a clock bound has a clock; the delay stage measures model time on the time clock.
  delay->setBoundClock(bound.getBoundClock());
  delay->timeBounded = bound.timeBounded();
  delay->endsWhenIdle = !bound.timeBounded();
  delay->runBound = bound.timeBounded() ? bound.getBound() : 0;
}

void ConcreteRunStages::beginRun() {
  deadlock = false;
  stopFlag = false;
  runOver = false;
  satisfied = false;
  steps = 0;
  delay->resetSamples();
  zeno.reset();
}

bool ConcreteRunStages::progressing(const BoundClock& bound, ConcreteState& state) {
  // A step bound grows with every transition even while time stands still, so that case compares
  // the clocks as well as the count.
  const bool going = bound.timeBounded()
                         ? zeno.progressing([&] { return bound.measure(state, steps); })
                         : !zeno.standsStill(steps, state.clockVector().values);
  if (!going) abandonZenoRun();
  return going;
}

void ConcreteRunStages::abandonZenoRun() {
  reportZenoRun(feedback);
  violation = true;
}

bool ConcreteRunStages::followDynamicProcesses(uint64_t& seen) {
  // The transition stage sizes its edge list and its process loop in prepare, so this must run
  // before the next step once the number differs. With seen at 2 and 3 processes now, it resizes
  // and answers true; the next call answers false.
  const uint64_t now = system->getDynamicProcesses().size();
  if (now == seen) return false;
  seen = now;
  transitions->prepare();
  return true;
}

void ConcreteRunStages::writeSamples(bool realValued, const std::vector<double>& values,
                                     uint64_t runs, std::string label) {
  const bool drawn = drawsSamplePlots(job->kind);
  const BucketCharge charge{
      job->budget,
      drawn ? SampleStatistics::plotPointsPerBucket(drawsConfidenceBands(job->kind)) : 0};
  job->samples = SampleStatistics(realValued, static_cast<uint64_t>(bucketCount), values, runs,
                                  std::move(label), bucketWidth, charge);
}
