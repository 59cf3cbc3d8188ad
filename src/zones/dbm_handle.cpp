// dbm_t: representation, construction, comparisons, constraints, intersection, convex union and
// resizing. The clock updates are in dbm_handle_update.cpp, the text form in dbm_handle_text.cpp.
#include "zones/dbm_handle.h"

#include <alloca.h>

#include <algorithm>
#include <cstring>

#include "base/words.h"
#include "zones/dbm.h"

namespace dbm {

namespace {

// Small matrices go through the word loop, larger ones through a bulk copy.
constexpr size_t kWordCopyLimit = 179;

// The two ranges must not overlap. Dimension 13 has 169 entries and is copied word by word;
// dimension 14 has 196 and goes to memcpy.
void copyMatrix(raw_bound_t* destination, const raw_bound_t* source, uint32_t n) {
  const size_t entries = size_t{n} * n;
  if (entries <= kWordCopyLimit) {
    base_copyWords(destination, source, entries);
  } else {
    std::memcpy(destination, source, entries * sizeof(raw_bound_t));
  }
}

}  // namespace

// --- Representation
// --------------------------------------------------------------------------------

DbmBlock* dbm_t::newBlock(uint32_t n) {
  // The new block starts with one reference, which belongs to the caller, who has to store it in a
  // handle. The matrix is not filled in here.
  DbmBlock* b = dbm_allocateBlock(n);
  b->info = n;
  b->count = 1;
  return b;
}

DbmBlock* dbm_t::newBlockCopy(const raw_bound_t* matrix, uint32_t n) {
  DbmBlock* b = newBlock(n);
  copyMatrix(b->matrix(), matrix, n);
  return b;
}

// Gives up this handle's reference but leaves handleWord as it was, so it may name a released
// block. Each caller must store a new word before the handle is used again.
void dbm_t::decRef() {
  if (isEmpty()) return;
  DbmBlock* b = block();
  if (--b->count == 0) dbm_releaseBlock(b);
}

void dbm_t::referDimensionOne() {
  DbmBlock* one = dbm_sharedDimensionOneBlock();
  // Counted before the old reference is dropped, because this handle may already refer to the
  // shared block.
  ++one->count;
  decRef();
  setBlock(one);
}

// The handle starts out empty so that assignRaw finds no block to compare with or to release.
dbm_t::dbm_t(const raw_bound_t* matrix, uint32_t n) : handleWord(emptyWord(n)) {
  assignRaw(matrix, n);
}

dbm_t& dbm_t::operator=(const dbm_t& other) {
  // The new reference is taken first. If both handles share a block, or are the same handle,
  // dropping first could release the block that is about to be kept.
  other.addRef();
  decRef();
  handleWord = other.handleWord;
  return *this;
}

dbm_t& dbm_t::operator=(dbm_t&& other) noexcept {
  if (this != &other) {
    decRef();
    handleWord = other.handleWord;
    // The reference moved over without a change of count, so the source must give it up. It
    // becomes empty and keeps its dimension, which is read from this handle now that it holds the
    // source's word.
    other.handleWord = emptyWord(getDimension());
  }
  return *this;
}

// Makes the block writable for this handle alone and returns its matrix with the contents kept.
// The handle must not be empty. Pointers obtained from getMatrix before the call may afterwards
// refer to a block that belongs to other handles.
raw_bound_t* dbm_t::makePrivate() {
  DbmBlock* b = block();
  if (b->count < 2) {
    // An interned block is about to change its contents, so it has to leave the intern table,
    // where it is known by the old ones.
    if (b->isInterned()) dbm_unlinkBlock(b);
    return b->matrix();
  }
  // The count was at least 2, so it stays positive and the old block lives on for the other
  // handles while it is copied.
  --b->count;
  DbmBlock* copy = newBlockCopy(b->matrix(), b->dimension());
  setBlock(copy);
  return copy->matrix();
}

raw_bound_t* dbm_t::getWritable() { return makePrivate(); }

// Like makePrivate, but for callers that overwrite the whole matrix: nothing is copied, and the
// entries are old or unset until all n * n have been written. A block held by this handle alone is
// reused if its dimension fits.
raw_bound_t* dbm_t::newMatrix(uint32_t n) {
  if (!isEmpty()) {
    DbmBlock* b = block();
    if (b->count < 2 && b->dimension() == n) {
      if (b->isInterned()) dbm_unlinkBlock(b);
      return b->matrix();
    }
    decRef();
  }
  DbmBlock* b = newBlock(n);
  setBlock(b);
  return b->matrix();
}

void dbm_t::setEmpty() {
  // Read before the reference is dropped, since afterwards the block may be gone.
  const uint32_t n = getDimension();
  decRef();
  handleWord = emptyWord(n);
}

// Returns false so that a constraint method can empty the zone and report it in one return
// statement.
bool dbm_t::emptied() {
  setEmpty();
  return false;
}

// --- Construction and storage ------------------------------------------------------------------

dbm_t dbm_t::fromLowerBounds(const int32_t* values, uint32_t n) {
  dbm_t result(n);
  if (n == 1) {  // no clock to bound: the shared dimension-1 zone
    result.setInit();
    return result;
  }
  raw_bound_t* d = result.newMatrix(n);
  d[0] = RAW_ZERO_WEAK;
  for (uint32_t i = 1; i < n; ++i) {
    // The bounds are strict: a value of 3 gives x > 3, stored as 0 - x < -3. Without a value the
    // clock keeps x >= 0. values[0] is never read.
    d[i] =
        values[i] == VALUE_MINUS_INFINITY ? RAW_ZERO_WEAK : dbm_boundFromValue(-values[i], false);
  }
  // No clock has an upper bound, so every path through another clock is infinite and the matrix is
  // closed as written.
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) d[i * n + j] = i == j ? RAW_ZERO_WEAK : RAW_INFINITY;
  }
  return result;
}

