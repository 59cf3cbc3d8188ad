// dbm_t clock updates, delays, releases and strictness changes. Each operation first asks whether
// it would change anything (the "no change" tests below read the shared matrix only), so that a
// shared block is copied only when it must be.
#include <algorithm>

#include "zones/dbm.h"
#include "zones/dbm_handle.h"

namespace dbm {

namespace {

inline raw_bound_t sumOrInfinity(raw_bound_t a, raw_bound_t b) {
  return dbm_isInfinite(a) || dbm_isInfinite(b) ? RAW_INFINITY : dbm_addRaw(a, b);
}

// `by` is already in raw units, twice the clock value, so the strictness bit survives: raw 6 (< 3)
// shifted by 4 is 10 (< 5). The unsigned sum avoids signed overflow.
inline raw_bound_t shifted(raw_bound_t b, int32_t by) {
  return dbm_isInfinite(b) ? b : static_cast<raw_bound_t>(static_cast<uint32_t>(b) + by);
}

// Entry (r, c) is finite and strict and dbm_weakenLower / dbm_weakenUpper would really weaken
// it: no clock m gives a strict path r -> m -> c as tight. `column` selects which leg is
// weakened in the sum, as the raw operations do.
bool wouldWeaken(const raw_bound_t* d, uint32_t n, uint32_t r, uint32_t c, bool column) {
  const raw_bound_t entry = d[r * n + c];
  if (dbm_isInfinite(entry) || dbm_isWeak(entry)) return false;
  const raw_bound_t weakened = entry | 1;
  // The raw operations scan with the entry already weakened.
  auto at = [&](uint32_t i, uint32_t j) { return i == r && j == c ? weakened : d[i * n + j]; };
  // When m is r or c, the path is the weakened entry plus a diagonal RAW_ZERO_WEAK and equals
  // `weakened`, so it cannot refuse; with the strict entry still in place it would.
  for (uint32_t m = 0; m < n; ++m) {
    const raw_bound_t first = at(r, m), second = at(m, c);
    if (dbm_isInfinite(first) || dbm_isInfinite(second)) continue;
    // The sum takes its strictness from the leg that is not weakened. With column set, legs 4 (<
    // 2) and 3 (<= 1) give 4 + 3 - 1 = 6, below a weakened 7, so the entry has to stay strict.
    const raw_bound_t sum = column ? first + (second | 1) - 1 : second + (first | 1) - 1;
    if (sum < weakened) return false;
  }
  return true;
}

}  // namespace

void dbm_t::delay() {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 1; i < n; ++i) {
    if (d[i * n] != RAW_INFINITY) {
      dbm_delay(makePrivate(), n);
      return;
    }
  }
}

void dbm_t::delayStopped(const uint32_t* stopped) {
  dbm_delayStopped(makePrivate(), getDimension(), stopped);
}

void dbm_t::past() {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t a = 1; a < n; ++a) {
    if (d[a] >= RAW_ZERO_WEAK) continue;
    raw_bound_t lowest = RAW_ZERO_WEAK;
    // The lower bound that remains is what the differences to other clocks still force, or 0. For
    // x >= 2 alone, raw -3 rises to 1; with y - x <= -1 present it rises only to -1, x >= 1.
    for (uint32_t r = 1; r < n; ++r) lowest = std::min(lowest, d[r * n + a]);
    if (lowest != d[a]) {
      raw_bound_t* w = makePrivate();
      w[a] = lowest;
      // Earlier clocks were found unchanged and clock a is already written, so the raw operation
      // resumes at a + 1.
      dbm_past(w, n, a + 1);
      return;
    }
  }
}

void dbm_t::pastStopped(const uint32_t* stopped) {
  dbm_pastStopped(makePrivate(), getDimension(), stopped);
}

void dbm_t::freeClock(uint32_t k) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 0; i < n; ++i) {
    // A free clock has no finite entry in its row and a column equal to column 0, which says no
    // more than x >= 0.
    if (i != k && (!dbm_isInfinite(d[k * n + i]) || d[i * n + k] != d[i * n])) {
      dbm_freeClock(makePrivate(), n, k);
      return;
    }
  }
}

void dbm_t::releaseLower(uint32_t k) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 0; i < n; ++i) {
    if (i != k && d[i * n + k] != d[i * n]) {
      dbm_releaseLower(makePrivate(), n, k);
      return;
    }
  }
}

void dbm_t::releaseUpper(uint32_t k) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 0; i < n; ++i) {
    if (i != k && !dbm_isInfinite(d[k * n + i])) {
      dbm_releaseUpper(makePrivate(), n, k);
      return;
    }
  }
}

void dbm_t::releaseAllUpper() {
  const uint32_t n = getDimension();
  if (!dbm_isAllUpperReleased(getMatrix(), n)) dbm_releaseAllUpper(makePrivate(), n);
}

void dbm_t::releaseAllLower() {
  const uint32_t n = getDimension();
  if (dbm_findBoundedLower(getMatrix(), n) != 0) dbm_releaseAllLower(makePrivate(), n);
}

void dbm_t::assignValue(uint32_t x, int32_t value) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  const raw_bound_t upper = dbm_boundFromValue(value, true);
  const raw_bound_t lower = dbm_boundFromValue(-value, true);
  bool changes = d[x * n] != upper || d[x] != lower;
  for (uint32_t k = 1; k < n && !changes; ++k) {
    // With x fixed, its row is row 0 moved up by value and its column is column 0 moved down by
    // it. Value 2 gives upper 5 and lower -3; for k == x they add up to the diagonal 1, so that
    // index needs no exception.
    changes = d[x * n + k] != sumOrInfinity(upper, d[k]) ||
              d[k * n + x] != sumOrInfinity(d[k * n], lower);
  }
  if (changes) dbm_assignValue(makePrivate(), n, x, value);
}

