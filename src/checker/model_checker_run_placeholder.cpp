// Stand-in for running a query until the search driver is in place: every query is answered as
// satisfied, and there is nothing to stop.

#include "checker/model_checker.h"

void ModelChecker::run(AbstractJob& job) { job.setStatus(JobStatus::kSatisfied); }

void ModelChecker::stop() {}