void dbm_t::assignRaw(const raw_bound_t* matrix, uint32_t n) {
  // Equal contents keep the present block along with its sharing. This also covers a matrix
  // pointer into this handle's own block. The dimensions are compared first, since the word count
  // relies on them.
  if (!isEmpty() && getDimension() == n && base_equalWords(getMatrix(), matrix, size_t{n} * n)) {
    return;
  }
  if (n == 1 && matrix[0] == RAW_ZERO_WEAK) {
    referDimensionOne();
    return;
  }
  copyMatrix(newMatrix(n), matrix, n);
}

void dbm_t::copyTo(raw_bound_t* matrix, uint32_t n) const {
  if (isEmpty()) {
    // An empty zone has no matrix to copy. Only the first entry is written: a diagonal of -1,
    // below the weak zero bound, marks the result as empty, and the caller must test it before
    // reading the rest.
    matrix[0] = -1;
    return;
  }
  copyMatrix(matrix, getMatrix(), n);
}

void dbm_t::intern() {
  DbmBlock* b = block();
  dbm_internBlock(b);
  setBlock(b);
}

void dbm_t::setZero() {
  const uint32_t n = getDimension();
  if (n == 1 && isEmpty()) {
    referDimensionOne();
    return;
  }
  const size_t entries = size_t{n} * n;
  // A shared block that is all zero bounds already is left alone, which saves a copy. With a
  // single owner the test would gain nothing, as writing in place needs no copy.
  if (!isEmpty() && block()->count > 1 &&
      base_differsFromValue(getMatrix(), entries, RAW_ZERO_WEAK) == 0) {
    return;
  }
  // Every entry becomes <= 0, the diagonal and both directions of each difference, which leaves
  // the origin as the only point.
  base_fillWords(isEmpty() ? newMatrix(n) : makePrivate(), entries, RAW_ZERO_WEAK);
}

void dbm_t::setInit() {
  const uint32_t n = getDimension();
  if (n == 1 && isEmpty()) {
    referDimensionOne();
    return;
  }
  // As in setZero, only a shared block is worth the look, because only there would writing cost a
  // copy.
  if (!isEmpty() && block()->count > 1 && dbm_isInit(getMatrix(), n)) return;
  dbm_init(isEmpty() ? newMatrix(n) : makePrivate(), n);
}

// --- Comparisons and tests ---------------------------------------------------------------------

bool dbm_t::equals(const dbm_t& other) const {
  // Equal words mean the same block or two empty zones of the same dimension. An empty handle that
  // gets past this line therefore faces a non-empty zone or another dimension.
  if (handleWord == other.handleWord) return true;
  if (isEmpty() || other.isEmpty()) return false;
  const uint32_t n = getDimension();
  return n == other.getDimension() &&
         base_equalWords(getMatrix(), other.getMatrix(), size_t{n} * n);
}

// The matrix must have this handle's dimension; there is no argument to check it by.
bool dbm_t::equalsRaw(const raw_bound_t* matrix) const {
  if (isEmpty()) return false;
  const uint32_t n = getDimension();
  return base_equalWords(getMatrix(), matrix, size_t{n} * n);
}