void dbm_t::assignClock(uint32_t x, uint32_t y) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 0; i < n; ++i) {
    if (i != x && (d[x * n + i] != d[y * n + i] || d[i * n + x] != d[i * n + y])) {
      dbm_assignClock(makePrivate(), n, x, y);
      return;
    }
  }
}

void dbm_t::assignSum(uint32_t x, uint32_t y, int32_t c) {
  const uint32_t n = getDimension();
  if (x == y || c == 0) {
    // This cannot loop: update calls back only when x != y and c != 0, the case excluded here.
    update(x, y, c);
    return;
  }
  const raw_bound_t* d = getMatrix();
  // Raw units, shifted as unsigned because c may be negative. For c = 3, y <= 2 (raw 5) must match
  // x <= 5 (raw 11), and y >= 1 (raw -1) must match x >= 4 (raw -7).
  const int32_t twice = static_cast<int32_t>(static_cast<uint32_t>(c) << 1);
  for (uint32_t i = 0; i < n; ++i) {
    if (i != x && (d[x * n + i] != shifted(d[y * n + i], twice) ||
                   d[i * n + x] != shifted(d[i * n + y], -twice))) {
      dbm_assignSum(makePrivate(), n, x, y, c);
      return;
    }
  }
}

void dbm_t::update(uint32_t x, uint32_t y, int32_t c) {
  if (isEmpty()) return;
  if (x != y) {
    if (c != 0) {
      assignSum(x, y, c);
    } else {
      assignClock(x, y);
    }
  } else if (c != 0) {
    dbm_shiftClock(makePrivate(), getDimension(), x, c);
  }
}

void dbm_t::swapClocks(uint32_t x, uint32_t y) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  // Clocks that are equal throughout the zone have the same rows and columns in a closed matrix,
  // so swapping them changes nothing. x == y lands here too, through the diagonal.
  if (d[x * n + y] == RAW_ZERO_WEAK && d[y * n + x] == RAW_ZERO_WEAK) return;
  dbm_swapClocks(makePrivate(), n, x, y);
}

void dbm_t::weakenAll() {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t k = 1; k < n * n; ++k) {
    if (dbm_isStrict(d[k]) && d[k] != RAW_INFINITY) {
      dbm_weakenAll(makePrivate(), n);
      return;
    }
  }
}

void dbm_t::weakenLower(uint32_t k) {
  const uint32_t n = getDimension();
  for (uint32_t r = 0; r < n; ++r) {
    if (wouldWeaken(getMatrix(), n, r, k, true)) {
      dbm_weakenLower(makePrivate(), n, k);
      return;
    }
  }
}

void dbm_t::weakenUpper(uint32_t k) {
  const uint32_t n = getDimension();
  for (uint32_t c = 0; c < n; ++c) {
    if (wouldWeaken(getMatrix(), n, k, c, false)) {
      dbm_weakenUpper(makePrivate(), n, k);
      return;
    }
  }
}

bool dbm_t::strictLowerBounds() {
  return dbm_strictLowerBounds(makePrivate(), getDimension()) || emptied();
}

bool dbm_t::strictUpperBounds() {
  return dbm_strictUpperBounds(makePrivate(), getDimension()) || emptied();
}

void dbm_t::openBounds() {
  const uint32_t n = getDimension();
  raw_bound_t* w = makePrivate();
  // Row 0 has to go first: clearing the weak bit turns x >= 2 (raw -3) into x > 2 (raw -4). The
  // loops below raise weak entries instead, as from <= 3 (raw 7) to < 4 (raw 8), and now pass over
  // row 0 as strict.
  for (uint32_t j = 1; j < n; ++j) w[j] &= ~1;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      if (i != j && dbm_isWeak(w[i * n + j])) ++w[i * n + j];
    }
  }
}

bool dbm_t::zeroOtherClocks(uint32_t k) {
  if (isEmpty()) return false;
  const uint32_t n = getDimension();
  raw_bound_t* w = makePrivate();
  uint32_t touched[(kBlockDimensionMask + 1) / 32];
  std::fill(touched, touched + dbm_bitWords(n), 0u);
  uint32_t changes = 0, lastJ = 0, lastM = 0;
  for (uint32_t j = 0; j < n; ++j) {
    if (j == k) continue;
    for (uint32_t m = 0; m < n; ++m) {
      // Raw 2 is the first value above RAW_ZERO_WEAK, so entries that already hold the difference
      // at or below 0 are passed over. Index 0 takes part when k is not 0.
      if (m == j || m == k || w[j * n + m] < 2) continue;
      w[j * n + m] = RAW_ZERO_WEAK;
      if (w[m * n + j] < RAW_ZERO_WEAK) {
        w[0] = -1;
        return emptied();
      }
      dbm_setBit(touched, j);
      dbm_setBit(touched, m);
      ++changes;
      lastJ = j;
      lastM = m;
    }
  }
  // One changed entry can be reclosed alone and cannot empty the zone, because its opposite was
  // checked above. Several may contradict each other along a longer cycle, which takes the closure
  // over the touched clocks to find.
  if (changes >= 2) return dbm_closeTouched(w, n, touched) || emptied();
  if (changes == 1) dbm_reclosePair(w, n, lastJ, lastM);
  return true;
}

}  // namespace dbm
