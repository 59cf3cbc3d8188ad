#pragma once
// ConcreteRunStages: the part of a stochastic run that every statistical checker builds alike. It
// creates the delay stage, the transition stage and the progress filter in the checker's stage
// collection, points the flags those stages raise (violation, deadlock, stop condition, the step
// count) at itself, and takes the run properties all checkers read: the system, the job, silence,
// the message text and the histogram settings. The checker adds its own end stage, keeps its own
// properties and drives the runs; the pipeline is always progress -> delay -> [filter] ->
// transitions -> end, entered at the progress filter unless the run is silent.
//
// Invariant: the stages belong to the checker's collection, which outlives this object; the flags
// they write live here, so the object is neither copied nor moved.
//
//   ConcreteRunStages run(members, true);      // in the checker's constructor
//   ConcreteQuery* query = run.addQuery(members);
//   run.setProperty(key, value);               // then the checker's own keys, members.setProperty
//   run.prepare(query);                        // then the checker's own wiring, members.prepare()
//   run.beginRun();  ...  run.entry->put(&state);

#include <cstdint>
#include <string>
#include <vector>

#include "checker/abstract_job.h"
#include "checker/job_progress_filter.h"
#include "model/concrete_state.h"
#include "model/system.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/pipeline.h"
#include "smc/concrete_delay.h"
#include "smc/concrete_sinks.h"
#include "smc/concrete_trans.h"
#include "smc/log_ratio.h"
#include "smc/stochastic_run.h"

// The error bounds of a sequential test, taken from the run properties: the indifference region
// [theta - deltaMinus, theta + deltaPlus] and the probabilities alpha and beta of the two wrong
// answers.
struct SequentialTestBounds {
  // Keeps "verifier:DELTAMINUS", "verifier:DELTAPLUS", "verifier:ALPHA" and "verifier:BETA";
  // other keys are ignored.
  void setProperty(const char* key, const void* value);
  // Wald's limits on the sum of log-likelihood ratios: at or below the lower one the test accepts
  // its null hypothesis, at or above the upper one it rejects it.
  double lowerLimit() const { return logRatio(beta, 1 - alpha); }
  double upperLimit() const { return logRatio(1 - beta, alpha); }

  double deltaMinus = 0.01;
  double deltaPlus = 0.01;
  double alpha = 0.001;
  double beta = 0.001;
};

class ConcreteRunStages {
 public:
  // Adds the delay stage (`delayUsesExpression`: the query expression bounds each delay), then the
  // transition stage, then the progress filter to `members`; the delay stage's and the transition
  // stage's random streams are created in that order.
  ConcreteRunStages(pipeline::ConnectableCollection& members, bool delayUsesExpression);
  ConcreteRunStages(const ConcreteRunStages&) = delete;
  ConcreteRunStages& operator=(const ConcreteRunStages&) = delete;

  // Adds to `members` a query sink that raises `runOver` and `satisfied`.
  ConcreteQuery* addQuery(pipeline::ConnectableCollection& members);

  // Keeps "verifier:SYSTEM", "verifier:JOB", the silence, the message text and the histogram
  // settings; other keys are ignored. The stages are not told: the checker hands every key to its
  // collection itself.
  void setProperty(const char* key, const void* value);
  // Connects the pipeline (with `afterDelay`, when given, between the delay and the transition
  // stage), chooses the entry, adds the time clock and resets the system's statistics. The checker
  // prepares its collection afterwards.
  void prepare(
      pipeline::Sink<ConcreteState>* end,
      pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>* afterDelay = nullptr);
  // Removes the time clock again.
  void cleanup();

  // Bounds the delay stage's runs by `bound`: in model time or a clock's value the delay stops at
  // the bound; in steps it does not, and a run in steps of delta time ends as a deadlock once
  // nothing can happen any more.
  void boundRuns(const BoundClock& bound);
  // Clears the flags and the step count of the last run, the delay stage's kept delays and the
  // Zeno guard.
  void beginRun();
  // False, after reporting the run and raising the violation flag, when the run has stopped
  // advancing: a time-bounded one along `bound`, one bounded in steps in transitions and clocks.
  bool progressing(const BoundClock& bound, ConcreteState& state);
  // Reports a run whose time stopped advancing and raises the violation flag.
  void abandonZenoRun();
  // Resizes the transition stage when the number of dynamic processes is no longer `seen`, which
  // follows; answers whether it did.
  bool followDynamicProcesses(uint64_t& seen);
  // Rebuilds the job's sample record from the values of `runs` runs under the histogram settings,
  // charging the job's budget with the buckets and the plots the answer draws of them. Throws
  // RuntimeError for a histogram of too many buckets and std::bad_alloc when it cannot fit; the
  // job keeps its record then.
  void writeSamples(bool realValued, const std::vector<double>& values, uint64_t runs,
                    std::string label);

  // The stages, owned by the checker's collection.
  ConcreteDelay* const delay;
  ConcreteTrans* const transitions;
  JobProgressFilter<ConcreteState>* const progress;
  pipeline::Sink<ConcreteState>* entry = nullptr;  // the delay stage when silent, else progress

  System* system = nullptr;         // not owned
  AbstractJob* job = nullptr;       // not owned
  std::string* feedback = nullptr;  // not owned
  bool silent = true;
  int32_t bucketCount = 0;
  double bucketWidth = 0;

  // Raised by the stages; `violation` ends the experiment and is cleared by the checker.
  bool violation = false;
  bool deadlock = false;
  bool stopFlag = false;
  bool runOver = false;
  bool satisfied = false;
  int64_t steps = 0;

 private:
  TimeClockScope timeClock;
  ZenoGuard zeno;
};
