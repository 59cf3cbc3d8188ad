#include "smc/proba_simulator.h"

#include <algorithm>

#include "base/settings.h"
#include "pipeline/property_keys.h"

// --- PostDelay -----------------------------------------------------------------------------------

void PostDelay::setProperty(const char* key, const void* value) {
  const auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value);
  if (!givenJob) return;
  AbstractJob* job = *givenJob;
  trajectories = &job->trajectories;
  takeBound(*job);
}

bool PostDelay::put(ConcreteSuccessor* successor) {
  ConcreteState& state = *successor->state;
  const double x = measure(state, *steps);
  std::vector<SimulationSeries>& series = trajectories->series;
  for (size_t i = 0; i < series.size(); ++i) {
    SimulationSeries& s = series[i];
    // A delay neither creates nor ends instances: what the step before it ended stays ended.
    if (!observes(s, state)) continue;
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
    : run(members, false),
      postDelay(members.add(std::make_unique<PostDelay>())),
      dummy(members.add(std::make_unique<SMCDummySink>())),
      query(run.addQuery(members)) {
  postDelay->steps = &run.steps;
  postDelay->pending = &pending;
}

ProbaSimulator::~ProbaSimulator() = default;

void ProbaSimulator::setProperty(const char* key, const void* value) {
  run.setProperty(key, value);
  if (auto points = base::matchProperty(pipeline::kPropertySmcResolution, key, value)) {
    resolution = **points;
  } else if (key == pipeline::kPropertyJob) {
    takeBound(*run.job);
  }
  members.setProperty(key, value);
}

void ProbaSimulator::prepare() {
  const SimulationTrajectories& record = run.job->trajectories;
  pipeline::Sink<ConcreteState>* last =
      record.hasPredicate ? static_cast<pipeline::Sink<ConcreteState>*>(query) : dummy;
  run.prepare(last, postDelay);
  if (record.hasPredicate) {
    // The delay stage stops a delay where the predicate starts to hold.
    query->setProperty(pipeline::kPropertyExpression, record.predicate.get());
    run.delay->setProperty(pipeline::kPropertyExpression, record.predicate.get());
    run.delay->querySink = query;
  }
  run.boundRuns(*this);
  members.prepare();
}

void ProbaSimulator::cleanup() {
  run.cleanup();
  members.cleanup();
}

bool ProbaSimulator::put(ConcreteState* initial) {
  SimulationTrajectories& record = run.job->trajectories;
  startExperiment();
  RunStarter starter(*run.system);
  while (runsDone < record.runs) {
    if (runOnce(*initial, starter) == RunEnd::kExperimentOver) break;
    finishRun();
    if (retainRun()) ++keptRuns;
    ++runsDone;
    if (record.acceptedRunLimit != 0 && record.acceptedRunLimit == keptRuns) break;
  }
  // A report or a Zeno run stops the experiment at once and leaves the lists as they are.
  if (!run.violation) cutTrajectories(keptRuns);
  record.totalRuns = runsDone;
  record.keptRuns = keptRuns;
  bool verdict = keptRuns > 0;
  tailLog.close();
  if (record.hasPredicate && run.feedback != nullptr) {
    *run.feedback = "Tried " + std::to_string(runsDone) + " runs in total and found " +
                    std::to_string(keptRuns) + " accepting runs.";
  }
  next->put(&verdict);
  return verdict;
}

void ProbaSimulator::startExperiment() {
  SimulationTrajectories& record = run.job->trajectories;
  run.violation = false;
  runsDone = 0;
  keptRuns = 0;
  postDelay->tolerance = static_cast<double>(bound) / resolution;
  pending.assign(record.series.size(), PendingSample{false, 0, 0});
  instances = InstanceSeries();
  if (base::settings().dumpState) tailLog.open("simulation_tail.log");
  for (SimulationSeries& s : record.series) {
    s.trajectories.assign(static_cast<size_t>(std::max<int64_t>(record.runs, 0)), Trajectory());
    s.instanceId = -1;
    s.ended = false;
  }
}

ProbaSimulator::RunEnd ProbaSimulator::runOnce(const ConcreteState& initial, RunStarter& starter) {
  for (PendingSample& p : pending) p.recorded = true;
  postDelay->trajectoryIndex = keptRuns;
  run.beginRun();
  ConcreteState& state = starter.start(initial);
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  for (;;) {
    if (run.deadlock) return RunEnd::kDone;
    if (run.violation) return RunEnd::kExperimentOver;
    double x = static_cast<double>(run.steps);
    bool mayStep = true;
    if (timeBounded()) {
      x = measure(state, run.steps);
      if (x > bound) {
        // Past the bound: the run ends without a sample at this state.
        run.deadlock = true;
        return RunEnd::kDone;
      }
    } else {
      mayStep = run.steps < bound;
    }
    instances.follow(state, run.job->trajectories.series, pending);
    sample(state, x);
    if (!mayStep) return RunEnd::kDone;
    if (!run.progressing(*this, state)) return RunEnd::kExperimentOver;
    if (run.job->trajectories.hasPredicate && run.satisfied) return RunEnd::kDone;
    run.followDynamicProcesses(dynamicSeen);
    run.entry->put(&state);
  }
}

void ProbaSimulator::sample(ConcreteState& state, double x) {
  std::vector<SimulationSeries>& series = run.job->trajectories.series;
  for (size_t i = 0; i < series.size(); ++i) {
    SimulationSeries& s = series[i];
    if (!observes(s, state)) {
      // An instance that is gone does not come back under its series.
      if (!s.isPrototype()) s.ended = true;
      continue;
    }
    const double y = observe(s, state);
    Trajectory& t = s.trajectories[static_cast<size_t>(keptRuns)];
    pending[i] = {Trajectory::addPoint(t, pending[i], x, y, postDelay->tolerance), x, y};
  }
}

void ProbaSimulator::finishRun() {
  std::vector<SimulationSeries>& series = run.job->trajectories.series;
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
  if (!run.job->trajectories.hasPredicate || (run.satisfied && !run.deadlock)) return true;
  // The next run reuses the index of a run that is not kept.
  for (SimulationSeries& s : run.job->trajectories.series) {
    s.trajectories[static_cast<size_t>(keptRuns)].points.clear();
  }
  return false;
}

void ProbaSimulator::cutTrajectories(int64_t count) {
  for (SimulationSeries& s : run.job->trajectories.series) {
    s.trajectories.resize(static_cast<size_t>(count));
  }
}
