#pragma once
// ProbaSimulator: the checker of the simulation queries, kinds 13 and 14 ("simulate 10 [<=100]
// {x, n}", with ": p" an accepting predicate). It makes the asked number of stochastic runs, each
// bounded in steps, model time or a clock's value, and records the observed expressions along
// every run as trajectories in the job (SimulationTrajectories). `PostDelay` samples them after
// every delay, the simulator before every step, so a value that jumps at a transition is drawn as
// a vertical segment.
//
// A per-instance expression ("foreach (c : Child) (c.x)") gets one series per instance of the
// template that becomes live during a run (InstanceSeries); its prototype series stays in the list
// and records nothing.
//
// With a predicate a run is kept only when the predicate became true in it, and the experiment
// stops early once the accepted-run limit (when not 0) is reached. Invariant: each series ends
// with one trajectory per kept run, unless a model-sanity report or a Zeno run stopped the
// experiment at once: then every series keeps one trajectory per planned run (those after the kept
// ones empty, but for what the interrupted run recorded). Only the trajectories that hold points
// are stored, and what the experiment holds and its answer will take is charged to the
// compilation's memory budget as it grows (SimulationCharge): an experiment that cannot fit throws
// std::bad_alloc, before the first run when the run count alone is too many. The verdict is true
// when at least one run was kept. With a predicate the message then tells the runs tried and
// accepted, also after a report, which it replaces; without one a report stays the message.
//
//   std::unique_ptr<StatisticalChecker> checker = ProbaSimulator::create(registry);
//   checker->connect(&stop);
//   checker->setProperty(pipeline::kPropertyJob, &job);   // ... and the other run properties
//   checker->prepare();
//   checker->put(initial);           // job.trajectories: one trajectory per series and kept run
//   checker->cleanup();

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "checker/simulation_trajectories.h"
#include "checker/statistical_checker.h"
#include "smc/concrete_delay.h"
#include "smc/concrete_run_stages.h"
#include "smc/concrete_sinks.h"
#include "smc/instance_series.h"
#include "smc/simulation_charge.h"
#include "smc/stochastic_run.h"

class FilterConfiguration;

// Samples every observed expression on the delayed state into the current trajectory, then passes
// the successor on. The simulator sets the trajectory index, the pending samples and the
// tolerance before each run.
class PostDelay : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteSuccessor>,
                  public BoundClock {
 public:
  using pipeline::Connectable::setProperty;
  // Takes only "verifier:JOB": the job's trajectories and run bound.
  void setProperty(const char* key, const void* value) override;
  bool put(ConcreteSuccessor* successor) override;

  int64_t trajectoryIndex = 0;
  const int64_t* steps = nullptr;                  // not owned: the simulator's step counter
  std::vector<PendingSample>* pending = nullptr;   // not owned: one per series
  SimulationCharge* charge = nullptr;              // not owned: the simulator's
  const std::vector<size_t>* recording = nullptr;  // not owned: the simulator's
  double tolerance = 0;

 private:
  SimulationTrajectories* trajectories = nullptr;  // not owned: the job's
};

class ProbaSimulator : public StatisticalChecker, public BoundClock {
 public:
  // The registry is not read.
  static std::unique_ptr<StatisticalChecker> create(FilterConfiguration& registry);

  ProbaSimulator();
  ~ProbaSimulator() override;
  ProbaSimulator(const ProbaSimulator&) = delete;
  ProbaSimulator& operator=(const ProbaSimulator&) = delete;

  using pipeline::Connectable::setProperty;
  // Takes the run's system, job, resolution and message text, then hands every key to the stages.
  void setProperty(const char* key, const void* value) override;
  // Wires the stages (the predicate's query sink ends the pipeline when there is a predicate) and
  // adds the time clock, which cleanup removes again.
  void prepare() override;
  void cleanup() override;
  // The whole experiment. CannotEvaluateExpression ("Overflow on observed variable" among them)
  // passes through; std::bad_alloc when the experiment and its answer cannot fit in the memory
  // budget.
  bool put(ConcreteState* initial) override;
  // A report ends a simulation with an answer, not with a failure: the runs kept before it are
  // still a result.
  bool concluded() const override { return true; }

 private:
  enum class RunEnd { kDone, kExperimentOver };

  // Charges the run count and the compiled series, and readies every series for the first run.
  void startExperiment();
  RunEnd runOnce(const ConcreteState& initial, RunStarter& starter);
  // Adds the series of the instances that became live, and charges them.
  void followInstances(const ConcreteState& state);
  // Samples every series that may record at x before a step; a per-instance series whose instance
  // is gone ends.
  void sample(ConcreteState& state, double x);
  // Appends each series' dropped last sample, so every trajectory ends with the run's last sample.
  void finishRun();
  // Whether the run is kept; one that is not gives back what it stored.
  bool retainRun();

  ConcreteRunStages run;
  // In members.
  PostDelay* postDelay;
  SMCDummySink* dummy;
  ConcreteQuery* query;

  int32_t resolution = 256;
  int64_t runsDone = 0;
  int64_t keptRuns = 0;
  std::vector<PendingSample> pending;  // one per series, also for the series added during runs
  // The positions of the series that may still record, in list order: every series but the
  // prototypes and the ended ones, which outnumber the others by far once many instances lived.
  std::vector<size_t> recording;
  InstanceSeries instances;
  SimulationCharge charge;
  std::ofstream tailLog;
};
