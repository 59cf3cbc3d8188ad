#pragma once
// ProbaEChecker: the checker of the expected-value queries, kind 12 ("E[<=10; 100](max: x)"). It
// makes exactly the requested number of stochastic runs from the initial concrete state, records
// the extreme (minimum or maximum) value the observed expression takes along each run before the
// run reaches its bound, and leaves the mean of those extremes in the job's probability field and
// the extremes themselves in its sample record, from which the server prints the confidence
// interval of the mean and the distribution plots.
//
// Invariant: the job is written only after the last run; an experiment cut short by a
// model-sanity report or a Zeno run leaves it untouched, pushes false and is not concluded.
//
//   std::unique_ptr<StatisticalChecker> checker = ProbaEChecker::create(registry);
//   checker->connect(&stop);
//   checker->setProperty(pipeline::kPropertyNbRuns, &runs);   // ... and the other properties
//   checker->prepare();
//   checker->put(initial);                                    // job.probability = the mean
//   checker->cleanup();

#include <cstdint>
#include <memory>
#include <vector>

#include "checker/statistical_checker.h"
#include "smc/concrete_run_stages.h"
#include "smc/concrete_sinks.h"
#include "smc/stochastic_run.h"

class FilterConfiguration;

class ProbaEChecker : public StatisticalChecker, public BoundClock {
 public:
  // The registry is not read.
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration& registry);

  ProbaEChecker();
  ~ProbaEChecker() override;
  ProbaEChecker(const ProbaEChecker&) = delete;
  ProbaEChecker& operator=(const ProbaEChecker&) = delete;

  using pipeline::Connectable::setProperty;
  // Takes the run's system, job, run count and histogram settings, then hands every key to the
  // stages (the observed expression reaches the value sink and the delay stage this way).
  void setProperty(const char* key, const void* value) override;
  // Wires the stages and adds the time clock, which cleanup removes again.
  void prepare() override;
  void cleanup() override;
  // The whole experiment; evaluation errors of the model pass through. Throws std::bad_alloc
  // before the first run when the values of the runs wanted cannot fit in the job's budget, and
  // after the last when their histogram cannot; RuntimeError for a histogram of too many buckets.
  bool put(ConcreteState* initial) override;
  bool concluded() const override { return !run.violation; }

 private:
  // The extreme of one run in `best`; false when the experiment must end (violation or Zeno).
  bool runOnce(const ConcreteState& initial, RunStarter& starter, bool maximum, double& best);
  void writeJob(const std::vector<double>& extremes, double sum);

  ConcreteRunStages run;
  ConcreteValue* observer;  // in members

  int64_t runsWanted = 0;
  double value = 0;
};
