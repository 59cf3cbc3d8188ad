// Delays, time predecessors, clock updates, releases and strictness changes of raw DBMs. All of
// them keep a closed DBM closed (except dbm_pastStopped and dbm_delayStopped, which follow the
// stopped-clock semantics and are not re-closed) without running a closure.
#include <utility>

#include "zones/dbm.h"

using dbm::raw_bound_t;

namespace {

// A raw bound is twice the value plus a low bit for weak, so an even step moves the value and
// keeps the strictness: by = 6 turns raw 10 (< 5) into 16 (< 8).
inline raw_bound_t shifted(raw_bound_t b, int32_t by) {
  return dbm_isInfinite(b) ? b : static_cast<raw_bound_t>(static_cast<uint32_t>(b) + by);
}

inline raw_bound_t sumOrInfinity(raw_bound_t a, raw_bound_t b) {
  return dbm_isInfinite(a) || dbm_isInfinite(b) ? RAW_INFINITY : dbm_addRaw(a, b);
}

}  // namespace

void dbm_delay(raw_bound_t* dbm, uint32_t n) {
  // Column 0 holds the upper bounds. A path from another clock into it ends in an entry that is
  // now infinite, so nothing is left to tighten.
  for (uint32_t i = 1; i < n; ++i) dbm[i * n] = RAW_INFINITY;
}

void dbm_delayStopped(raw_bound_t* dbm, uint32_t n, const uint32_t* stopped) {
  for (uint32_t i = 1; i < n; ++i) {
    if (!dbm_testBit(stopped, i)) {
      dbm[i * n] = RAW_INFINITY;
      continue;
    }
    // A stopped clock falls behind every running clock without bound.
    for (uint32_t k = 1; k < n; ++k) {
      if (k != i && !dbm_testBit(stopped, k)) dbm[k * n + i] = RAW_INFINITY;
    }
  }
}

// Relaxes the lower bounds of clocks `first` and up to zero, or to what the clock differences
// still force, as clock r cannot drop below zero. If a >= 5 (raw -9) and r - a <= -3 (raw -5), the
// new entry is -5, that is a >= 3.
void dbm_past(raw_bound_t* dbm, uint32_t n, uint32_t first) {
  for (uint32_t a = first; a < n; ++a) {
    if (dbm[a] >= RAW_ZERO_WEAK) continue;
    raw_bound_t lowest = RAW_ZERO_WEAK;
    for (uint32_t r = 1; r < n; ++r) {
      if (dbm[r * n + a] < lowest) lowest = dbm[r * n + a];
    }
    dbm[a] = lowest;
  }
}

void dbm_pastStopped(raw_bound_t* dbm, uint32_t n, const uint32_t* stopped) {
  if (n <= 1) return;
  for (uint32_t i = 1; i < n; ++i) {
    // Raw 0 is the strict bound > 0, so it is relaxed too. All running clocks must be relaxed
    // before the next loop adds clock differences to these entries.
    if (!dbm_testBit(stopped, i) && dbm[i] <= 0) dbm[i] = RAW_ZERO_WEAK;
  }
  for (uint32_t j = 1; j < n; ++j) {
    if (dbm_testBit(stopped, j)) continue;
    for (uint32_t k = 1; k < n; ++k) {
      if (dbm_testBit(stopped, k) || dbm_isInfinite(dbm[k * n + j])) continue;
      const raw_bound_t viaK = dbm_addRaw(dbm[k], dbm[k * n + j]);
      if (viaK < dbm[j]) dbm[j] = viaK;
    }
    for (uint32_t l = 1; l < n; ++l) {
      // Clock l stands still while j falls, so their difference may grow up to l's upper bound
      // minus j's new lower bound. That needs the final dbm[j], hence the place after the k loop.
      if (dbm_testBit(stopped, l)) dbm[l * n + j] = sumOrInfinity(dbm[l * n], dbm[j]);
    }
  }
}

void dbm_assignValue(raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
  dbm[x * n] = dbm_boundFromValue(value, true);
  dbm[x] = dbm_boundFromValue(-value, true);
  // The pass k == x also resets the diagonal: for value 5 it gets 11 + -9 - 1 = 1, which is
  // RAW_ZERO_WEAK.
  for (uint32_t k = 1; k < n; ++k) {
    dbm[x * n + k] = sumOrInfinity(dbm[x * n], dbm[k]);
    dbm[k * n + x] = sumOrInfinity(dbm[k * n], dbm[x]);
  }
}

void dbm_freeClock(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  for (uint32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    dbm[k * n + i] = RAW_INFINITY;
    // Clock k is now only known to be at least zero, so i - k is limited by i's own upper bound
    // alone.
    dbm[i * n + k] = dbm[i * n];
  }
}

void dbm_releaseUpper(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  for (uint32_t i = 0; i < n; ++i) {
    if (i != k) dbm[k * n + i] = RAW_INFINITY;
  }
}

