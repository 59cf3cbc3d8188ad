#pragma once
// FilterConfiguration: the registry from which every pipeline of the checker takes its stages by
// name. A name maps to a factory (or to none); `create` builds a new stage for the caller, who
// casts it to the interface it needs. The model checker adapts the registry to the model and the
// options by replacing factories, aliasing names and removing entries; the checkers just ask.
//
// Invariant: a name present without a factory creates nothing, exactly like an absent name.
//
//   FilterConfiguration registry;
//   registry.alias("copy-filter", "priority-filter");     // copies the current factory
//   registry.remove("extrapolation-filter");
//   std::unique_ptr<pipeline::Connectable> t = registry.create("transition-filter");

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/object.h"
#include "pipeline/connectable_collection.h"

class FilterConfiguration : public base::Object {
 public:
  // Builds a new stage.
  using Factory = std::function<std::unique_ptr<pipeline::Connectable>(FilterConfiguration&)>;

  // Registers the default stages.
  FilterConfiguration();

  // A new stage, or null when the name is absent or has no factory.
  std::unique_ptr<pipeline::Connectable> create(const std::string& name);
  // A new stage of that name put into `owner` (which deletes it) and handed out as a `Stage`; null
  // when the name creates nothing or a stage of another kind.
  template <class Stage>
  Stage* createInto(const std::string& name, pipeline::ConnectableCollection& owner) {
    return pipeline::adoptStage<Stage>(owner, create(name));
  }
  // The registered factory; empty when the name is absent or has none.
  Factory getFactory(const std::string& name) const;
  bool contains(const std::string& name) const { return factories.count(name) != 0; }
  // Registers or replaces.
  void set(const std::string& name, Factory factory);
  // Inserts both names (without a factory when missing), then gives `name` the factory `other`
  // has now; later changes of `other` do not follow.
  void alias(const std::string& name, const std::string& other);
  void remove(const std::string& name);

 private:
  std::map<std::string, Factory> factories;
};
