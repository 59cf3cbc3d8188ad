/*
 * Splits each broadcast transition into zone records and emits one successor per record once the
 * group of its source state ends. put finds the channel from the sender's synchronisation and
 * leaves other items to the base filter; buffer takes a group of records through the transition
 * edge by edge, then stores the group with its state and channel. flush drops repeated records and
 * sends the rest through applyTransition. groups, states and channels are parallel and must grow
 * and be cleared together, since one index serves the three.
 */
#include "pipeline/successor_filter_broadcast.h"

#include <utility>

#include "model/channel_table.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

// The null terminator is overwritten and pushed again, so {s, null} becomes {s, r, null}. The zone
// stays unset here; the caller must swap in the part where the edge takes part.
ObjectRef<BroadcastHelper> copyWith(const BroadcastHelper& h, Edge* edge) {
  ObjectRef<BroadcastHelper> copy(new BroadcastHelper);
  copy->edges = h.edges;
  copy->edges.back() = edge;
  copy->edges.push_back(nullptr);
  copy->condition = h.condition;
  return copy;
}

void append(BroadcastHelper& h, Edge* edge) {
  h.edges.back() = edge;
  h.edges.push_back(nullptr);
}

// The edges by which the process of `receiver` can receive on the same channel in the source
// state: those of its current location whose guard holds and whose synchronisation has `value`,
// as the transition filter enumerates them (`receiver` among them). The guard reads its clock
// comparisons against the state's zone, so that zone must be the source zone or a part of it that
// holds every record.
std::vector<Edge*> receivingEdges(Edge* receiver, int32_t value, SymbolicState& state,
                                  const GuardErrors& guardErrors) {
  const Process& process = *receiver->getProcess();
  Location* location = state.getLocation(static_cast<uint32_t>(process.getNumber()));
  std::vector<Edge*> edges;
  for (const ObjectRef<Edge>& e : process.getOutgoing(location->getNumber())) {
    if (guardErrors.holds([&] { return e->evaluateGuard(state); }) &&
        e->getSync()->evaluate(state) == value) {
      edges.push_back(e.get());
    }
  }
  return edges;
}

}  // namespace

void SuccessorFilterBroadcast::setProperty(const char* key, const void* value) {
  SuccessorFilter::setProperty(key, value);
  const auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value);
  if (givenSystem && *givenSystem != nullptr) {
    // One slot per process and one for the terminator; buffer reserves from this number, and a
    // null system leaves the earlier value.
    edgeCapacity = (*givenSystem)->getProcesses().size() + 1;
  }
}

void SuccessorFilterBroadcast::cleanup() { discardBuffered(0); }

bool SuccessorFilterBroadcast::isBroadcast(int32_t value) const {
  // Channel numbers start at 1, so a value equal to the table size is valid. The range test must
  // come before the lookup, because 0 and the negative values of receiving edges would turn into
  // bad indices in the cast.
  return value >= 1 && static_cast<uint64_t>(value) <= channelTable().size() &&
         channelRecord(static_cast<uint32_t>(value)).broadcast;
}

bool SuccessorFilterBroadcast::put(Successor* item) {
  if (item == nullptr || !hasTransition(*item)) return flush();
  OwnedState state(item->state);
  const int32_t value = item->edges[0]->getSync()->evaluate(*state);
  // Both calls below take ownership themselves, so keeping the guard would recycle the state
  // twice.
  state.release();
  if (!isBroadcast(value)) return SuccessorFilter::put(item);
  return buffer(item, value);
}

SuccessorFilterBroadcast::Group SuccessorFilterBroadcast::splitByReceiver(
    Group& group, Edge* edge, const std::vector<Edge*>& rivals, SymbolicState& state) {
  Group result;
  for (ObjectRef<BroadcastHelper>& h : group) {
    // The process is left out only where none of its receiving guards holds: one that can receive
    // must take part, by this edge or by another transition's.
    dbm::fed_t out = h->zone;
    std::vector<Edge*> met;
    for (Edge* r : rivals) {
      // Evaluating a clock guard narrows the zone in place, so each rival must start again from
      // the whole record.
      state.zone = h->zone;
      if (!guardErrors.holds([&] { return r->evaluateClockGuard(state); })) continue;
      out.subtractFed(state.zone);
      met.push_back(r);
    }
    if (met.empty()) {  // the process can receive nowhere in h
      result.push_back(h);
      continue;
    }
    state.zone = h->zone;
    const bool takesPart = guardErrors.holds([&] { return edge->evaluateClockGuard(state); });
    if (out.isEmpty()) {
      if (!takesPart) continue;  // another edge of the process receives all over h
      append(*h, edge);
      h->zone.swap(state.zone);
      result.push_back(h);
      continue;
    }
    // For a record 0 <= x <= 6, this edge with x >= 3 and a rival with x < 1, out is 1 <= x < 3.
    // That part goes on without the process and 3 <= x <= 6 goes on with the edge. The part x < 1
    // appears in neither, because the rival's own transition brings it.
    out.mergeReduce();
    result.push_back(h);
    if (takesPart) {
      // The copy must be made before the loop below extends h's condition: where the edge takes
      // part, its rivals' negated guards do not apply.
      result.push_back(copyWith(*h, edge));
      result.back()->zone.swap(state.zone);
    }
    h->zone.swap(out);
    for (Edge* r : met) {
      ObjectRef<Expression> left = r->getClockGuard()->negate();
      h->condition = h->condition ? ClockExpr::conjoin(h->condition, left) : left;
    }
  }
  return result;
}

