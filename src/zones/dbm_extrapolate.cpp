// The four extrapolations of raw DBMs. Each result includes its input and depends only on the
// zone's relation to the clocks' maximal constants, which makes the zone graph finite. A clock
// whose constant is VALUE_MINUS_INFINITY is inactive: it keeps only x >= 0, and changes made for
// it never force a closure. The closure that follows a change pivots on active clocks only.
#include <cstring>
#include <vector>

#include "zones/dbm.h"
#include "zones/dbm_relax.h"

using dbm::raw_bound_t;
using dbm::detail::relaxPivot;

namespace {

// The strict lower bound x > bound, or x >= 0 for a negative bound.
inline raw_bound_t lowerBoundAbove(int32_t bound) {
  return bound < 0 ? RAW_ZERO_WEAK : dbm_boundFromValue(-bound, false);
}

// The lower bound of clock k, -(D[0][k] >> 1), exceeds `bound`.
inline bool lowerExceeds(const raw_bound_t* dbm, uint32_t k, int32_t bound) {
  return dbm_rawToValue(dbm[k]) < -bound;
}

inline bool isActive(const int32_t* lower, const int32_t* upper, uint32_t k) {
  return lower[k] != VALUE_MINUS_INFINITY || upper[k] != VALUE_MINUS_INFINITY;
}

// Every entry of row i but the diagonal is RAW_INFINITY; four lanes at a time.
inline bool infiniteBesidesDiagonal(raw_bound_t* row, uint32_t n, uint32_t i) {
  using Lanes = int32_t __attribute__((vector_size(16)));
  constexpr uint32_t kWidth = 4;
  const Lanes infinity = {RAW_INFINITY, RAW_INFINITY, RAW_INFINITY, RAW_INFINITY};
  const raw_bound_t diagonal = row[i];
  row[i] = RAW_INFINITY;  // for the duration of the look
  uint64_t differs = 0;
  if (n < kWidth) {
    for (uint32_t k = 0; k < n; ++k) differs |= static_cast<uint32_t>(row[k] ^ RAW_INFINITY);
  } else {
    Lanes lanes = {0, 0, 0, 0};
    auto look = [&](uint32_t k) {
      Lanes values;
      std::memcpy(&values, row + k, sizeof values);
      lanes |= values ^ infinity;
    };
    for (uint32_t k = 0; k + kWidth < n; k += kWidth) look(k);
    look(n - kWidth);  // the last four, overlapping the lanes before where n is not a multiple
    uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    differs = halves[0] | halves[1];
  }
  row[i] = diagonal;
  return differs == 0;
}

// Which clocks are active (have a lower or an upper bound), one byte each; on the stack for the
// usual dimensions.
class ActiveClocks {
 public:
  ActiveClocks(uint32_t n, const int32_t* lower, const int32_t* upper) {
    if (n > kSmall) {
      large.resize(n);
      flags = large.data();
    }
    for (uint32_t k = 0; k < n; ++k) flags[k] = isActive(lower, upper, k) ? 1 : 0;
  }
  ActiveClocks(const ActiveClocks&) = delete;
  ActiveClocks& operator=(const ActiveClocks&) = delete;

  bool operator[](uint32_t k) const { return flags[k] != 0; }

