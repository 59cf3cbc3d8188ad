// Dispatch of the statistical query kinds: each check builds the kind's checker from the installed
// factories, hands it the objects and statistical parameters of the run and feeds it the model's
// initial concrete state, inside which the whole experiment runs.
#include <memory>
#include <string>

#include "checker/model_checker.h"
#include "checker/run_sinks.h"
#include "checker/running_checker.h"
#include "checker/statistical_checker.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"
#include "pipeline/property_keys.h"

namespace {

StatisticalCheckerFactories installedFactories;

std::unique_ptr<StatisticalChecker> createChecker(StatisticalCheckerFactory factory,
                                                  FilterConfiguration& registry) {
  if (factory == nullptr) throw SystemException("This kind of query is not supported");
  return factory(registry);
}

}  // namespace

void installStatisticalCheckers(const StatisticalCheckerFactories& factories) {
  installedFactories = factories;
}

const StatisticalCheckerFactories& statisticalCheckers() { return installedFactories; }

// The values handed out by address, alive for the whole experiment.
struct ModelChecker::StatisticalRun {
  explicit StatisticalRun(const ModelChecker& checker)
      : silent(!checker.options.progress),
        logFileName(checker.options.simulationLogFileName != nullptr
                        ? checker.options.simulationLogFileName
                        : ""),
        traceKind(static_cast<int32_t>(checker.options.traceKind)) {}

  bool silent;
  std::string logFileName;
  // The trace option travels as an int.
  int32_t traceKind;
  ObjectRef<Expression> expression;
};

// The properties that the probability and MITL checkers share, in the order they are published.
void ModelChecker::publishEstimationProperties(StatisticalChecker& checker,
                                               StatisticalRun& values) {
  checker.setProperty(pipeline::kPropertySystem, system.get());
  checker.setProperty(pipeline::kPropertySilent, &values.silent);
  checker.setProperty(pipeline::kPropertyJob, job);
  checker.setProperty(pipeline::kPropertyExpression, values.expression.get());
  checker.setProperty(pipeline::kPropertyProbability, &job->probability);
  checker.setProperty(pipeline::kPropertyDeltaMinus, &options.deltaMinus);
  checker.setProperty(pipeline::kPropertyDeltaPlus, &options.deltaPlus);
  checker.setProperty(pipeline::kPropertyDeltaTime, &options.timeStep);
  checker.setProperty(pipeline::kPropertyAlpha, &options.alpha);
  checker.setProperty(pipeline::kPropertyBeta, &options.beta);
  checker.setProperty(pipeline::kPropertyEpsilon, &options.epsilon);
  checker.setProperty(pipeline::kPropertyHistoWidth, &options.bucketWidth);
  checker.setProperty(pipeline::kPropertyHistoBars, &options.bucketCount);
  checker.setProperty(pipeline::kPropertySmcCover, &options.coverage);
  checker.setProperty(pipeline::kPropertyFeedback, &message);
  checker.setProperty(pipeline::kPropertySmcLog, &options.simulationLog);
  checker.setProperty(pipeline::kPropertySmcLogFileName, &values.logFileName);
}

CheckResult ModelChecker::checkProbability() {
  std::unique_ptr<StatisticalChecker> checker =
      createChecker(statisticalCheckers().probability, filters);
  SimpleStop stop;
  checker->connect(&stop);
  StatisticalRun values(*this);
  values.expression = job->getExpression(0);
  publishEstimationProperties(*checker, values);
  checker->setProperty(pipeline::kPropertyOptionTrace, &values.traceKind);
  return runStatisticalChecker(*checker, stop);
}

CheckResult ModelChecker::checkExpectation() {
  std::unique_ptr<StatisticalChecker> checker =
      createChecker(statisticalCheckers().expectation, filters);
  SimpleStop stop;
  checker->connect(&stop);
  StatisticalRun values(*this);
  values.expression = job->getExpression(0);
  const int32_t runs = job->runs;
  checker->setProperty(pipeline::kPropertySystem, system.get());
  checker->setProperty(pipeline::kPropertySilent, &values.silent);
  checker->setProperty(pipeline::kPropertyJob, job);
  checker->setProperty(pipeline::kPropertyExpression, values.expression.get());
  checker->setProperty(pipeline::kPropertyNbRuns, &runs);
  checker->setProperty(pipeline::kPropertyHistoWidth, &options.bucketWidth);
  checker->setProperty(pipeline::kPropertyHistoBars, &options.bucketCount);
  checker->setProperty(pipeline::kPropertyFeedback, &message);
  checker->setProperty(pipeline::kPropertySmcCover, &options.coverage);
  checker->setProperty(pipeline::kPropertyDeltaTime, &options.timeStep);
  return runStatisticalChecker(*checker, stop);
}

