#pragma once
// DistanceFilter: the stage of the target-guided search. At `prepare` it builds a DistanceAnalysis
// of the system against the query's target (and, when "KORVEL_DIST_MAP" names a file, writes the
// dependency graph there); `put` then drops every successor taken along an edge without a finite
// distance and writes into the state's "#dist" the inherited value plus the weighted distance of
// the entered locations, which the waiting list orders by, smallest first. Without
// kPropertyTargetOrder the stage is transparent.
//
//   DistanceFilter* guide = DistanceFilter::create();
//   guide->setProperty(pipeline::kPropertySystem, system);
//   guide->setProperty(pipeline::kPropertyExpression, target);
//   guide->setProperty(pipeline::kPropertyTargetOrder, nullptr);
//   successors.connect(guide); guide->connect(&delay); guide->prepare();

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "model/expression.h"
#include "model/system.h"
#include "model/variable.h"
#include "pipeline/distance_analysis.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class DistanceFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<DistanceFilter> create() {
    return std::unique_ptr<DistanceFilter>(new DistanceFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertySystem, kPropertyExpression (counted references kept) and kPropertyTargetOrder
  // (its value is not read).
  void setProperty(const char* key, const void* value) override;
  // When guided: rebuilds the analysis, computes the distances, writes the graph to the file
  // "KORVEL_DIST_MAP" names (silently skipped when it cannot be written), reads the costs.
  void prepare() override;
  // See the header comment; a null item and every item while inactive pass unchanged.
  bool put(Successor* item) override;

  bool isActive() const { return active; }

 private:
  int32_t enteredDistance(Edge* const* edges, int32_t* edgeDistance) const;
  bool drop(Successor* item);

  bool guided = false;
  bool active = false;
  std::unique_ptr<DistanceAnalysis> analysis;
  ObjectRef<System> system;
  ObjectRef<Expression> target;
  Variable* dist = nullptr;
  int32_t cost = 0;
  int32_t costFactor = 1;
};
