#pragma once
// OwnedState: a pooled symbolic state together with its one holder. States are never deleted while
// a run lasts; the holder that drops one returns it to its System's pool
// (`SymbolicState::recycle`), and this handle does so at its end, on every path, exceptions
// included. Every pool operation
// (`System::allocateState`, `System::makeInitialState`, the clones) hands its state out in one.
// Stages of the pipeline pass states as plain pointers under their hand-over protocol: a holder
// that gives its state to a stage releases the handle into the call.
//
//   OwnedState probe = state.clone();
//   if (!probe->constrainAll(guard, n)) return false;   // probe goes back to the pool
//   next->put(probe.release());                         // the stage owns it now

#include <memory>

class SymbolicState;

// Returns a state to its System's pool.
struct RecycleState {
  void operator()(SymbolicState* state) const;
};

using OwnedState = std::unique_ptr<SymbolicState, RecycleState>;
