#pragma once
// dbm::dbm_t: the one-word handle through which the system holds one zone.
//
// The word is either a pointer to a reference-counted DBM block (zone_memory.h) or
// (n << 1) | 1 for the empty zone of dimension n. Copies share the block; every changing
// operation first tests whether it would change anything and makes the block private (copy on
// write) only then, so a shared block stays shared when nothing changes. A handle of dimension 1
// that holds a zone shares the one start-up block. An operation that finds its result empty turns
// the handle into the empty zone of its dimension and returns false where it returns a bool.
// Unless stated, changing operations need a non-empty handle.
//
//   dbm::dbm_t z(3);                 // empty, two clocks
//   z.setInit();                     // x, y >= 0
//   dbm::dbm_t copy = z;             // shares the block
//   copy.constrainBound(1, 0, dbm_boundFromValue(5, true));   // copy gets its own block
//   z.relation(copy);                // dbm::Superset

#include <cstdint>
#include <iosfwd>
#include <string>

#include "base/object.h"
#include "zones/bound.h"
#include "zones/zone_memory.h"

namespace dbm {

class fed_t;

// Names clock i (never 0) when zone constraints are printed; the runtime model supplies one.
class ClockAccessor : public base::Object {
 public:
  ~ClockAccessor() override = default;
  virtual std::string getClockName(uint32_t clock) const = 0;
};

class dbm_t {
 public:
  // The empty zone of dimension n.
  explicit dbm_t(uint32_t n = 1) : handleWord((uintptr_t{n} << 1) | 1) {}
  // A zone holding a copy of the raw matrix.
  dbm_t(const raw_bound_t* matrix, uint32_t n);
  dbm_t(const dbm_t& other) : handleWord(other.handleWord) { addRef(); }
  dbm_t(dbm_t&& other) noexcept : handleWord(other.handleWord) {
    other.handleWord = emptyWord(other.getDimension());
  }
  dbm_t& operator=(const dbm_t& other);
  dbm_t& operator=(dbm_t&& other) noexcept;
  ~dbm_t() { decRef(); }

  // A private zone with x_i > values[i] (x_i >= 0 where values[i] is VALUE_MINUS_INFINITY) and
  // nothing else.
  static dbm_t fromLowerBounds(const int32_t* values, uint32_t n);

  // --- Representation ---------------------------------------------------------------------------
  bool isEmpty() const { return (handleWord & 1) != 0; }
  uint32_t getDimension() const {
    return isEmpty() ? static_cast<uint32_t>(handleWord >> 1) : block()->dimension();
  }
  // The block (non-empty handles only) and the raw handle word.
  DbmBlock* block() const { return reinterpret_cast<DbmBlock*>(handleWord); }
  uintptr_t word() const { return handleWord; }
  // The matrix of a non-empty handle.
  const raw_bound_t* getMatrix() const { return block()->matrix(); }
  raw_bound_t operator()(uint32_t i, uint32_t j) const {
    return getMatrix()[i * getDimension() + j];
  }
  // The matrix of a non-empty handle made private (copy on write), for changing it in place.
  raw_bound_t* getWritable();
  // A private, uninitialised matrix of dimension n in place of whatever the handle held: an
  // unshared block of that dimension is reused, otherwise a new block is taken.
  raw_bound_t* newMatrix(uint32_t n);
  // Drops the block and becomes the empty zone of the same dimension.
  void setEmpty();
  // Drops the handle's reference (nothing for an empty handle); the handle keeps its word.
  void decRef();

  // --- Construction and storage -----------------------------------------------------------------
  // Copies the raw matrix in (nothing when the held block already equals it).
  void assignRaw(const raw_bound_t* matrix, uint32_t n);
  // Copies the matrix out; an empty handle writes -1 into the first entry only.
  void copyTo(raw_bound_t* matrix, uint32_t n) const;
  // Shares an equal interned block if there is one, else interns this block. Non-empty only.
  void intern();
  void setZero();  // the origin only
  void setInit();  // every clock >= 0

  // --- Comparisons and tests --------------------------------------------------------------------
  bool equals(const dbm_t& other) const;
  bool operator==(const dbm_t& other) const { return equals(other); }
  bool equalsRaw(const raw_bound_t* matrix) const;
  bool isSubsetEq(const dbm_t& other) const;
  bool isStrictSubsetOfRaw(const raw_bound_t* matrix) const;
  bool isStrictSupersetOfRaw(const raw_bound_t* matrix) const;
  Relation relation(const dbm_t& other) const;
  Relation relationRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool intersects(const dbm_t& other) const;
  bool intersectsRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool hasZero() const;
  // False when some clock equals a constant in the zone.
  bool hasNoFixedClock() const;
  bool hasLooserBound(uint32_t i, uint32_t j, raw_bound_t bound) const;
  bool containsIntPoint(const int32_t* point) const;
  bool containsIntPoint(const int32_t* point, uint32_t n) const;
  bool containsRealPoint(const double* point) const;
  bool containsRealPoint(const double* point, uint32_t n) const;
  // Largest (upper bound of x_i) - (bound of x_i - x_k) over clocks with an upper bound.
  int32_t upperSpread(uint32_t k) const;

