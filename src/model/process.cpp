#include "model/process.h"

#include <cstdlib>
#include <utility>

#include "model/channel_table.h"
#include "model/extrapolation_info.h"
#include "model/location.h"
#include "model/system.h"

Process::Process(uint64_t locationCount, std::string processName)
    : locations(locationCount, nullptr),
      outgoing(locationCount),
      incoming(locationCount),
      name(std::move(processName)) {}

Process::~Process() = default;

void Process::setLocationAt(uint64_t index, Location* location) { locations[index] = location; }

void Process::setEdges(const EdgeList& list) { edges = list; }

void Process::addVariable(Variable* variable, bool isParameter) {
  (isParameter ? parameters : integerVariables).push_back(variable);
}

void Process::setChannelBit(std::vector<uint32_t>& words, uint32_t id) {
  // Sized from the channel table at the first bit; bit 0 stays unused because ids start at 1.
  if (words.empty()) words.assign((channelTable().size() + 32) / 32, 0);
  if (id / 32 >= words.size()) words.resize(id / 32 + 1, 0);
  words[id / 32] |= 1u << (id % 32);
}

void Process::addInputChannel(uint32_t id) { setChannelBit(inputChannels, id); }

void Process::addOutputChannel(uint32_t id) { setChannelBit(outputChannels, id); }

void Process::addCspChannel(uint32_t id) { setChannelBit(cspChannels, id); }

void Process::accept(ModelVisitor& visitor) {
  for (Location* location : locations) {
    if (location != nullptr) location->accept(visitor);
  }
  for (const ObjectRef<Edge>& edge : edges) edge->accept(visitor);
  visitor.visitProcess(*this);
}

void Process::analyse(System& system, bool clockCopies, bool dynamic) {
  for (Location* location : locations) {
    if (location != nullptr) location->urgentSignature.reset(channelTable().size());
  }
  fileEdges();
  if (dynamic || system.usesFloatingPoint || system.hasFloatingPointInvariants) return;
  if (initial != nullptr) {
    std::vector<int32_t> colours(locations.size(), 0);
    markLoopEntries(static_cast<uint32_t>(initial->getNumber()), colours);
  }
  computeLocalBounds();
  propagateBounds(system, clockCopies);
}

// Links the edges, fills the per-location lists and the urgent-synchronisation data.
void Process::fileEdges() {
  for (const ObjectRef<Edge>& edge : edges) {
    edge->setProcess(this);
    Location& source = *edge->source;
    outgoing[source.getNumber()].push_back(edge);
    incoming[edge->target->getNumber()].push_back(edge);
    const Edge::ChannelSet& channels = edge->getChannels();
    if (channels.empty()) continue;
    bool anyBroadcast = false;
    bool anyUrgent = false;
    for (int32_t value : channels) {
      const uint32_t id = static_cast<uint32_t>(std::abs(value));
      const ChannelRecord& channel = channelRecord(id);
      anyBroadcast = anyBroadcast || channel.broadcast;
      anyUrgent = anyUrgent || channel.urgent;
      if (channel.urgent && !channel.broadcast) {
        if (value < 0) {
          source.urgentSignature.addReceive(id - 1);
        } else {
          source.urgentSignature.addSend(id - 1);
        }
      }
    }
    if (anyBroadcast) {
      // A broadcast sender on an urgent channel makes an urgent synchronisation by itself.
      if (anyUrgent && *channels.begin() > 0) source.addUrgentBroadcastEdge(edge);
    } else if (anyUrgent) {
      source.addUrgentEdge(edge);
    }
  }
}

void Process::markLoopEntries(uint32_t start, std::vector<int32_t>& colours) {
  // An explicit stack instead of recursion: processes may have millions of locations. Each frame
  // is (location, next outgoing edge), so the marks are those of the recursive search.
  std::vector<std::pair<uint32_t, size_t>> stack;
  colours[start] = 1;
  stack.emplace_back(start, 0);
  while (!stack.empty()) {
    auto& [location, next] = stack.back();
    const EdgeList& out = outgoing[location];
    if (next == out.size()) {
      colours[location] = 2;
      stack.pop_back();
      continue;
    }
    Location* target = out[next++]->target;
    const auto t = static_cast<uint32_t>(target->getNumber());
    if (colours[t] == 0) {
      colours[t] = 1;
      stack.emplace_back(t, 0);
    } else if (colours[t] == 1) {
      target->setLoopEntry(true);
    }
  }
}

// The bounds of each location's invariant and of its outgoing edges' guards and updates.
void Process::computeLocalBounds() {
  for (Location* location : locations) {
    if (location == nullptr) continue;
    ExtrapolationInfo info;
    location->accept(info);
    for (const ObjectRef<Edge>& edge : outgoing[location->getNumber()]) edge->accept(info);
    location->extrapolation.merge(info);
  }
}

// Bounds at an edge's target matter at its source too, except for the clocks the edge writes; a
// clock copied from another inherits the other's bounds. Only edges whose target changed in the
// previous or the current sweep are looked at again.
void Process::propagateBounds(System& system, bool clockCopies) {
  std::vector<bool> previous(locations.size(), true);
  std::vector<bool> current(locations.size(), false);
  for (;;) {
    current.assign(locations.size(), false);
    bool stable = true;
    for (const ObjectRef<Edge>& edge : edges) {
      Location& source = *edge->source;
      Location& target = *edge->target;
      const auto t = static_cast<size_t>(target.getNumber());
      if (!current[t] && !previous[t]) continue;
      const ExtrapolationInfo::ClockSet written = system.mapVariables(edge->collectWrites());
      bool changed = source.extrapolation.mergeExcept(target.extrapolation, written);
      if (clockCopies) {
        const ExtrapolationInfo::ClockSet read = system.mapVariables(edge->collectReads());
        if (!read.empty()) {
          const ExtrapolationInfo::ClockSet copied =
              system.mapVariables(edge->collectPossibleWrites());
          changed =
              source.extrapolation.merge(ExtrapolationInfo(target.extrapolation, copied, read)) ||
              changed;
        }
      }
      if (changed) {
        current[static_cast<size_t>(source.getNumber())] = true;
        stable = false;
      }
    }
    if (stable) return;
    previous = current;
  }
}

bool Process::inheritCopiedBounds(System& system, const ExtrapolationInfo& everywhere) {
  bool changed = false;
  for (const ObjectRef<Edge>& edge : edges) {
    const ExtrapolationInfo::ClockSet read = system.mapVariables(edge->collectReads());
    if (read.empty()) continue;
    const ExtrapolationInfo::ClockSet copied = system.mapVariables(edge->collectPossibleWrites());
    changed =
        edge->source->extrapolation.merge(ExtrapolationInfo(everywhere, copied, read)) || changed;
  }
  if (changed) propagateBounds(system, true);
  return changed;
}
