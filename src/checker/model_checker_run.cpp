// Running jobs: compile the query, prepare the search, run the checker of its kind and turn the raw
// answer into the job's status, traces and result message.
#include "checker/model_checker.h"

#include "checker/result_message.h"
#include "model/exceptions.h"
#include "pipeline/property_keys.h"

namespace {

constexpr const char* kUnderApproximationRefused =
    "$Cannot_use_under-approximation_for_system_with_expressions_over_clock_differences_and_"
    "non-zero_assignments_to_clocks";

bool allowsLu(PropertyKind kind, bool hasDeadlock) {
  return isReachabilityKind(kind) && !hasDeadlock;
}

JobStatus statusOf(bool found, bool counterexample, bool inconclusive, bool under) {
  if (counterexample) {
    if (found) return inconclusive ? JobStatus::kMaybeNotSatisfied : JobStatus::kNotSatisfied;
    return under ? JobStatus::kMaybeSatisfied : JobStatus::kSatisfied;
  }
  if (found) return inconclusive ? JobStatus::kMaybeSatisfied : JobStatus::kSatisfied;
  return under ? JobStatus::kMaybeNotSatisfied : JobStatus::kNotSatisfied;
}

// Clears the model checker's current job when a run ends, however it ends.
class CurrentJob {
 public:
  CurrentJob(AbstractJob*& jobSlot, AbstractJob& job) : slot(jobSlot) { slot = &job; }
  ~CurrentJob() { slot = nullptr; }
  CurrentJob(const CurrentJob&) = delete;
  CurrentJob& operator=(const CurrentJob&) = delete;

 private:
  AbstractJob*& slot;
};

}  // namespace

void ModelChecker::run(AbstractJob& runJob) {
  if (system.get() == nullptr) throw Bug("Model checker without a compiled model");
  stopRequested = false;
  CurrentJob current(job, runJob);
  compileProperty(runJob);
  ExtrapolationInfo queryBounds;
  runJob.acceptAll(queryBounds);
  execute(runJob, queryBounds);
}

void ModelChecker::runAll(const std::vector<AbstractJob*>& jobs) {
  if (!options.reuse) {
    for (AbstractJob* each : jobs) {
      run(*each);
      if (stopRequested) return;
    }
    return;
  }
  if (system.get() == nullptr) throw Bug("Model checker without a compiled model");
  stopRequested = false;
  ExtrapolationInfo shared;
  for (AbstractJob* each : jobs) {
    CurrentJob current(job, *each);
    compileProperty(*each);
    each->acceptAll(shared);
  }
  for (AbstractJob* each : jobs) {
    if (stopRequested) return;
    CurrentJob current(job, *each);
    execute(*each, shared);
  }
}

void ModelChecker::stop() {
  stopRequested = true;
  static const bool kStop = true;
  if (currentChecker != nullptr) currentChecker->setProperty(pipeline::kPropertyStop, &kStop);
}

void ModelChecker::checkSupport(const AbstractJob& checked) const {
  if (answeredBySimulation(checked.kind)) return;
  // The model as its own compilation left it, and the query by itself.
  if (system->usesFloatingPoint || checked.usesFloatingPoint) {
    throw SystemException("$Property_cannot_be_checked_on_this_system");
  }
  if (system->hasUrgentClockGuards) {
    throw SystemException("$Clock_guards_are_not_allowed_on_urgent_edges");
  }
}

void ModelChecker::execute(AbstractJob& runJob, const ExtrapolationInfo& queryBounds) {
  checkSupport(runJob);
  try {
    executePrepared(runJob, queryBounds);
  } catch (const CompileError& e) {
    failOnModelFault(runJob, e.getPosition(), e.what());
  } catch (const CannotEvaluateExpression& e) {
    failOnModelFault(runJob, e.getPosition(), e.what());
  } catch (...) {
    // A search that ended by an exception left its exploration incomplete: never reuse it.
    lastKind.reset();
    throw;
  }
}

void ModelChecker::failOnModelFault(AbstractJob& runJob, const QELT::position_t& position,
                                    const char* text) {
  lastKind.reset();
  recordModelFault(position, text);
  runJob.setStatus(JobStatus::kFailed);
  // The answer says why the query failed ("Division by zero"), unless the run said more.
  if (message.empty()) message = text;
}

void ModelChecker::executePrepared(AbstractJob& runJob, const ExtrapolationInfo& queryBounds) {
  runJob.setStatus(JobStatus::kRunning);
  const bool hasDeadlock = containsDeadlock(runJob.formula);
  if (hasDeadlock) lastKind.reset();
  supFeedback.reset();
  message.clear();
  prepareSearch(queryBounds, allowsLu(runJob.kind, hasDeadlock));
  // A preparation with the deadlock predicate is never reused, nor an exploration from a state the
  // client sent: it holds what that state reaches, not what the initial state reaches.
  if (hasDeadlock || runJob.startState != nullptr) lastKind.reset();
  compileProperty(runJob);

  const bool under = options.representation == Representation::kUnderApproximation;
  bool approximate = false;
  if (clockDifferences && nonZeroClockAssignments) {
    approximate = true;
  } else if (options.extrapolation == Extrapolation::kLowerUpper) {
    approximate = !allowLuExtrapolation || clockDifferences || guardsMayBeNegated();
  } else if (options.extrapolation == Extrapolation::kLocal) {
    approximate = clockDifferences;
  }
  bool inconclusive =
      approximate ||
      (options.representation == Representation::kOverApproximation && traceStore.get() == nullptr);
  if (under && approximate) {
    runJob.fail(kUnderApproximationRefused);
    return;
  }

  targetWithdrawn = false;
  livenessStart = -1;
  experimentCutShort = false;
  const CheckResult result = checkProperty();
  // An experiment cut short reached no statistical conclusion: the report the run left in the
  // message is the whole answer, and no verdict or conclusion text is made up for it.
  if (experimentCutShort) {
    runJob.setStatus(JobStatus::kFailed);
    return;
  }
  const ShownAnswer shown = judgeAnswer(result, approximate);
  // An answer no exact path shows is, as without traces, a maybe.
  if (!shown.definite) inconclusive = true;
  if (result.traceIndex != -1 && !approximate && shown.pathShown && traceStore.get() != nullptr) {
    runJob.setTraces(traceStore->createTraceFromRoot(result.traceIndex),
                     traceStore->createTrace(result.traceIndex, result.loopIndex));
  }
  // A delay that stopped clocks leaves the zones over-approximated unless polyhedra confirmed.
  if (!inconclusive && system->stopwatchUsed && !runJob.hasPolyhedraConfirm()) {
    inconclusive = true;
  }
  const JobStatus status =
      statusOf(shown.found, searchesCounterexample(runJob.kind), inconclusive, under);
  const StatisticalParameters parameters{options.deltaMinus, options.deltaPlus, options.alpha,
                                         options.beta,       options.epsilon,   options.u0,
                                         options.u1};
  // The result text reads the outcome from the status, so it is set first.
  runJob.setStatus(status);
  addResultMessage(message, runJob, supFeedback.get(), parameters);
}
