// Dispatch of a job to the checker of its kind, and the run of the reachability search.
#include "checker/model_checker.h"

#include <memory>

#include "checker/reachability_filter.h"
#include "checker/run_sinks.h"
#include "checker/running_checker.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

SymbolicState* ModelChecker::makeSearchStart(const AbstractJob& searched) const {
  if (searched.startState != nullptr) return searched.startState->rebuild(*system);
  return system->makeInitialState(nullptr);
}

CheckResult ModelChecker::checkProperty() {
  switch (job->kind) {
    case PropertyKind::kAlways:
    case PropertyKind::kReach:
      return checkReachability(false);
    case PropertyKind::kSup:
    case PropertyKind::kInf:
      return checkReachability(true);
    case PropertyKind::kHypothesisBox:
    case PropertyKind::kHypothesisDiamond:
    case PropertyKind::kEstimateBox:
    case PropertyKind::kEstimateDiamond:
      return checkProbability();
    case PropertyKind::kExpectedValue:
      return checkExpectation();
    default:
      throw SystemException("This kind of query is not supported");
  }
}

CheckResult ModelChecker::checkReachability(bool sup) {
  pipeline::Filter<Successor, Successor>& search = *reachabilityFilter;
  std::unique_ptr<StopSink> sink;
  if (options.traceKind == 0 || options.traceKind == 1) {
    sink.reset(new StopSink(&search, infCost));
  } else if (options.traceKind == 2) {
    sink.reset(new MinCostSink(&search, infCost));
  } else {
    throw Bug("Cannot handle the requested trace type.");
  }
  bool polyhedraRefuted = false;
  {
    RunningChecker running(currentChecker, search);
    if (job->statistics.get() != nullptr) {
      search.setProperty(pipeline::kPropertyStatistics, job->statistics.get());
    }
    search.connect(sink.get());
    const ObjectRef<Expression> expression = job->getExpression(0);
    search.setProperty(pipeline::kPropertyJob, job);
    search.setProperty(pipeline::kPropertySupFeedback, supFeedback.get());
    search.setProperty(pipeline::kPropertyExpression, expression.get());
    search.setProperty(pipeline::kPropertyDbmOkPolNok, &polyhedraRefuted);
    if (options.traceKind != 0 && options.representation == 3) {
      search.setProperty(pipeline::kPropertyCheckTrace, nullptr);
    }
    search.prepare();
    Successor initial{makeSearchStart(*job), noTransition(), {}};
    if (traceStore.get() != nullptr) {
      initial.state->traceNumber = traceStore->add(noTransition(), -1);
    }
    search.put(&initial);
  }
  const auto* reachability = dynamic_cast<const ReachabilityFilter*>(&search);
  searchIncomplete = reachability != nullptr && reachability->repairedSpuriousTarget();
  if (sink->getState() != nullptr) return {true, sink->getState()->traceNumber, -1};
  if (polyhedraRefuted) {
    job->setPolyhedraConfirm(false);
    return {true, -1, -1};
  }
  return {sup, -1, -1};
}
