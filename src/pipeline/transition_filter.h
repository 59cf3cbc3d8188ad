#pragma once
// TransitionFilter: turns one symbolic state into one Successor per transition that the discrete
// part enables (integer guards, channels, committed locations), then one end item with an empty
// transition that hands the state on. Clock guards, updates, invariants and delay are left to the
// successor and delay filters.
//
// Order: internal edges as the processes are scanned (process order, then edge order), then the
// synchronisations by increasing channel id. On a binary channel every sender pairs with every
// receiver of another process; on a broadcast channel every sender goes with each combination of
// one enabled receiver per other process that can receive (the first process's choice changing
// fastest), or alone when none can. With a process in a committed location only transitions in
// which some committed process takes part are emitted.
//
// The tables are sized in `prepare` from the edges' channel value sets, so `put` allocates
// nothing; one transition array is reused for every item.
//
//   TransitionFilter t;
//   t.setProperty(pipeline::kPropertySystem, system);
//   t.prepare();
//   t.connect(&copy);
//   t.put(state);                      // items {state, t_i, null}..., then {state, {}, null}

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/system.h"
#include "pipeline/guard_errors.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class TransitionFilter : public pipeline::AbstractFilter<SymbolicState, Successor> {
 public:
  static std::unique_ptr<TransitionFilter> create() {
    return std::unique_ptr<TransitionFilter>(new TransitionFilter);
  }

  using pipeline::Connectable::setProperty;
  // Keeps a counted reference to the System given with kPropertySystem; takes
  // kPropertyGuardErrorsDisable.
  void setProperty(const char* key, const void* value) override;
  // Builds the channel regions for the System's ordinary processes and the channel table. Throws
  // Bug when no System was given.
  void prepare() override;
  // Throws SuccessorException "$Combinatorial_explosion_caused_overflow" when the broadcast
  // combinations cannot be counted, and Bug when an edge synchronises outside its channel set; in
  // both cases, and for any evaluation error, the state is recycled before the exception leaves.
  bool put(SymbolicState* state) override;

  // Asked for every edge whose integer guard holds, with its synchronisation value; false skips it.
  virtual bool acceptChannel(int32_t /*value*/) { return true; }

 protected:
  struct ChannelCounts {
    std::vector<uint64_t> send;     // by channel id - 1
    std::vector<uint64_t> receive;  // by channel id - 1
    uint64_t maxReceivers = 0;
  };

  // Per channel, the sum over processes of the largest number of edges of one location that send
  // (receive) on it.
  ChannelCounts countChannelUse() const;
  void buildTables(const ChannelCounts& counts, bool withReceivers);
  // Empties every region.
  void resetCursors();
  // Empties the regions filed into since the last reset, which are all that can hold edges.
  void resetFiledCursors();
  // Appends the edge to the sender (receiver) region of channel `id`.
  void fileSender(uint32_t id, Edge* edge);
  void fileReceiver(uint32_t id, Edge* edge);
  void emit(SymbolicState* state);
  // The number of combinations of `factor`-fold choices; SuccessorException on overflow.
  static uint64_t multiplyChecked(uint64_t total, uint64_t factor, SymbolicState& state,
                                  uint32_t channel);

  ObjectRef<System> system;
  GuardErrors guardErrors;
  std::vector<Process*> processes;  // the ordinary processes at prepare, by number
  uint32_t processCount = 0;
  uint32_t channelCount = 0;
  uint64_t maxReceivers = 0;
  std::vector<uint8_t> broadcastChannel;  // by channel id - 1, read from the channel table once
  std::vector<Edge*> edgeBuffer;
  // Indices into edgeBuffer, by channel id - 1: region start, fill cursor and region end.
  std::vector<uint64_t> sendStart, sendEnd, sendLimit;
  std::vector<uint64_t> receiveStart, receiveEnd, receiveLimit;
  // The channels (bit id - 1) whose sender region is not empty, and those whose receiver region
  // is not, so that a state pays for the channels its edges use rather than for every channel.
  std::vector<uint64_t> sendingChannels;
  std::vector<uint64_t> receivingChannels;
  std::vector<Edge*> transition;  // max(processCount + 1, 3) entries
  // Scratch of the combination enumeration: per process a count and a row of receivers.
  std::vector<uint64_t> counts;
  std::vector<Edge*> rows;

 private:
  // Files the enabled edges and emits the internal ones; true when some edge sends.
  bool scanProcesses(SymbolicState* state, bool committed);
  void emitBinary(SymbolicState* state, uint32_t channel, bool committed);
  void emitBroadcast(SymbolicState* state, uint32_t channel, bool committed);
};
