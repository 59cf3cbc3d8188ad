#pragma once
// The entry-pair comparison behind the federation reductions: one walk over the pairs of upper
// entry (k, rho) and lower entry (rho, k) of two zones, rows rho = 1 .. n-1, columns k < rho.
// Internal to the zone library.

#include <cstdint>

#include "zones/bound.h"

namespace dbm::detail {

struct PairFacts {
  bool gap = false;          // separated by a gap (the walk stopped there)
  bool bInA = true;          // b within a
  bool aInB = true;          // a within b
  uint32_t equalRows = 0;    // rows with an equal pair; starts at 1 when n <= 2
  bool singleEqual = false;  // some single entry equal; starts true when n < 3
};

// Two bounds of opposite sides leave no room between them: their sum, weak when either is weak,
// is at most (0, <). Touching bounds of which one is weak are no gap.
inline bool separated(raw_bound_t x, raw_bound_t y) {
  return !dbm_isInfinite(x) && !dbm_isInfinite(y) && int64_t{x} + y - (x & y & 1) <= 0;
}

inline PairFacts comparePairs(const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  PairFacts facts;
  facts.equalRows = n <= 2 ? 1 : 0;
  facts.singleEqual = n < 3;
  for (uint32_t rho = 1; rho < n; ++rho) {
    bool rowEqual = false;
    for (uint32_t k = 0; k < rho; ++k) {
      const uint32_t u = k * n + rho, l = rho * n + k;
      const raw_bound_t au = a[u], al = a[l], bu = b[u], bl = b[l];
      if (separated(au, bl) || separated(al, bu)) {
        facts.gap = true;
        return facts;
      }
      facts.bInA = facts.bInA && au >= bu && al >= bl;
      facts.aInB = facts.aInB && au <= bu && al <= bl;
      rowEqual = rowEqual || (au == bu && al == bl);
      facts.singleEqual = facts.singleEqual || au == bu || al == bl;
    }
    if (rowEqual) ++facts.equalRows;
  }
  return facts;
}

}  // namespace dbm::detail
