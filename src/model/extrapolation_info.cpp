/*
 * Gathers clock bounds and difference records by visiting expressions, locations and edges. The
 * constraint visitors sort each constraint by whether one side is the reference clock, pass its
 * constants to `raise`, which keeps the larger value per clock, and store true differences as
 * records. `merge`, `mergeExcept` and the transfer constructor combine objects already filled,
 * using the same `raise`. A clock with no entry, one with a recorded 0 and one at `kInfinity` are
 * three different states, and the code keeps them apart.
 */
#include "model/extrapolation_info.h"

#include <algorithm>

#include "model/clock_expr.h"
#include "model/clock_query_expr.h"
#include "model/edge.h"
#include "model/location.h"
#include "model/system.h"

namespace {

// Packs a value and its weakness into one number, value * 2 plus 1 when weak: (3, weak) gives 7,
// (3, strict) gives 6 and (-2, weak) gives -3. The product is unsigned because signed overflow
// would be undefined.
dbm::raw_bound_t raw(int64_t value, bool weak) {
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(value) * 2u + (weak ? 1u : 0u));
}

}  // namespace

// The bound takes part in the order, so constraints on the same two clocks with different bounds
// stay separate records.
bool ClockConstraintOrder::operator()(const dbm::ClockConstraint& a,
                                      const dbm::ClockConstraint& b) const {
  const uint32_t ai = static_cast<uint32_t>(a.i), bi = static_cast<uint32_t>(b.i);
  if (ai != bi) return ai < bi;
  const uint32_t aj = static_cast<uint32_t>(a.j), bj = static_cast<uint32_t>(b.j);
  if (aj != bj) return aj < bj;
  return a.bound < b.bound;
}

ExtrapolationInfo::ExtrapolationInfo() : lowerBounds{{0, 0}}, upperBounds{{0, 0}} {}

ExtrapolationInfo::ExtrapolationInfo(const ExtrapolationInfo& source, const ClockSet& from,
                                     const ClockSet& to)
    : ExtrapolationInfo() {
  if (to.empty()) return;
  // Each target clock ends with the maximum over the clocks of `from`, since `raise` ignores
  // smaller values.
  const auto transfer = [&](const BoundMap& sourceBounds, BoundMap& bounds) {
    for (const auto& [clock, value] : sourceBounds) {
      if (from.count(clock) == 0) continue;
      for (uint32_t t : to) raise(bounds, t, value);
    }
  };
  transfer(source.lowerBounds, lowerBounds);
  transfer(source.upperBounds, upperBounds);
  // A clock of the record that is in `from` is replaced by each target and the other one is kept;
  // a record with neither is dropped. With `from` {1} and `to` {2, 3}, {1, 4, 7} becomes {2, 4, 7}
  // and {3, 4, 7}. Pairs of a clock with itself are skipped, as their difference is always 0.
  for (const dbm::ClockConstraint& c : source.differences) {
    const bool iFrom = from.count(static_cast<uint32_t>(c.i)) != 0;
    const bool jFrom = from.count(static_cast<uint32_t>(c.j)) != 0;
    for (uint32_t t : to) {
      const int32_t clock = static_cast<int32_t>(t);
      if (iFrom && jFrom) {
        for (uint32_t u : to) {
          if (u != t) differences.insert({clock, static_cast<int32_t>(u), c.bound});
        }
      } else if (jFrom) {
        if (clock != c.i) differences.insert({c.i, clock, c.bound});
      } else if (iFrom) {
        if (clock != c.j) differences.insert({clock, c.j, c.bound});
      }
    }
  }
}

void ExtrapolationInfo::visitLocation(Location& location) {
  if (location.getInvariant()) location.getInvariant()->accept(*this);
}

void ExtrapolationInfo::visitEdge(Edge& edge) {
  if (edge.getClockGuard()) edge.getClockGuard()->accept(*this);
  if (edge.getUpdate()) edge.getUpdate()->accept(*this);
}

void ExtrapolationInfo::visitSystem(System& system) { system.closeOverClockCopies(*this); }

bool ExtrapolationInfo::raise(BoundMap& bounds, uint32_t clock, int32_t value) {
  const auto entry = bounds.find(clock);
  // A missing entry counts as kMinusInfinity, so raising to that value adds no entry, while
  // raising to 0 does.
  const int32_t current = entry == bounds.end() ? kMinusInfinity : entry->second;
  if (value <= current) return false;
  bounds[clock] = value;
  return true;
}

bool ExtrapolationInfo::raiseUpperBound(uint32_t clock, int32_t value) {
  return raise(upperBounds, clock, value);
}

bool ExtrapolationInfo::raiseLowerBound(uint32_t clock, int32_t value) {
  return raise(lowerBounds, clock, value);
}

void ExtrapolationInfo::raiseBoth(uint32_t clock, int32_t value) {
  raise(lowerBounds, clock, value);
  raise(upperBounds, clock, value);
}

bool ExtrapolationInfo::merge(const ExtrapolationInfo& other) { return mergeExcept(other, {}); }

