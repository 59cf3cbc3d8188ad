// Closure and constraints of raw DBMs: the incremental closures keep every constraint operation
// at O(n^2) per changed bound; only dbm_close pays for the full O(n^3) loop.
#include "base/words.h"
#include "zones/dbm.h"
#include "zones/dbm_relax.h"

using dbm::raw_bound_t;
using dbm::detail::relaxPivot;
using dbm::detail::relaxRow;

namespace {

// Marks an empty result where the contract asks for it.
inline bool markEmpty(raw_bound_t* dbm) {
  // Raw -1 is (-1, <=), below RAW_ZERO_WEAK, so dbm_hasNegativeDiagonal recognizes the result as
  // empty. The false return lets callers mark and leave in one statement.
  dbm[0] = -1;
  return false;
}

// Bookkeeping of the constraint-list style operations: which clocks changed, how many entries
// changed, and the last changed pair, so that one change closes in O(n^2).
struct ChangeSet {
  // Sized for 65536 clocks, 2048 words held on the stack. A larger n would make the constructor
  // write past the end.
  uint32_t touched[(UINT16_MAX + 1) / 32];  // indexed by clock; only the first words are used
  uint32_t count = 0;
  uint32_t lastI = 0;
  uint32_t lastJ = 0;

  // Clears just the words that dimension n uses, two for n = 33. The remaining words stay
  // uninitialized and must not be read.
  explicit ChangeSet(uint32_t n) {
    for (uint32_t w = 0; w < dbm_bitWords(n); ++w) touched[w] = 0;
  }
  // Counts changes, not distinct entries: tightening the same entry twice gives count 2 and
  // selects the touched-clock closure.
  void note(uint32_t i, uint32_t j) {
    dbm_setBit(touched, i);
    dbm_setBit(touched, j);
    ++count;
    lastI = i;
    lastJ = j;
  }
  // One change and more than one clock: dbm_closePair; several: dbm_closeTouched.
  bool close(raw_bound_t* dbm, uint32_t n) const {
    // A single change was already checked against its opposite entry, so with a closed starting
    // matrix the zone cannot be empty here and no further test is needed.
    if (count == 1) {
      if (n > 2) dbm_closePair(dbm, n, lastI, lastJ);
      return true;
    }
    // Several changes can each agree with their opposite entry and still contradict as a cycle:
    // x_1 - x_2, x_2 - x_3 and x_3 - x_1 all <= -1 add up to -3. This closure finds such cycles,
    // so its result must be passed on.
    return count == 0 || dbm_closeTouched(dbm, n, touched);
  }
};

// Tightens D[i][j] to `bound` when that is tighter. Returns false on a contradiction with the
// opposite entry; records a change in `changes`.
inline bool tighten(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, raw_bound_t bound,
                    ChangeSet& changes) {
  if (bound >= dbm[i * n + j]) return true;
  dbm[i * n + j] = bound;
  // For a new bound (3, <=), raw 7, the negation is raw -6. An opposite entry of (-3, <), raw -6,
  // leaves no solution, while (-3, <=), raw -5, still allows a difference of exactly 3. A diagonal
  // entry lowered below RAW_ZERO_WEAK fails here too.
  if (dbm[j * n + i] <= dbm_negateRaw(bound)) return false;
  changes.note(i, j);
  return true;
}

}  // namespace

void dbm_init(raw_bound_t* dbm, uint32_t n) {
  if (n == 0) return;
  base_fillWords(dbm, n, RAW_ZERO_WEAK);
  // The product is computed in size_t because n * n in 32 bits wraps to 0 at n = 65536. This fill
  // also covers the diagonal, so the loop that restores it has to come afterwards.
  base_fillWords(dbm + n, static_cast<size_t>(n) * n - n, RAW_INFINITY);
  for (uint32_t i = 1; i < n; ++i) dbm[i * n + i] = RAW_ZERO_WEAK;
}

bool dbm_isInit(const raw_bound_t* dbm, uint32_t n) {
  if (base_differsFromValue(dbm, n, RAW_ZERO_WEAK) != 0) return false;
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      const raw_bound_t expected = i == j ? RAW_ZERO_WEAK : RAW_INFINITY;
      if (dbm[i * n + j] != expected) return false;
    }
  }
  return true;
}

bool dbm_close(raw_bound_t* dbm, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    // Stopping at the first negative diagonal matters: further pivots would keep adding up the
    // negative cycle and drive the sums down towards wraparound.
    if (!relaxPivot(dbm, n, k, true)) return markEmpty(dbm);
  }
  return true;
}

