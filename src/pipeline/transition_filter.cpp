/*
 * Turns a state into the transitions it can take, each passed on as a null-terminated list of
 * edges. `prepare`, which needs the system, sizes one region per channel for senders and one for
 * receivers. `put` empties the regions the last state used, scans the current location of each
 * process, emits internal moves at once and files enabled synchronising edges under their channel.
 * Channels with a sender are then handled by increasing id, as pairs or as broadcasts. Emissions
 * share one `transition` buffer, so a later stage must copy what it wants to keep.
 */
#include "pipeline/transition_filter.h"

#include <algorithm>
#include <bit>
#include <sstream>
#include <string>

#include "model/channel_table.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

[[noreturn]] void throwOverflow(SymbolicState& state, uint32_t channel) {
  std::ostringstream text;
  state.print(text);
  throw SuccessorException(text.str().c_str(), channelRecord(channel).name.c_str(),
                           "$Combinatorial_explosion_caused_overflow");
}

[[noreturn]] void throwOutsideChannelSet(const Edge& edge, int32_t value) {
  std::ostringstream text;
  edge.print(text);
  throw Bug("Synchronisation value " + std::to_string(value) + " outside the channel set of " +
            text.str());
}

}  // namespace

void TransitionFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  }
  guardErrors.setProperty(key, value);
}

// Bounds the number of edges one state can file per channel. A process is in one location at a
// time, so its largest count over its locations is taken, and these maxima are added up over the
// processes. If one process has locations with 2 and 3 senders on a channel and another process
// has 1, the channel needs room for 3 + 1 = 4.
TransitionFilter::ChannelCounts TransitionFilter::countChannelUse() const {
  ChannelCounts result;
  result.send.assign(channelCount, 0);
  result.receive.assign(channelCount, 0);
  std::vector<uint64_t> processSend(channelCount), processReceive(channelCount);
  std::vector<uint64_t> locationSend(channelCount), locationReceive(channelCount);
  for (Process* process : processes) {
    std::fill(processSend.begin(), processSend.end(), 0);
    std::fill(processReceive.begin(), processReceive.end(), 0);
    for (uint64_t l = 0; l < process->getLocations().size(); ++l) {
      std::fill(locationSend.begin(), locationSend.end(), 0);
      std::fill(locationReceive.begin(), locationReceive.end(), 0);
      for (const ObjectRef<Edge>& edge : process->getOutgoing(l)) {
        for (int32_t value : edge->getChannels()) {
          // Widened before the negation because the negative of the smallest int32_t does not fit
          // in 32 bits.
          const uint64_t id = static_cast<uint64_t>(value < 0 ? -int64_t{value} : value);
          // Value 0 is an internal move and needs no region; an id past the channel table gets
          // none and is refused when filed.
          if (id == 0 || id > channelCount) continue;
          ++(value > 0 ? locationSend : locationReceive)[id - 1];
        }
      }
      for (uint32_t c = 0; c < channelCount; ++c) {
        processSend[c] = std::max(processSend[c], locationSend[c]);
        processReceive[c] = std::max(processReceive[c], locationReceive[c]);
      }
    }
    for (uint32_t c = 0; c < channelCount; ++c) {
      result.send[c] += processSend[c];
      result.receive[c] += processReceive[c];
      result.maxReceivers = std::max(result.maxReceivers, processReceive[c]);
    }
  }
  return result;
}

// Lays the regions out back to back in `edgeBuffer`, senders first. Start and limit stay fixed
// while the end cursor moves as edges are filed. Send counts of 2, 0 and 3 give starts 0, 2, 2 and
// limits 2, 2, 5, and the receive regions begin at 5.
void TransitionFilter::buildTables(const ChannelCounts& use, bool withReceivers) {
  maxReceivers = withReceivers ? use.maxReceivers : 0;
  sendStart.assign(channelCount, 0);
  sendLimit.assign(channelCount, 0);
  uint64_t offset = 0;
  for (uint32_t c = 0; c < channelCount; ++c) {
    sendStart[c] = offset;
    offset += use.send[c];
    sendLimit[c] = offset;
  }
  receiveStart.assign(withReceivers ? channelCount : 0, 0);
  receiveLimit.assign(withReceivers ? channelCount : 0, 0);
  for (uint32_t c = 0; withReceivers && c < channelCount; ++c) {
    receiveStart[c] = offset;
    offset += use.receive[c];
    receiveLimit[c] = offset;
  }
  edgeBuffer.assign(offset, nullptr);
  sendEnd = sendStart;
  receiveEnd = receiveStart;
  // One bit per channel, rounded up to whole words: 64 channels take one word, 65 take two.
  sendingChannels.assign((channelCount + 63) / 64, 0);
  receivingChannels.assign(withReceivers ? (channelCount + 63) / 64 : 0, 0);
  // Room for one edge per process and the closing null. The minimum of 3 is there because `put`
  // writes transition[2] even when the system has a single process.
  transition.assign(std::max<uint64_t>(processCount + 1, 3), nullptr);
  counts.assign(processCount, 0);
  rows.assign(processCount * std::max<uint64_t>(maxReceivers, 1), nullptr);
}