SuccessorFilterBroadcast::Group SuccessorFilterBroadcast::restrictBySender(Group& group, Edge* edge,
                                                                           SymbolicState& state) {
  Group result;
  for (ObjectRef<BroadcastHelper>& h : group) {
    state.zone = h->zone;
    if (!guardErrors.holds([&] { return edge->evaluateClockGuard(state); })) continue;
    h->zone.swap(state.zone);
    append(*h, edge);
    result.push_back(h);
  }
  return result;
}

bool SuccessorFilterBroadcast::buffer(Successor* item, int32_t channel) {
  OwnedState state(item->state);
  Edge* sender = item->edges[0];
  if (!guardErrors.holds([&] { return sender->evaluateClockGuard(*state); }) ||
      (item->constraint && item->constraint->evaluate(*state) == 0)) {
    return false;
  }
  if (item->edges[1] == nullptr) {
    // The guard and constraint have already cut the zone, so the item goes straight to
    // applyTransition and not through put.
    state.release();
    return applyTransition(item);
  }
  ObjectRef<BroadcastHelper> first(new BroadcastHelper);
  // The state's zone becomes scratch space below, so this copy preserves the zone that contains
  // each record; receivingEdges needs it restored before every receiver.
  const dbm::fed_t guarded = state->zone;
  first->zone = dbm::fed_t(state->zone.getDimension());
  first->zone.swap(state->zone);
  first->edges.reserve(edgeCapacity + 1);
  first->edges = {sender, nullptr};
  first->condition = item->constraint;
  Group group{first};
  for (Edge* const* e = item->edges + 1; *e != nullptr; ++e) {
    const int32_t value = (*e)->getSync()->evaluate(*state);
    if (value >= 1) {
      group = restrictBySender(group, *e, *state);
      continue;
    }
    state->zone = guarded;
    const std::vector<Edge*> rivals = receivingEdges(*e, value, *state, guardErrors);
    group = splitByReceiver(group, *e, rivals, *state);
  }
  groups.push_back(std::move(group));
  states.push_back(state.get());
  state.release();  // the buffer owns it now
  channels.push_back(channel);
  return true;
}

void SuccessorFilterBroadcast::removeDuplicates() {
  for (uint64_t i = 0; i < groups.size(); ++i) {
    Group& group = groups[i];
    for (auto h = group.begin(); h != group.end();) {
      bool repeated = false;
      for (uint64_t j = 0; j < groups.size() && !repeated; ++j) {
        if (j == i || channels[j] != channels[i]) continue;
        for (const ObjectRef<BroadcastHelper>& g : groups[j]) {
          // Erasing at once keeps one of two equal records: the copy in group 0 goes because group
          // 1 has it, and group 1 then finds group 0 without it. A group may end up empty but
          // keeps its index.
          if (edgeVectorsEqual((*h)->edges.data(), g->edges.data()) &&
              (*h)->zone.isSubsetOf(g->zone)) {
            repeated = true;
            break;
          }
        }
      }
      h = repeated ? group.erase(h) : h + 1;
    }
  }
}

bool SuccessorFilterBroadcast::flush() {
  if (groups.size() >= 2) removeDuplicates();
  uint64_t i = 0;
  bool sourceHandedOn = false;
  try {
    for (; i < groups.size(); ++i) {
      sourceHandedOn = false;
      Group& group = groups[i];
      if (group.empty()) {
        sourceHandedOn = true;
        states[i]->recycle();
        continue;
      }
      for (uint64_t k = 0; k < group.size(); ++k) {
        const bool last = k + 1 == group.size();
        SymbolicState* state = last ? states[i] : states[i]->cloneDiscrete().release();
        // The catch block needs to know who owns states[i]. With two records, a throw on the first
        // (a clone) leaves the source state here to be recycled, while a throw on the second must
        // skip it because applyTransition has taken it.
        sourceHandedOn = last;
        BroadcastHelper& h = *group[k];
        state->zone.swap(h.zone);
        Successor successor{state, internEdgeVector(h.edges.data()), h.condition};
        applyTransition(&successor);
      }
    }
  } catch (...) {
    discardBuffered(sourceHandedOn ? i + 1 : i);
    throw;
  }
  groups.clear();
  states.clear();
  channels.clear();
  return false;
}

void SuccessorFilterBroadcast::discardBuffered(uint64_t from) {
  for (uint64_t i = from; i < states.size(); ++i) states[i]->recycle();
  groups.clear();
  states.clear();
  channels.clear();
}
