/*
 * Produces the transitions of a state in two passes: a scan that emits internal edges at once and
 * files every enabled edge on a CSP channel, then a walk over the channels that combines the filed
 * edges. `prepare` must run first, as it builds the tables and decides which channels are CSP.
 * Both passes share the region cursors and the transition array, so `put` resets the cursors for
 * each state.
 */
#include "pipeline/csp_transition_filter.h"

#include <algorithm>

#include "model/edge.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"

namespace {

bool hasBit(const std::vector<uint32_t>& words, uint32_t id) {
  return id / 32 < words.size() && (words[id / 32] >> (id % 32) & 1u) != 0;
}

}  // namespace

void CSPTransitionFilter::prepare() {
  TransitionFilter::prepare();
  ChannelCounts use = countChannelUse();
  buildTables(use, false);
  // Ids start at 1 and are used directly as bit numbers, so 32 channels need two words: id 32 is
  // bit 0 of word 1.
  cspChannels.assign((channelCount + 32) / 32, 0);
  for (uint32_t id = 1; id <= channelCount; ++id) {
    int listed = 0;
    for (Process* process : processes) listed += hasBit(process->getCspChannels(), id) ? 1 : 0;
    if (listed >= 2) cspChannels[id / 32] |= 1u << (id % 32);
  }
  rowStart.assign(processCount, 0);
}

bool CSPTransitionFilter::isCspChannel(uint32_t id) const { return hasBit(cspChannels, id); }

bool CSPTransitionFilter::scanProcesses(SymbolicState* state, bool committed) {
  bool synchronises = false;
  for (uint32_t i = 0; i < processCount; ++i) {
    Location* location = state->getLocation(i);
    for (const ObjectRef<Edge>& edge : processes[i]->getOutgoing(location->getNumber())) {
      if (!guardErrors.holds([&] { return edge->evaluateGuard(*state); })) continue;
      const int32_t value = edge->getSync()->evaluate(*state);
      // Values below 1 are sorted out first, so a zero or negative value is never cast to a
      // channel id.
      if (value < 1 || !isCspChannel(static_cast<uint32_t>(value))) {
        if (committed && !location->isCommitted()) continue;
        transition[0] = edge.get();
        transition[1] = nullptr;
        emit(state);
      } else {
        fileSender(static_cast<uint32_t>(value), edge.get());
        synchronises = true;
      }
    }
  }
  return synchronises;
}

void CSPTransitionFilter::emitChannel(SymbolicState* state, uint32_t channel, bool committed) {
  const uint32_t c = channel - 1;
  std::fill(counts.begin(), counts.end(), 0);
  // The region holds the edges grouped by process, in process order.
  for (uint64_t e = sendEnd[c]; e-- > sendStart[c];) {
    const int32_t p = edgeBuffer[e]->getProcess()->getNumber();
    // The walk runs backwards, so the last value stored is the lowest index, the first edge of the
    // process.
    rowStart[p] = e;
    ++counts[p];
  }
  bool committedOk = false;
  for (uint32_t p = 0; p < processCount; ++p) {
    if (counts[p] == 0) {
      // A process that lists the channel but has no enabled edge on it blocks the whole step; one
      // that does not list it is just left out.
      if (hasBit(processes[p]->getCspChannels(), channel)) return;
      continue;
    }
    committedOk = committedOk || state->getLocation(p)->isCommitted();
  }
  if (committed && !committedOk) return;
  uint64_t total = 1;
  for (uint32_t p = 0; p < processCount; ++p) {
    if (counts[p] > 0) total = multiplyChecked(total, counts[p], *state, channel);
  }
  for (uint64_t k = 0; k < total; ++k) {
    // Reads k as a mixed-radix number with one digit per participant. With counts 2 and 3, k = 3
    // picks edge 3 % 2 = 1 of the first process, then edge 1 % 3 = 1 of the second.
    uint64_t rem = k;
    uint64_t n = 0;
    for (uint32_t p = 0; p < processCount; ++p) {
      if (counts[p] == 0) continue;
      transition[n++] = edgeBuffer[rowStart[p] + rem % counts[p]];
      rem /= counts[p];
    }
    transition[n] = nullptr;
    emit(state);
  }
}

bool CSPTransitionFilter::put(SymbolicState* state) {
  OwnedState owner(state);  // the item of each transition only borrows it
  transition[1] = transition[2] = nullptr;
  resetCursors();
  const bool committed = state->isCommitted(-1);
  if (scanProcesses(state, committed)) {
    for (uint32_t channel = 1; channel <= channelCount; ++channel) {
      if (sendEnd[channel - 1] != sendStart[channel - 1]) emitChannel(state, channel, committed);
    }
  }
  transition[0] = nullptr;
  Successor end{owner.release(), transition.data(), nullptr};
  return next->put(&end);
}