void TransitionFilter::prepare() {
  if (!system) throw Bug("TransitionFilter: prepare without a system");
  processes.clear();
  for (const ObjectRef<Process>& process : system->getProcesses())
    processes.push_back(process.get());
  processCount = static_cast<uint32_t>(processes.size());
  channelCount = static_cast<uint32_t>(channelTable().size());
  broadcastChannel.clear();
  for (const ChannelRecord& record : channelTable()) broadcastChannel.push_back(record.broadcast);
  // The count reads `processes` and `channelCount`, so both must be up to date by now.
  buildTables(countChannelUse(), true);
}

void TransitionFilter::resetCursors() {
  sendEnd = sendStart;
  receiveEnd = receiveStart;
  std::fill(sendingChannels.begin(), sendingChannels.end(), 0);
  std::fill(receivingChannels.begin(), receivingChannels.end(), 0);
}

namespace {

// Sets `end[c]` back to `start[c]` for every channel c of the bit set, and empties the set.
void resetMarked(std::vector<uint64_t>& marked, std::vector<uint64_t>& end,
                 const std::vector<uint64_t>& start) {
  // Clearing the lowest set bit each round makes the work follow the number of marked channels:
  // bits 1010 in word 0 visit channel 1, then 3.
  for (uint64_t w = 0; w < marked.size(); ++w) {
    for (uint64_t bits = marked[w]; bits != 0; bits &= bits - 1) {
      const uint64_t c = 64 * w + static_cast<uint64_t>(std::countr_zero(bits));
      end[c] = start[c];
    }
    marked[w] = 0;
  }
}

}  // namespace

void TransitionFilter::resetFiledCursors() {
  resetMarked(sendingChannels, sendEnd, sendStart);
  resetMarked(receivingChannels, receiveEnd, receiveStart);
}

// Ids count from 1, table indices from 0. The limit test stops an edge whose value was not counted
// by `countChannelUse` from being written into the next region.
void TransitionFilter::fileSender(uint32_t id, Edge* edge) {
  if (id == 0 || id > channelCount || sendEnd[id - 1] == sendLimit[id - 1]) {
    throwOutsideChannelSet(*edge, static_cast<int32_t>(id));
  }
  const uint32_t c = id - 1;
  sendingChannels[c / 64] |= uint64_t{1} << (c % 64);
  edgeBuffer[sendEnd[c]++] = edge;
}

void TransitionFilter::fileReceiver(uint32_t id, Edge* edge) {
  if (id == 0 || id > channelCount || receiveEnd[id - 1] == receiveLimit[id - 1]) {
    throwOutsideChannelSet(*edge, -static_cast<int32_t>(id));
  }
  const uint32_t c = id - 1;
  receivingChannels[c / 64] |= uint64_t{1} << (c % 64);
  edgeBuffer[receiveEnd[c]++] = edge;
}

void TransitionFilter::emit(SymbolicState* state) {
  Successor item{state, transition.data(), nullptr};
  next->put(&item);
}

uint64_t TransitionFilter::multiplyChecked(uint64_t total, uint64_t factor, SymbolicState& state,
                                           uint32_t channel) {
  uint64_t product;
  // Any wrap-around counts as overflow, not only one that makes the product smaller.
  if (__builtin_mul_overflow(total, factor, &product)) throwOverflow(state, channel);
  return product;
}

// Answers whether a sender was filed; receivers on their own lead to no transition, so `put` can
// then skip the channels.
bool TransitionFilter::scanProcesses(SymbolicState* state, bool committed) {
  bool sends = false;
  Location* const* locations = state->locationVector();
  // The edges unfolded from one select share the guards that do not mention its values, and the
  // operand of a guard that compares a value with one: guards are free of side effects, so each is
  // evaluated once for the edges that share it.
  const Expression* lastGuard = nullptr;
  bool lastHolds = false;
  SharedOperandValue shared;
  for (uint32_t i = 0; i < processCount; ++i) {
    Location* location = locations[i];
    for (const ObjectRef<Edge>& edge : processes[i]->getOutgoing(location->getNumber())) {
      Expression* guard = edge->getGuard().get();
      // Guards are compared by object, so a result is reused just for consecutive edges that hold
      // the same guard.
      if (guard != lastGuard) {
        lastHolds = guardErrors.holds([&] { return guard->evaluateSharing(*state, shared) != 0; });
        lastGuard = guard;
      }
      if (!lastHolds) continue;
      const int32_t value = edge->getSync()->evaluate(*state);
      if (!acceptChannel(value)) continue;
      if (value < 0) {
        fileReceiver(static_cast<uint32_t>(-int64_t{value}), edge.get());
      } else if (value == 0) {
        // In a committed state an internal move must leave a committed location. Synchronising
        // edges are filed without this test, since their partner may be the committed one.
        if (committed && !location->isCommitted()) continue;
        transition[0] = edge.get();
        emit(state);
        // The stages downstream only borrow the state, yet nothing is assumed of them.
        lastGuard = nullptr;
        shared = SharedOperandValue{};
      } else {
        fileSender(static_cast<uint32_t>(value), edge.get());
        sends = true;
      }
    }
  }
  return sends;
}

