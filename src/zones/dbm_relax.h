#pragma once
// The row relaxation step behind every closure: row r of a DBM relaxed through pivot k.
// Internal to the zone library.

#include <cstdint>
#include <cstring>

#include "zones/bound.h"

namespace dbm::detail {

// row[c] := min(row[c], b + pivotRow[c]) for every finite pivotRow[c]; b is D[r][k] and must be
// finite. Branch-free per entry and four lanes at a time; the pivot row never overlaps the row
// being written because a closure never relaxes the pivot's own row.
inline void relaxRow(raw_bound_t* __restrict row, const raw_bound_t* __restrict pivotRow,
                     raw_bound_t b, uint32_t n) {
  uint32_t c = 0;
  if (n > 3) {
    using Lanes = uint32_t __attribute__((vector_size(16)));
    using SignedLanes = int32_t __attribute__((vector_size(16)));
    const Lanes vb = {static_cast<uint32_t>(b), static_cast<uint32_t>(b), static_cast<uint32_t>(b),
                      static_cast<uint32_t>(b)};
    const SignedLanes infinity = {RAW_INFINITY, RAW_INFINITY, RAW_INFINITY, RAW_INFINITY};
    for (; c + 4 <= n; c += 4) {
      Lanes pivot, old;
      std::memcpy(&pivot, pivotRow + c, sizeof pivot);
      std::memcpy(&old, row + c, sizeof old);
      const Lanes sum = vb + pivot - ((vb | pivot) & 1u);
      // Vector casts reinterpret the lanes' bits (GCC and Clang vector extensions).
      const SignedLanes keep =
          ((SignedLanes)pivot >= infinity) | ((SignedLanes)sum >= (SignedLanes)old);
      const Lanes mask = (Lanes)keep;
      const Lanes result = (old & mask) | (sum & ~mask);
      std::memcpy(row + c, &result, sizeof result);
    }
  }
  for (; c < n; ++c) {
    const raw_bound_t pivot = pivotRow[c];
    const raw_bound_t sum = dbm_addRaw(b, pivot);
    row[c] = (pivot < RAW_INFINITY && sum < row[c]) ? sum : row[c];
  }
}

// Relaxes every row r != k through pivot k. With `testDiagonal`, returns false as soon as a
// relaxed row shows a negative diagonal entry (the test follows every row, changed or not).
inline bool relaxPivot(raw_bound_t* dbm, uint32_t n, uint32_t k, bool testDiagonal) {
  const raw_bound_t* pivotRow = dbm + k * n;
  for (uint32_t r = 0; r < n; ++r) {
    if (r == k) continue;
    raw_bound_t* row = dbm + r * n;
    const raw_bound_t b = row[k];
    if (!dbm_isInfinite(b)) relaxRow(row, pivotRow, b, n);
    if (testDiagonal && row[r] < RAW_ZERO_WEAK) return false;
  }
  return true;
}

}  // namespace dbm::detail