// The matrix must have been closed before (i, j) changed. Every newly shortened path then uses
// that entry once, as r to i, i to j, j to c, so row i is relaxed through row j first and the
// other rows follow with their own distance to j.
void dbm_closePair(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j) {
  const raw_bound_t d = dbm[i * n + j];
  const raw_bound_t* rowJ = dbm + j * n;
  relaxRow(dbm + i * n, rowJ, d, n);
  for (uint32_t r = 0; r < n; ++r) {
    if (r == j) continue;  // D[j][i] + d is never below D[j][j] in a consistent zone
    raw_bound_t* row = dbm + r * n;
    if (dbm_isInfinite(row[i])) continue;
    // With D[r][i] = (2, <=), raw 5, and d = (3, <), raw 6, the sum is raw 10, or (5, <).
    const raw_bound_t t = dbm_addRaw(row[i], d);
    // If the path through i does not improve D[r][j], nothing else in the row can improve either,
    // because the row was already closed over j. Row i itself also ends here, since its weak-zero
    // diagonal gives t == d.
    if (t >= row[j]) continue;
    row[j] = t;
    relaxRow(row, rowJ, t, n);
  }
}

void dbm_reclosePair(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j) {
  if (n > 2) dbm_closePair(dbm, n, i, j);
}

bool dbm_closeClock(raw_bound_t* dbm, uint32_t n, uint32_t k) {
  return relaxPivot(dbm, n, k, true) || markEmpty(dbm);
}

// Pivoting on the touched clocks is enough only if the matrix was closed before the changes: a
// shorter path must then run through changed entries, and all their end points are marked. Marks
// at or above n would index outside the matrix.
bool dbm_closeTouched(raw_bound_t* dbm, uint32_t n, const uint32_t* touched) {
  const uint32_t words = dbm_bitWords(n);
  for (uint32_t w = 0; w < words; ++w) {
    // Clearing the lowest set bit each round visits the clocks in ascending order, and the loop
    // condition keeps zero away from __builtin_ctz, which is undefined for it.
    for (uint32_t bits = touched[w]; bits != 0; bits &= bits - 1) {
      const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
      if (!relaxPivot(dbm, n, k, true)) return false;
    }
  }
  return true;
}

void dbm_closeActiveClocks(raw_bound_t* dbm, uint32_t n, const int32_t* lower,
                           const int32_t* upper) {
  for (uint32_t k = 0; k < n; ++k) {
    // Clock 0 gets no special treatment: it is a pivot only if its own lower or upper value is
    // active.
    if (lower[k] != VALUE_MINUS_INFINITY || upper[k] != VALUE_MINUS_INFINITY) {
      relaxPivot(dbm, n, k, false);
    }
  }
}

bool dbm_constrainBound(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, raw_bound_t bound) {
  if (bound >= dbm[i * n + j]) return true;
  dbm[i * n + j] = bound;
  // Strict case: (2, <), raw 4, negates to raw -3, so an opposite entry of (-2, <=) already
  // contradicts it. The entry has been overwritten by then, so a failed call does not leave the
  // old zone behind.
  if (dbm[j * n + i] <= dbm_negateRaw(bound)) return markEmpty(dbm);
  dbm_reclosePair(dbm, n, i, j);
  return true;
}

// The caller clears `touched` before the first call and finishes with dbm_closeTouched. Until then
// the matrix is not closed, and contradictions that span more than two clocks go unnoticed.
bool dbm_tightenMark(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, raw_bound_t bound,
                     uint32_t* touched) {
  if (bound >= dbm[i * n + j]) return true;
  dbm[i * n + j] = bound;
  if (dbm[j * n + i] <= dbm_negateRaw(bound)) return false;
  dbm_setBit(touched, i);
  dbm_setBit(touched, j);
  return true;
}

void dbm_setBoundAndClose(raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j, raw_bound_t bound) {
  // Closing only lowers entries, so a bound looser than the one it replaces would not loosen the
  // entries derived from the old one.
  dbm[i * n + j] = bound;
  dbm_reclosePair(dbm, n, i, j);
}

bool dbm_constrainList(raw_bound_t* dbm, uint32_t n, const dbm::ClockConstraint* constraints,
                       uint32_t count) {
  if (count == 0) return true;
  ChangeSet changes(n);
  for (uint32_t c = 0; c < count; ++c) {
    const dbm::ClockConstraint& cc = constraints[c];
    // Each constraint is compared with the entries as left by the earlier ones, so a repeated or
    // looser constraint changes nothing and is not counted.
    if (!tighten(dbm, n, static_cast<uint32_t>(cc.i), static_cast<uint32_t>(cc.j), cc.bound,
                 changes)) {
      return markEmpty(dbm);
    }
  }
  return changes.close(dbm, n);
}

