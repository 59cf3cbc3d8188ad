#pragma once
// DistanceAnalysis: a static estimate, per edge and per location of every process, of how many
// steps separate it from making a target expression true. Edges that cannot help keep kInfinity.
// Distances spread backwards from the edges that establish the target: along a process's own
// incoming edges (weight EDGE), to the writers of the variables an edge reads and to the
// synchronisation partners of an edge (the process weights). Only edges leaving locations
// reachable through relevant edges take part. The distances are stored in the runtime model's
// `Edge::distance` and `Location::distance`; each analysis takes its weights from the distance
// settings ("KORVEL_DIST_EDGE", "_PROC", "_PROCL", "_PROCE", "_CLOCKS") when it is built.
//
//   DistanceAnalysis analysis(system);
//   bool usable = analysis.computeDistances(target);   // edges and locations now carry distances
//   analysis.writeDot(out);                             // the dependency graph, in dot

#include <cstdint>
#include <map>
#include <ostream>
#include <set>

#include "base/object.h"
#include "model/edge.h"
#include "model/expression.h"
#include "model/system.h"

class DistanceAnalysis {
 public:
  static constexpr int32_t kInfinity = 2147483647;

  // Reads the weights, indexes writers, readers, senders and receivers, and marks the reachable
  // locations.
  explicit DistanceAnalysis(System* system);

  // Resets every distance to kInfinity and seeds from the target's reads. True when something
  // was seeded, or else when the target holds no deadlock predicate.
  bool computeDistances(Expression* target);
  // The dependency graph in dot; flushes `out`.
  void writeDot(std::ostream& out) const;

  // x + y with wrap-around; a sum below x or equal to kInfinity gives kInfinity - 1.
  static int32_t saturatedSum(int32_t x, int32_t y);

 private:
  using EdgeSet = std::set<Edge*>;

  struct ProcessSummary {
    int32_t min = kInfinity;
    int32_t max = INT32_MIN;
    std::set<uint32_t> reads;
    std::set<uint32_t> writes;
    std::set<int32_t> received;
    std::set<int32_t> sent;
  };

  void indexExpression(Edge* edge, const Expression* expression);
  void markReachable();
  bool isRelevant(const Edge* edge) const;
  bool hasMarkedPartner(const std::map<int32_t, EdgeSet>& index, int32_t channel,
                        const Process* process) const;
  void relax(Edge* edge, int32_t distance);
  void relaxDependencies(const Expression* expression, const Process* process, int32_t distance);
  void relaxAll(const EdgeSet& edges, const Process* except, int32_t distance);
  void seed(Edge* edge) { relax(edge, 1); }
  int32_t step(int32_t distance, const Process* process) const;
  bool counts(uint32_t variable) const;
  bool isShared(uint32_t variable, const Process* process) const;

  void writeParameters(std::ostream& out, const std::vector<const Process*>& irrelevant) const;

  std::map<Variable*, EdgeSet> writers;
  std::map<Variable*, EdgeSet> readers;
  std::map<int32_t, EdgeSet> senders;
  std::map<int32_t, EdgeSet> receivers;
  int32_t edgeWeight;
  int32_t processWeight;
  int32_t locationWeight;
  int32_t processEdgeWeight;
  bool clocks;
  ObjectRef<System> system;
  uint64_t processCount;
};