bool dbm_t::isSubsetEq(const dbm_t& other) const {
  if (handleWord == other.handleWord) return true;
  // Tested before emptiness, so an empty zone is no subset of a zone with another dimension.
  if (getDimension() != other.getDimension()) return false;
  if (isEmpty()) return true;
  if (other.isEmpty()) return false;
  return dbm_isSubsetEq(getMatrix(), other.getMatrix(), getDimension());
}

bool dbm_t::isStrictSubsetOfRaw(const raw_bound_t* matrix) const {
  // The raw matrix is taken to describe a non-empty zone, which makes an empty handle a strict
  // subset without a look at the entries.
  return isEmpty() || dbm_relation(getMatrix(), matrix, getDimension()) == Subset;
}

bool dbm_t::isStrictSupersetOfRaw(const raw_bound_t* matrix) const {
  return !isEmpty() && dbm_relation(getMatrix(), matrix, getDimension()) == Superset;
}

Relation dbm_t::relation(const dbm_t& other) const {
  if (handleWord == other.handleWord) return Equal;
  if (getDimension() != other.getDimension()) return Different;
  // Two empty zones of one dimension were found equal by their words, so the other zone has points
  // here.
  if (isEmpty()) return Subset;
  if (other.isEmpty()) return Superset;
  return dbm_relation(getMatrix(), other.getMatrix(), getDimension());
}

Relation dbm_t::relationRaw(const raw_bound_t* matrix, uint32_t n) const {
  if (isEmpty()) return n == getDimension() ? Subset : Different;
  if (n != getDimension()) return Different;
  return dbm_relation(getMatrix(), matrix, n);
}

bool dbm_t::intersects(const dbm_t& other) const {
  if (isEmpty() || other.isEmpty()) return false;
  // Both zones must have the same dimension; unlike in relation, a mismatch is not detected.
  return dbm_haveIntersection(getMatrix(), other.getMatrix(), getDimension());
}

bool dbm_t::intersectsRaw(const raw_bound_t* matrix, uint32_t n) const {
  return !isEmpty() && dbm_haveIntersection(getMatrix(), matrix, n);
}

bool dbm_t::hasZero() const { return !isEmpty() && dbm_hasZero(getMatrix(), getDimension()); }

bool dbm_t::hasNoFixedClock() const {
  if (isEmpty()) return false;
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  for (uint32_t i = 1; i < n; ++i) {
    const raw_bound_t upper = d[i * n], lower = d[i];
    // A clock is fixed if its weak bounds meet. For x = 3 the upper bound is raw 7 and the lower
    // one, -x <= -3, is raw -5, and 2 - (-5) = 7. A strict bound on either side cannot fix a
    // value.
    if (dbm_isWeak(upper) && dbm_isWeak(lower) && upper == 2 - lower) return false;
  }
  return true;
}

bool dbm_t::hasLooserBound(uint32_t i, uint32_t j, raw_bound_t bound) const {
  return !isEmpty() && bound < (*this)(i, j);
}

bool dbm_t::containsIntPoint(const int32_t* point) const {
  return !isEmpty() && dbm_containsIntPoint(point, getMatrix(), getDimension());
}
bool dbm_t::containsIntPoint(const int32_t* point, uint32_t n) const {
  return !isEmpty() && dbm_containsIntPoint(point, getMatrix(), n);
}
bool dbm_t::containsRealPoint(const double* point) const {
  return !isEmpty() && dbm_containsRealPoint(point, getMatrix(), getDimension());
}
bool dbm_t::containsRealPoint(const double* point, uint32_t n) const {
  return !isEmpty() && dbm_containsRealPoint(point, getMatrix(), n);
}

// The largest difference, over clocks with an upper bound, between that bound and the bound on the
// clock minus clock k; strictness is ignored. A clock with x <= 5 and x - k <= 2 contributes 3.
// The result is VALUE_INFINITY if no clock is bounded and VALUE_MINUS_INFINITY for an empty zone.
int32_t dbm_t::upperSpread(uint32_t k) const {
  if (isEmpty()) return VALUE_MINUS_INFINITY;
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  int32_t spread = VALUE_INFINITY;
  bool bounded = false;
  for (uint32_t i = 1; i < n; ++i) {
    if (dbm_isInfinite(d[i * n])) continue;
    const int32_t value = dbm_rawToValue(d[i * n]) - dbm_rawToValue(d[i * n + k]);
    // The flag lets the first bounded clock replace the infinite start value, which no later value
    // could exceed.
    if (!bounded || value > spread) spread = value;
    bounded = true;
  }
  return spread;
}

// --- Constraints -------------------------------------------------------------------------------