bool dbm_constrainIndexed(raw_bound_t* dbm, uint32_t n, const uint32_t* indexTable,
                          const dbm::ClockConstraint* constraints, uint32_t count) {
  if (count == 0) return true;
  ChangeSet changes(n);
  for (uint32_t c = 0; c < count; ++c) {
    const dbm::ClockConstraint& cc = constraints[c];
    const uint32_t i = indexTable[cc.i];
    const uint32_t j = indexTable[cc.j];
    if (!tighten(dbm, n, i, j, cc.bound, changes)) return markEmpty(dbm);
  }
  return changes.close(dbm, n);
}

bool dbm_constrainValue(raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t value) {
  const raw_bound_t up = dbm_boundFromValue(value, true);
  const raw_bound_t low = dbm_boundFromValue(-value, true);
  raw_bound_t& upper = dbm[x * n];
  raw_bound_t& lower = dbm[x];
  bool empty = false;
  // For value 5, up is raw 11 and low is raw -9. A lower entry of raw -10 or less means x > 5 and
  // empties the zone. Once up is accepted, low can be written without another test, as the two
  // bounds agree with each other.
  if (up < upper) {
    upper = up;
    if (lower <= dbm_negateRaw(up)) {
      empty = true;
    } else if (low < lower) {
      lower = low;
    }
  } else {
    // The upper bound is already at least as tight as the value, so if the lower one is too, the
    // zone is unchanged and still closed.
    if (low >= lower) return true;
    lower = low;
    empty = upper <= dbm_negateRaw(low);
  }
  if (empty) {
    dbm[x * n + x] = -1;
    return markEmpty(dbm);
  }
  // Only entries on row and column 0 and x changed: pivoting on 0 and x restores closure.
  const raw_bound_t* row0 = dbm;
  for (uint32_t r = 1; r < n; ++r) {
    raw_bound_t* row = dbm + r * n;
    // This is the pivot on clock 0, written out by hand. Row 0 needs no pass of its own and
    // therefore stays constant while the other rows read it.
    if (!dbm_isInfinite(row[0])) relaxRow(row, row0, row[0], n);
    if (row[r] < RAW_ZERO_WEAK) return markEmpty(dbm);
  }
  return relaxPivot(dbm, n, x, true) || markEmpty(dbm);
}

bool dbm_intersection(raw_bound_t* dbm, uint32_t n, const raw_bound_t* other) {
  if (n <= 1) return true;
  ChangeSet changes(n);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      // Infinite entries of `other` tighten nothing. A -1 mark on its diagonal is caught here as a
      // contradiction, so intersecting with a marked empty zone gives an empty one.
      if (!tighten(dbm, n, i, j, other[i * n + j], changes)) return markEmpty(dbm);
    }
  }
  return changes.close(dbm, n);
}

bool dbm_relaxedIntersection(raw_bound_t* destination, const raw_bound_t* a, const raw_bound_t* b,
                             uint32_t n) {
  // RAW_INFINITY is even, so setting its weak bit would produce a different value that exact
  // comparisons such as dbm_isInit would not match.
  auto weak = [](raw_bound_t v) { return dbm_isInfinite(v) ? v : (v | 1); };
  ChangeSet changes(n);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      raw_bound_t& entry = destination[i * n + j];
      entry = weak(a[i * n + j]);
      const raw_bound_t fromB = weak(b[i * n + j]);
      if (fromB < entry) {
        entry = fromB;
        // The opposite bound comes from `a` because destination (j, i) may not be filled yet.
        // Where `b` supplies both directions, their consistency rests on `b` being non-empty.
        if (weak(a[j * n + i]) <= dbm_negateRaw(fromB)) return markEmpty(destination);
        changes.note(i, j);
      }
    }
  }
  return changes.close(destination, n);
}

bool dbm_strictLowerBounds(raw_bound_t* dbm, uint32_t n) {
  ChangeSet changes(n);
  for (uint32_t i = 1; i < n; ++i) {
    raw_bound_t& lower = dbm[i];
    if (dbm_isStrict(lower)) continue;
    // Clearing the low bit keeps the value, also for negative bounds: raw -9, x >= 5, becomes raw
    // -10, x > 5. If x was fixed at 5, its upper entry is raw 11, equal to the negation, and the
    // zone is empty.
    lower &= ~1;
    if (dbm[i * n] <= dbm_negateRaw(lower)) return markEmpty(dbm);
    changes.note(0, i);
  }
  return changes.close(dbm, n);
}

bool dbm_strictUpperBounds(raw_bound_t* dbm, uint32_t n) {
  ChangeSet changes(n);
  for (uint32_t i = 1; i < n; ++i) {
    raw_bound_t& upper = dbm[i * n];
    // RAW_INFINITY is even and so counts as strict, which leaves clocks without an upper bound
    // unchanged.
    if (dbm_isStrict(upper)) continue;
    upper &= ~1;
    if (dbm[i] <= dbm_negateRaw(upper)) return markEmpty(dbm);
    changes.note(i, 0);
  }
  return changes.close(dbm, n);
}
