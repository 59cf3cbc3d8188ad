#pragma once
// ActiveClockReductionFilter: frees, in each successor's zone, every clock that no current location
// of the state can still observe.
//
// A clock is active in a location when the query's bounds (kPropertyExpressionInfo) or the
// location's own bounds (those that matter from it on, computed by the process analysis) bound it
// from below or above, or when it occurs in one of their difference constraints. `prepare` builds
// one set per location of the System's table; `put` keeps the clocks active in some current
// location, the reference clock and the model checker's extra clock, and frees all others.
//
//   ActiveClockReductionFilter r;
//   r.setProperty(pipeline::kPropertySystem, system);
//   r.setProperty(pipeline::kPropertyExpressionInfo, &queryBounds);
//   r.prepare();
//   r.put(&item);                 // inactive clocks unconstrained, then next->put(&item)

#include <cstdint>
#include <set>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "model/extrapolation_info.h"
#include "model/system.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class ActiveClockReductionFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                   public ModelVisitor {
 public:
  using pipeline::Connectable::setProperty;
  // kPropertySystem (counted reference) and kPropertyExpressionInfo (the bounds are copied).
  void setProperty(const char* key, const void* value) override;
  // Rebuilds the active sets from the System and the query bounds set before it.
  void prepare() override;
  bool put(Successor* item) override;

  void visitLocation(Location& location) override;

  // The active clocks of the location with that table id (empty for an unknown id).
  const std::set<uint32_t>& activeClocksOf(uint64_t locationId) const;

 protected:
  // Frees every inactive clock of the state's zone.
  void reduce(SymbolicState& state);

  ExtrapolationInfo info;
  ObjectRef<System> system;
  uint32_t clockCount = 0;
  // By location table id.
  std::vector<std::set<uint32_t>> activeClocks;
};
