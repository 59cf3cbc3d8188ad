#include "smc/proba_simulator.h"

#include <cstdlib>

#include "pipeline/property_keys.h"

namespace {

template <class T>
T valueOf(const void* value) {
  return *static_cast<const T*>(value);
}

// The observed value of a series on a state: the expression's floating-point result.
double observe(SimulationSeries& series, ConcreteState& state) {
  series.expression->evaluate(state);
  return state.doubleResult;
}

}  // namespace

// --- PostDelay -----------------------------------------------------------------------------------

void PostDelay::setProperty(const char* key, const void* value) {
  if (key != pipeline::kPropertyJob) return;
  auto* job = static_cast<AbstractJob*>(const_cast<void*>(value));
  trajectories = &job->trajectories;
  takeBound(*job);
}

bool PostDelay::put(ConcreteSuccessor* successor) {
  ConcreteState& state = *successor->state;
  const double x = measure(state, *steps);
  std::vector<SimulationSeries>& series = trajectories->series;
  for (size_t i = 0; i < series.size(); ++i) {
    SimulationSeries& s = series[i];
    if (s.ended) continue;
    const double y = observe(s, state);
    PendingSample& last = (*pending)[i];
    Trajectory& t = s.trajectories[static_cast<size_t>(trajectoryIndex)];
    last = {Trajectory::addPoint(t, last, x, y, tolerance), x, y};
  }
  return next->put(successor);
}

// --- ProbaSimulator ------------------------------------------------------------------------------

std::unique_ptr<StatisticalChecker> ProbaSimulator::create(FilterConfiguration&) {
  return std::make_unique<ProbaSimulator>();
}

ProbaSimulator::ProbaSimulator()
    : delay(members.add(std::make_unique<ConcreteDelay>(false))),
      postDelay(members.add(std::make_unique<PostDelay>())),
      transitions(members.add(std::make_unique<ConcreteTrans>())),
      progress(members.add(std::make_unique<JobProgressFilter<ConcreteState>>())),
      dummy(members.add(std::make_unique<SMCDummySink>())),
      query(members.add(std::make_unique<ConcreteQuery>())) {
  delay->violation = &violation;
  delay->deadlock = &deadlock;
  delay->stopConditionFlag = &stopFlag;
  transitions->violation = &violation;
  transitions->transitionCounter = &steps;
  postDelay->steps = &steps;
  postDelay->pending = &pending;
}

ProbaSimulator::~ProbaSimulator() = default;

void ProbaSimulator::setProperty(const char* key, const void* value) {
  if (key == pipeline::kPropertySystem) {
    system = static_cast<System*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertySilent) {
    silent = valueOf<bool>(value);
  } else if (key == pipeline::kPropertyFeedback) {
    feedback = static_cast<std::string*>(const_cast<void*>(value));
  } else if (key == pipeline::kPropertySmcResolution) {
    resolution = valueOf<int32_t>(value);
  } else if (key == pipeline::kPropertyJob) {
    job = static_cast<AbstractJob*>(const_cast<void*>(value));
    takeBound(*job);
    if (boundClock) delay->setBoundClock(boundClock);
  }
  members.setProperty(key, value);
}

void ProbaSimulator::prepare() {
  const SimulationTrajectories& record = job->trajectories;
  entry = silent ? static_cast<pipeline::Sink<ConcreteState>*>(delay) : progress;
  pipeline::Sink<ConcreteState>* last =
      record.hasPredicate ? static_cast<pipeline::Sink<ConcreteState>*>(query) : dummy;
  progress->connect(delay);
  delay->connect(postDelay);
  postDelay->connect(transitions);
  transitions->connect(last);
  timeClock.acquire(*system);
  system->resetStatistics();
  query->runOver = &runOver;
  query->satisfied = &satisfied;
  if (record.hasPredicate) {
    // The delay stage stops a delay where the predicate starts to hold.
    query->setProperty(pipeline::kPropertyExpression, record.predicate.get());
    delay->setProperty(pipeline::kPropertyExpression, record.predicate.get());
    delay->querySink = query;
  }
  delay->runBound = timeBounded() ? bound : 0;
  delay->timeBounded = timeBounded();
  transitions->validSamples = &delay->validSamples();
  members.prepare();
}

void ProbaSimulator::cleanup() {
  timeClock.release();
  members.cleanup();
}

