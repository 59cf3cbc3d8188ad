#pragma once
// ProbaChecker: the checker of the probability queries, kinds 7 to 10. It makes independent
// stochastic runs from the initial concrete state, each bounded in steps, model time or a clock's
// value, and counts a run as a success when it reaches the query expression (diamond forms) or
// never leaves the formula (box forms, whose query expression is the formula's negation).
//
// A hypothesis test (probability bound theta > 0) runs Wald's sequential probability ratio test
// between theta + delta+ and theta - delta-; an estimation (theta <= 0) runs until the
// Clopper-Pearson interval of the success ratio, at confidence 1 - alpha, is at most 2 epsilon
// wide, and then writes the estimate, its interval and the sample of satisfying run lengths into
// the job. Invariant: the verdict pushed is true only when the statistics decided so; an
// experiment cut short by a model-sanity report or a Zeno run pushes false and is not concluded.
//
//   std::unique_ptr<StatisticalChecker> checker = ProbaChecker::create(registry);
//   checker->connect(&stop);
//   checker->setProperty(pipeline::kPropertyJob, &job);   // ... and the other run properties
//   checker->prepare();
//   checker->put(initial);                                // the whole experiment
//   checker->cleanup();

#include <cstdint>
#include <memory>
#include <optional>

#include "checker/statistical_checker.h"
#include "smc/clopper_pearson_stop.h"
#include "smc/concrete_run_stages.h"
#include "smc/concrete_sinks.h"
#include "smc/run_values.h"
#include "smc/stochastic_run.h"

class FilterConfiguration;

class ProbaChecker : public StatisticalChecker, public BoundClock {
 public:
  // The registry is not read.
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration& registry);

  ProbaChecker();
  ~ProbaChecker() override;
  ProbaChecker(const ProbaChecker&) = delete;
  ProbaChecker& operator=(const ProbaChecker&) = delete;

  using pipeline::Connectable::setProperty;
  // Takes the run's system, job, parameters and message text, then hands every key to the stages.
  void setProperty(const char* key, const void* value) override;
  // Wires the stages and adds the time clock, which cleanup removes again.
  void prepare() override;
  void cleanup() override;
  // The whole experiment. Throws RuntimeException before any run when theta +- delta leaves
  // (0, 1) in a hypothesis test; evaluation errors of the model pass through; an estimate throws
  // std::bad_alloc as soon as its samples, or at the end its histogram, cannot fit in the job's
  // budget, and RuntimeError for a histogram of too many buckets.
  bool put(ConcreteState* initial) override;
  bool concluded() const override { return !run.violation; }

 private:
  // The outcome of one experiment step: go on, or the verdict.
  enum class Decision { kUndecided, kTrue, kFalse };
  struct Test;

  // Runs one run to its end; false when the experiment must end (violation or Zeno).
  bool runOnce(const ConcreteState& initial, RunStarter& starter);
  bool satisfiedRun(ConcreteState& state) const;
  Decision estimateAfter(bool success, bool satisfied, ConcreteState& state);
  void dumpRun(bool success, ConcreteState& state) const;

  ConcreteRunStages run;
  ConcreteQuery* query;  // in members

  ObjectRef<Expression> stopCondition;
  bool box = false;
  bool estimate = true;
  double theta = 0.5;
  double epsilon = 0.1;
  SequentialTestBounds testBounds;
  // The stopping rule of the estimate under way.
  std::optional<ClopperPearsonStop> intervalStop;
  int64_t successes = 0;
  int64_t runs = 0;
  RunValues samples;
};
