#pragma once
// The extrapolation stages: each widens a successor's zone with respect to the constants that the
// model's guards and invariants and the query compare the clocks with, so that zones those
// comparisons cannot tell apart become equal. Every zone stays a superset of what it was.
//
// - ExtrapolationFilter: one maximal bound per clock for the whole model plus the model's
//   difference constraints (split extrapolation), followed by the active-clock reduction.
// - LocalExtrapolationFilter: one maximal bound per clock over the current locations.
// - LULocalExtrapolationFilter: separate lower and upper bounds over the current locations (with
//   kPropertyExtrapolateLu off, both become the larger one, except for the extra clock "#tau").
// With kPropertyHalskDrift set, an unbounded federation also gains the zone above all bounds.
//
//   ExtrapolationFilter e;
//   e.setProperty(pipeline::kPropertySystem, system);
//   e.setProperty(pipeline::kPropertyExpressionInfo, &queryBounds);
//   e.prepare();
//   e.put(&item);                 // extrapolated, inactive clocks freed, then next->put(&item)

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/extrapolation_info.h"
#include "model/system.h"
#include "pipeline/active_clock_reduction_filter.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "zones/fed.h"

class Extrapolator {
 public:
  // Widens `zone`, the federation of `state`.
  virtual void extrapolate(SymbolicState& state, dbm::fed_t& zone) = 0;

 protected:
  ~Extrapolator() = default;
};

class ExtrapolationFilter : public ActiveClockReductionFilter, public Extrapolator {
 public:
  static std::unique_ptr<ExtrapolationFilter> create() {
    return std::unique_ptr<ExtrapolationFilter>(new ExtrapolationFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertyHalskDrift; everything else as the active-clock reduction.
  void setProperty(const char* key, const void* value) override;
  // The reduction's sets, then the maximal bounds and difference constraints of the query and
  // the whole model.
  void prepare() override;
  bool put(Successor* item) override;
  void extrapolate(SymbolicState& state, dbm::fed_t& zone) override;

  const std::vector<int32_t>& getMaxBounds() const { return maxBounds; }
  const std::vector<dbm::ClockConstraint>& getDiagonals() const { return diagonals; }

 private:
  bool drift = false;
  std::vector<dbm::ClockConstraint> diagonals;
  std::vector<int32_t> maxBounds;  // by clock
};

// One clock's bounds in one location: the local stage keeps the maximal bound in both fields.
struct LocalClockBound {
  uint32_t clock;
  int32_t lower;
  int32_t upper;
};

class LocalExtrapolationFilter : public pipeline::AbstractFilter<Successor, Successor>,
                                 public ModelVisitor,
                                 public Extrapolator {
 public:
  static std::unique_ptr<LocalExtrapolationFilter> create() {
    return std::unique_ptr<LocalExtrapolationFilter>(new LocalExtrapolationFilter);
  }
  LocalExtrapolationFilter() : LocalExtrapolationFilter(false) {}

  using pipeline::Connectable::setProperty;
  // kPropertySystem (counted), kPropertyExpressionInfo (copied), kPropertyHalskDrift.
  void setProperty(const char* key, const void* value) override;
  // Throws RuntimeException "$Local_extrapolation_is_used_with_diagonal_constraints" when the
  // bounds of some location contain a difference constraint.
  void prepare() override;
  bool put(Successor* item) override;
  void extrapolate(SymbolicState& state, dbm::fed_t& zone) override;
  void visitLocation(Location& location) override;

  // The entries of the location with that table id, in increasing clock order.
  const std::vector<LocalClockBound>& boundsOf(uint64_t locationId) const;

 protected:
  explicit LocalExtrapolationFilter(bool luBounds) : lu(luBounds) {}

  bool lu;
  bool useLU = true;
  bool drift = false;
  ExtrapolationInfo info;
  ObjectRef<System> system;
  uint32_t clockCount = 1;
  std::vector<std::vector<LocalClockBound>> localBounds;  // by location table id
};

class LULocalExtrapolationFilter : public LocalExtrapolationFilter {
 public:
  static std::unique_ptr<LULocalExtrapolationFilter> create() {
    return std::unique_ptr<LULocalExtrapolationFilter>(new LULocalExtrapolationFilter);
  }

  LULocalExtrapolationFilter() : LocalExtrapolationFilter(true) {}

  using pipeline::Connectable::setProperty;
  // Also kPropertyExtrapolateLu.
  void setProperty(const char* key, const void* value) override;
};