bool ProbaSimulator::put(ConcreteState* initial) {
  SimulationTrajectories& record = job->trajectories;
  startExperiment();
  RunStarter starter(*system);
  while (runsDone < record.runs) {
    if (runOnce(*initial, starter) == RunEnd::kExperimentOver) break;
    finishRun();
    if (retainRun()) ++keptRuns;
    ++runsDone;
    if (record.acceptedRunLimit != 0 && record.acceptedRunLimit == keptRuns) break;
  }
  // A run cut short by a report is not kept either: every series keeps the kept runs only.
  cutTrajectories(keptRuns);
  record.totalRuns = runsDone;
  record.keptRuns = keptRuns;
  bool verdict = keptRuns > 0 && !violation;
  tailLog.close();
  if (record.hasPredicate && feedback != nullptr && !violation) {
    *feedback = "Tried " + std::to_string(runsDone) + " runs in total and found " +
                std::to_string(keptRuns) + " accepting runs.";
  }
  next->put(&verdict);
  return verdict;
}

void ProbaSimulator::startExperiment() {
  SimulationTrajectories& record = job->trajectories;
  violation = false;
  runsDone = 0;
  keptRuns = 0;
  postDelay->tolerance = static_cast<double>(bound) / resolution;
  pending.assign(record.series.size(), PendingSample{false, 0, 0});
  if (std::getenv("KORVEL_DUMP_STATE") != nullptr) tailLog.open("simulation_tail.log");
  for (SimulationSeries& s : record.series) {
    s.trajectories.assign(static_cast<size_t>(std::max<int64_t>(record.runs, 0)), Trajectory());
    s.instanceId = -1;
    s.ended = false;
  }
}

ProbaSimulator::RunEnd ProbaSimulator::runOnce(const ConcreteState& initial, RunStarter& starter) {
  for (PendingSample& p : pending) p.recorded = true;
  postDelay->trajectoryIndex = keptRuns;
  deadlock = false;
  stopFlag = false;
  steps = 0;
  delay->resetSamples();
  satisfied = false;
  runOver = false;
  ConcreteState& state = starter.start(initial);
  zeno.reset();
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  for (;;) {
    if (deadlock) return RunEnd::kDone;
    if (violation) return RunEnd::kExperimentOver;
    double x = static_cast<double>(steps);
    bool mayStep = true;
    if (timeBounded()) {
      x = measure(state, steps);
      if (x > bound) {
        // Past the bound: the run ends without a sample at this state.
        deadlock = true;
        return RunEnd::kDone;
      }
    } else {
      mayStep = steps < bound;
    }
    sample(state, x);
    if (!mayStep) return RunEnd::kDone;
    if (timeBounded() && !zeno.progressing([&] { return measure(state, steps); })) {
      reportZenoRun(feedback);
      violation = true;
      return RunEnd::kExperimentOver;
    }
    if (job->trajectories.hasPredicate && satisfied) return RunEnd::kDone;
    if (system->getDynamicProcesses().size() != dynamicSeen) {
      dynamicSeen = system->getDynamicProcesses().size();
      transitions->prepare();
    }
    entry->put(&state);
  }
}

void ProbaSimulator::sample(ConcreteState& state, double x) {
  std::vector<SimulationSeries>& series = job->trajectories.series;
  for (size_t i = 0; i < series.size(); ++i) {
    SimulationSeries& s = series[i];
    if (s.ended) continue;
    const double y = observe(s, state);
    Trajectory& t = s.trajectories[static_cast<size_t>(keptRuns)];
    pending[i] = {Trajectory::addPoint(t, pending[i], x, y, postDelay->tolerance), x, y};
  }
}

void ProbaSimulator::finishRun() {
  std::vector<SimulationSeries>& series = job->trajectories.series;
  for (size_t i = 0; i < series.size(); ++i) {
    const PendingSample& p = pending[i];
    if (!p.recorded) {
      series[i].trajectories[static_cast<size_t>(keptRuns)].points.emplace_back(p.x, p.y);
    }
    if (tailLog.is_open()) tailLog << ' ' << p.x << ' ' << p.y;
  }
  if (tailLog.is_open()) tailLog << '\n';
}

bool ProbaSimulator::retainRun() {
  if (!job->trajectories.hasPredicate || (satisfied && !deadlock)) return true;
  // The next run reuses the index of a run that is not kept.
  for (SimulationSeries& s : job->trajectories.series) {
    s.trajectories[static_cast<size_t>(keptRuns)].points.clear();
  }
  return false;
}

void ProbaSimulator::cutTrajectories(int64_t count) {
  for (SimulationSeries& s : job->trajectories.series) {
    s.trajectories.resize(static_cast<size_t>(count));
  }
}