CheckResult ModelChecker::checkProbabilityComparison() {
  std::unique_ptr<StatisticalChecker> checker =
      createChecker(statisticalCheckers().comparison, filters);
  SimpleStop stop;
  checker->connect(&stop);
  StatisticalRun values(*this);
  checker->setProperty(pipeline::kPropertySystem, system.get());
  checker->setProperty(pipeline::kPropertySilent, &values.silent);
  checker->setProperty(pipeline::kPropertyJob, job);
  checker->setProperty(pipeline::kPropertyRatioU0, &options.u0);
  checker->setProperty(pipeline::kPropertyRatioU1, &options.u1);
  checker->setProperty(pipeline::kPropertyDeltaMinus, &options.deltaMinus);
  checker->setProperty(pipeline::kPropertyDeltaPlus, &options.deltaPlus);
  checker->setProperty(pipeline::kPropertyDeltaTime, &options.timeStep);
  checker->setProperty(pipeline::kPropertyAlpha, &options.alpha);
  checker->setProperty(pipeline::kPropertyBeta, &options.beta);
  checker->setProperty(pipeline::kPropertyHistoWidth, &options.bucketWidth);
  checker->setProperty(pipeline::kPropertyHistoBars, &options.bucketCount);
  checker->setProperty(pipeline::kPropertyFeedback, &message);
  checker->setProperty(pipeline::kPropertyCmpParam, &options.smcParametric);
  checker->setProperty(pipeline::kPropertySmcCover, &options.coverage);
  return runStatisticalChecker(*checker, stop);
}

CheckResult ModelChecker::checkSimulation() {
  std::unique_ptr<StatisticalChecker> checker =
      createChecker(statisticalCheckers().simulation, filters);
  SimpleStop stop;
  checker->connect(&stop);
  StatisticalRun values(*this);
  // Without a predicate nothing may stop a delay or end a run early.
  values.expression = ObjectRef<Expression>(new Constant(0));
  checker->setProperty(pipeline::kPropertySystem, system.get());
  checker->setProperty(pipeline::kPropertySilent, &values.silent);
  checker->setProperty(pipeline::kPropertyJob, job);
  checker->setProperty(pipeline::kPropertyExpression, values.expression.get());
  checker->setProperty(pipeline::kPropertySmcStopCondition, values.expression.get());
  checker->setProperty(pipeline::kPropertyFeedback, &message);
  checker->setProperty(pipeline::kPropertySmcResolution, &options.resolution);
  checker->setProperty(pipeline::kPropertyDeltaTime, &options.timeStep);
  checker->setProperty(pipeline::kPropertySmcSamplingTime, &options.samplingTime);
  return runStatisticalChecker(*checker, stop);
}

CheckResult ModelChecker::checkMitl() {
  std::unique_ptr<StatisticalChecker> checker = createChecker(statisticalCheckers().mitl, filters);
  SimpleStop stop;
  checker->connect(&stop);
  StatisticalRun values(*this);
  values.expression = job->getExpression(0);
  publishEstimationProperties(*checker, values);
  checker->setProperty(pipeline::kPropertyMeasureMitlDepth, &options.measureMitlDepth);
  return runStatisticalChecker(*checker, stop);
}

// A client's state is kept apart from any compiled model: the preparation that ran since it was
// read compiled a new System, so the state is rebuilt for that System here, after preparation.
std::unique_ptr<ConcreteState> ModelChecker::makeConcreteStart() const {
  std::unique_ptr<ConcreteState> initial = system->makeInitialConcreteState();
  const bool simulation = isSimulationKind(job->kind);
  if (simulation && job->startState != nullptr) {
    const OwnedState start = makeSearchStart(*job);
    initial->assignFromSymbolic(*start);
    // A client's zone may lie beyond the invariants of its locations, its own or those of the
    // processes together: the runs would start where time cannot be.
    if (!system->checkInvariants(*initial, nullptr)) {
      throw SystemException("State does not satisfy invariant");
    }
  } else if (options.coverage && !simulation) {
    // Location coverage counts the initial state once, before the first run.
    initial->countEntries();
  }
  return initial;
}

// Prepares the checker, feeds it the initial concrete state and reads the verdict. The checker is
// cleaned up however the experiment ends, so the time clock it added leaves the System again. An
// internal fault met inside the runs ends that query alone, answered as its error: a run works on
// states of its own, and the model and the model checker are as they were before the query.
CheckResult ModelChecker::runStatisticalChecker(StatisticalChecker& checker, SimpleStop& stop) {
  if (job->statistics.get() != nullptr) {
    checker.setProperty(pipeline::kPropertyStatistics, job->statistics.get());
  }
  try {
    RunningChecker running(currentChecker, checker);
    checker.prepare();
    std::unique_ptr<ConcreteState> initial = makeConcreteStart();
    checker.put(initial.get());
  } catch (const Bug& e) {
    throw RuntimeError(e.what());
  }
  experimentCutShort = !checker.concluded();
  return {stop.getFlag(), -1, -1};
}
