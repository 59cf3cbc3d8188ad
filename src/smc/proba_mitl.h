#pragma once
// ProbaMitl: the checker of the MITL queries, kind 45 ("Pr (a U[0;10] b)"). It estimates the
// probability that a run satisfies the formula from a fixed number of independent runs,
// N = ceil(ln(2 / alpha) / (2 epsilon^2)), so that the estimate lies within epsilon of the true
// probability with confidence 1 - alpha (Chernoff-Hoeffding). Along each run `ConcreteMitlQuery`
// rewrites the formula once per observed state (the initial state and each state after a
// transition, each with the model time spent in it until the next one) until the run decides it; a
// run that ends undecided counts as not satisfied. A run in steps of delta time observes the same
// states: its steps that fire no transition only add to the time spent (and end the run where that
// time alone decides the formula), and it ends as a deadlock once nothing can happen any more.
//
// Invariant: the job's probability is satisfied runs / N and its samples hold the times at which
// satisfied runs were decided; an experiment cut short by a model-sanity report or a Zeno run
// pushes false and is not concluded.
//
//   std::unique_ptr<StatisticalChecker> checker = ProbaMitl::create(registry);
//   checker->connect(&stop);
//   checker->setProperty(pipeline::kPropertyJob, &job);   // ... alpha, epsilon and the others
//   checker->prepare();
//   checker->put(initial);                                // job.probability = the estimate
//   checker->cleanup();

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "checker/statistical_checker.h"
#include "model/concrete_state.h"
#include "model/mitl_expr.h"
#include "smc/concrete_run_stages.h"
#include "smc/mitl_rewriting.h"
#include "smc/stochastic_run.h"

class FilterConfiguration;

// The end of an MITL run's pipeline: each state it receives closes the previous observed state,
// over which the pending formula is rewritten with the delay spent there.
class ConcreteMitlQuery : public pipeline::Sink<ConcreteState> {
 public:
  using pipeline::Connectable::setProperty;
  // Takes "verifier:EXPRESSION" as the current formula.
  void setProperty(const char* key, const void* value) override;
  // Starts a run: `formula` is pending and `state` the first observed state.
  void begin(const ObjectRef<MitlExpr>& formula, const ConcreteState& state);
  // The run has stayed in the last observed state by steps that fired no transition: the next
  // observed state counts the whole time since, read off the time clock, which rounds as the
  // model's clocks do. Where the time spent there so far already decides the pending formula,
  // whatever the run does next, it is decided now, as the next observed state would decide it
  // (looked at each time the time spent has doubled, so that a long stay costs few looks), also
  // where the stay ends in a time-lock: what a run meets before it is time-locked answers.
  void stay(const ConcreteState& state);
  // One rewriting step; raises the decided flag (and the satisfied flag when the formula became
  // true). Returns the satisfied flag. CannotEvaluateExpression from an atom passes through.
  bool put(ConcreteState* state) override;
  // Forgets the measures of the run.
  void clearMeasures();

  const ObjectRef<MitlExpr>& getCurrent() const { return current; }
  const ObjectRef<MitlExpr>& getDeepest() const { return deepest; }
  const ObjectRef<MitlExpr>& getLargest() const { return largest; }
  // The states handed to `put` since the sink was made.
  int64_t getObservations() const { return observations; }

  bool* decided = nullptr;        // not owned
  bool* satisfied = nullptr;      // not owned
  const double* delay = nullptr;  // not owned: the delay of the last step
  int32_t timeClock = -1;         // the index of the run's time clock
  bool measure = false;

 private:
  void remember(const ConcreteState& state);
  double time(const ConcreteState& state) const;
  void recordMeasures();
  // Takes `formula` as the current one, raising the decided flag (and the satisfied flag) when it
  // is true or false.
  void settle(ObjectRef<MitlExpr> formula);

  ObjectRef<MitlExpr> current;
  ObjectRef<MitlExpr> deepest;
  ObjectRef<MitlExpr> largest;
  DepthCalculator depthCalculator;
  TermCalculator termCalculator;
  int32_t largestDepth = 0;
  int32_t mostTerminals = 0;
  bool depthSeen = false;
  bool terminalsSeen = false;
  int64_t observations = 0;
  bool stayed = false;
  // The time spent in the last observed state when the formula was last looked at ahead.
  double lookedAfter = 0;
  Alterator alterator;
  std::unique_ptr<ConcreteState> previous;
};

class ProbaMitl : public StatisticalChecker {
 public:
  // The registry is not read.
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration& registry);
  // N for the given confidence parameter and half-width; the largest count when N exceeds it.
  static int64_t plannedRuns(double alpha, double epsilon);

  ProbaMitl();
  ~ProbaMitl() override;
  ProbaMitl(const ProbaMitl&) = delete;
  ProbaMitl& operator=(const ProbaMitl&) = delete;

  using pipeline::Connectable::setProperty;
  // Takes the run's system, job (whose first expression is the formula), alpha, epsilon, the
  // histogram settings and the message text, then hands every key to the stages.
  void setProperty(const char* key, const void* value) override;
  // Wires the stages and adds the time clock, which cleanup removes again.
  void prepare() override;
  void cleanup() override;
  // The whole experiment; evaluation errors of the model pass through. Throws std::bad_alloc as
  // soon as the durations of the satisfied runs, or at the end their histogram, cannot fit in the
  // job's budget, and RuntimeError for a histogram of too many buckets.
  bool put(ConcreteState* initial) override;
  bool concluded() const override { return !run.violation; }

  const ConcreteMitlQuery& getSink() const { return *sink; }

 private:
  // One run; false when a Zeno run abandoned the experiment. `decidedAt` is the time of the
  // observed state whose rewriting decided the formula.
  bool runOnce(const ConcreteState& initial, RunStarter& starter, double& decidedAt);
  double time(const ConcreteState& state) const;

  ConcreteRunStages run;
  ConcreteMitlQuery* sink;  // in members

  ObjectRef<MitlExpr> formula;
  bool decided = false;
  double epsilon = 0;
  double alpha = 0;
  double stepDelay = 0;
  uint64_t dynamicSeen = 0;
};
