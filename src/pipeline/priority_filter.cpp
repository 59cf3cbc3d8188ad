/*
 * Drops transitions that a higher-priority transition from the same source state overrides. Items
 * with a transition are buffered until the item without one brings the source state, which ends
 * the round and sends the survivors on, followed by an end marker. The priority order picks
 * between comparing all pairs and sorting into rank groups, and the presence of clocks picks
 * between a yes-or-no decision and narrowing zones. With clocks, a beaten transition survives in
 * the part of the zone where those that beat it cannot be taken.
 */
#include "pipeline/priority_filter.h"

#include <cstdlib>
#include <utility>

#include "model/channel_table.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

// Channel numbers start at 1, so the last valid one equals the table size; 0 and larger numbers
// answer false without a lookup.
bool isBroadcastChannel(uint32_t channel) {
  return channel >= 1 && channel <= channelTable().size() && channelRecord(channel).broadcast;
}

ObjectRef<Expression> conjoin(const ObjectRef<Expression>& older,
                              const ObjectRef<Expression>& newer) {
  // A null condition stands for no restriction so far.
  if (!older) return newer;
  return ClockExpr::conjoin(older, newer);
}

// Empties the buffer on every way out of the end item.
class ClearOnExit {
 public:
  explicit ClearOnExit(std::vector<Edge* const*>& scratch) : buffer(scratch) {}
  ~ClearOnExit() { buffer.clear(); }

 private:
  std::vector<Edge* const*>& buffer;
};

}  // namespace

void PriorityFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
    // Read once here, so a later change of the system's order goes unnoticed until the property is
    // set again.
    pairwise = !system || !system->priorityOrderTotal;
  }
}

// A broadcast takes the level of its first edge, other transitions the highest level among their
// processes: levels 2 and 5 give 2 for a broadcast and 5 otherwise.
PriorityFilter::Rank PriorityFilter::rankOf(Edge* const* transition, SymbolicState& state) {
  Rank rank{static_cast<uint32_t>(std::abs(transition[0]->getSync()->evaluate(state))), 0};
  if (isBroadcastChannel(rank.channel)) {
    rank.level = static_cast<uint32_t>(transition[0]->getProcess()->priority);
    return rank;
  }
  for (Edge* const* e = transition; *e != nullptr; ++e) {
    const uint32_t level = static_cast<uint32_t>((*e)->getProcess()->priority);
    if (level > rank.level) rank.level = level;
  }
  return rank;
}

// The channel order decides first; levels count only between channels that neither way outrank
// each other.
bool PriorityFilter::beatsRanked(const Rank& a, const Rank& b) const {
  if (system->hasPriorityOver(a.channel, b.channel)) return true;
  if (system->hasPriorityOver(b.channel, a.channel)) return false;
  return a.level > b.level;
}

bool PriorityFilter::beats(Edge* const* t1, Edge* const* t2, SymbolicState& state) const {
  if (t1 == t2 || edgeVectorsEqual(t1, t2)) return false;
  return beatsRanked(rankOf(t1, state), rankOf(t2, state));
}

// Negates the guards edge by edge: for x >= 2 and y <= 5 the result is x < 2 or y > 5. For a
// broadcast the first edge's guard alone decides.
ObjectRef<Expression> PriorityFilter::disablingCondition(Edge* const* transition,
                                                         SymbolicState& state) {
  ObjectRef<Expression> condition = transition[0]->getClockGuard()->negate();
  const uint32_t channel =
      static_cast<uint32_t>(std::abs(transition[0]->getSync()->evaluate(state)));
  if (isBroadcastChannel(channel)) return condition;
  for (Edge* const* e = transition + 1; *e != nullptr; ++e) {
    condition = ObjectRef<Expression>(new OrExpr(condition, (*e)->getClockGuard()->negate()));
  }
  return condition;
}

void PriorityFilter::forward(OwnedState state, Edge* const* edges,
                             const ObjectRef<Expression>& constraint) {
  // Ownership leaves before the call, so a throw further down does not return the state twice.
  Successor successor{state.release(), edges, constraint};
  next->put(&successor);
}

