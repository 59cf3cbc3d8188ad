#pragma once
// SuccessorFilterBroadcast: the successor filter for models with broadcast channels, where a
// receiver whose clock guard holds in only part of the zone takes part there and not elsewhere.
//
// A broadcast transition with receivers is split, receiver by receiver, into records
// (BroadcastHelper): a part of the source zone, the edges that take part in it and the clock
// condition (the negated guards of the receivers left out) under which they do. A process is left
// out only where none of its receiving edges on the channel can take part, so a record without a
// process is the same whichever of its edges the transition chose. The records of all
// broadcast transitions of one source state are buffered until the end of its group (a null item
// or an item without transition); then records repeated by another transition on the same channel
// are dropped, and each remaining record becomes one successor with its own state. Other
// transitions (and a sender alone) are handled at once as by SuccessorFilter.
//
// Invariant: between two flushes, `states[i]` is owned by the filter and `groups[i]` holds the
// records of the i-th buffered transition, `channels[i]` its channel.
//
//   SuccessorFilterBroadcast f;
//   f.setProperty(pipeline::kPropertySystem, system);
//   f.put(&item1); f.put(&item2);  // buffered: answer true
//   f.put(nullptr);                // flush: one successor per record, answer false

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "pipeline/successor_filter.h"
#include "zones/fed.h"

class BroadcastHelper : public base::Object {
 public:
  dbm::fed_t zone;
  // Sender, then the receivers taking part, null-terminated.
  std::vector<Edge*> edges;
  // Conjunction of the negated clock guards of the receivers left out; null when none.
  ObjectRef<Expression> condition;
};

class SuccessorFilterBroadcast : public SuccessorFilter {
 public:
  static std::unique_ptr<SuccessorFilterBroadcast> create() {
    return std::unique_ptr<SuccessorFilterBroadcast>(new SuccessorFilterBroadcast);
  }

  using pipeline::Connectable::setProperty;
  // Also takes kPropertySystem for the edge capacity; the System itself is not kept.
  void setProperty(const char* key, const void* value) override;
  // Recycles the states of anything still buffered (left by an exception).
  void cleanup() override;
  // True when the transition was buffered; false for a flush and for a dropped item.
  bool put(Successor* item) override;

 private:
  using Group = std::deque<ObjectRef<BroadcastHelper>>;

  bool isBroadcast(int32_t value) const;
  // Splits each record of `group` by receiver `edge` into the part where its guard holds, with the
  // edge, and the part where none of `rivals` (every receiving edge of its process on the
  // channel, `edge` included) can take part, under their negated guards. The state's zone is
  // scratch space.
  Group splitByReceiver(Group& group, Edge* edge, const std::vector<Edge*>& rivals,
                        SymbolicState& state);
  // Restricts the records to the guard of another sending edge and appends it.
  Group restrictBySender(Group& group, Edge* edge, SymbolicState& state);
  bool buffer(Successor* item, int32_t channel);
  void removeDuplicates();
  bool flush();
  void discardBuffered(uint64_t from);

  std::vector<Group> groups;
  std::vector<SymbolicState*> states;  // owned until the flush
  std::vector<int32_t> channels;
  uint64_t edgeCapacity = 2;
};
