#pragma once
// DeadlockHelper: a small pipeline that takes one symbolic state and emits, for each enabled
// transition, the zone of source valuations from which that transition can be taken after some
// delay (before it, when the state cannot delay). The union of the emitted zones is the enabled
// part of the state; its complement within the state's zone is the deadlocked part.
//
// The state put in stays the caller's and is not changed. Transitions without clock guards are
// tried first, so a sink that stops early (false) skips the predecessor computations that can no
// longer change its result.
//
//   DeadlockHelper helper(registry);
//   helper.connect(&sink);                                // receives dbm::fed_t items
//   helper.setProperty(pipeline::kPropertySystem, system);
//   helper.prepare();
//   helper.put(state);                                    // false when the sink refused a zone

#include <deque>

#include "base/object.h"
#include "checker/filter_configuration.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "zones/fed.h"

class DeadlockHelper : public pipeline::CompoundFilter<SymbolicState, dbm::fed_t> {
 public:
  // Takes "transition-filter", "successor-filter" and "copy-filter" from the registry. Throws Bug
  // when the registry has no transition or copy stage.
  explicit DeadlockHelper(FilterConfiguration& registry);

  using pipeline::Connectable::setProperty;
  // Every inner stage sees the pair; "verifier:SYSTEM" is also kept.
  void setProperty(const char* key, const void* value) override;
  // One federation per enabled transition to the connected sink; false when the sink refused one.
  bool put(SymbolicState* state) override;

 private:
  bool collectTransition(Successor* successor);
  bool emitEnabledPart(Successor* successor);
  // Closes the predecessor zone under the past of the source state, stopped clocks held.
  void pastOfSource(dbm::fed_t& zone);
  // Feeds every transition, then the end item, to the copy stage.
  void feedCopyStage();
  // After an error: lets the copy stage drop the transition it still holds back.
  void flushCopyStage();

  ObjectRef<System> system;
  pipeline::Filter<SymbolicState, Successor>* transitionStage = nullptr;  // owned by members
  pipeline::Filter<Successor, Successor>* copyStage = nullptr;            // owned by members
  pipeline::Sink<Successor>* copyTarget = nullptr;                        // owned by members
  pipeline::Sink<Successor>* discard = nullptr;                           // owned by members
  SymbolicState* source = nullptr;       // the state of the call under way, not owned
  std::deque<Edge* const*> transitions;  // interned
  bool stop = false;
};
