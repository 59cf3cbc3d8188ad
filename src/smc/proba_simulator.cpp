#include "smc/proba_simulator.h"

#include <algorithm>

#include "base/settings.h"
#include "pipeline/property_keys.h"

namespace {

// Offers (x, y) to the series' trajectory of `run` and charges what that stored.
void offerSample(SimulationSeries& series, int64_t run, PendingSample& pending, double x, double y,
                 double tolerance, SimulationCharge& charge) {
  const size_t stored = series.recorded.size();
  Trajectory& t = series.trajectoryOf(run);
  const size_t points = t.points.size();
  pending = {Trajectory::addPoint(t, pending, x, y, tolerance), x, y};
  charge.addStored(series.recorded.size() - stored, t.points.size() - points);
}

}  // namespace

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
  for (size_t i : *recording) {
    SimulationSeries& s = series[i];
    // A delay neither creates nor ends instances: what the step before it ended stays ended.
    if (!observes(s, state)) continue;
    offerSample(s, trajectoryIndex, (*pending)[i], x, observe(s, state), tolerance, *charge);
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
  postDelay->charge = &charge;
  postDelay->recording = &recording;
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
    if (retainRun()) {
      ++keptRuns;
      // With a predicate the answer shows the kept runs only.
      if (record.hasPredicate) charge.setRunsPerSeries(keptRuns);
    }
    ++runsDone;
    if (record.acceptedRunLimit != 0 && record.acceptedRunLimit == keptRuns) break;
  }
  // A report or a Zeno run stops the experiment at once and leaves every planned run in the answer.
  if (run.violation) {
    charge.setRunsPerSeries(record.runs);
  } else {
    record.trajectoriesPerSeries = keptRuns;
  }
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
  // The run count is the client's: it is charged before anything is held. Without a predicate
  // every run shows in the answer (kept, or left by a report); with one, only the kept runs do,
  // charged as they are kept.
  charge = SimulationCharge(run.job->budget);
  charge.setRunsPerSeries(record.hasPredicate ? 0 : record.runs);
  for (const SimulationSeries& s : record.series) charge.addSeries(s.label);
  run.violation = false;
  runsDone = 0;
  keptRuns = 0;
  postDelay->tolerance = bound / resolution;
  pending.assign(record.series.size(), PendingSample{false, 0, 0});
  instances = InstanceSeries();
  if (base::settings().dumpState) tailLog.open("simulation_tail.log");
  record.trajectoriesPerSeries = std::max<int64_t>(record.runs, 0);
  recording.clear();
  for (size_t i = 0; i < record.series.size(); ++i) {
    SimulationSeries& s = record.series[i];
    s.recorded.clear();
    s.instanceId = -1;
    s.ended = false;
    if (!s.isPrototype()) recording.push_back(i);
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
    followInstances(state);
    sample(state, x);
    if (!mayStep) return RunEnd::kDone;
    if (!run.progressing(*this, state)) return RunEnd::kExperimentOver;
    if (run.job->trajectories.hasPredicate && run.satisfied) return RunEnd::kDone;
    run.followDynamicProcesses(dynamicSeen);
    run.entry->put(&state);
  }
}

void ProbaSimulator::followInstances(const ConcreteState& state) {
  std::vector<SimulationSeries>& series = run.job->trajectories.series;
  const size_t known = series.size();
  instances.follow(state, series, pending);
  for (size_t i = known; i < series.size(); ++i) {
    charge.addSeries(series[i].label);
    recording.push_back(i);
  }
}

void ProbaSimulator::sample(ConcreteState& state, double x) {
  std::vector<SimulationSeries>& series = run.job->trajectories.series;
  size_t stillRecording = 0;
  for (size_t i : recording) {
    SimulationSeries& s = series[i];
    if (!observes(s, state)) {
      // An instance that is gone does not come back under its series.
      s.ended = true;
      continue;
    }
    offerSample(s, keptRuns, pending[i], x, observe(s, state), postDelay->tolerance, charge);
    recording[stillRecording++] = i;
  }
  recording.resize(stillRecording);
}

void ProbaSimulator::finishRun() {
  std::vector<SimulationSeries>& series = run.job->trajectories.series;
  for (size_t i = 0; i < series.size(); ++i) {
    const PendingSample& p = pending[i];
    if (!p.recorded) {
      // A sample is dropped only after a point of the same run: its trajectory is stored.
      series[i].trajectoryOf(keptRuns).points.emplace_back(p.x, p.y);
      charge.addStored(0, 1);
    }
    if (tailLog.is_open()) tailLog << ' ' << p.x << ' ' << p.y;
  }
  if (tailLog.is_open()) tailLog << '\n';
}

bool ProbaSimulator::retainRun() {
  if (!run.job->trajectories.hasPredicate || (run.satisfied && !run.deadlock)) return true;
  // The next run reuses the index of a run that is not kept.
  for (SimulationSeries& s : run.job->trajectories.series) {
    if (s.recorded.empty() || s.recorded.back().run != keptRuns) continue;
    charge.dropStored(1, s.recorded.back().trajectory.points.size());
    s.forgetFrom(keptRuns);
  }
  return false;
}
