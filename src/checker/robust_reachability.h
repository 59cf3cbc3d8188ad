#pragma once
// RobustReachabilityChecker: the search of the robust queries "E<>*" and "A[]*", which allows for
// small clock drift. It explores the zone graph depth first, keeping the current path explicitly
// (RobustDFSStack) so that the cycles it closes are seen and their zones enlarged by the drift
// they allow, extrapolates with drift, and after each depth-first search explores again every
// state a cycle enlarged. Every explored state is tested against the query expression; the
// connected stop stage ends the search at the first state that satisfies it. The model checker
// runs it only where the exact search finds no such state: drift only adds behaviour, so a target
// that search reaches is robustly reachable.
//
// The pipeline, absent stages skipped:
//   successor -> [trace store] -> delay -> extrapolation -> passed list -> path -> fan-out
//   fan-out 1: state -> transition -> waiting stack
//   fan-out 2: duplicator -> query -> the connected stop stage
//
// Every state taken from the pool ends in the passed list's pool return, the stop stage, or back
// in the pool, also when a stage throws (cleanup then empties the path and both stacks).
//
//   auto robust = RobustReachabilityChecker::create(registry);   // a unique_ptr
//   StopSink stop(robust.get(), nullptr);
//   robust->connect(&stop);
//   model.publishSearchOptions(*robust);   // and "verifier:JOB", "verifier:EXPRESSION"
//   robust->prepare();  robust->put(&initial);  robust->cleanup();

#include <memory>

#include "checker/job_progress_filter.h"
#include "checker/robust_cycles.h"
#include "checker/robust_waiting_stack.h"
#include "pipeline/exploration_filters.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/passed_list.h"

class FilterConfiguration;

// Passes on each successor with a copy of its state (sharing the zone); the caller keeps its own.
class StateDuplicator : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  // The next stage's answer; the copy is the next stage's to keep or return.
  bool put(Successor* item) override;
};

class RobustReachabilityChecker : public pipeline::CompoundFilter<Successor, Successor> {
 public:
  // A new checker with its stages from the registry.
  static std::unique_ptr<RobustReachabilityChecker> create(FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // "verifier:STOP" (any value) ends the search at its next test; "verifier:TRACESTORE" decides
  // whether the trace-store stage is wired. Every key also goes to the stages.
  void setProperty(const char* key, const void* value) override;
  // Wires the pipeline, switches the drift on where there is an extrapolation stage and prepares
  // every stage. Throws Bug when the registry gave no successor or transition stage or no passed
  // list.
  void prepare() override;
  // Empties the path (without recording its states), both stacks and the passed list.
  void cleanup() override;
  // Runs the whole search from the initial successor, whose state it takes over; true.
  bool put(Successor* initial) override;

 private:
  explicit RobustReachabilityChecker(FilterConfiguration& registry);

  void wire();
  // Explores the waiting records, backtracking the path to each record's state first.
  void exploreWaiting();
  void emptyPath(bool remember);
  // Returns the states of the restart records to their pool.
  void dropRestarts();

  // The registered stages, each owned by the collection and null when the registry has none.
  PassedList* passed = nullptr;
  pipeline::Filter<Successor, Successor>* successor = nullptr;
  pipeline::Filter<Successor, Successor>* traceStoreStage = nullptr;
  pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  pipeline::Filter<Successor, Successor>* query = nullptr;
  pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
  // The stages of the checker itself, owned by the collection.
  // Ticks the job for every successor unless the search is silent, as every search does: the
  // progress reports and a stop after so many states count on it.
  JobProgressFilter<Successor>* progress = nullptr;
  SuccessorToSymbolicStateFilter* stateStage = nullptr;
  pipeline::Filter<SymbolicState, SymbolicState>* expansionGuard = nullptr;
  RWaitingStack* waiting = nullptr;
  RWaitingStack* restart = nullptr;
  RobustDFSStack* path = nullptr;
  pipeline::While<Successor>* fanOut = nullptr;
  StateDuplicator* duplicator = nullptr;

  bool stop = false;
  bool hasTraceStore = false;
  bool silent = true;
};