void dbm_releaseAllUpper(raw_bound_t* dbm, uint32_t n) {
  for (uint32_t r = 1; r < n; ++r) {
    for (uint32_t c = 0; c < n; ++c) dbm[r * n + c] = r == c ? RAW_ZERO_WEAK : RAW_INFINITY;
  }
}

bool dbm_isAllUpperReleased(const raw_bound_t* dbm, uint32_t n) {
  if (dbm[0] != RAW_ZERO_WEAK) return false;
  for (uint32_t r = 1; r < n; ++r) {
    for (uint32_t c = 0; c < n; ++c) {
      if (dbm[r * n + c] != (r == c ? RAW_ZERO_WEAK : RAW_INFINITY)) return false;
    }
  }
  return true;
}

void dbm_releaseLower(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  for (uint32_t i = 0; i < n; ++i) {
    if (i != k) dbm[i * n + k] = dbm[i * n];
  }
}

void dbm_releaseAllLower(raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 1; j < n; ++j) {
      if (j != i) dbm[i * n + j] = dbm[i * n];
    }
  }
}

uint32_t dbm_findBoundedLower(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 1; j < n; ++j) {
      // Row in the low half, column in the high half: i = 1, j = 2 gives 0x20001. As j starts at
      // 1, a hit cannot be mistaken for the 0 that means none.
      if (j != i && dbm[i * n + j] != dbm[i * n]) return i | (j << 16);
    }
  }
  return 0;
}

void dbm_assignClock(raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y) {
  if (x == y) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (i == x) continue;
    dbm[x * n + i] = dbm[y * n + i];
    dbm[i * n + x] = dbm[i * n + y];
  }
}

void dbm_shiftClock(raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t c) {
  if (c == 0) return;
  const int32_t twice = static_cast<int32_t>(static_cast<uint32_t>(c) << 1);
  for (uint32_t i = 0; i < n; ++i) {
    // At i == x both statements hit the diagonal and cancel out: with c = 3 it goes from 1 to 7
    // and back to 1.
    dbm[x * n + i] = shifted(dbm[x * n + i], twice);
    dbm[i * n + x] = shifted(dbm[i * n + x], -twice);
  }
}

void dbm_assignSum(raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y, int32_t c) {
  if (x == y) {
    dbm_shiftClock(dbm, n, x, c);
    return;
  }
  if (c == 0) {
    dbm_assignClock(dbm, n, x, y);
    return;
  }
  const int32_t twice = static_cast<int32_t>(static_cast<uint32_t>(c) << 1);
  for (uint32_t k = 0; k < n; ++k) {
    dbm[x * n + k] = shifted(dbm[y * n + k], twice);
    dbm[k * n + x] = shifted(dbm[k * n + y], -twice);
  }
  // The pass k == x has overwritten the diagonal with a shifted difference.
  dbm[x * n + x] = RAW_ZERO_WEAK;
}

void dbm_swapClocks(raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y) {
  for (uint32_t r = 0; r < n; ++r) std::swap(dbm[r * n + x], dbm[r * n + y]);
  for (uint32_t c = 0; c < n; ++c) std::swap(dbm[x * n + c], dbm[y * n + c]);
}

void dbm_weakenAll(raw_bound_t* dbm, uint32_t n) {
  const uint32_t size = n * n;
  for (uint32_t k = 1; k < size; ++k) {
    if (dbm_isStrict(dbm[k]) && dbm[k] != RAW_INFINITY) dbm[k] |= 1;
  }
}

namespace {

// Weakens the strict finite entry (r, c), unless some clock m gives a path r -> m -> c that,
// with one leg weakened, still sums to a smaller bound (on a closed DBM: the old strict bound);
// then the entry takes that sum and stays strict.
void weakenEntry(raw_bound_t* dbm, uint32_t n, uint32_t r, uint32_t c, bool weakenSecondLeg) {
  raw_bound_t& entry = dbm[r * n + c];
  if (dbm_isInfinite(entry) || dbm_isWeak(entry)) return;
  // This has to precede the loop: for m == r or m == c one leg is this entry itself, and the sum
  // must then equal the entry, not undercut it. With legs 4 and 6 and entry 10, the entry becomes
  // 11, the sum is 4 + 7 - 1 = 10, and 10 is kept.
  entry |= 1;
  for (uint32_t m = 0; m < n; ++m) {
    const raw_bound_t first = dbm[r * n + m];
    const raw_bound_t second = dbm[m * n + c];
    if (dbm_isInfinite(first) || dbm_isInfinite(second)) continue;
    const raw_bound_t sum = weakenSecondLeg ? first + (second | 1) - 1 : second + (first | 1) - 1;
    if (sum < entry) {
      entry = sum;
      return;
    }
  }
}

}  // namespace

void dbm_weakenLower(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  // A path into clock k ends in column k, the one being weakened, so its second leg counts as weak
  // whether or not its row has had its turn.
  for (uint32_t r = 0; r < n; ++r) weakenEntry(dbm, n, r, k, true);
}

void dbm_weakenUpper(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  for (uint32_t c = 0; c < n; ++c) weakenEntry(dbm, n, k, c, false);
}