bool dbm_t::constrainBound(uint32_t i, uint32_t j, raw_bound_t bound) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  // A bound that is no tighter changes nothing, so the block stays shared. The zone must not be
  // empty, since its matrix is read without a test.
  if (bound >= d[i * n + j]) return true;
  // The opposite entry rules the new bound out. With x >= 5 stored as -x <= -5, adding x <= 3
  // fails because its negation is -x < -3, and -5 is tighter than that.
  if (d[j * n + i] <= dbm_negateRaw(bound)) return emptied();
  raw_bound_t* w = makePrivate();
  w[i * n + j] = bound;
  // The matrix was closed and only one entry changed, so it is enough to propagate along that
  // pair. The test above has already excluded an empty result.
  dbm_reclosePair(w, n, i, j);
  return true;
}

bool dbm_t::constrainClockValue(uint32_t x, int32_t value) {
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  // The minimum keeps a present bound that is tighter than the value. If x <= 3 holds and the
  // value is 5, upper stays at 3, lower becomes -5, and the test below finds them contradictory.
  const raw_bound_t upper = std::min(d[x * n], dbm_boundFromValue(value, true));
  const raw_bound_t lower = std::min(d[x], dbm_boundFromValue(-value, true));
  if (upper == d[x * n] && lower == d[x]) return true;
  if (lower <= dbm_negateRaw(upper)) return emptied();
  raw_bound_t* w = makePrivate();
  w[x * n] = upper;
  w[x] = lower;
  // Both changed entries connect clock x and the reference clock, so pivoting on these two
  // restores the closure.
  if (!dbm_closeClock(w, n, 0) || !dbm_closeClock(w, n, x)) return emptied();
  return true;
}

bool dbm_t::constrainIndexed(const uint32_t* indexTable, const ClockConstraint* constraints,
                             uint32_t count) {
  if (count == 0) return true;
  const uint32_t n = getDimension();
  auto clockIndex = [&](int32_t clock) {
    return indexTable != nullptr ? indexTable[clock] : static_cast<uint32_t>(clock);
  };
  // A sole owner loses nothing by tightening in place: if the constraints contradict the zone, its
  // block is given up anyway.
  if (block()->count < 2) {
    raw_bound_t* w = makePrivate();
    const bool ok = indexTable != nullptr
                        ? dbm_constrainIndexed(w, n, indexTable, constraints, count)
                        : dbm_constrainList(w, n, constraints, count);
    return ok || emptied();
  }
  // Shared: find the tightening constraints first, so that a contradiction costs no copy.
  const raw_bound_t* d = getMatrix();
  auto* tightening = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * count));
  uint32_t found = 0;
  for (uint32_t c = 0; c < count; ++c) {
    const uint32_t i = clockIndex(constraints[c].i), j = clockIndex(constraints[c].j);
    const raw_bound_t bound = constraints[c].bound;
    if (bound >= d[i * n + j]) continue;
    // Each constraint is compared with the zone alone. Two that only contradict each other, such
    // as x <= 2 and x >= 3, both pass here and are caught by the closure at the end.
    if (d[j * n + i] <= dbm_negateRaw(bound)) return emptied();
    tightening[found++] = c;
  }
  if (found == 0) return true;
  raw_bound_t* w = makePrivate();
  // One changed entry needs only the cheaper update for a single pair, and its contradiction has
  // been ruled out above.
  if (found == 1) {
    const ClockConstraint& c = constraints[tightening[0]];
    const uint32_t i = clockIndex(c.i), j = clockIndex(c.j);
    w[i * n + j] = c.bound;
    dbm_reclosePair(w, n, i, j);
    return true;
  }
  auto* touched = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * dbm_bitWords(n)));
  base_fillWords(touched, dbm_bitWords(n), 0u);
  for (uint32_t t = 0; t < found; ++t) {
    const ClockConstraint& c = constraints[tightening[t]];
    const uint32_t i = clockIndex(c.i), j = clockIndex(c.j);
    // Two constraints may name the same pair. Both were found tighter than the original zone, but
    // x <= 5 after x <= 3 must not loosen it again.
    if (c.bound < w[i * n + j]) w[i * n + j] = c.bound;
    // Every changed entry has its two clocks marked, because the closure relies on these marks to
    // know which clocks to pivot on.
    dbm_setBit(touched, i);
    dbm_setBit(touched, j);
  }
  return dbm_closeTouched(w, n, touched) || emptied();
}

bool dbm_t::constrainList(const ClockConstraint* constraints, uint32_t count) {
  return constrainIndexed(nullptr, constraints, count);
}

// --- Intersection
// ----------------------------------------------------------------------------------

