// How far the exact zone graph shows a search's answer. Under convex hulls a search may reach
// states that no run reaches, and a robust search states that only clock drift reaches: what they
// report counts as the exact search's answer only once an exact replay of the reported path shows
// it, and a trace is given only for such a path.
#include "checker/model_checker.h"

#include "checker/liveness_trace_check.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

ShownAnswer ModelChecker::judgeAnswer(const CheckResult& result, bool approximate) {
  const bool hulls = options.representation == Representation::kOverApproximation &&
                     traceStore.get() != nullptr && !answeredBySimulation(job->kind);
  // A search that withdrew a spurious target reached one, whose zone may also have held real
  // targets: finding nothing afterwards shows nothing, and the answer is the maybe of a reached
  // target, as without a trace.
  if (!result.found) return {targetWithdrawn, false, !targetWithdrawn};
  const bool judged = hulls || (isRobustKind(job->kind) && traceStore.get() != nullptr);
  // An inexact extrapolation gives no trace and only maybes: there is nothing to show.
  if (!judged || approximate) return {true, true, true};
  bool shown = false;
  try {
    shown = reportedAnswerShown(result);
  } catch (const CannotEvaluateExpression&) {
    // The replay starts again from the search's start, where a meta variable (which lives outside
    // the states) may hold another value than the search saw there: a step it cannot evaluate
    // shows nothing, and the query's own search did not fail.
    shown = false;
  }
  // Drift is part of a robust query's answer: over exact zones a drifted path is no less an
  // answer, it only cannot be shown as a trace.
  return {true, shown, shown || !hulls};
}

bool ModelChecker::reportedAnswerShown(const CheckResult& result) {
  const ObjectRef<Expression> first = job->getExpression(0);
  switch (job->kind) {
    case PropertyKind::kPossiblyAlways:
    case PropertyKind::kEventually: return livenessPathIsReal(result, nullptr, first.get());
    case PropertyKind::kLeadsTo:
    case PropertyKind::kScenario:
      return livenessPathIsReal(result, first.get(), job->getExpression(1).get());
    case PropertyKind::kSup:
    case PropertyKind::kInf: return boundsShown(result);
    default: return reachedStateShown(result);
  }
}

bool ModelChecker::reachedStateShown(const CheckResult& result) {
  if (result.traceIndex == -1) return false;
  OwnedState start = makeSearchStart(*job);
  const ObjectRef<Trace> trace = traceStore->createTraceFromRoot(result.traceIndex);
  return generatePath(*start, trace, job->getExpression(0)).get() != nullptr;
}

bool ModelChecker::boundsShown(const CheckResult& result) {
  const uint64_t listed = job->getExpressionCount() - 1;
  if (result.traceIndex == -1) {
    // The search ran to its end: its bounds are those of every state it reached, which only the
    // exact search shows, unless no reached state set one.
    for (uint64_t i = 0; i < listed; ++i) {
      if (supFeedback[i].valid) return false;
    }
    return !targetWithdrawn;
  }
  // The search stopped where every bound reached its limit: a state of the exact replay where the
  // condition holds and every listed expression is at its limit shows them all.
  OwnedState start = makeSearchStart(*job);
  const ObjectRef<Trace> trace = traceStore->createTraceFromRoot(result.traceIndex);
  const bool upward = job->kind == PropertyKind::kSup;
  for (const ObjectRef<Path>& end : replayTrace(filters, *start, *trace)) {
    // The condition narrows the zone it is evaluated on to where it holds.
    const OwnedState probe = end->getState().clone();
    if (job->getExpression(0)->evaluate(*probe) == 0) continue;
    bool atLimits = true;
    for (uint64_t i = 0; i < listed && atLimits; ++i) {
      const SupFeedbackEntry& entry = supFeedback[i];
      const int32_t limit = upward ? entry.infValue : entry.supValue;
      atLimits = job->getExpression(i + 1)->evaluate(*probe) == limit;
    }
    if (atLimits) return true;
  }
  return false;
}

bool ModelChecker::livenessPathIsReal(const CheckResult& result, Expression* reached,
                                      Expression* kept) {
  OwnedState start = makeSearchStart(*job);
  ObjectRef<Trace> toFirst;
  if (reached != nullptr) {
    // The path runs through the reachability search up to a state where `reached` holds, and
    // from there through the liveness search: the first part is replayed as a reachability trace
    // is.
    ObjectRef<Trace> toLivenessStart = traceStore->createTraceFromRoot(livenessStart);
    start = reachWhere(filters, *start, *toLivenessStart, *reached);
    if (start == nullptr) return false;
    toFirst = traceStore->createTrace(livenessStart, result.traceIndex);
  } else {
    toFirst = traceStore->createTraceFromRoot(result.traceIndex);
  }
  const ObjectRef<Trace> loop = traceStore->createTrace(result.traceIndex, result.loopIndex);
  LivenessTraceCheck check(filters);
  publishSearchOptions(check);
  check.setProperty(pipeline::kPropertyExpression, kept);
  check.prepare();
  return check.confirms(*start, *toFirst, *loop);
}
