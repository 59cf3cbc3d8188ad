// Changing the clock set of a raw DBM. A clock's index in a DBM is its rank among the set bits of
// that DBM's clock bit vector (bit 0, the reference clock, has rank 0).
#include <alloca.h>

#include "zones/dbm.h"

using dbm::raw_bound_t;

void dbm_buildResizeTables(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                           uint32_t* positionTable, int32_t* indexTable) {
  uint32_t t = 0;
  int32_t s = 0;
  for (uint32_t w = 0; w < words; ++w) {
    uint32_t source = sourceBits[w];
    uint32_t target = targetBits[w];
    for (uint32_t p = w * 32; (source | target) != 0; ++p, source >>= 1, target >>= 1) {
      if (target & 1u) {
        positionTable[p] = t;
        indexTable[t] = (source & 1u) ? s : -1;
        ++t;
      }
      if (source & 1u) ++s;
    }
  }
}

void dbm_copyResized(raw_bound_t* destination, const raw_bound_t* source, uint32_t newN,
                     uint32_t oldN, const int32_t* indexTable) {
  destination[0] = RAW_ZERO_WEAK;
  for (uint32_t i = 1; i < newN; ++i) {
    destination[i] = indexTable[i] < 0 ? RAW_ZERO_WEAK : source[indexTable[i]];
  }
  for (uint32_t i = 1; i < newN; ++i) {
    raw_bound_t* row = destination + i * newN;
    if (indexTable[i] < 0) {
      for (uint32_t j = 0; j < newN; ++j) row[j] = RAW_INFINITY;
    } else {
      const raw_bound_t* sourceRow = source + static_cast<uint32_t>(indexTable[i]) * oldN;
      row[0] = sourceRow[0];
      for (uint32_t j = 1; j < newN; ++j) {
        row[j] = indexTable[j] < 0 ? sourceRow[0] : sourceRow[indexTable[j]];
      }
    }
    row[i] = RAW_ZERO_WEAK;
  }
}

uint32_t dbm_shrinkExpand(const raw_bound_t* source, raw_bound_t* destination, uint32_t oldN,
                          const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                          uint32_t* positionTable) {
  // One entry per bit position, on the stack like every temporary of the raw layer.
  auto* indexTable = static_cast<int32_t*>(alloca(sizeof(int32_t) * 32 * words));
  dbm_buildResizeTables(sourceBits, targetBits, words, positionTable, indexTable);
  uint32_t newN = 0;
  for (uint32_t w = 0; w < words; ++w)
    newN += static_cast<uint32_t>(__builtin_popcount(targetBits[w]));
  dbm_copyResized(destination, source, newN, oldN, indexTable);
  return newN;
}
