#pragma once
// Successor filters: take a Successor whose state is still the source state and make it the
// successor state: clock guards narrow the zone, the participating processes move to their
// targets, the updates run (clock resets included) and the keep flag is set for the space
// reduction. Delay and target invariants follow in the DelayFilter.
//
// Every item received owns its state (the copy stage before gives each item its own), and a null
// item ends the successors of one source state. A dropped item's state goes back to the pool, also
// when an update or an expression throws.
//
// Keep flag (`SymbolicState::storeFlag`) by the "reduction" option (kPropertySpaceOpt):
//   0: always 1;  1: 1 unless the state has a committed process and no participating process
//   entered a loop-entry location;  2: 1 only when a participating process entered a loop entry;
//   3: always 0.
//
//   SuccessorFilter f;
//   f.setProperty(pipeline::kPropertySpaceOpt, &reduction);
//   f.connect(&delay);
//   f.put(&item);                  // guards, targets, updates, keep flag, then delay.put(&item)

#include <cstdint>
#include <memory>

#include "pipeline/guard_errors.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class SuccessorFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<SuccessorFilter> create() {
    return std::unique_ptr<SuccessorFilter>(new SuccessorFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertySpaceOpt copies the int behind the pointer; kPropertyRecordSource keeps the state
  // pointer (owned by the setter, alive for the run; null stops the recording); takes
  // kPropertyGuardErrorsDisable.
  void setProperty(const char* key, const void* value) override;
  // A null item answers true; an item whose clock guards empty the zone is dropped (false).
  bool put(Successor* item) override;

 protected:
  // Records the source, moves to the targets, runs the updates, sets the keep flag and forwards.
  // The state is recycled when anything throws. Every item whose clock guards (and, for a
  // broadcast, receivers) are settled ends here, which a stage that only wants to know the
  // transitions taken overrides.
  virtual bool applyTransition(Successor* item);
  // Applies the clock guard of every edge in order; false (state recycled) when the zone empties.
  bool applyClockGuards(Successor* item);

  SymbolicState* recordSource = nullptr;  // not owned
  int32_t spaceReduction = 1;
  GuardErrors guardErrors;

 private:
  int32_t keepFlag(const SymbolicState& state, const Successor& item) const;
};

// The liveness successor filter: first checks the item's constraint (the clock condition under
// which a broadcast or a priority lets the transition be taken) and drops the item where it fails.
class BlockingSuccessorFilter : public SuccessorFilter {
 public:
  static std::unique_ptr<BlockingSuccessorFilter> create() {
    return std::unique_ptr<BlockingSuccessorFilter>(new BlockingSuccessorFilter);
  }

  bool put(Successor* item) override;
};

// Forwards only the successors of one chosen transition; built by trace generation, which sets the
// transition before each step. A null item answers false.
class FilterSuccessorByTransition : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  FilterSuccessorByTransition();

  // Keeps the interned copy of the transition.
  void setTransition(Edge* const* edges);
  Edge* const* getTransition() const { return transition; }

  bool put(Successor* item) override;

 private:
  Edge* const* transition;  // interned (or the empty transition)
};
