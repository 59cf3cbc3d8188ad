/*
 * Checks the registry mostly through the stages it builds: a stage is created by name, its class
 * is tested with a dynamic cast, and it is deleted again. The cases cover the default table, names
 * that create nothing, aliases that keep the factory they copied, removal, and the registry a
 * factory is handed. Each test starts from a newly constructed registry, so changes made in one do
 * not reach another.
 */
#include "checker/filter_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

// Also true for a class derived from Stage, so it tells that the stage can serve as one, not that
// it is exactly that class.
template <class Stage>
bool is(pipeline::Connectable* stage) {
  return dynamic_cast<Stage*>(stage) != nullptr;
}

// Creates the stage, tells whether it has the expected class, and deletes it.
bool createsA(FilterConfiguration& registry, const char* name,
              const std::function<bool(pipeline::Connectable*)>& test) {
  std::unique_ptr<pipeline::Connectable> stage(registry.create(name));
  // The null check comes first, so a name that creates nothing fails the expectation without
  // running the test on it.
  return stage != nullptr && test(stage.get());
}

TEST(FilterConfiguration, DefaultStages) {
  FilterConfiguration registry;
  struct Case {
    const char* name;
    std::function<bool(pipeline::Connectable*)> test;
  };
  const Case cases[] = {
      {"extrapolation-filter", is<ExtrapolationFilter>},
      {"brix-extrapolation-filter", is<ExtrapolationFilter>},
      {"difference-extrapolation-filter", is<ExtrapolationFilter>},
      {"local-extrapolation-filter", is<LocalExtrapolationFilter>},
      {"lu-local-extrapolation-filter", is<LULocalExtrapolationFilter>},
      {"delay-filter", is<DelayFilter>},
      {"successor-filter", is<SuccessorFilter>},
      {"successor-filter-liveness", is<SuccessorFilter>},
      {"transition-filter", is<TransitionFilter>},
      {"transition-filter-liveness", is<TransitionFilter>},
      {"tracestore-filter", is<TraceStoreFilter>},
      {"copy-filter", is<LazyCopyFilter>},
      {"priority-filter", is<PriorityFilter>},
      {"query-filter", is<QueryFilter>},
      {"polyhedra-filter", is<PolyhedraFilter>},
      {"expansion-filter", is<ExpansionFilter>},
      {"canonize-filter", is<CanonizeZoneFilter>},
      {"reachability-filter", is<ReachabilityFilter>},
      {"distance-filter", is<DistanceFilter>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(createsA(registry, c.name, c.test));
  }
  // Names without a default entry. The waiting list is among them: a registry yields one only
  // after a factory for it has been set.
  for (const char* name : {"passed-waiting-list", "progress-filter", "no-such-stage", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(registry.create(name), nullptr);
    // An empty factory shows that nothing is registered, which a null stage alone would not, since
    // a factory could return null itself.
    EXPECT_FALSE(registry.getFactory(name));
  }
}

TEST(FilterConfiguration, AliasCopiesTheCurrentFactory) {
  FilterConfiguration registry;
  registry.alias("copy-filter", "priority-filter");
  EXPECT_TRUE(createsA(registry, "copy-filter", is<PriorityFilter>));
  // Replaces the source of the alias. The copy must still build a PriorityFilter, while the source
  // itself, checked last, builds a DelayFilter, which proves that the replacement took effect.
  registry.set("priority-filter", [](FilterConfiguration&) { return DelayFilter::create(); });
  EXPECT_TRUE(createsA(registry, "copy-filter", is<PriorityFilter>))
      << "later changes do not follow";
  EXPECT_TRUE(createsA(registry, "priority-filter", is<DelayFilter>));

  // Aliasing to an unknown name overwrites a working default with no factory and inserts the
  // unknown name too, so both are contained yet create nothing.
  registry.alias("extrapolation-filter", "missing-filter");
  EXPECT_TRUE(registry.contains("extrapolation-filter"));
  EXPECT_TRUE(registry.contains("missing-filter"));
  EXPECT_EQ(registry.create("extrapolation-filter"), nullptr);
  EXPECT_EQ(registry.create("missing-filter"), nullptr);
}

TEST(FilterConfiguration, RemovedExtrapolationCreatesNothing) {
  FilterConfiguration registry;
  registry.remove("extrapolation-filter");
  EXPECT_FALSE(registry.contains("extrapolation-filter"));
  // The constructor gave the brix name its own copy of the factory, so removing the plain name
  // alone would leave it working; aliasing it to the removed name is what empties it. The alias
  // also puts the plain name back, without a factory.
  registry.alias("brix-extrapolation-filter", "extrapolation-filter");
  EXPECT_EQ(registry.create("extrapolation-filter"), nullptr);
  EXPECT_EQ(registry.create("brix-extrapolation-filter"), nullptr);
}

TEST(FilterConfiguration, FactoriesGetTheRegistryAndCopiesAreIndependent) {
  FilterConfiguration registry;
  FilterConfiguration* seen = nullptr;
  registry.set("probe", [&seen](FilterConfiguration& r) {
    seen = &r;
    return std::make_unique<TraceStoreFilter>();
  });
  FilterConfiguration copy;
  // Assignment replaces the defaults of the copy with the whole map, probe included, so the
  // removal that follows touches only the original.
  copy = registry;
  registry.remove("probe");
  EXPECT_EQ(registry.create("probe"), nullptr);
  EXPECT_TRUE(createsA(copy, "probe", is<TraceStoreFilter>));
  // The factory was registered in the original but gets the registry that runs it, here the copy.
  EXPECT_EQ(seen, &copy);
}

}  // namespace
