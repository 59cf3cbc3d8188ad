/*
 * Estimates how far each edge is from a target by relaxing distances backwards through the model.
 * The constructor indexes which edges write and read each variable and which use each channel,
 * then marks the reachable locations; relaxation depends on both. `computeDistances` resets the
 * old results and seeds the edges that can affect the target, and `relax` recurses from there into
 * incoming edges, writers and synchronisation partners. Marks and distances live in the shared
 * model objects, so a second analysis of the same system overwrites those of the first.
 */
#include "pipeline/distance_analysis.h"

#include <deque>
#include <list>
#include <vector>

#include "base/settings.h"
#include "model/channel_table.h"
#include "model/location.h"
#include "model/process.h"
#include "model/variable.h"

namespace {

// Multiplies as unsigned because signed overflow is undefined; only the low 32 bits of the count
// take part.
int32_t wrappingProduct(int32_t x, uint64_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) * static_cast<uint32_t>(count));
}

// Only the sending form, a positive id, can answer true; a receiver's negative id always gives
// false.
bool isBroadcast(int32_t channel) {
  return channel > 0 && static_cast<uint64_t>(channel) <= channelTable().size() &&
         channelRecord(static_cast<uint32_t>(channel)).broadcast;
}

// Finds the deadlock predicate and its negation anywhere in an expression.
class DeadlockScanner : public ExpressionVisitor {
 public:
  void visitDeadlockExpr(DeadlockExpr&) override { found = true; }
  void visitNotDeadlockExpr(NotDeadlockExpr&) override { found = true; }
  bool found = false;
};

}  // namespace

// Keeps a computed distance distinct from kInfinity, which means not reached. For example,
// 2147483640 + 10 wraps to a negative sum, which is below x, so the result is 2147483646.
int32_t DistanceAnalysis::saturatedSum(int32_t x, int32_t y) {
  const auto sum = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
  return (sum < x || sum == kInfinity) ? kInfinity - 1 : sum;
}

DistanceAnalysis::DistanceAnalysis(System* owner)
    : edgeWeight(base::settings().distance.edgeWeight),
      processWeight(base::settings().distance.processWeight),
      locationWeight(base::settings().distance.locationWeight),
      processEdgeWeight(base::settings().distance.processEdgeWeight),
      clocks(base::settings().distance.clocks),
      system(owner),
      processCount(owner->getProcesses().size()) {
  for (const ObjectRef<Process>& process : system->getProcesses()) {
    for (const ObjectRef<Edge>& edge : process->getEdges()) {
      indexExpression(edge.get(), edge->getGuard().get());
      if (clocks) indexExpression(edge.get(), edge->getClockGuard().get());
      indexExpression(edge.get(), edge->getSync().get());
      indexExpression(edge.get(), edge->getUpdate().get());
      for (int32_t channel : edge->getChannels()) {
        // The sign gives the direction: positive sends, negative receives. Both maps are keyed by
        // the positive id, so the partners of a channel are found under the same key.
        if (channel > 0) senders[channel].insert(edge.get());
        if (channel < 0) receivers[-channel].insert(edge.get());
      }
    }
    // Old marks must go before `markReachable` runs, because it takes a marked location as already
    // expanded and would not follow its edges.
    for (Location* location : process->getLocations()) location->distanceMark = false;
  }
  markReachable();
}

// Filters the indexing, the dependencies and so the whole graph: unknown variables are ignored,
// and clocks too unless the settings include them.
bool DistanceAnalysis::counts(uint32_t variable) const {
  Variable* v = system->getVariable(variable);
  return v != nullptr && (clocks || dynamic_cast<ClockVariable*>(v) == nullptr);
}

void DistanceAnalysis::indexExpression(Edge* edge, const Expression* expression) {
  if (expression == nullptr) return;
  for (uint32_t index : expression->getWrites()) {
    if (counts(index)) writers[system->getVariable(index)].insert(edge);
  }
  for (uint32_t index : expression->getReads()) {
    if (counts(index)) readers[system->getVariable(index)].insert(edge);
  }
}

bool DistanceAnalysis::hasMarkedPartner(const std::map<int32_t, EdgeSet>& index, int32_t channel,
                                        const Process* process) const {
  const auto entry = index.find(channel);
  if (entry == index.end()) return false;
  for (const Edge* partner : entry->second) {
    // A process cannot synchronise with itself, so its own edges are no partners.
    if (partner->getProcess() != process && partner->source->distanceMark) return true;
  }
  return false;
}

// An edge is relevant once its source is marked and at least one of its channels can be served: an
// internal step or a broadcast send needs no partner, any other channel needs one in a marked
// location of another process.
bool DistanceAnalysis::isRelevant(const Edge* edge) const {
  if (!edge->source->distanceMark) return false;
  if (edge->getChannels().empty()) return true;
  for (int32_t channel : edge->getChannels()) {
    if (channel == 0 || isBroadcast(channel)) return true;
    if (channel > 0 && hasMarkedPartner(receivers, channel, edge->getProcess())) return true;
    if (channel < 0 && hasMarkedPartner(senders, -channel, edge->getProcess())) return true;
  }
  return false;
}

