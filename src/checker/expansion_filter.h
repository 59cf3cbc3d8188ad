#pragma once
// ExpansionFilter: replays the states that a space reduction deleted, for a search that reuses a
// stored exploration.
//
// Under the "reduction" option the successor stage clears the keep mark of some successors, and
// the search deletes them from the store when they leave the waiting list. A later query that
// enumerates the stored states would never see them. Given one stored state that the search had
// explored, this stage explores forward from it through exactly the successors whose keep mark the
// successor stage clears and hands every state it stores on that way downstream; the stored state
// itself is the caller's to judge. It runs that small search with its own stages from the
// registry; its inner waiting list deletes each entry as it takes it, so nothing stays behind.
//
// The reused search judges every stored state before it gives any to this stage, and gives it
// only the explored ones: what it replays was explored once already, and a waiting state is left
// to the search, which meets its successors (and any update of them that cannot be evaluated) in
// a fresh search's order. Once a stop ("verifier:STOP") is raised nothing more is explored; only
// when the search checks the traces it finds ("verifier:CHECKTRACE"), and may withdraw a stop,
// does the exploration run to its end.
//
// The successors are judged by the mark the successor stage itself gives them, after it has split
// broadcasts by the receivers' guards and moved the processes: a test on the transition before
// that stage would see the receivers that drop out of a broadcast and look the competing edges up
// from the wrong locations. Mode ("verifier:SPACEOPT") 0 explores nothing. Under mode 3 the
// successor stage keeps no successor at all, so the expansion would be a whole search without
// passed states; the model checker reuses no exploration made under that mode.
//
//   std::unique_ptr<ExpansionFilter> expand = ExpansionFilter::create(registry);
//   expand->connect(query);
//   expand->setProperty(pipeline::kPropertySpaceOpt, &mode);   // and the run's other keys
//   expand->prepare();
//   if (expand->mayHaveDropped()) expand->put(stored);   // query sees the replayed states

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "storage/passed_waiting_list.h"

class FilterConfiguration;

class ExpansionFilter : public pipeline::CompoundFilter<SymbolicState, Successor> {
 public:
  // A new stage with "transition-filter", "copy-filter", "successor-filter", "delay-filter",
  // "tracestore-filter" and "passed-waiting-list" taken from the registry (each one it gets is
  // owned by the stage even when it is not of the kind needed).
  static std::unique_ptr<ExpansionFilter> create(FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // "verifier:STATISTICS" stops here, so the inner list registers no statistics of its own. Every
  // other key reaches the inner stages first; "verifier:SYSTEM" (counted), "verifier:TRACESTORE"
  // (non-null: number the replayed states) and "verifier:SPACEOPT" (read at once) are kept;
  // "verifier:STOP" and "verifier:CHECKTRACE" are noted.
  void setProperty(const char* key, const void* value) override;
  // Prepares the inner stages and wires transition, copy, successor, the keep-mark check, trace
  // store, delay and waiting list; the list's output goes downstream. Throws Bug when the
  // registry gave no transition stage, successor stage or waiting list.
  void prepare() override;
  // Explores from the state, which it takes over, when the reduction may have dropped successors;
  // always true. Exceptions of the inner stages leave after the state has gone back to its pool.
  bool put(SymbolicState* state) override;
  // Whether the reduction may have dropped successors of a stored state at all: none without it,
  // and under the conservative one only in a model with committed locations. Read after the
  // system and the mode were given.
  bool mayHaveDropped() const;

 private:
  explicit ExpansionFilter(FilterConfiguration& registry);

  // Lets on exactly the successors the successor stage did not mark to be kept.
  bool acceptCandidate(Successor* item);
  bool mayBeUnkept(const Successor& item) const;
  bool acceptUnkept(Successor* item);
  // Runs the inner search from the state until the inner waiting list is empty or a stop that
  // cannot be withdrawn was raised; entries left then are deleted unexplored.
  void explore(OwnedState state);
  bool mayGoOn() const { return !stopped || checkTrace; }

  pipeline::Filter<SymbolicState, Successor>* transition = nullptr;  // not owned: the collection
  pipeline::Filter<Successor, Successor>* copy = nullptr;
  pipeline::Filter<Successor, Successor>* successor = nullptr;
  pipeline::Filter<Successor, Successor>* delay = nullptr;
  pipeline::Filter<Successor, Successor>* traceStore = nullptr;
  PassedWaitingList* waiting = nullptr;
  pipeline::Sink<Successor>* unkept = nullptr;  // the stage after the keep-mark check
  ObjectRef<System> system;
  // The reduction option starts at 1; the driver always sends its own value before prepare.
  int32_t mode = 1;
  bool useTraceStore = false;
  bool stopped = false;     // a stop was raised since the last put began
  bool checkTrace = false;  // the search checks its targets' traces and may withdraw a stop
};
