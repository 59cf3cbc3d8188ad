/*
 * Estimates the probability that a random run satisfies a query, or tests it against a bound, by
 * sampling runs until the statistics settle. setProperty picks the mode and the box or diamond
 * reading from the job, prepare wires the stages, and put then loops: runOnce drives one run
 * through the stages, satisfiedRun judges it, and either Test or estimateAfter decides whether to
 * go on. The stages and these methods share their state through run, whose flags are read after
 * each step.
 */
#include "smc/proba_checker.h"

#include <cmath>
#include <ostream>

#include "base/debug_stream.h"
#include "base/settings.h"
#include "model/exceptions.h"
#include "pipeline/property_keys.h"

namespace {

// The tolerance with which a run that met its query exactly at the time bound still counts.
constexpr double kBoundTolerance = 2.220446049250313e-16;  // 2^-52

}  // namespace

// Wald's sequential probability ratio test between p+ = theta + delta+ (accepted: the verdict is
// true) and p- = theta - delta- (accepted: false).
struct ProbaChecker::Test {
  Test(double theta, const SequentialTestBounds& bounds) {
    const double upper = theta + bounds.deltaPlus;
    const double lower = theta - bounds.deltaMinus;
    // Written as a negated range check so that a NaN is refused too. Both logarithms below need
    // upper and lower strictly inside (0, 1).
    if (!(upper > 0 && upper < 1)) throw RuntimeException("Invalid theta+delta = %g", upper);
    if (!(lower > 0 && lower < 1)) throw RuntimeException("Invalid theta-delta = %g", lower);
    // A success pulls the sum down towards acceptance, a failure pushes it up towards rejection.
    // With theta 0.6 and both deltas 0.1, a success adds ln(0.5/0.7), about -0.34, and a failure
    // ln(0.5/0.3), about +0.51.
    successWeight = std::log(lower / upper);
    failureWeight = std::log((1 - lower) / (1 - upper));
    acceptLimit = bounds.lowerLimit();
    rejectLimit = bounds.upperLimit();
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

ProbaChecker::ProbaChecker() : run(members, true), query(run.addQuery(members)) {
  run.delay->querySink = query;
}

ProbaChecker::~ProbaChecker() = default;

void ProbaChecker::setProperty(const char* key, const void* value) {
  run.setProperty(key, value);
  testBounds.setProperty(key, value);
  if (auto error = base::matchProperty(pipeline::kPropertyEpsilon, key, value)) {
    epsilon = **error;
  } else if (auto givenTheta = base::matchProperty(pipeline::kPropertyProbability, key, value)) {
    theta = **givenTheta;
    estimate = theta <= 0;
  } else if (key == pipeline::kPropertyJob) {
    // Reads the job back from run, so run.setProperty above must have taken the key first.
    AbstractJob* job = run.job;
    box = isBoxProbabilityKind(job->kind);
    takeBound(*job);
    // Only the diamond estimation has a stop predicate: the left side of "until" failing.
    if (job->kind == PropertyKind::kEstimateDiamond) {
      stopCondition = job->getExpression(1);
      // The stage gets a bare pointer, while the stopCondition member holds the reference.
      run.delay->setProperty(pipeline::kPropertySmcStopCondition, stopCondition.get());
    }
  }
  members.setProperty(key, value);
}

void ProbaChecker::prepare() {
  run.prepare(query);
  run.boundRuns(*this);
  members.prepare();
}

void ProbaChecker::cleanup() {
  run.cleanup();
  members.cleanup();
}

bool ProbaChecker::put(ConcreteState* initial) {
  run.violation = false;
  successes = 0;
  runs = 0;
  samples = RunValues(run.job->budget);
  std::unique_ptr<Test> test;
  // Built before the loop, so that invalid parameters throw before any run is made.
  if (!estimate) test = std::make_unique<Test>(theta, testBounds);
  if (estimate) intervalStop.emplace(testBounds.alpha, epsilon);
  RunStarter starter(*run.system);
  bool verdict = false;
  for (;;) {
    // The run cut short is neither counted nor judged, and verdict is still false here.
    if (!runOnce(*initial, starter)) break;
    ConcreteState& state = *starter.current();
    const bool reached = satisfiedRun(state);
    // A box query's expression is the formula's negation, so reaching it is the failure.
    const bool success = box ? !reached : reached;
    dumpRun(success, state);
    // Counted before the decision, because estimateAfter takes runs as its sample size n.
    ++runs;
    const Decision decision = test ? test->after(success) : estimateAfter(success, reached, state);
    if (decision != Decision::kUndecided) {
      verdict = decision == Decision::kTrue;
      break;
    }
  }
  if (!run.violation) reportRunCount(run.feedback, runs);
  next->put(&verdict);
  return verdict;
}

bool ProbaChecker::runOnce(const ConcreteState& initial, RunStarter& starter) {
  run.beginRun();
  ConcreteState& state = starter.start(initial);
  // The initial state is shown to the query before any step, so a run can be decided at length 0.
  query->put(&state);
  uint64_t dynamicSeen = starter.dynamicCountAtStart();
  while (!run.runOver) {
    // These end only this run: the result is still true, so the run enters the statistics.
    if (run.stopFlag || run.deadlock) break;
    if (reached(state, run.steps)) break;
    if (!run.progressing(*this, state)) return false;
    run.followDynamicProcesses(dynamicSeen);
    run.entry->put(&state);
    if (run.violation) return false;
  }
  return true;
}

bool ProbaChecker::satisfiedRun(ConcreteState& state) const {
  // A deadlocked or stopped run counts as not reaching the expression, which makes it a success
  // for box forms.
  if (!run.satisfied || run.stopFlag || run.deadlock) return false;
  // The last step may carry the clock over the bound after runOnce has checked it, so the final
  // value is measured again.
  return !timeBounded() || measure(state, run.steps) <= bound + kBoundTolerance;
}

ProbaChecker::Decision ProbaChecker::estimateAfter(bool success, bool reached,
                                                   ConcreteState& state) {
  if (success) ++successes;
  // Lengths are kept for runs that reached the expression, which in box forms are the failures.
  if (reached) {
    samples.add(timeBounded() ? measure(state, run.steps) : static_cast<double>(run.steps));
  }
  const auto n = static_cast<uint64_t>(runs);
  const auto k = static_cast<uint64_t>(successes);
  const std::optional<ProportionInterval> interval = intervalStop->after(k, n);
  // No interval means it is still too wide. With epsilon 0.1 and alpha 0.5, 7 successes in 19 runs
  // give about [0.275, 0.472], narrower than 0.2, and the estimate 7/19.
  if (!interval) return Decision::kUndecided;
  AbstractJob* job = run.job;
  job->probability = static_cast<double>(k) / static_cast<double>(n);
  job->intervalLow = interval->lower;
  job->intervalHigh = interval->upper;
  run.writeSamples(timeBounded(), samples.values(), n, boundLabel(job->formula[0]));
  return Decision::kTrue;
}

// With the dump-state setting, the outcome and the final state of every run go to the debug stream.
void ProbaChecker::dumpRun(bool success, ConcreteState& state) const {
  if (!base::settings().dumpState) return;
  std::ostream& out = base::debugStream();
  out << (success ? '1' : '0') << ' ';
  state.print(out);
}