bool dbm_t::intersectRawCore(const raw_bound_t* matrix, uint32_t n) {
  // Returns true only if the result is exactly `matrix`, without having changed the handle; the
  // caller then adopts it by sharing or by copying. With a single owner the intersection is done
  // in place and the answer is false.
  if (block()->count < 2) {
    if (!dbm_intersection(makePrivate(), n, matrix)) setEmpty();
    return false;
  }
  const Relation r = dbm_relation(getMatrix(), matrix, n);
  if (r == Superset) return true;
  // What is left here is Equal or Subset: the zone already lies inside the matrix, so the shared
  // block can stay.
  if (r != Different) return false;
  // Looked at before makePrivate, so that disjoint zones are found without a copy. The
  // intersection itself still reports whether it came out empty.
  if (!dbm_haveIntersection(getMatrix(), matrix, n)) {
    setEmpty();
  } else if (!dbm_intersection(makePrivate(), n, matrix)) {
    setEmpty();
  }
  return false;
}

void dbm_t::intersect(const dbm_t& other) {
  if (isEmpty()) return;
  if (other.isEmpty()) {
    setEmpty();
    return;
  }
  // The other zone lies inside this one, so its block is shared instead of copied.
  if (intersectRawCore(other.getMatrix(), getDimension())) *this = other;
}

void dbm_t::intersectRaw(const raw_bound_t* matrix) {
  if (isEmpty()) return;
  const uint32_t n = getDimension();
  if (intersectRawCore(matrix, n)) {
    // The core answers true only for a shared block, so dropping this reference does not release
    // it.
    decRef();
    setBlock(newBlockCopy(matrix, n));
  }
}

// --- Convex union ------------------------------------------------------------------------------

void dbm_t::convexUnionSameDim(const raw_bound_t* matrix, uint32_t n) {
  if (block()->count < 2) {
    dbm_convexUnion(makePrivate(), matrix, n);
    return;
  }
  const raw_bound_t* d = getMatrix();
  // Index of the last diagonal entry. It and entry 0 are left out, since diagonals of closed zones
  // do not differ.
  const uint32_t last = n * n - 1;
  for (uint32_t k = 1; k < last; ++k) {
    // The union takes the larger entry at each position, so the first looser entry proves that the
    // shared block must change. Without one the matrix adds no points and no copy is made.
    if (matrix[k] > d[k]) {
      dbm_convexUnion(makePrivate(), matrix, n);
      return;
    }
  }
}

// An empty zone adds nothing, and an empty handle takes over the other's block by sharing it.
void dbm_t::convexUnion(const dbm_t& other) {
  if (other.isEmpty()) return;
  if (isEmpty()) {
    *this = other;
    return;
  }
  convexUnionSameDim(other.getMatrix(), getDimension());
}

void dbm_t::convexUnionRaw(const raw_bound_t* matrix) {
  if (isEmpty()) {
    assignRaw(matrix, getDimension());
    return;
  }
  convexUnionSameDim(matrix, getDimension());
}

// --- Resizing ------------------------------------------------------------------------------------

void dbm_t::shrinkExpand(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                         uint32_t* positionTable) {
  // With equal clock sets nothing is done, and positionTable is not written either; the caller
  // must not expect it to be filled in that case.
  if (base_equalWords(sourceBits, targetBits, words)) return;
  uint32_t m = 0;
  for (uint32_t w = 0; w < words; ++w)
    m += static_cast<uint32_t>(__builtin_popcount(targetBits[w]));
  if (isEmpty()) {
    // The caller needs the positions even though there is no matrix to resize.
    base_bitsToIndexTable(targetBits, words, positionTable);
    handleWord = emptyWord(m);
    return;
  }
  // Only the reference clock is left, so the result is the shared dimension-1 block and the table
  // needs just the one position.
  if (m < 2) {
    referDimensionOne();
    positionTable[0] = 0;
    return;
  }
  // The new block is filled while this handle still holds its reference to the old one, from which
  // the bounds are read. Only then is the old one dropped.
  DbmBlock* fresh = newBlock(m);
  dbm_shrinkExpand(getMatrix(), fresh->matrix(), getDimension(), sourceBits, targetBits, words,
                   positionTable);
  decRef();
  setBlock(fresh);
}

void dbm_t::resize(const int32_t* indexTable, uint32_t n) {
  if (isEmpty()) {
    handleWord = emptyWord(n);
    return;
  }
  if (n < 2) {
    referDimensionOne();
    return;
  }
  DbmBlock* fresh = newBlock(n);
  dbm_copyResized(fresh->matrix(), getMatrix(), n, getDimension(), indexTable);
  // Dropped only after the copy, which reads the old matrix.
  decRef();
  setBlock(fresh);
}

}  // namespace dbm
