#include "checker/leads_to_checker.h"

#include <memory>

#include "checker/abstract_job.h"
#include "pipeline/property_keys.h"

std::unique_ptr<LeadsToChecker> LeadsToChecker::create(
    pipeline::Filter<Successor, Successor>* reachability, FilterConfiguration& registry) {
  return std::unique_ptr<LeadsToChecker>(new LeadsToChecker(reachability, registry));
}

LeadsToChecker::LeadsToChecker(pipeline::Filter<Successor, Successor>* reachabilityStage,
                               FilterConfiguration& registry)
    : reachability(reachabilityStage), liveness(members.add(LivenessChecker::create(registry))) {}

void LeadsToChecker::setProperty(const char* key, const void* value) {
  if (auto givenJob = base::matchProperty(pipeline::kPropertyJob, key, value)) {
    const AbstractJob* job = *givenJob;
    reachability->setProperty(pipeline::kPropertySupFeedback, nullptr);
    reachability->setProperty(pipeline::kPropertyExpression, job->getExpression(0).get());
    liveness->setProperty(pipeline::kPropertyExpression, job->getExpression(1).get());
  }
  reachability->setProperty(key, value);
  members.setProperty(key, value);
}

void LeadsToChecker::prepare() {
  reachability->connect(liveness);
  liveness->connect(next);
  reachability->prepare();
  members.prepare();
}

bool LeadsToChecker::put(Successor* initial) { return reachability->put(initial); }

void LeadsToChecker::cleanup() {
  reachability->cleanup();
  members.cleanup();
}