 private:
  static constexpr uint32_t kSmall = 64;
  uint8_t small[kSmall];
  std::vector<uint8_t> large;
  uint8_t* flags = small;
};

void closeOver(raw_bound_t* dbm, uint32_t n, const int32_t* active) {
  for (uint32_t k = 0; k < n; ++k) {
    if (active[k] != VALUE_MINUS_INFINITY) relaxPivot(dbm, n, k, false);
  }
}

// Shared body of the max and LU extrapolations: `rowBound` caps the bounds of row clock i (L, or
// the maximal constants), `columnBound` the lower bounds of column clock j (U, or the same).
// Returns whether a change that needs closure was made.
bool extrapolateRows(raw_bound_t* dbm, uint32_t n, const int32_t* rowBound,
                     const int32_t* columnBound) {
  bool changed = false;
  for (uint32_t k = 1; k < n; ++k) {
    if (lowerExceeds(dbm, k, columnBound[k])) {
      dbm[k] = lowerBoundAbove(columnBound[k]);
      changed |= columnBound[k] != VALUE_MINUS_INFINITY;
    }
  }
  for (uint32_t i = 1; i < n; ++i) {
    raw_bound_t* row = dbm + i * n;
    for (uint32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      if (columnBound[j] == VALUE_MINUS_INFINITY) {
        row[j] = row[0];
        continue;
      }
      const int32_t value = dbm_rawToValue(row[j]);
      if (rowBound[i] < value && value != VALUE_INFINITY) {
        row[j] = RAW_INFINITY;
        changed |= rowBound[i] != VALUE_MINUS_INFINITY;
      } else if (value < -columnBound[j]) {
        row[j] = dbm_boundFromValue(-columnBound[j], false);
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

void dbm_extrapolateMax(raw_bound_t* dbm, uint32_t n, const int32_t* max) {
  if (n < 2) return;
  if (extrapolateRows(dbm, n, max, max)) closeOver(dbm, n, max);
}

void dbm_extrapolateLU(raw_bound_t* dbm, uint32_t n, const int32_t* lower, const int32_t* upper) {
  if (n < 2) return;
  if (extrapolateRows(dbm, n, lower, upper)) dbm_closeActiveClocks(dbm, n, lower, upper);
}

void dbm_extrapolateMaxDiagonal(raw_bound_t* dbm, uint32_t n, const int32_t* max) {
  if (n < 2) return;
  bool changed = false;
  for (uint32_t i = 1; i < n; ++i) {
    if (lowerExceeds(dbm, i, max[i])) {
      // Beyond its constant the clock keeps only its lower bound.
      dbm[i * n] = RAW_INFINITY;
      dbm[i] = lowerBoundAbove(max[i]);
      for (uint32_t k = 1; k < n; ++k) {
        if (k == i) continue;
        changed |= !dbm_isInfinite(dbm[i * n + k]) || !dbm_isInfinite(dbm[k * n + i]);
        dbm[i * n + k] = RAW_INFINITY;
        dbm[k * n + i] = RAW_INFINITY;
      }
      continue;
    }
    for (uint32_t k = 0; k < n; ++k) {
      raw_bound_t& entry = dbm[i * n + k];
      if (k != i && !dbm_isInfinite(entry) && max[i] < dbm_rawToValue(entry)) {
        entry = RAW_INFINITY;
        changed = true;
      }
    }
  }
  if (changed) closeOver(dbm, n, max);
}

void dbm_extrapolateLUDiagonal(raw_bound_t* dbm, uint32_t n, const int32_t* lower,
                               const int32_t* upper) {
  if (n < 2) return;
  const ActiveClocks active(n, lower, upper);
  bool changed = false;
  bool activeChanged = false;
  // Row 0 is read as it was on entry: it changes only after every row was treated.
  for (uint32_t i = 1; i < n; ++i) {
    const bool beyondLower = lowerExceeds(dbm, i, lower[i]);
    raw_bound_t* row = dbm + size_t{i} * n;
    // The row of an inactive clock loses every finite entry; in a searched zone it has mostly
    // lost them already, which a look at the whole row tells.
    if (!active[i] && infiniteBesidesDiagonal(row, n, i)) continue;
    for (uint32_t k = 0; k < n; ++k) {
      // Most entries of a searched zone are infinite: that test comes first.
      raw_bound_t& entry = row[k];
      if (dbm_isInfinite(entry) || k == i) continue;
      if (beyondLower || lower[i] < dbm_rawToValue(entry) || lowerExceeds(dbm, k, upper[k])) {
        entry = RAW_INFINITY;
        changed = true;
        activeChanged |= active[i] && active[k];
      }
    }
  }
  for (uint32_t k = 1; k < n; ++k) {
    if (!lowerExceeds(dbm, k, upper[k])) continue;
    const raw_bound_t above = lowerBoundAbove(upper[k]);
    activeChanged |= active[k] && dbm[k] != above;
    dbm[k] = above;
  }
  if (!changed) return;
  if (activeChanged || !active[0]) {
    dbm_closeActiveClocks(dbm, n, lower, upper);
    return;
  }
  // Only inactive clocks changed: each is now free above 0 and unrelated to the others, and the
  // rest of the zone is as closed as it was. Closing only has to bound x_r - x_c by x_r, which
  // is what pivoting on the reference clock would do; a row without an upper bound (every row of
  // a delayed zone) has nothing to bound them by.
  for (uint32_t r = 1; r < n; ++r) {
    raw_bound_t* row = dbm + size_t{r} * n;
    if (dbm_isInfinite(row[0])) continue;
    for (uint32_t c = 1; c < n; ++c) {
      if (c != r && !active[c]) row[c] = row[0];
    }
  }
}
