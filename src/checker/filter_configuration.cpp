/*
 * Keeps a map from stage names to factories, filled with the defaults at construction. Creating a
 * stage runs the factory found under its name and hands it this registry, so a stage built from
 * others can take its parts from the entries in force at that moment. Factories are copied by
 * value, so replacing one name's factory leaves its earlier copies alone.
 */
#include "checker/filter_configuration.h"

#include <memory>
#include <utility>

#include "checker/expansion_filter.h"
#include "checker/reachability_filter.h"
#include "pipeline/delay_filter.h"
#include "pipeline/distance_filter.h"
#include "pipeline/exploration_filters.h"
#include "pipeline/extrapolation_filter.h"
#include "pipeline/polyhedra_filter.h"
#include "pipeline/priority_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/trace_store.h"
#include "pipeline/transition_filter.h"

namespace {

// Adapts a stage whose create takes no arguments to the factory signature; the registry goes
// unused.
template <class Stage>
std::unique_ptr<pipeline::Connectable> build(FilterConfiguration&) {
  return Stage::create();
}

std::unique_ptr<pipeline::Connectable> buildTraceStoreFilter(FilterConfiguration&) {
  return std::make_unique<TraceStoreFilter>();
}

}  // namespace

// The plain extrapolation entry must be set before the brix one, which copies it: looked up
// earlier, it would give an empty factory, and the brix name would create nothing.
FilterConfiguration::FilterConfiguration() {
  set("extrapolation-filter", build<ExtrapolationFilter>);
  set("brix-extrapolation-filter", getFactory("extrapolation-filter"));
  set("difference-extrapolation-filter", build<ExtrapolationFilter>);
  set("local-extrapolation-filter", build<LocalExtrapolationFilter>);
  set("lu-local-extrapolation-filter", build<LULocalExtrapolationFilter>);
  set("delay-filter", build<DelayFilter>);
  set("successor-filter", build<SuccessorFilter>);
  set("successor-filter-liveness", build<SuccessorFilter>);
  set("transition-filter", build<TransitionFilter>);
  set("transition-filter-liveness", build<TransitionFilter>);
  set("tracestore-filter", buildTraceStoreFilter);
  set("copy-filter", build<LazyCopyFilter>);
  set("priority-filter", build<PriorityFilter>);
  set("query-filter", build<QueryFilter>);
  set("polyhedra-filter", build<PolyhedraFilter>);
  set("expansion-filter", ExpansionFilter::create);
  set("canonize-filter", build<CanonizeZoneFilter>);
  set("reachability-filter", ReachabilityFilter::create);
  set("distance-filter", build<DistanceFilter>);
}

std::unique_ptr<pipeline::Connectable> FilterConfiguration::create(const std::string& name) {
  auto it = factories.find(name);
  // A name can be present with an empty std::function, and calling that would throw
  // std::bad_function_call.
  if (it == factories.end() || !it->second) return nullptr;
  return it->second(*this);
}

FilterConfiguration::Factory FilterConfiguration::getFactory(const std::string& name) const {
  auto it = factories.find(name);
  return it == factories.end() ? Factory() : it->second;
}

void FilterConfiguration::set(const std::string& name, Factory factory) {
  factories[name] = std::move(factory);
}

void FilterConfiguration::alias(const std::string& name, const std::string& other) {
  // Copied out before the write, so aliasing a name to itself changes nothing.
  Factory current = factories[other];
  factories[name] = std::move(current);
}

// Names aliased to this one earlier keep their copies; an absent name is ignored.
void FilterConfiguration::remove(const std::string& name) { factories.erase(name); }
