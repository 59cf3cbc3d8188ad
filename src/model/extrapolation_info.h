#pragma once
// ExtrapolationInfo: the clock bounds that zone extrapolation needs, collected from expressions.
//
// Per clock it keeps the largest constant the clock is compared with from below (`lowerBounds`) and
// from above (`upperBounds`), and the set of difference constraints x_i - x_j < c / <= c that
// occur. Bounds are plain values, not raw bounds. A clock without an entry has no bound (it counts
// as -1073741823); 1073741823 means no finite bound may be assumed. Clock 0 holds 0 in both maps
// from construction. The object only grows: no operation lowers a bound or removes a record.
//
//   ExtrapolationInfo info;
//   guard->accept(info);                  // x1 <= 5, x2 >= 3, x1 - x2 < 2
//   info.getUpperBounds().at(1);          // 5
//   info.getLowerBounds().at(2);          // 3
//   changed = location.merge(info);       // true when anything was raised or added

#include <cstdint>
#include <map>
#include <set>

#include "model/expression.h"
#include "zones/bound.h"

// Orders constraints by i, then j (both unsigned), then the raw bound (signed).
struct ClockConstraintOrder {
  bool operator()(const dbm::ClockConstraint& a, const dbm::ClockConstraint& b) const;
};

class ExtrapolationInfo : public ModelVisitor, public ExpressionVisitor {
 public:
  using BoundMap = std::map<uint32_t, int32_t>;
  using ClockSet = std::set<uint32_t>;
  using DifferenceSet = std::set<dbm::ClockConstraint, ClockConstraintOrder>;

  static constexpr int32_t kMinusInfinity = -1073741823;
  static constexpr int32_t kInfinity = 1073741823;

  ExtrapolationInfo();
  // Moves the bounds of the clocks in `from` onto every clock of `to` (nothing when `to` is empty):
  // the per-process analysis passes the clocks an edge writes as `from` and those it reads as `to`.
  ExtrapolationInfo(const ExtrapolationInfo& source, const ClockSet& from, const ClockSet& to);
  ExtrapolationInfo(const ExtrapolationInfo&) = default;
  ExtrapolationInfo& operator=(const ExtrapolationInfo&) = default;

  // Raises every bound to other's and adds other's difference records; true when anything changed.
  bool merge(const ExtrapolationInfo& other);
  // As merge, but leaves the bounds of the excluded clocks alone (difference records are all
  // taken). The records are inserted only when some of them are new.
  bool mergeExcept(const ExtrapolationInfo& other, const ClockSet& excluded);
  // Records the value when it is greater than the recorded one; true when recorded.
  bool raiseUpperBound(uint32_t clock, int32_t value);
  bool raiseLowerBound(uint32_t clock, int32_t value);

  bool operator==(const ExtrapolationInfo& other) const;

  const BoundMap& getLowerBounds() const { return lowerBounds; }
  const BoundMap& getUpperBounds() const { return upperBounds; }
  const DifferenceSet& getDifferences() const { return differences; }

  // The location's invariant; an edge's clock guard, then its update; after the whole system, the
  // bounds that its clock copies hand on (System::closeOverClockCopies).
  void visitLocation(Location& location) override;
  void visitEdge(Edge& edge) override;
  void visitSystem(System& system) override;
  void visitClockExpr(ClockExpr& expression) override;
  void visitSimpleConstraintExpr(SimpleConstraintExpr& expression) override;
  void visitClockSupExpr(ClockSupExpr& expression) override;
  void visitClockInfExpr(ClockInfExpr& expression) override;

 private:
  static bool raise(BoundMap& bounds, uint32_t clock, int32_t value);
  void raiseBoth(uint32_t clock, int32_t value);
  void addDifferences(const ClockSet& first, const ClockSet& second, int32_t low, int32_t high,
                      bool negate, bool strict);
  void markUnbounded(const ClockSet& clocks);

  BoundMap lowerBounds;
  BoundMap upperBounds;
  DifferenceSet differences;
};