bool ExtrapolationInfo::mergeExcept(const ExtrapolationInfo& other, const ClockSet& excluded) {
  bool changed = false;
  for (const auto& [clock, value] : other.lowerBounds) {
    if (excluded.count(clock) == 0) changed |= raise(lowerBounds, clock, value);
  }
  for (const auto& [clock, value] : other.upperBounds) {
    if (excluded.count(clock) == 0) changed |= raise(upperBounds, clock, value);
  }
  // `std::includes` needs both ranges sorted by the order it is given, which holds because the
  // sets use the same one. Merging an object into itself returns here, before the set would be
  // inserted into itself.
  if (std::includes(differences.begin(), differences.end(), other.differences.begin(),
                    other.differences.end(), ClockConstraintOrder())) {
    return changed;
  }
  differences.insert(other.differences.begin(), other.differences.end());
  return true;
}

bool ExtrapolationInfo::operator==(const ExtrapolationInfo& other) const {
  return lowerBounds == other.lowerBounds && upperBounds == other.upperBounds &&
         std::equal(differences.begin(), differences.end(), other.differences.begin(),
                    other.differences.end(),
                    [](const dbm::ClockConstraint& a, const dbm::ClockConstraint& b) {
                      return a.i == b.i && a.j == b.j && a.bound == b.bound;
                    });
}

// Adds, for every i of `first`, every j of `second` other than i and every v in [low, high], the
// record {i, j, (v, weak unless strict)}; with `negate` the mirrored record {j, i, (-v, weak when
// strict)}: the complement of x_i - x_j bounded by v.
void ExtrapolationInfo::addDifferences(const ClockSet& first, const ClockSet& second, int32_t low,
                                       int32_t high, bool negate, bool strict) {
  for (uint32_t i : first) {
    for (uint32_t j : second) {
      if (i == j) continue;
      // The 64-bit counter lets the loop end when `high` is the largest int32_t, and -v cannot
      // overflow.
      for (int64_t v = low; v <= high; ++v) {
        if (negate) {
          differences.insert({static_cast<int32_t>(j), static_cast<int32_t>(i), raw(-v, strict)});
        } else {
          differences.insert({static_cast<int32_t>(i), static_cast<int32_t>(j), raw(v, !strict)});
        }
      }
    }
  }
}

void ExtrapolationInfo::visitClockExpr(ClockExpr& expression) {
  for (const ClockConstraintTerm& term : expression.getTerms()) {
    const int32_t lo = term.boundLow, hi = term.boundHigh;
    const int32_t m = std::min(lo, hi), M = std::max(lo, hi);
    const bool s = term.strict;
    const ClockSet& A = term.clocksI;
    const ClockSet& B = term.clocksJ;
    if (A.empty()) {
      // 0 - x_j bounded by the term: a lower bound on x_j.
      if (m < 0 || s) {
        // The lowest value of the range gives the largest constant: [-7, -3] raises the bound to
        // 7. x_j >= 0 records nothing, but x_j > 0 records 0.
        for (uint32_t c : B) raise(lowerBounds, c, -m);
      }
    } else if (B.empty()) {
      for (uint32_t c : A) raise(upperBounds, c, M);
    } else {
      // A range that reaches both signs takes both branches: [-1, 1] with a weak bound gives raw
      // bounds -1, 1, 3 for {i, j} and -2, 0, 2 for {j, i}.
      if (M >= 0) {
        for (uint32_t c : A) raiseBoth(c, M);
        addDifferences(A, B, lo, hi, false, s);
      }
      if (m <= 0) {
        if (m < 0 || s) {
          for (uint32_t c : B) raiseBoth(c, -m);
        }
        // x1 - x2 <= -2 is kept as its complement x2 - x1 < 2, the record {2, 1, 4}.
        addDifferences(A, B, lo, hi, true, s);
      }
    }
  }
}

void ExtrapolationInfo::visitSimpleConstraintExpr(SimpleConstraintExpr& expression) {
  const dbm::ClockConstraint& record = expression.getConstraint();
  const uint32_t i = static_cast<uint32_t>(record.i);
  const uint32_t j = static_cast<uint32_t>(record.j);
  const int32_t c = dbm_rawToValue(record.bound);
  if (i == 0) {
    // Compares the raw bound, not the value: 0 - x_j < 0 is raw 0 and records 0, while 0 - x_j <=
    // 0 is raw 1 and is skipped.
    if (record.bound <= 0) raise(lowerBounds, j, -c);
    return;
  }
  if (j == 0) {
    if (c >= 0) raise(upperBounds, i, c);
    return;
  }
  if (i == j) return;
  if (c >= 0) {
    raiseBoth(i, c);
    // With c = 0 control falls through, so both clocks get 0; a positive c raises x_i alone and a
    // negative one x_j alone. The record is stored as given, without the mirrored form that
    // visitClockExpr adds.
    if (c >= 1) {
      differences.insert(record);
      return;
    }
  }
  raiseBoth(j, -c);
  differences.insert(record);
}

void ExtrapolationInfo::markUnbounded(const ClockSet& clocks) {
  for (uint32_t c : clocks) {
    // `try_emplace` leaves an existing entry as it is, so the order of visits matters: an upper
    // bound of 5 recorded earlier stays 5, whereas 5 arriving later does not replace kInfinity.
    lowerBounds.try_emplace(c, kInfinity);
    upperBounds.try_emplace(c, kInfinity);
  }
}

void ExtrapolationInfo::visitClockSupExpr(ClockSupExpr& expression) {
  markUnbounded(expression.clocks());
}

void ExtrapolationInfo::visitClockInfExpr(ClockInfExpr& expression) {
  markUnbounded(expression.clocks());
}
