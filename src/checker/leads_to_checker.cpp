/*
 * Runs a leads-to query as two nested searches. The reachability stage calls searchFrom through
 * the handOver sink for each state it passes on, and that call runs a whole liveness search before
 * the reachability search continues. The refuted flag, set when the stop key arrives, links the
 * two. The job must be set before prepare, because the inner checker throws Bug without its
 * predicate.
 */
#include "checker/leads_to_checker.h"

#include <memory>

#include "checker/abstract_job.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

std::unique_ptr<LeadsToChecker> LeadsToChecker::create(
    pipeline::Filter<Successor, Successor>* reachability, FilterConfiguration& registry) {
  return std::unique_ptr<LeadsToChecker>(new LeadsToChecker(reachability, registry));
}

LeadsToChecker::LeadsToChecker(pipeline::Filter<Successor, Successor>* reachabilityStage,
                               FilterConfiguration& registry)
    : reachability(reachabilityStage), liveness(members.add(LivenessChecker::create(registry))) {
  auto search = [this](Successor* atP) { return searchFrom(atP); };
  handOver = members.add(
      std::make_unique<pipeline::FunctionToSinkAdapter<decltype(search), Successor>>(search));
}

void LeadsToChecker::setProperty(const char* key, const void* value) {
  if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) {
    const AbstractJob* job = *givenJob;
    reachability->setProperty(pipeline::kPropertySupFeedback, nullptr);
    reachability->setProperty(pipeline::kPropertyExpression, job->getExpression(0).get());
    liveness->setProperty(pipeline::kPropertyExpression, job->getExpression(1).get());
  }
  if (key == pipeline::kPropertyStop) refuted = true;
  reachability->setProperty(key, value);
  members.setProperty(key, value);
}

void LeadsToChecker::prepare() {
  reachability->connect(handOver);
  liveness->connect(next);
  reachability->prepare();
  members.prepare();
}

bool LeadsToChecker::put(Successor* initial) {
  // A stop left from an earlier run would otherwise make this one recycle each state unsearched.
  refuted = false;
  return reachability->put(initial);
}

bool LeadsToChecker::searchFrom(Successor* atP) {
  // LivenessChecker::put clears its own stop flag, so without this test each later state would
  // start a full search after the refutation.
  if (!refuted) return liveness->put(atP);
  atP->state->recycle();
  return true;
}

void LeadsToChecker::cleanup() {
  reachability->cleanup();
  members.cleanup();
}