void DistanceAnalysis::markReachable() {
  std::deque<Location*> queue;
  std::list<Edge*> pending;
  for (const ObjectRef<Process>& process : system->getProcesses()) {
    if (process->initial != nullptr) queue.push_back(process->initial);
  }
  // Repeats until nothing changes. An edge without a partner waits in `pending`, since a location
  // marked later may supply one; each sweep requeues the targets of edges that have become
  // relevant. Locations are expanded once, so the loop ends when a sweep adds nothing.
  for (;;) {
    while (!queue.empty()) {
      Location* location = queue.front();
      queue.pop_front();
      if (location->distanceMark) continue;
      location->distanceMark = true;
      const Process* process =
          system->getProcess(static_cast<uint64_t>(location->getProcessIndex()));
      for (const ObjectRef<Edge>& edge : process->getOutgoing(location->getNumber())) {
        if (isRelevant(edge.get())) {
          queue.push_back(edge->target);
        } else {
          pending.push_back(edge.get());
        }
      }
    }
    for (auto it = pending.begin(); it != pending.end();) {
      if (isRelevant(*it)) {
        queue.push_back((*it)->target);
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (queue.empty()) return;
  }
}

// Price of crossing to another process, which grows with that process's size. With weights 10, 2
// and 1 for process, locations and edges, distance 1 in a process of 3 locations and 4 edges
// becomes 1 + 10 + 6 + 4 = 21.
int32_t DistanceAnalysis::step(int32_t distance, const Process* process) const {
  const int32_t withProcess = saturatedSum(distance, processWeight);
  const int32_t withLocations =
      saturatedSum(withProcess, wrappingProduct(locationWeight, process->getLocations().size()));
  return saturatedSum(withLocations,
                      wrappingProduct(processEdgeWeight, process->getEdges().size()));
}

void DistanceAnalysis::relaxAll(const EdgeSet& edges, const Process* except, int32_t distance) {
  for (Edge* edge : edges) {
    if (edge->getProcess() != except) relax(edge, distance);
  }
}

void DistanceAnalysis::relax(Edge* edge, int32_t distance) {
  // Only a strict improvement goes on, which is what ends the recursion on cycles in the graph.
  if (distance >= edge->distance || !isRelevant(edge)) return;
  edge->distance = distance;
  edge->source->distance = distance;
  const Process* process = edge->getProcess();
  // Copied: relaxing may not change the list, but the reference must not dangle either way.
  const Process::EdgeList incoming = process->getIncoming(edge->source->getNumber());
  for (const ObjectRef<Edge>& previous : incoming) {
    relax(previous.get(), saturatedSum(distance, edgeWeight));
  }
  // Channel partners are relaxed at this distance, while `relaxDependencies` adds a further step
  // before it reaches the writers. If a step costs 20, an edge at distance 1 puts its partners at
  // 21 and its writers at 41.
  const int32_t further = step(distance, process);
  relaxDependencies(edge->getGuard().get(), process, further);
  relaxDependencies(edge->getClockGuard().get(), process, further);
  relaxDependencies(edge->getSync().get(), process, further);
  relaxDependencies(edge->getUpdate().get(), process, further);
  relaxDependencies(edge->target->getInvariant().get(), process, further);
  for (int32_t channel : edge->getChannels()) {
    // A receiver depends on its senders. A sender depends on receivers only when the channel is
    // not broadcast, as a broadcast can go ahead without them.
    if (channel < 0) {
      const auto entry = senders.find(-channel);
      if (entry != senders.end()) relaxAll(entry->second, process, further);
    } else if (channel > 0 && !isBroadcast(channel)) {
      const auto entry = receivers.find(channel);
      if (entry != receivers.end()) relaxAll(entry->second, process, further);
    }
  }
}

void DistanceAnalysis::relaxDependencies(const Expression* expression, const Process* process,
                                         int32_t distance) {
  if (expression == nullptr) return;
  const int32_t further = step(distance, process);
  for (uint32_t index : expression->getReads()) {
    if (!counts(index)) continue;
    const auto entry = writers.find(system->getVariable(index));
    if (entry != writers.end()) relaxAll(entry->second, process, further);
  }
}

bool DistanceAnalysis::computeDistances(Expression* target) {
  for (const ObjectRef<Process>& process : system->getProcesses()) {
    for (Location* location : process->getLocations()) location->distance = kInfinity;
    for (const ObjectRef<Edge>& edge : process->getEdges()) edge->distance = kInfinity;
  }
  bool found = false;
  for (uint32_t index : target->getReads()) {
    Variable* variable = system->getVariable(index);
    // A location in the target becomes true by entering it, so the seeds are its incoming edges;
    // any other variable is seeded from its writers.
    if (auto* at = dynamic_cast<LocationVariable*>(variable)) {
      const Process* process = system->getProcess(at->getProcess());
      const Process::EdgeList incoming = process->getIncoming(at->getLocation()->getNumber());
      for (const ObjectRef<Edge>& edge : incoming) seed(edge.get());
      found = true;
    } else if (variable != nullptr && writers.count(variable) != 0) {
      const EdgeSet seeds = writers[variable];
      for (Edge* edge : seeds) seed(edge);
      found = true;
    }
  }
  if (found) return true;
  // With nothing seeded all distances stay infinite; the result then only tells whether the target
  // contains a deadlock predicate.
  DeadlockScanner scanner;
  target->accept(scanner);
  return !scanner.found;
}
