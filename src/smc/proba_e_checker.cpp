/*
 * Estimates the mean, over a set number of simulated runs, of the smallest or largest value an
 * expression takes during a run. The observer stage writes the expression's value into a shared
 * field, which the run loop reads before each step to update that run's extreme. The extremes are
 * collected and summed, then written to the job as a mean and a sample plot. Properties must be
 * set and the stages prepared before an experiment starts.
 */
#include "smc/proba_e_checker.h"

#include "pipeline/property_keys.h"
#include "smc/run_values.h"

std::unique_ptr<StatisticalChecker> ProbaEChecker::create(FilterConfiguration&) {
  return std::make_unique<ProbaEChecker>();
}

ProbaEChecker::ProbaEChecker()
    : run(members, false), observer(members.add(std::make_unique<ConcreteValue>())) {
  run.delay->querySink = observer;
  observer->slot = &value;
}

ProbaEChecker::~ProbaEChecker() = default;

void ProbaEChecker::setProperty(const char* key, const void* setting) {
  run.setProperty(key, setting);
  if (auto runs = base::matchProperty(pipeline::kPropertyNbRuns, key, setting)) {
    runsWanted = **runs;
  } else if (key == pipeline::kPropertyJob) {
    // Reads the job that the run stages took from this same key above, so it must come after that
    // call.
    takeBound(*run.job);
  }
  members.setProperty(key, setting);
}

void ProbaEChecker::prepare() {
  run.prepare(observer);
  run.boundRuns(*this);
  observer->clock = run.job->valueIsClock;
  members.prepare();
}

void ProbaEChecker::cleanup() {
  run.cleanup();
  members.cleanup();
}

bool ProbaEChecker::put(ConcreteState* initial) {
  run.violation = false;
  const bool maximum = run.job->aggregate != 0;
  // The run count is the client's: its values are charged before anything is run or held.
  RunValues extremes(run.job->budget);
  // A negative run count is clamped to 0, since the unsigned cast would turn it into a huge
  // reservation.
  extremes.reserve(static_cast<uint64_t>(std::max<int64_t>(runsWanted, 0)));
  double sum = 0;
  bool verdict = true;
  RunStarter starter(*run.system);
  for (int64_t done = 0; done < runsWanted; ++done) {
    double best = 0;
    if (!runOnce(*initial, starter, maximum, best)) {
      verdict = false;
      break;
    }
    extremes.add(best);
    sum += best;
  }
  const std::vector<double>& values = extremes.values();
  if (!run.violation) {
    // With no runs the mean would divide by zero, so the job's result is left untouched.
    if (!values.empty()) writeJob(values, sum);
    reportRunCount(run.feedback, static_cast<int64_t>(values.size()));
  }
  next->put(&verdict);
  return verdict;
}

bool ProbaEChecker::runOnce(const ConcreteState& initial, RunStarter& starter, bool maximum,
                            double& best) {
  run.beginRun();
  ConcreteState& state = starter.start(initial);
  observer->put(&state);
  // Seeding with the initial state's value serves minimum and maximum alike, and is the result if
  // the run ends before any step.
  best = value;
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  for (;;) {
    if (run.deadlock || reached(state, run.steps)) return true;
    if (!run.progressing(*this, state)) return false;
    // The value of the state about to be stepped; the state that ends the run takes no part.
    if (maximum ? value > best : value < best) best = value;
    run.followDynamicProcesses(dynamicSeen);
    run.entry->put(&state);
    if (run.violation) return false;
  }
}

void ProbaEChecker::writeJob(const std::vector<double>& extremes, double sum) {
  AbstractJob* job = run.job;
  const QELT::expression_t& formula = job->formula;
  const QELT::expression_t& observed = formula[3];
  // Extremes 2, 4 and 9 give 15 / 3 = 5.
  job->probability = sum / static_cast<double>(extremes.size());
  const std::string label = (job->aggregate == 0 ? "min: " : "max: ") + observed.toString();
  const bool realValued = !observed.getType().isIntegral();
  run.writeSamples(realValued, extremes, extremes.size(), label);
}
