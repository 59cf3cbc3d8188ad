#pragma once
// LivenessChecker: the search behind "E[] phi", "A<> psi" (phi = not psi) and the inner part of
// leads-to. From the state put in, it searches depth first for a maximal path on which phi holds
// in every state: a path that closes a loop, or ends in a state where no transition can ever be
// taken and delay cannot leave phi (a deadlock or time-lock), or ends in a state where time can
// diverge. It emits the pair of trace numbers of the first such path: (first state of the loop,
// state closing it), or (n, n) for a path ending in state n.
//
// Inner pipeline, absent stages skipped:
//   [progress] -> successor -> [trace store] -> delay within phi -> [extrapolation] -> branching
//   branching: passed list -> DFSStack -> output;  DeadlockDetector -> output;
//              UnboundednessDetector -> output;  state -> transition -> WaitingStack
// The successors waiting on the stack are (parent on the path, transition); the search takes the
// newest, backtracks to its parent, recording every state left behind in the passed list (it was
// explored completely without a result), and puts a clone of the parent through the pipeline.
//
// Every state put in, or made during a run, is back in its pool when the run ends, loop closers
// included; the passed list keeps what the runs explored until cleanup.
//
//   std::unique_ptr<LivenessChecker> checker = LivenessChecker::create(registry);
//   TraceStopSink sink(checker.get());
//   checker->connect(&sink);
//   checker->setProperty(pipeline::kPropertyExpression, phi);   // and the search options
//   checker->prepare();
//   checker->put(&initial);  checker->cleanup();     // sink.isFound(), sink.getTraces()

#include <cstdint>
#include <memory>
#include <utility>

#include "checker/dfs_stack.h"
#include "checker/filter_configuration.h"
#include "checker/job_progress_filter.h"
#include "checker/liveness_stages.h"
#include "checker/waiting_stack.h"
#include "pipeline/exploration_filters.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/passed_list.h"

class LivenessChecker : public pipeline::CompoundFilter<Successor, std::pair<int, int>> {
 public:
  // A new checker with its stages from the registry. Throws Bug when the registry has no passed
  // list, successor stage or transition stage for liveness.
  static std::unique_ptr<LivenessChecker> create(FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // Every stage sees the pair; then "verifier:STOP" stops the run, "verifier:EXPRESSION" (phi)
  // chooses the delay stage by phi's convexity, "verifier:TRACESTORE" puts the trace-store stage
  // in the chain when it is a store, and "verifier:SILENT" leaves the progress stage out.
  void setProperty(const char* key, const void* value) override;
  // Wires the pipeline and prepares every stage. Precondition: phi given and the output
  // connected; Bug otherwise.
  void prepare() override;
  // One complete search from the successor's state, which the checker takes over (its trace
  // number set by the caller). Always true. Errors of the stages pass through; cleanup then
  // releases what the run held.
  bool put(Successor* initial) override;
  // Empties both stacks and the passed list; the other stages are not cleaned up.
  void cleanup() override;
  // The trace number of the state from which the run that emitted the last pair started (-1
  // before any pair): the state every path of that run begins with. A caller that goes on putting
  // states after a stop starts further runs, which do not change it unless they emit.
  int32_t reportedRunStart() const { return reportedStart; }

 private:
  explicit LivenessChecker(FilterConfiguration& registry);

  template <class Stage>
  Stage* adopt(std::unique_ptr<pipeline::Connectable> created, const char* name, bool required);
  void connectChain();
  // Ends the run: the path is emptied (its states recorded as explored when `finished`), the
  // waiting successors and the loop closers dropped.
  void endRun(bool finished);

  bool silent = false;
  bool stop = false;
  bool traced = false;
  int32_t runStart = -1;
  int32_t reportedStart = -1;
  // Every stage below is owned by members.
  WaitingStack* waiting;
  DFSStack* path;
  PassedList* passed;
  pipeline::Filter<SymbolicState, Successor>* transitions;
  SuccessorToSymbolicStateFilter* extractor;
  pipeline::Filter<Successor, Successor>* successors;
  pipeline::Filter<Successor, Successor>* traceStore;     // may be null
  pipeline::Filter<Successor, Successor>* extrapolation;  // may be null
  pipeline::Sink<Successor>* entry = nullptr;
  JobProgressFilter<Successor>* progress;
  DeadlockDetector* deadlocks;
  UnboundednessDetector* unbounded;
  pipeline::While<Successor>* branching;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  // Between the stages that emit pairs and the output: notes the run each pair comes from.
  pipeline::Sink<std::pair<int, int>>* reporter;
  RestrictedDelayFilter* restrictedDelay;
  ConvexDelayFilter* convexDelay;
};
