#pragma once
// Raw difference bound matrices (DBMs): closure, constraints, delays, clock updates, tests,
// relations, extrapolations and resizing on plain arrays of raw bounds.
//
// A DBM of dimension n (clocks plus the reference clock 0) is n * n raw bounds in row order;
// entry (i, j) bounds x_i - x_j. A non-empty closed DBM holds the tightest implied bound in
// every entry, RAW_ZERO_WEAK on its diagonal and at most RAW_ZERO_WEAK in row 0. Operations
// change the matrix in place and report emptiness through a false result; after a false result
// the matrix is no longer a zone and callers discard it. No function allocates or throws.
//
//   dbm::raw_bound_t d[3 * 3];
//   dbm_init(d, 3);                                           // x, y >= 0
//   dbm_constrainBound(d, 3, 1, 0, dbm_boundFromValue(5, true));   // x <= 5
//   dbm_delay(d, 3);                                          // let time pass
//   bool empty = !dbm_constrainBound(d, 3, 0, 2, dbm_boundFromValue(-7, false));  // y > 7

#include <cstdint>

#include "zones/bound.h"

// --- Initial zone and closure -------------------------------------------------------------------

// Row 0 all RAW_ZERO_WEAK, rows 1..n-1 RAW_INFINITY, diagonal RAW_ZERO_WEAK.
void dbm_init(dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isInit(const dbm::raw_bound_t* dbm, uint32_t n);

// Full O(n^3) closure. On a negative diagonal writes -1 into (0, 0) and returns false at once.
bool dbm_close(dbm::raw_bound_t* dbm, uint32_t n);
// Re-closes in O(n^2) after entry (i, j) of a closed DBM was tightened consistently.
void dbm_closePair(dbm::raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j);
// dbm_closePair when n > 2; with one clock there is nothing to propagate.
void dbm_reclosePair(dbm::raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j);
// Closure pivoting on clock k only; writes the -1 mark and returns false when empty.
bool dbm_closeClock(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);
// Closure pivoting on every clock marked in `touched` (dbm_bitWords(n) words); false, without a
// mark, when empty.
bool dbm_closeTouched(dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* touched);
// Closure pivoting on the clocks with lower[k] or upper[k] other than VALUE_MINUS_INFINITY; no
// emptiness test.
void dbm_closeActiveClocks(dbm::raw_bound_t* dbm, uint32_t n, const int32_t* lower,
                           const int32_t* upper);

// --- Constraints --------------------------------------------------------------------------------

// D[i][j] := min(D[i][j], bound), re-closed. False (and the mark) when the zone becomes empty.
bool dbm_constrainBound(dbm::raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j,
                        dbm::raw_bound_t bound);
// Tightens without closure and marks clocks i and j in `touched`; false, without a mark, on a
// contradiction with the opposite entry.
bool dbm_tightenMark(dbm::raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j,
                     dbm::raw_bound_t bound, uint32_t* touched);
// D[i][j] := bound unconditionally, then dbm_reclosePair. The caller knows it is consistent.
void dbm_setBoundAndClose(dbm::raw_bound_t* dbm, uint32_t n, uint32_t i, uint32_t j,
                          dbm::raw_bound_t bound);
bool dbm_constrainList(dbm::raw_bound_t* dbm, uint32_t n, const dbm::ClockConstraint* constraints,
                       uint32_t count);
// As dbm_constrainList with each constraint's i and j mapped through `indexTable`.
bool dbm_constrainIndexed(dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* indexTable,
                          const dbm::ClockConstraint* constraints, uint32_t count);
// x == value. On emptiness marks (0, 0) and (x, x) with -1.
bool dbm_constrainValue(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t value);
// dbm := dbm intersected with `other`, re-closed.
bool dbm_intersection(dbm::raw_bound_t* dbm, uint32_t n, const dbm::raw_bound_t* other);
// destination := weak(a) intersected with weak(b), closed: strict bounds count as weak ones.
bool dbm_relaxedIntersection(dbm::raw_bound_t* destination, const dbm::raw_bound_t* a,
                             const dbm::raw_bound_t* b, uint32_t n);

// --- Delays -------------------------------------------------------------------------------------

// Removes every upper bound (time successors). Closed in, closed out.
void dbm_delay(dbm::raw_bound_t* dbm, uint32_t n);
// Delay in which the clocks marked in `stopped` do not advance.
void dbm_delayStopped(dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* stopped);
// Time predecessors for the columns first..n-1; a full operation starts at column 1.
void dbm_past(dbm::raw_bound_t* dbm, uint32_t n, uint32_t first = 1);
// Time predecessors in which the clocks marked in `stopped` do not go back. Not re-closed.
void dbm_pastStopped(dbm::raw_bound_t* dbm, uint32_t n, const uint32_t* stopped);

// --- Clock updates (closed in, closed out; values are not checked for overflow) -----------------

void dbm_assignValue(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t value);  // x := value
void dbm_assignClock(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y);     // x := y
void dbm_assignSum(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y,
                   int32_t c);                                                  // x := y + c
void dbm_shiftClock(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, int32_t c);  // x := x + c
void dbm_freeClock(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);
void dbm_swapClocks(dbm::raw_bound_t* dbm, uint32_t n, uint32_t x, uint32_t y);

// Removes every bound x_k - x_i.
void dbm_releaseUpper(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);
// Removes every bound but the lower bounds (row 0 is kept).
void dbm_releaseAllUpper(dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isAllUpperReleased(const dbm::raw_bound_t* dbm, uint32_t n);
// Resets the lower side of clock k: D[i][k] := D[i][0].
void dbm_releaseLower(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);
void dbm_releaseAllLower(dbm::raw_bound_t* dbm, uint32_t n);
// First entry dbm_releaseAllLower would change, as i | (j << 16); 0 when none.
uint32_t dbm_findBoundedLower(const dbm::raw_bound_t* dbm, uint32_t n);

// --- Strictness ---------------------------------------------------------------------------------

void dbm_weakenAll(dbm::raw_bound_t* dbm, uint32_t n);
void dbm_weakenLower(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);  // column k
void dbm_weakenUpper(dbm::raw_bound_t* dbm, uint32_t n, uint32_t k);  // row k
bool dbm_strictLowerBounds(dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_strictUpperBounds(dbm::raw_bound_t* dbm, uint32_t n);

// --- Tests and relations (read only) ------------------------------------------------------------

// Entry-wise maximum into destination (the convex hull of two closed DBMs is closed).
void dbm_convexUnion(dbm::raw_bound_t* destination, const dbm::raw_bound_t* source, uint32_t n);
dbm::Relation dbm_relation(const dbm::raw_bound_t* a, const dbm::raw_bound_t* b, uint32_t n);
bool dbm_isSubsetEq(const dbm::raw_bound_t* a, const dbm::raw_bound_t* b, uint32_t n);
// Exact for closed DBMs.
bool dbm_haveIntersection(const dbm::raw_bound_t* a, const dbm::raw_bound_t* b, uint32_t n);
bool dbm_hasZero(const dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isUnbounded(const dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isClosed(const dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isValid(const dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_isDiagonalWithinZero(const dbm::raw_bound_t* dbm, uint32_t n);
bool dbm_hasNegativeDiagonal(const dbm::raw_bound_t* dbm, uint32_t n);
// point[0] is the reference clock's value and takes part in the comparisons.
bool dbm_containsIntPoint(const int32_t* point, const dbm::raw_bound_t* dbm, uint32_t n);
// Within 1e-14: weak bounds accept points up to 1e-14 beyond, strict bounds reject points
// within 1e-14 of the bound.
bool dbm_containsRealPoint(const double* point, const dbm::raw_bound_t* dbm, uint32_t n);
// "Different", "Superset", "Subset", "Equal"; "Error" for any other value.
const char* dbm_relationName(int32_t relation);

// --- Extrapolations (bound arrays hold values, VALUE_MINUS_INFINITY for an inactive clock) -----

void dbm_extrapolateMax(dbm::raw_bound_t* dbm, uint32_t n, const int32_t* max);
void dbm_extrapolateMaxDiagonal(dbm::raw_bound_t* dbm, uint32_t n, const int32_t* max);
void dbm_extrapolateLU(dbm::raw_bound_t* dbm, uint32_t n, const int32_t* lower,
                       const int32_t* upper);
void dbm_extrapolateLUDiagonal(dbm::raw_bound_t* dbm, uint32_t n, const int32_t* lower,
                               const int32_t* upper);

// --- Resizing -----------------------------------------------------------------------------------

// For every clock kept in the target: positionTable[bit] := its new index and
// indexTable[new index] := its index in the source, or -1 for a clock the source lacks.
void dbm_buildResizeTables(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                           uint32_t* positionTable, int32_t* indexTable);
// Builds the resized DBM; kept clocks keep their bounds, new clocks are only non-negative.
void dbm_copyResized(dbm::raw_bound_t* destination, const dbm::raw_bound_t* source, uint32_t newN,
                     uint32_t oldN, const int32_t* indexTable);
// Both steps; returns the new dimension (the number of target bits).
uint32_t dbm_shrinkExpand(const dbm::raw_bound_t* source, dbm::raw_bound_t* destination,
                          uint32_t oldN, const uint32_t* sourceBits, const uint32_t* targetBits,
                          uint32_t words, uint32_t* positionTable);
