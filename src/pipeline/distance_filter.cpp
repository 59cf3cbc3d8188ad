/*
 * Steers a search by dropping successors that cannot help and weighing the rest. The properties
 * only record the system, the target and the guided flag; `prepare` turns them into distances
 * stored on the system's edges and locations, where `put` looks them up. So `prepare` must follow
 * the properties and precede the first guided `put`. An active stage passes a state on with its
 * item or recycles it.
 */
#include "pipeline/distance_filter.h"

#include <fstream>
#include <optional>
#include <string>

#include "base/settings.h"
#include "model/location.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

// The file is the user's choice; a failure to open or write it leaves the search unaffected.
void writeMap(const DistanceAnalysis& analysis) {
  const std::optional<std::string>& path = base::settings().distance.map;
  if (!path) return;
  std::ofstream out(*path, std::ios::out | std::ios::trunc);
  if (out) analysis.writeDot(out);
}

}  // namespace

void DistanceFilter::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  } else if (key == pipeline::kPropertyTargetOrder) {
    guided = true;
  } else if (auto givenTarget = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    target = *givenTarget;
  }
}

void DistanceFilter::prepare() {
  if (!guided) return;
  // Cleared first, so a repeated call without a system or target falls back to passing items
  // unchanged.
  active = false;
  analysis.reset();
  if (system.get() == nullptr || target.get() == nullptr) return;
  analysis = std::make_unique<DistanceAnalysis>(system.get());
  active = analysis->computeDistances(target.get());
  writeMap(*analysis);
  dist = system->findVariable("#dist");
  cost = base::settings().distance.cost;
  costFactor = base::settings().distance.costFactor;
}

// Takes two separate minima over the null-terminated list: edges with distances 4 and 5 into
// locations with 1 and 3 return 1 and set 4. An empty list leaves both infinite.
int32_t DistanceFilter::enteredDistance(Edge* const* edges, int32_t* edgeDistance) const {
  int32_t location = DistanceAnalysis::kInfinity;
  *edgeDistance = DistanceAnalysis::kInfinity;
  for (Edge* const* edge = edges; *edge != nullptr; ++edge) {
    if ((*edge)->target->distance < location) location = (*edge)->target->distance;
    if ((*edge)->distance < *edgeDistance) *edgeDistance = (*edge)->distance;
  }
  return location;
}

bool DistanceFilter::drop(Successor* item) {
  item->state->recycle();
  return false;
}

bool DistanceFilter::put(Successor* item) {
  if (!active || item == nullptr) return next->put(item);
  if (!hasTransition(*item)) return drop(item);
  int32_t edgeDistance;
  const int32_t location = enteredDistance(item->edges, &edgeDistance);
  // Without "#dist" (only the guided search order adds it) the edges still prune; nothing is
  // written.
  int32_t inherited = dist != nullptr ? dist->getValue(*item->state) : 0;
  // Being a minimum, `edgeDistance` is infinite only if no edge of the transition has a finite
  // distance.
  if (inherited == DistanceAnalysis::kInfinity || edgeDistance == DistanceAnalysis::kInfinity) {
    return drop(item);
  }
  if (dist != nullptr) {
    int32_t value;
    if (cost == 0 && costFactor == 0) {
      value = location;
    } else {
      // Zero counts as "no distance yet": with cost 0 and factor 1, entering distance 1 gives 1 +
      // 0 + 1 = 2.
      if (inherited == 0) inherited = location;
      // Finite sums stop one below infinity, so a long path is not mistaken for a hopeless one and
      // dropped at the next step.
      value = location == DistanceAnalysis::kInfinity
                  ? DistanceAnalysis::kInfinity
                  : DistanceAnalysis::saturatedSum(
                        DistanceAnalysis::saturatedSum(inherited, cost),
                        static_cast<int32_t>(static_cast<uint32_t>(location) *
                                             static_cast<uint32_t>(costFactor)));
    }
    dist->setValue(*item->state, value);
  }
  return next->put(item);
}
