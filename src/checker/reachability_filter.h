#pragma once
// ReachabilityFilter: the search engine of "E<>", "A[]", "sup" and "inf" queries. Built over the
// filter registry, it takes its exploration stages by name, wires them into one search pipeline,
// and runs the whole search inside the put of the initial successor: states are taken from the
// passed/waiting list and expanded until a stop stage raises "verifier:STOP" or nothing waits.
//
// The pipeline, absent stages skipped:
//   head -> [progress] -> transition -> copy -> successor -> [distance] -> sorting -> [trace store]
//        -> delay -> canonize -> symmetry -> extrapolation -> passed/waiting list
//   list (new states) -> query stage -> [polyhedra] -> the connected stop stage
// where the query stage is the sup or inf stage for those queries and "query-filter" otherwise.
// A search that reuses a stored exploration first replays the stored states into the query stage,
// then what the "expansion-filter" explores from those already explored.
//
// Every state the filter takes from the list or the pool ends in a store, in the stop stage or back
// in the pool, also when a stage throws; exceptions pass through put unchanged.
//
//   std::unique_ptr<ReachabilityFilter> search = ReachabilityFilter::create(registry);
//   StopSink stop(search, nullptr);
//   search->connect(&stop);
//   search->setProperty(pipeline::kPropertySystem, system);   // and the run's other keys
//   search->prepare();
//   search->put(&initial);  search->cleanup();     // stop.getState(): the reached state or null

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/object.h"
#include "checker/abstract_job.h"
#include "checker/reachability_bounds.h"
#include "model/expression.h"
#include "model/owned_state.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace_store.h"
#include "storage/passed_waiting_list.h"

class ExpansionFilter;
class FilterConfiguration;
class SortingFilter;

class ReachabilityFilter : public pipeline::CompoundFilter<Successor, Successor> {
 public:
  // A new search with its stages from the registry.
  static std::unique_ptr<ReachabilityFilter> create(FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // Keeps what the search needs ("verifier:SYSTEM", "EXPRESSION", "JOB", "TRACESTORE", "SILENT",
  // "USE_POLYHEDRA", "TARGET_ORDER", "CHECKTRACE", "REACHEDSTATE", "STOP"), then hands every key
  // to the stages. With the dump-state setting ("KORVEL_DUMP_STATE") a reached state
  // ("verifier:REACHEDSTATE") and a new best cost ("verifier:MINCOST") are written to the debug
  // stream.
  void setProperty(const char* key, const void* value) override;
  // Wires the pipeline and prepares every stage. Throws Bug when the registry gave no transition
  // stage or no passed/waiting list.
  void prepare() override;
  // Runs the search from the initial successor, which it takes over; always true.
  bool put(Successor* initial) override;

  // Whether the last search withdrew a spurious target of an over-approximation. The target's
  // zone may also hold real states that the approximation merged into it, so a search that found
  // nothing after a withdrawal has not shown that nothing is reachable.
  bool withdrewSpuriousTarget() const { return withdrew; }

 private:
  explicit ReachabilityFilter(FilterConfiguration& configuration);

  void connectExplorationChain();
  // The stage the list's new states and the replayed states go to: the sup, inf or query stage.
  pipeline::Filter<Successor, Successor>* queryStage() const;
  // Replays every stored state of a reused exploration; true when a stop ended the replay.
  bool replayStoredStates();
  // Hands each stored state to `visit` until a stop that survives its trace check is raised.
  void forEachStoredState(pipeline::Source<SymbolicStateReference*>& stored,
                          const std::function<void(OwnedState)>& visit);
  void searchFrom(Successor* initial);
  // A pool state rebuilt from the reference, which is then released.
  OwnedState takeState(SymbolicStateReference& reference, bool discardWhenUnkept);
  void dumpReachedState(const SymbolicState& state) const;
  // Over-approximated searches: replays the traces of the targets the stop stage was handed since
  // the last check (one expansion may reach several, and the stop stage keeps the last), the last
  // one first. The stop stands on the first whose trace an exact run takes, which the stop stage
  // then keeps; when there is none, every one is spurious: the stop is withdrawn (from the stop
  // stage too) and the search goes on over the same stored states, which lose nothing real.
  void checkTrace();
  // Whether the trace of `target` is taken by an exact run that ends where the query holds.
  bool traceIsReal(const SymbolicState& target);

  FilterConfiguration& registry;  // used again by the trace check of over-approximated searches

  // The registered stages, each owned by the collection and null when the registry has none.
  pipeline::Filter<Successor, Successor>* canonize = nullptr;
  pipeline::Filter<Successor, Successor>* extrapolation = nullptr;
  ExpansionFilter* expansion = nullptr;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  pipeline::Filter<Successor, Successor>* query = nullptr;
  pipeline::Filter<Successor, Successor>* polyhedra = nullptr;
  pipeline::Filter<Successor, Successor>* successor = nullptr;
  pipeline::Filter<SymbolicState, Successor>* transition = nullptr;
  pipeline::Filter<SymbolicState, SymbolicState>* progress = nullptr;
  pipeline::Filter<Successor, Successor>* traceStoreStage = nullptr;
  SortingFilter* sorting = nullptr;
  pipeline::Filter<Successor, Successor>* copy = nullptr;
  pipeline::Filter<Successor, Successor>* symmetry = nullptr;
  PassedWaitingList* list = nullptr;
  pipeline::Filter<Successor, Successor>* distance = nullptr;
  ReachabilitySup* sup = nullptr;
  ReachabilityInf* inf = nullptr;
  pipeline::ObservableFilter<SymbolicState>* observable = nullptr;

  ObjectRef<System> system;
  ObjectRef<Expression> expression;
  AbstractJob* job = nullptr;  // not owned
  ObjectRef<TraceStore> traceStore;
  bool isSup = false;
  bool isInf = false;
  bool hasTraceStore = false;
  bool silent = true;
  bool usePolyhedra = false;
  bool targetOrder = false;
  bool checkTraceRequested = false;
  bool withdrew = false;
  // Under check trace: a copy of each target the stop stage was handed since the last check.
  std::vector<OwnedState> reportedTargets;
  // A copy of the state the search started from: traces are replayed from it.
  OwnedState start;
  bool stop = false;
  pipeline::Sink<SymbolicState>* head = nullptr;
  // Where replayed stored states go: the query stage, or what follows it when it is absent.
  pipeline::Sink<Successor>* replayTarget = nullptr;
};