bool PriorityFilter::put(Successor* item) {
  if (item == nullptr) return true;
  if (hasTransition(*item)) {
    // The interned vector is kept because the item's own edge array need not outlive this call.
    buffer.push_back(internEdgeVector(item->edges));
    return true;
  }
  OwnedState state(item->state);
  {
    ClearOnExit clear(buffer);
    // Dimension 1 is the reference clock alone.
    const bool clocks = state->zone.getDimension() > 1;
    if (pairwise) {
      clocks ? pairwiseClocks(std::move(state)) : pairwiseDiscrete(std::move(state));
    } else {
      if (!buffer.empty()) sortBuffer(*state);
      clocks ? rankedClocks(std::move(state)) : rankedDiscrete(std::move(state));
    }
  }
  next->put(nullptr);
  return true;
}

// Places every transition before the first one it beats: for the total channel orders of the
// ranked variants this sorts by rank, and it stays well defined whatever the relation.
void PriorityFilter::sortBuffer(SymbolicState& state) {
  std::vector<Rank> ranks;
  std::vector<Edge* const*> sorted;
  for (Edge* const* t : buffer) {
    const Rank rank = rankOf(t, state);
    // Equal ranks keep their arrival order. On one channel, levels 1, 3, 2 become 3, 2, 1.
    uint64_t at = 0;
    while (at < sorted.size() && !beatsRanked(rank, ranks[at])) ++at;
    ranks.insert(ranks.begin() + static_cast<int64_t>(at), rank);
    sorted.insert(sorted.begin() + static_cast<int64_t>(at), t);
  }
  buffer.swap(sorted);
}

void PriorityFilter::pairwiseDiscrete(OwnedState state) {
  std::vector<Edge* const*> survivors;
  for (Edge* const* t : buffer) {
    bool beaten = false;
    for (Edge* const* u : buffer) {
      if (beats(u, t, *state)) {
        beaten = true;
        break;
      }
    }
    if (!beaten) survivors.push_back(t);
  }
  if (survivors.empty()) return;
  // The source stays ours until the last survivor takes it: a throw while a clone is handed on
  // must still return it.
  for (uint64_t i = 0; i + 1 < survivors.size(); ++i)
    forward(state->clone(), survivors[i], nullptr);
  forward(std::move(state), survivors.back(), nullptr);
}

void PriorityFilter::pairwiseClocks(OwnedState state) {
  for (Edge* const* t : buffer) {
    // Evaluating the condition narrows the zone, so each transition gets its own copy and the
    // source stays whole for the next.
    OwnedState copy = state->clone();
    ObjectRef<Expression> condition;
    for (Edge* const* u : buffer) {
      if (beats(u, t, *state)) condition = conjoin(condition, disablingCondition(u, *state));
    }
    const bool survives = !condition || (condition->evaluate(*copy) != 0 && !copy->zone.isEmpty());
    if (survives) forward(std::move(copy), t, condition);
  }
}

// Relies on the sorted buffer: the first transition the head beats ends the top group, and
// everything after it is dropped.
void PriorityFilter::rankedDiscrete(OwnedState state) {
  if (!buffer.empty()) {
    const Rank head = rankOf(buffer.front(), *state);
    for (Edge* const* t : buffer) {
      if (t != buffer.front() && beatsRanked(head, rankOf(t, *state))) break;
      forward(state->clone(), t, nullptr);
    }
  }
}

void PriorityFilter::rankedClocks(OwnedState state) {
  ObjectRef<Expression> earlier;  // P: where no transition of an earlier group can be taken
  ObjectRef<Expression> group;    // G: the same for the current group
  uint64_t i = 0;
  while (i < buffer.size()) {
    const Rank head = rankOf(buffer[i], *state);
    uint64_t end = i;
    // The test end == i admits the head unconditionally, so each round advances.
    while (end < buffer.size() && (end == i || !beatsRanked(head, rankOf(buffer[end], *state)))) {
      group = conjoin(group, disablingCondition(buffer[end], *state));
      forward(state->clone(), buffer[end], earlier);
      ++end;
    }
    if (end == buffer.size()) break;
    if (group) {
      earlier = conjoin(earlier, group);
      // Evaluation narrows the source itself, so later groups clone only what is left. With x in 0
      // to 10 and a first group guarded by x >= 4, the next group starts from x < 4; if nothing is
      // left, lower groups cannot run.
      if (group->evaluate(*state) == 0 || state->zone.isEmpty()) break;
    }
    group = nullptr;
    i = end;
  }
}