  // --- Against a federation's members (fed_members.cpp) ---------------------------------------
  // The zone lies in the union of the federation's members (exact; true when empty).
  bool isSubsetOfFed(const fed_t& fed) const;
  // Some member intersects the zone (false when empty).
  bool intersectsFed(const fed_t& fed) const;
  // The convex union of the zone and every member.
  void convexUnionFed(const fed_t& fed);
  // The constraint itself when the zone satisfies or meets it, else its negation (also when
  // empty).
  ClockConstraint orientConstraint(const ClockConstraint& constraint) const;

  // --- Changing operations ----------------------------------------------------------------------
  void delay();
  void delayStopped(const uint32_t* stopped);
  void past();
  void pastStopped(const uint32_t* stopped);
  void freeClock(uint32_t k);
  void releaseLower(uint32_t k);
  void releaseUpper(uint32_t k);
  void releaseAllUpper();
  void releaseAllLower();
  void assignValue(uint32_t x, int32_t value);
  void assignClock(uint32_t x, uint32_t y);
  void assignSum(uint32_t x, uint32_t y, int32_t c);
  // x := y + c; an empty handle is left alone.
  void update(uint32_t x, uint32_t y, int32_t c);
  void swapClocks(uint32_t x, uint32_t y);
  void weakenAll();
  void weakenLower(uint32_t k);
  void weakenUpper(uint32_t k);
  bool strictLowerBounds();
  bool strictUpperBounds();
  // Weak bounds (c, <=) become (c + 1, <) and lower bounds strict; no closure follows.
  void openBounds();
  bool constrainBound(uint32_t i, uint32_t j, raw_bound_t bound);
  bool constrainClockValue(uint32_t x, int32_t value);
  bool constrainList(const ClockConstraint* constraints, uint32_t count);
  bool constrainIndexed(const uint32_t* indexTable, const ClockConstraint* constraints,
                        uint32_t count);
  // Forces every clock but k to 0; false (and empty) when that is impossible, or when empty.
  bool zeroOtherClocks(uint32_t k);
  // Intersection with a raw matrix. True only when this shared zone strictly includes the raw
  // zone and was left unchanged: the intersection is the raw zone itself and the caller decides.
  bool intersectRawCore(const raw_bound_t* matrix, uint32_t n);
  void intersect(const dbm_t& other);
  void intersectRaw(const raw_bound_t* matrix);
  void convexUnion(const dbm_t& other);
  void convexUnionRaw(const raw_bound_t* matrix);
  void convexUnionSameDim(const raw_bound_t* matrix, uint32_t n);
  void shrinkExpand(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                    uint32_t* positionTable);
  void resize(const int32_t* indexTable, uint32_t n);

  // --- Valuations (valuation.cpp) ---------------------------------------------------------------
  // Picks a point of the zone for every clock whose flag in `freeClocks` is set (n flags, index 0
  // ignored), keeping the other entries of `point` and clearing each chosen clock's flag. Entry 0
  // becomes 0. True when the point lies in the zone (false for an empty handle).
  bool chooseValuation(double* point, bool* freeClocks) const;
  // As chooseValuation with every clock free when `freeClocks` is null; returns `point`. Throws
  // std::out_of_range for an empty zone or when the given clock values leave no point.
  double* getValuation(double* point, bool* freeClocks = nullptr) const;

  // --- Text --------------------------------------------------------------------------------------
  // "false" when empty, "true" without constraints, else "(c1 && c2 && ...)": the minimal graph
  // without the implied x >= 0, or with `full` every finite bound; clocks named by `accessor`.
  std::string toString(const ClockAccessor& accessor, bool full = false) const;
  // The matrix as dbm_printMatrix writes it (zone_print.cpp); nothing for an empty handle.
  std::ostream& print(std::ostream& out) const;

 private:
  static uintptr_t emptyWord(uint32_t n) { return (uintptr_t{n} << 1) | 1; }
  void addRef() const {
    if (!isEmpty()) ++block()->count;
  }
  void setBlock(DbmBlock* b) { handleWord = reinterpret_cast<uintptr_t>(b); }
  // A fresh private block of dimension n holding the given matrix.
  static DbmBlock* newBlockCopy(const raw_bound_t* matrix, uint32_t n);
  static DbmBlock* newBlock(uint32_t n);
  void referDimensionOne();
  // Makes the block private (copy on write; an interned private block is unlinked).
  raw_bound_t* makePrivate();
  bool emptied();

  uintptr_t handleWord;
};

static_assert(sizeof(dbm_t) == sizeof(void*), "a zone handle is one machine word");

}  // namespace dbm