void TransitionFilter::emitBinary(SymbolicState* state, uint32_t channel, bool committed) {
  const uint32_t c = channel - 1;
  Location* const* locations = state->locationVector();
  for (uint64_t s = sendStart[c]; s < sendEnd[c]; ++s) {
    Edge* sender = edgeBuffer[s];
    const int32_t ps = sender->getProcess()->getNumber();
    const bool senderCommitted = locations[ps]->isCommitted();
    for (uint64_t r = receiveStart[c]; r < receiveEnd[c]; ++r) {
      Edge* receiver = edgeBuffer[r];
      const int32_t pr = receiver->getProcess()->getNumber();
      // A process cannot synchronise with itself, though its location may offer both directions of
      // the channel.
      if (pr == ps) continue;
      if (committed && !senderCommitted && !locations[pr]->isCommitted()) continue;
      transition[0] = sender;
      transition[1] = receiver;
      transition[2] = nullptr;
      emit(state);
    }
  }
}

// Emits, for each sender, one transition per way of choosing one enabled receiving edge in each
// other process that has some. `rows` groups the receivers by process, `maxReceivers` slots to a
// row, and `counts` tells how many slots are filled.
void TransitionFilter::emitBroadcast(SymbolicState* state, uint32_t channel, bool committed) {
  const uint32_t c = channel - 1;
  for (uint64_t s = sendStart[c]; s < sendEnd[c]; ++s) {
    Edge* sender = edgeBuffer[s];
    const int32_t ps = sender->getProcess()->getNumber();
    std::fill(counts.begin(), counts.end(), 0);
    bool committedOk = state->getLocation(ps)->isCommitted();
    for (uint64_t r = receiveStart[c]; r < receiveEnd[c]; ++r) {
      Edge* receiver = edgeBuffer[r];
      const int32_t p = receiver->getProcess()->getNumber();
      if (p == ps) continue;
      // A process's receivers come from one location, which the row width was sized for.
      if (counts[p] == maxReceivers)
        throwOutsideChannelSet(*receiver, -static_cast<int32_t>(channel));
      rows[p * maxReceivers + counts[p]++] = receiver;
      committedOk = committedOk || state->getLocation(p)->isCommitted();
    }
    // This has to wait until the receivers are gathered, because one committed participant is
    // enough, be it the sender or a receiver.
    if (committed && !committedOk) continue;
    // With no receivers the product stays 1 and the sender is emitted alone.
    uint64_t total = 1;
    for (uint32_t p = 0; p < processCount; ++p) {
      if (counts[p] > 0) total = multiplyChecked(total, counts[p], *state, channel);
    }
    transition[0] = sender;
    // Reads k as a number with one digit per receiving process, the lowest process changing
    // fastest. With 2 receivers in process 0 and 3 in process 2 there are 6 transitions, and k = 3
    // picks 3 % 2 = 1, then (3 / 2) % 3 = 1.
    for (uint64_t k = 0; k < total; ++k) {
      uint64_t rem = k;
      uint64_t n = 1;
      for (uint32_t p = 0; p < processCount; ++p) {
        if (counts[p] == 0) continue;
        transition[n++] = rows[p * maxReceivers + rem % counts[p]];
        rem /= counts[p];
      }
      // Written each time because a transition emitted earlier may have been longer.
      transition[n] = nullptr;
      emit(state);
    }
  }
}

bool TransitionFilter::put(SymbolicState* state) {
  OwnedState owner(state);  // the item of each transition only borrows it
  // An internal move writes just the first slot, so the second must already hold the closing null.
  transition[1] = transition[2] = nullptr;
  // The regions of the last state, whose scan may have ended early with an error, are emptied.
  resetFiledCursors();
  const bool committed = state->isCommitted(-1);
  if (scanProcesses(state, committed)) {
    // The channels with a sender, by increasing id.
    for (uint64_t w = 0; w < sendingChannels.size(); ++w) {
      for (uint64_t bits = sendingChannels[w]; bits != 0; bits &= bits - 1) {
        const auto c =
            static_cast<uint32_t>(64 * w + static_cast<uint64_t>(std::countr_zero(bits)));
        const bool broadcast = broadcastChannel[c] != 0;
        // Without an enabled receiver a binary sender is blocked, whereas a broadcast still goes
        // out.
        if (receiveEnd[c] == receiveStart[c] && !broadcast) continue;
        if (broadcast) {
          emitBroadcast(state, c + 1, committed);
        } else {
          emitBinary(state, c + 1, committed);
        }
      }
    }
    transition[2] = nullptr;
  }
  // With the end item the state passes downstream.
  transition[0] = nullptr;
  // The empty transition closes this state's group. `emit` drops the answers to the transitions
  // before it, so the answer to this item is the one returned.
  Successor end{owner.release(), transition.data(), nullptr};
  return next->put(&end);
}
