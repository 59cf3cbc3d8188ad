#pragma once
// ProbaCompareChecker: the checker of the comparison queries, kind 11 ("Pr[<=10](<> a) >=
// Pr[<=10](<> b)"). It simulates runs in pairs, one for each probability, and feeds the pairs into
// two sequential tests: an agreement test decides whether the outcomes of the pairs differ often
// enough to matter (if not, the probabilities are equivalent), and Wald's test for two proportions
// then decides whether the odds ratio of p1 to p2 is at most u0 or at least u1.
//
// With the parametric option and equal bounds of one kind the pairs are judged at a series of cut
// points along the bound (a run counts at a cut when it succeeded by then), and the job receives
// the curve of the decisions (`ComparisonCurve`). Invariant: the verdict is the decision at the
// last cut: true when equivalent or at least u1, false when at most u0; an experiment cut short
// by a model-sanity report or a Zeno run pushes false and is not concluded.
//
//   std::unique_ptr<StatisticalChecker> checker = ProbaCompareChecker::create(registry);
//   checker->connect(&stop);
//   checker->setProperty(pipeline::kPropertyJob, &job);   // ... and the other run properties
//   checker->prepare();
//   checker->put(initial);                                // job.comparison: the curve, if any
//   checker->cleanup();

#include <cstdint>
#include <memory>
#include <vector>

#include "checker/statistical_checker.h"
#include "smc/concrete_run_stages.h"
#include "smc/concrete_sinks.h"
#include "smc/stochastic_run.h"

class FilterConfiguration;

class ProbaCompareChecker : public StatisticalChecker {
 public:
  // The registry is not read.
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration& registry);

  ProbaCompareChecker();
  ~ProbaCompareChecker() override;
  ProbaCompareChecker(const ProbaCompareChecker&) = delete;
  ProbaCompareChecker& operator=(const ProbaCompareChecker&) = delete;

  using pipeline::Connectable::setProperty;
  // Takes the run's system, job, test parameters, histogram settings and message text, then hands
  // every key to the stages.
  void setProperty(const char* key, const void* value) override;
  // Wires the stages and adds the time clock, which cleanup removes again.
  void prepare() override;
  void cleanup() override;
  // The whole experiment. Throws RuntimeException before any run for parameters the tests cannot
  // use, and std::bad_alloc before any run when the cut points of a parametric comparison cannot
  // fit in the job's budget; evaluation errors of the model pass through.
  bool put(ConcreteState* initial) override;
  bool concluded() const override { return !run.violation; }

 private:
  // One of the two probabilities: its run bound, its form and its query expression.
  struct Probability {
    BoundClock bound;
    bool box = false;
    ObjectRef<Expression> query;
  };
  // The outcome of one run: success (inverted for a box form) and its end on the bound's measure.
  struct Outcome {
    bool success = false;
    double end = 0;
  };
  struct Cut;
  struct Tests;

  void readProbabilities();
  std::vector<Cut> makeCuts(double& width);
  // False when the experiment must end (violation or Zeno).
  bool runOnce(const ConcreteState& initial, RunStarter& starter, const Probability& p,
               Outcome& outcome);
  void writeCurve(const std::vector<Cut>& cuts, double width);

  ConcreteRunStages run;
  ConcreteQuery* query;  // in members

  Probability first;
  Probability second;
  bool parametric = false;
  SequentialTestBounds testBounds;
  double u0 = 0.9;
  double u1 = 1.1;
};
