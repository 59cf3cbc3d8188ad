#include "pipeline/successor_filter_broadcast.h"

#include <utility>

#include "model/channel_table.h"
#include "model/clock_expr.h"
#include "model/edge.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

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

}  // namespace

void SuccessorFilterBroadcast::setProperty(const char* key, const void* value) {
  SuccessorFilter::setProperty(key, value);
  if (key == pipeline::kPropertySystem && value != nullptr) {
    edgeCapacity = static_cast<const System*>(value)->getProcesses().size() + 1;
  }
}

void SuccessorFilterBroadcast::cleanup() { discardBuffered(0); }

bool SuccessorFilterBroadcast::isBroadcast(int32_t value) const {
  return value >= 1 && static_cast<uint64_t>(value) <= channelTable().size() &&
         channelRecord(static_cast<uint32_t>(value)).broadcast;
}

bool SuccessorFilterBroadcast::put(Successor* item) {
  if (item == nullptr || !hasTransition(*item)) return flush();
  SymbolicState* state = item->state;
  int32_t value;
  {
    RecycleOnThrow guard(state);
    value = item->edges[0]->getSync()->evaluate(*state);
    guard.release();
  }
  if (!isBroadcast(value)) return SuccessorFilter::put(item);
  return buffer(item, value);
}

SuccessorFilterBroadcast::Group SuccessorFilterBroadcast::splitByReceiver(Group& group, Edge* edge,
                                                                         SymbolicState& state) {
  Group result;
  for (ObjectRef<BroadcastHelper>& h : group) {
    state.zone = h->zone;
    result.push_back(h);
    if (!edge->evaluateClockGuard(state)) continue;  // the receiver takes part nowhere in h
    h->zone.subtractFed(state.zone);
    if (h->zone.isEmpty()) {
      append(*h, edge);
    } else {
      h->zone.mergeReduce();
      result.push_back(copyWith(*h, edge));
      ObjectRef<Expression> left = edge->getClockGuard()->negate();
      h->condition = h->condition ? ClockExpr::conjoin(h->condition, left) : left;
    }
    result.back()->zone.swap(state.zone);
  }
  return result;
}

SuccessorFilterBroadcast::Group SuccessorFilterBroadcast::restrictBySender(Group& group, Edge* edge,
                                                                          SymbolicState& state) {
  Group result;
  for (ObjectRef<BroadcastHelper>& h : group) {
    state.zone = h->zone;
    if (!edge->evaluateClockGuard(state)) continue;
    h->zone.swap(state.zone);
    append(*h, edge);
    result.push_back(h);
  }
  return result;
}

bool SuccessorFilterBroadcast::buffer(Successor* item, int32_t channel) {
  SymbolicState* state = item->state;
  RecycleOnThrow guard(state);
  Edge* sender = item->edges[0];
  if (!sender->evaluateClockGuard(*state) ||
      (item->constraint && item->constraint->evaluate(*state) == 0)) {
    guard.release();
    state->recycle();
    return false;
  }
  if (item->edges[1] == nullptr) {
    guard.release();
    return applyTransition(item);
  }
  ObjectRef<BroadcastHelper> first(new BroadcastHelper);
  first->zone = dbm::fed_t(state->zone.getDimension());
  first->zone.swap(state->zone);
  first->edges.reserve(edgeCapacity + 1);
  first->edges = {sender, nullptr};
  first->condition = item->constraint;
  Group group{first};
  for (Edge* const* e = item->edges + 1; *e != nullptr; ++e) {
    const int32_t value = (*e)->getSync()->evaluate(*state);
    group = value < 1 ? splitByReceiver(group, *e, *state) : restrictBySender(group, *e, *state);
  }
  groups.push_back(std::move(group));
  states.push_back(state);
  channels.push_back(channel);
  guard.release();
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
        SymbolicState* state = last ? states[i] : states[i]->cloneDiscrete();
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
