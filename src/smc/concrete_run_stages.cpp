#include "smc/concrete_run_stages.h"

#include <memory>

#include "pipeline/property_keys.h"

void SequentialTestBounds::setProperty(const char* key, const void* value) {
  if (key == pipeline::kPropertyDeltaMinus) {
    deltaMinus = runProperty<double>(value);
  } else if (key == pipeline::kPropertyDeltaPlus) {
    deltaPlus = runProperty<double>(value);
  } else if (key == pipeline::kPropertyAlpha) {
    alpha = runProperty<double>(value);
  } else if (key == pipeline::kPropertyBeta) {
    beta = runProperty<double>(value);
  }
}

ConcreteRunStages::ConcreteRunStages(pipeline::ConnectableCollection& members,
                                     bool delayUsesExpression)
    : delay(members.add(std::make_unique<ConcreteDelay>(delayUsesExpression))),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())) {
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
  if (key == pipeline::kPropertySystem) {
    system = static_cast<System*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertyJob) {
    job = static_cast<AbstractJob*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertySilent) {
    silent = runProperty<bool>(value);
  } else if (key == pipeline::kPropertyFeedback) {
    feedback = static_cast<std::string*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertyHistoBars) {
    bucketCount = runProperty<int32_t>(value);
  } else if (key == pipeline::kPropertyHistoWidth) {
    bucketWidth = runProperty<double>(value);
  }
}

void ConcreteRunStages::prepare(
    pipeline::Sink<ConcreteState>* end,
    pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>* afterDelay) {
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  progress->connect(delay);
  if (afterDelay != nullptr) {
    delay->connect(afterDelay);
    afterDelay->connect(transitions);
  } else {
    delay->connect(transitions);
  }
  transitions->connect(end);
  transitions->validSamples = &delay->validSamples();
  timeClock.acquire(*system);
  system->resetStatistics();
}

void ConcreteRunStages::cleanup() { timeClock.release(); }

void ConcreteRunStages::boundRuns(const BoundClock& bound) {
  // Only a clock bound has a clock; the delay stage measures model time on the time clock.
  delay->setBoundClock(bound.getBoundClock());
  delay->timeBounded = bound.timeBounded();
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
  if (!bound.timeBounded() || zeno.progressing([&] { return bound.measure(state, steps); })) {
    return true;
  }
  abandonZenoRun();
  return false;
}

void ConcreteRunStages::abandonZenoRun() {
  reportZenoRun(feedback);
  violation = true;
}

bool ConcreteRunStages::followDynamicProcesses(uint64_t& seen) {
  const uint64_t now = system->getDynamicProcesses().size();
  if (now == seen) return false;
  seen = now;
  transitions->prepare();
  return true;
}
