#pragma once
// Trace generation: a search keeps for each stored state only the transition that reached it, so
// the states along a diagnostic trace are computed again by replaying its transitions from the
// initial state through fresh successor stages. The replay keeps a frontier of convex states (one
// `Path` per member DBM of each successor), drops the states an earlier one includes, and at the
// end picks a state that satisfies the query.
//
// Invariant: every `Path` owns its state, whose zone is a single DBM, and keeps its parent alive;
// holding the last step of a chain keeps the whole chain. `next` is set only by linkBackwards.
//
//   ObjectRef<Path> last = generateTrace(registry, *initial, *trace, query.get());
//   if (last.isNull()) refuse();                       // the trace cannot be replayed
//   for (Path* p = Path::linkBackwards(last.get()); p != nullptr; p = p->getNext())
//     write(p->getTransition(), p->getState());

#include <list>
#include <memory>

#include "base/object.h"
#include "checker/abstract_job.h"
#include "checker/filter_configuration.h"
#include "model/expression.h"
#include "model/symbolic_state.h"
#include "pipeline/trace.h"

class Path : public base::Object {
 public:
  // Takes over `reached` (a pool state whose zone is one DBM); `taken` is interned.
  Path(ObjectRef<Path> previous, Transition taken, OwnedState reached);
  // Unwinds the chain of ancestors no one else holds iteratively, so a long trace cannot exhaust
  // the stack; each state goes back to its pool.
  ~Path() override;
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  // Walks from `last` through the parents, setting each parent's next to its child, and returns
  // the first step (the one without parent). A single path is returned as it is.
  static Path* linkBackwards(Path* last);

  Path* getParent() const { return parent.get(); }
  // Null until linkBackwards; never counted, so the chain keeps no cycle.
  Path* getNext() const { return next; }
  // The transition into this state; the empty transition for the first step.
  Transition getTransition() const { return transition; }
  SymbolicState& getState() const { return *state; }

 private:
  // A counted reference, held as a unique_ptr that releases it: ObjectRef cannot name a class that
  // is still being declared.
  struct ReleaseReference {
    void operator()(Path* path) const { path->release(); }
  };

  std::unique_ptr<Path, ReleaseReference> parent;
  Path* next = nullptr;
  Transition transition;
  OwnedState state;
};

// An ordered list of paths; the frontiers of a replay.
using PathList = std::list<ObjectRef<Path>>;

// Replays `trace` from a copy of `initial` (delayed first) with stages taken from `registry`, and
// answers the last step of the first path, in frontier order, whose state satisfies `expression`
// (any path when it is null). None when a step has no successor (a trace that no exact run takes)
// or no final state satisfies it. Exceptions of the stages pass through; every state goes back to
// its pool.
ObjectRef<Path> generateTrace(FilterConfiguration& registry, SymbolicState& initial, Trace& trace,
                              Expression* expression);

// Replays `trace` from a copy of `initial` (delayed first) as generateTrace does, and answers every
// path the replay reaches at the end of the trace, in frontier order: none when a step has no
// successor. Exceptions of the stages pass through.
PathList replayTrace(FilterConfiguration& registry, SymbolicState& initial, Trace& trace);
