// Dispatch of a job to the checker of its kind, and the run of the reachability search.
#include "checker/model_checker.h"

#include <memory>

#include "checker/leads_to_checker.h"
#include "checker/liveness_checker.h"
#include "checker/reachability_filter.h"
#include "checker/robust_reachability.h"
#include "checker/run_sinks.h"
#include "checker/running_checker.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

// A job that carries a start state has it rebuilt against the current system; any other search
// begins in the model's initial state. The caller owns the result and numbers it in the trace
// store itself.
OwnedState ModelChecker::makeSearchStart(const AbstractJob& searched) const {
  if (searched.startState != nullptr) return searched.startState->rebuild(*system);
  return system->makeInitialState(nullptr);
}

// Kinds that share a search share a branch. The flag given to checkReachability marks sup and inf,
// whose search counts as successful even when no state stops it. A kind without a branch is a
// programming error and throws Bug.
CheckResult ModelChecker::checkProperty() {
  switch (job->kind) {
    case PropertyKind::kAlways:
    case PropertyKind::kReach: return checkReachability(false);
    case PropertyKind::kSup:
    case PropertyKind::kInf: return checkReachability(true);
    case PropertyKind::kPossiblyAlways:
    case PropertyKind::kEventually: return checkLiveness();
    case PropertyKind::kLeadsTo:
    case PropertyKind::kScenario: return checkLeadsTo();
    case PropertyKind::kAlwaysStar:
    case PropertyKind::kReachStar: return checkRobust();
    case PropertyKind::kHypothesisBox:
    case PropertyKind::kHypothesisDiamond:
    case PropertyKind::kEstimateBox:
    case PropertyKind::kEstimateDiamond: return checkProbability();
    case PropertyKind::kExpectedValue: return checkExpectation();
    case PropertyKind::kCompare: return checkProbabilityComparison();
    case PropertyKind::kSimulate:
    case PropertyKind::kSimulateReach: return checkSimulation();
    case PropertyKind::kMitl: return checkMitl();
    default: throw Bug("Unsupported property type.");
  }
}

CheckResult ModelChecker::checkReachability(bool sup) {
  pipeline::Filter<Successor, Successor>& search = *reachabilityFilter;
  // Declared outside the block below because its state is read once the run is over.
  std::unique_ptr<StopSink> sink;
  if (options.traceKind == TraceKind::kNone || options.traceKind == TraceKind::kSome) {
    sink.reset(new StopSink(&search, infCost));
  } else if (options.traceKind == TraceKind::kOptimised) {
    // Optimised traces need the cheapest target rather than just one that stops the search, hence
    // a different sink behind the same pointer.
    sink.reset(new MinCostSink(&search, infCost));
  } else {
    throw Bug("Cannot handle the requested trace type.");
  }
  // The search gets this flag's address as a property, so the flag must outlive the run; it is
  // read after the block.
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
    // An over-approximation can reach states that no real run reaches, so a trace found under it
    // has to be checked. Without a requested trace the property stays unset.
    if (options.traceKind != TraceKind::kNone &&
        options.representation == Representation::kOverApproximation) {
      search.setProperty(pipeline::kPropertyCheckTrace, nullptr);
    }
    search.prepare();
    OwnedState start = makeSearchStart(*job);
    // The start becomes a root of the trace store: no transition leads to it and its parent is -1.
    // It must be numbered before release() gives the state away.
    if (traceStore.get() != nullptr) start->traceNumber = traceStore->add(noTransition(), -1);
    // Ownership of the state passes from start to the Successor here, so start must not be used
    // afterwards.
    Successor initial{start.release(), noTransition(), {}};
    // Putting the initial state in runs the search; when this returns, the sink holds whatever was
    // found.
    search.put(&initial);
  }
  // The stage is held through its general filter type, so the cast asks whether it is the kind
  // that can withdraw a target; for any other stage the flag becomes false.
  const auto* reachability = dynamic_cast<const ReachabilityFilter*>(&search);
  targetWithdrawn = reachability != nullptr && reachability->withdrewSpuriousTarget();
  if (sink->getState() != nullptr) return {true, sink->getState()->traceNumber, -1};
  // Reached only when the sink holds no state: the result counts as found but has no trace, and
  // the job is told that the polyhedra did not confirm it.
  if (polyhedraRefuted) {
    job->setPolyhedraConfirm(false);
    return {true, -1, -1};
  }
  // No state stopped the search: for A[] and E<> this means not found, while for sup and inf the
  // completed search is itself the result.
  return {sup, -1, -1};
}

CheckResult ModelChecker::checkRobust() {
  // Drift only adds behaviour, so a target the exact search reaches is robustly reachable: that
  // search meets it without waiting for any cycle's analysis, which can take the robust search
  // long on models whose cycles interleave.
  const CheckResult exact = checkReachability(false);
  // A stop request also ends the check here, so that an interrupted exact search is not followed
  // by the longer robust one.
  if (exact.found || stopRequested) return exact;
  // The robust search answers alone from here, under its own conditions.
  targetWithdrawn = false;
  // Both marks may have been set by the exact search and would otherwise be read as belonging to
  // the robust answer.
  job->setPolyhedraConfirm(false);
  std::unique_ptr<RobustReachabilityChecker> robust(RobustReachabilityChecker::create(filters));
  // Declared after the checker, so it returns its state before the checker's lists go.
  StopSink sink(robust.get(), infCost);
  {
    RunningChecker running(currentChecker, *robust);
    if (job->statistics.get() != nullptr) {
      robust->setProperty(pipeline::kPropertyStatistics, job->statistics.get());
    }
    publishSearchOptions(*robust);
    robust->connect(&sink);
    const ObjectRef<Expression> expression = job->getExpression(0);
    robust->setProperty(pipeline::kPropertyJob, job);
    robust->setProperty(pipeline::kPropertyExpression, expression.get());
    robust->prepare();
    OwnedState start = makeSearchStart(*job);
    if (traceStore.get() != nullptr) start->traceNumber = traceStore->add(noTransition(), -1);
    Successor initial{start.release(), noTransition(), {}};
    robust->put(&initial);
  }
  if (sink.getState() != nullptr) return {true, sink.getState()->traceNumber, -1};
  return {false, -1, -1};
}

CheckResult ModelChecker::checkLiveness() {
  std::unique_ptr<LivenessChecker> checker(LivenessChecker::create(filters));
  // The predicate is handed over as a property here; the leads-to check passes false and leaves it
  // out.
  return runLivenessSearch(*checker, true);
}

CheckResult ModelChecker::checkLeadsTo() {
  // The leads-to checker is built on the reachability stage and receives it as a raw pointer, so a
  // missing stage is caught before creation.
  if (reachabilityFilter == nullptr) throw Bug("The leads-to check needs the reachability stage");
  std::unique_ptr<LeadsToChecker> checker(
      LeadsToChecker::create(reachabilityFilter.get(), filters));
  const CheckResult result = runLivenessSearch(*checker, false);
  // Read after the search has run and while the checker still exists, since it is destroyed when
  // this function returns.
  livenessStart = checker->livenessStart();
  return result;
}

// Shared by the liveness and leads-to checks. Their searches emit a pair of trace numbers instead
// of successor states, so the sink records the pair and whether one arrived.
CheckResult ModelChecker::runLivenessSearch(
    pipeline::Filter<Successor, std::pair<int, int>>& search, bool givePredicate) {
  TraceStopSink sink(&search);
  OwnedState start = makeSearchStart(*job);
  if (job->statistics.get() != nullptr) {
    search.setProperty(pipeline::kPropertyStatistics, job->statistics.get());
  }
  publishSearchOptions(search);
  search.connect(&sink);
  search.setProperty(pipeline::kPropertyJob, job);
  if (givePredicate) {
    const ObjectRef<Expression> expression = job->getExpression(0);
    search.setProperty(pipeline::kPropertyExpression, expression.get());
  }
  {
    RunningChecker running(currentChecker, search);
    search.prepare();
    if (traceStore.get() != nullptr) start->traceNumber = traceStore->add(noTransition(), -1);
    Successor initial{start.release(), noTransition(), {}};
    search.put(&initial);
  }
  // Both numbers of the pair are passed on; the reachability and robust searches put -1 in the
  // last place.
  return {sink.isFound(), sink.getTraces().first, sink.getTraces().second};
}
