#pragma once
// dbm::fed_t: a federation, the union of a list of zones of one dimension.
//
// The handle is one pointer to a pooled, reference-counted header {member count, first member
// node, reference count, dimension} over a singly linked list of member nodes, each holding a
// shared dbm::dbm_t. Copies share the header; every changing operation first makes it private
// (makeUnique), and the private copy lists the members in reverse order. Operations that would
// change nothing do not copy at all. Invariants once an operation returns: every member holds a
// non-empty, closed zone of the header's dimension; the count is the length of the list; an empty
// federation keeps its dimension. Members need not be disjoint and the member order is observable
// (printing, valuations, tie-breaks), so each operation states where it puts members.
//
//   dbm::fed_t f(3);                        // empty, two clocks
//   f.setInit();                            // x, y >= 0
//   f.constrainBound(1, 0, dbm_boundFromValue(5, true));       // x <= 5
//   dbm::fed_t g = f;                       // shares the header
//   g.subtractDbm(f.first()->dbm);          // g gets its own header and becomes empty
//   f.relation(g);                          // dbm::Superset

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "zones/bound.h"
#include "zones/dbm_handle.h"
#include "zones/zone_memory.h"

namespace dbm {

// One member of a federation: taken from and returned to dbm::memberNodePool. A node on the pool
// holds the released marker (the empty handle of dimension 1) in its dbm field.
struct MemberNode {
  MemberNode* next;
  dbm_t dbm;
};

// The shared record behind a fed_t, taken from and returned to dbm::federationHeaderPool.
struct FedHeader {
  uint64_t count;
  MemberNode* first;
  uint32_t refCount;
  uint32_t dim;
};

static_assert(sizeof(MemberNode) == kMemberNodeBytes, "member node record size");
static_assert(sizeof(FedHeader) == kFederationHeaderBytes, "federation header record size");

class fed_t {
 public:
  // Ends every member list.
  static MemberNode* const endMarker;

  // The empty federation of dimension n.
  explicit fed_t(uint32_t n = 1) : record(newEmptyHeader(n)) {}
  // The federation of one zone (the empty federation of its dimension for an empty handle).
  explicit fed_t(const dbm_t& zone);
  // One private copy of the raw matrix.
  fed_t(const raw_bound_t* matrix, uint32_t n);
  fed_t(const fed_t& other) : record(other.record) { ++record->refCount; }
  fed_t(fed_t&& other) noexcept;
  fed_t& operator=(const fed_t& other) { return assign(other); }
  fed_t& operator=(fed_t&& other) noexcept;
  ~fed_t() { releaseRef(record); }

  // --- Records and pools -------------------------------------------------------------------------
  static FedHeader* newEmptyHeader(uint32_t dim) { return allocateHeader(dim, 0, nullptr); }
  static FedHeader* allocateHeader(uint32_t dim, uint64_t count, MemberNode* first);
  static MemberNode* allocateNode(MemberNode* next);
  // A node sharing the zone's block (non-empty zone).
  static MemberNode* newNode(const dbm_t& zone, MemberNode* next);
  // A node holding a private copy of the matrix.
  static MemberNode* newNodeFromRaw(const raw_bound_t* matrix, uint32_t n, MemberNode* next);
  static FedHeader* newHeaderFromRaw(const raw_bound_t* matrix, uint32_t n, uint64_t tailCount,
                                     MemberNode* tail);
  static FedHeader* newHeaderFromDbm(const dbm_t& zone, uint64_t tailCount, MemberNode* tail);
  // A copy of the member list, sharing every block, in reverse order in front of `tail`.
  static FedHeader* cloneHeader(const FedHeader* header, MemberNode* tail, uint64_t extra);
  // Drops each node's reference, writes the released marker and pools the node.
  static void releaseNodes(MemberNode* first);
  static void releaseNode(MemberNode* node);
  // For a header whose reference count reached 0: its members, then the header itself.
  static void releaseHeader(FedHeader* header);
  static void releaseRef(FedHeader* header) {
    if (--header->refCount == 0) releaseHeader(header);
  }
  // q appended after the last node of p.
  static MemberNode* concatNodes(MemberNode* p, MemberNode* q);
  // Copies of p's nodes (sharing their zones), in reverse order of p, in front of q.
  static MemberNode* appendNodes(const MemberNode* p, MemberNode* q);
  // Unlinks and releases the node `*link` points to; count - 1.
  static void removeNodeAfter(MemberNode** link, FedHeader* header);

  // --- Handle, sharing and member access ---------------------------------------------------------
  FedHeader* header() const { return record; }
  const MemberNode* first() const { return record->first; }
  uint64_t size() const { return record->count; }
  uint32_t getDimension() const { return record->dim; }
  bool isEmpty() const { return record->first == nullptr; }
  // Exchanges the headers of two handles; no reference count changes.
  void swap(fed_t& other) noexcept { std::swap(record, other.record); }
  // Makes the header private: a shared one is replaced by cloneHeader's reversed copy.
  void makeUnique();
  // The first node of the private member list; each node's dbm is then a writable handle
  // (its own operations copy a shared block on write). Keep the invariants: remove a member that
  // became empty with removeNodeAfter.
  MemberNode* writableFirst() {
    makeUnique();
    return record->first;
  }
  // The member's matrix made private (copied when shared, unlinked when interned).
  static raw_bound_t* writableMember(MemberNode* node) { return node->dbm.getWritable(); }

  // --- Construction, assignment and member transfer ----------------------------------------------
  fed_t& assign(const fed_t& other);
  void assignDbm(const dbm_t& zone);
  void assignRaw(const raw_bound_t* matrix);
  void setEmpty();
  void setEmptyDim(uint32_t dim);
  void setInit();
  void setZero();
  void pushFront(const dbm_t& zone);
  void pushFrontRaw(const raw_bound_t* matrix);
  void pushNode(MemberNode* node);
  // Hands the nodes over in member order (the caller owns them and their references); the
  // federation becomes empty. `out` needs room for size() pointers.
  uint64_t takeNodes(MemberNode** out);
  void setNodes(MemberNode* const* nodes, uint64_t k);

  // --- Queries -----------------------------------------------------------------------------------
  bool hasZero() const;
  bool hasMemberWithoutFixedClock() const;
  bool isUnbounded() const;
  bool hasEmptyMember() const;
  bool hasMember(const dbm_t& zone) const;
  bool hasMemberRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool hasMemberBlock(const dbm_t& zone) const;
  int32_t maxUpperRaw(uint32_t x) const;
  int32_t maxLowerRaw(uint32_t x) const;
  int32_t maxUpperSpread(uint32_t x) const;
  bool hasLooserBound(uint32_t i, uint32_t j, raw_bound_t bound) const;
  bool canSatisfy(uint32_t i, uint32_t j, raw_bound_t bound) const;
  bool someMemberAboveRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool intersects(const fed_t& other) const;
  bool intersectsRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool intersectsDbm(const dbm_t& zone) const;
  void memberMatrices(const raw_bound_t** out) const;
  // `out` := the zone x_i > v[i] (x_i >= 0 for VALUE_MINUS_INFINITY), each lower bound then
  // tightened to the tightest lower bound of any member.
  void lowerBoundsDbm(dbm_t& out, const int32_t* v) const;

  // --- Member-wise transformations (no member becomes empty) -------------------------------------
  void delay();
  void delayStopped(const uint32_t* stopped);
  void past();
  void pastStopped(const uint32_t* stopped);
  void freeClock(uint32_t x);
  void releaseUpper(uint32_t x);
  void releaseLower(uint32_t x);
  void releaseAllUpper();
  void releaseAllLower();
  void assignValue(uint32_t x, int32_t value);
  void assignClock(uint32_t x, uint32_t y);
  void update(uint32_t x, uint32_t y, int32_t c);
  void shiftClock(uint32_t x, int32_t c);
  void swapClocks(uint32_t x, uint32_t y);
  void weakenAll();
  void weakenLower(uint32_t x);
  void weakenUpper(uint32_t x);
  void extrapolateMax(const int32_t* max);
  void extrapolateMaxDiagonal(const int32_t* max);
  void extrapolateLU(const int32_t* lower, const int32_t* upper);
  void extrapolateLUDiagonal(const int32_t* lower, const int32_t* upper);
  void openUpperBounds();
  void intern();

  // --- Constraining operations (members that become empty are dropped; false when empty) ---------
  bool constrainBound(uint32_t i, uint32_t j, raw_bound_t bound);
  bool constrainClockValue(uint32_t x, int32_t value);
  bool constrainList(const ClockConstraint* constraints, uint32_t count);
  bool constrainIndexed(const uint32_t* indexTable, const std::vector<ClockConstraint>& list);
  bool constrainIndexed(const uint32_t* indexTable,
                        const std::pair<const ClockConstraint*, uint32_t>& list);
  bool constrainIndexed(const uint32_t* indexTable, const ClockConstraint* constraints,
                        uint32_t count);
  void strictUpperBounds();
  void strictLowerBounds();
  // Every clock but x fixed to 0; the largest upper bound value of x over the remaining members.
  int32_t zeroOtherClocksMax(uint32_t x);

  // --- Convex hulls ------------------------------------------------------------------------------
  void convexHull();
  void convexHullCore();
  void convexUnionDbm(const dbm_t& zone);
  void convexUnionRaw(const raw_bound_t* matrix);
  void convexUnionFed(const fed_t& other);

  // --- Filters and rebuilds ----------------------------------------------------------------------
  void removeEmptyMembers();
  bool removeMember(const dbm_t& zone);
  static void boundedMembers(fed_t& out, const fed_t& source);
  static void unboundedMembers(fed_t& out, const fed_t& source);
  void addOpenedCopies();
  void resize(const int32_t* indexTable, uint32_t m);
  void shrinkExpand(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                    uint32_t* positionTable);

  // --- Header-level member operations (fed_members.cpp) ------------------------------------------
  static void removeIncludedMembers(FedHeader* header, uint32_t n);
  void removeIncludedMembers();
  static void removeMutuallyIncluded(FedHeader* f, FedHeader* g);
  static void intersectRawDedup(FedHeader* header, const raw_bound_t* matrix, uint32_t n);
  static void intersectDbmDedup(FedHeader* header, const dbm_t& zone);

  // --- Union and transfer (fed_union.cpp) --------------------------------------------------------
  bool dropIncludedMembers(const raw_bound_t* matrix, uint32_t n);
  void addDbm(const dbm_t& zone);
  void addRaw(const raw_bound_t* matrix);
  void unionWith(const fed_t& other);
  void unionMove(fed_t& other);
  void appendMove(fed_t& other);
  void prependMove(fed_t& other);
  void concatMove(fed_t& other);
  // Joins other's list to this one's, the shorter list first (this one on equal counts).
  static void concatShorterFirst(FedHeader* self, FedHeader* other);

  // --- Subtraction (fed_subtract.cpp) ------------------------------------------------------------
  void subtractRaw(const raw_bound_t* matrix);
  void subtractDbm(const dbm_t& zone);
  void subtractFed(const fed_t& other);
  // The header must be private.
  void subtractRawCore(const raw_bound_t* matrix, uint32_t n);
  // The pieces of the node's zone outside `matrix`, newest first; the node is consumed.
  static void splitMember(MemberNode* node, const raw_bound_t* matrix, uint32_t n,
                          const uint32_t* graph, uint32_t constraints, FedHeader* pieces);
  static void subtractDbmRaw(fed_t& out, const dbm_t& zone, const raw_bound_t* matrix);
  static void subtractDbmDbm(fed_t& out, const dbm_t& zone, const dbm_t& other);
  static void subtractRawRaw(fed_t& out, const raw_bound_t* a, const raw_bound_t* b, uint32_t n);
  void pastMinusRaw(const raw_bound_t* matrix);
  void pastMinusDbm(const dbm_t& zone);
  void pastMinusFed(const fed_t& other);

  // --- Relations (fed_relation.cpp) --------------------------------------------------------------
  bool isSubsetOf(const fed_t& other) const;
  Relation relation(const fed_t& other) const;
  Relation relationDbm(const dbm_t& zone) const;
  Relation relationRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool isSubsetOfRaw(const raw_bound_t* matrix, uint32_t n) const;
  bool isSubsetOfDbm(const dbm_t& zone) const;
  static bool rawIsSubsetOf(const raw_bound_t* matrix, uint32_t n, const fed_t& fed);
  // Whether `pieces` lies in `cover`, found by subtracting cover's members from it in list order
  // (pieces is consumed). Stops early once a piece meets none of the members still to come.
  static bool isCoveredBy(fed_t& pieces, const fed_t& cover);
  // Member against member: a Subset or Superset bit it reports is true, a missing one proves
  // nothing.
  Relation approxRelation(const fed_t& other) const;
  Relation approxRelationRaw(const raw_bound_t* matrix, uint32_t n) const;
  Relation approxRelationRawDim(const raw_bound_t* matrix, uint32_t n) const;
  Relation approxRelationDbm(const dbm_t& zone) const;
  bool someMemberIncludes(const dbm_t& zone) const;
  bool someMemberIncludesRaw(const raw_bound_t* matrix, uint32_t n) const;
  void removeIncludedInFed(const fed_t& other);

  // --- Intersection and reductions (fed_reduce.cpp) ----------------------------------------------
  void intersectFed(const fed_t& other);
  void intersectDbm(const dbm_t& zone);
  void intersectRaw(const raw_bound_t* matrix);
  void intersectFedCore(const fed_t& other);
  // Pairwise reduction of a private header: the first `skip` members count as reduced already.
  static void reduce(FedHeader* header, uint32_t n, uint64_t skip);
  // mode 0 as reduce, 1 merge when the other members cover the hull member-wise, >= 2 exactly.
  // In mode 0, strictMergeTest tries to merge only pairs that differ in at most two rows (the
  // looser test tries every pair with one equal row).
  static void mergeReduce(FedHeader* header, uint32_t n, uint64_t skip, int mode,
                          bool strictMergeTest = true);
  // The same on this federation, made private first.
  void reduce(uint64_t skip = 0);
  void mergeReduce(uint64_t skip = 0, int mode = 1);
  void removeRedundantMembers();
  void splitExtrapolateMax(const ClockConstraint* first, const ClockConstraint* last,
                           const int32_t* max);

  // --- Points, delays, hashing and text (fed_points.cpp) -----------------------------------------
  bool containsIntPoint(const int32_t* point, uint32_t n) const;
  bool containsRealPoint(const double* point, uint32_t n) const;
  // Throws std::out_of_range for an empty federation.
  double* getValuation(double* point, bool* freeClocks = nullptr) const;
  bool getMinDelay(const double* point, uint32_t n, double* delay, double* bound = nullptr,
                   bool* strict = nullptr, const uint32_t* stopped = nullptr) const;
  bool getMaxBackDelay(const double* point, uint32_t n, double* delay, double limit) const;
  bool getDelays(const double* point, uint32_t n, double* minDelay, double* maxDelay,
                 double* lowerBound, bool* lowerStrict, double* upperBound, bool* upperStrict,
                 const uint32_t* stopped = nullptr) const;
  double maxBackDelayChain(const double* point, uint32_t n) const;
  // Independent of the member order.
  uint64_t hash(uint32_t seed = 0) const;
  std::string toString(const ClockAccessor& accessor, bool full = false) const;
  std::ostream& print(std::ostream& out) const;

  // --- Avoiding predecessors, boundaries, hull reductions (fed_avoid.cpp, fed_cluster.cpp) ------
  static void pastAvoidingDbm(fed_t& goal, const dbm_t& bad, const raw_bound_t* invariant);
  static void pastAvoiding(fed_t& goal, const fed_t& bad, const raw_bound_t* invariant);
  static void pastAvoidingRaw(fed_t& goal, const raw_bound_t* bad, uint32_t n,
                              const raw_bound_t* invariant);
  static bool isSubsetOfPastAvoiding(const fed_t& p, const fed_t& goal, const fed_t& bad);
  static void upperBoundary(fed_t& out, const fed_t& source);
  static void lowerBoundary(fed_t& out, const fed_t& source);
  // These three change the header in place; the caller passes a private one.
  static void clusterMerge(fed_t& fed);
  static void reduceByHull(fed_t& fed);
  static void partitionReduce(fed_t& fed);

 private:
  // Applies op to every member's handle of the private header.
  template <typename Op>
  void forEachMember(Op op);
  // Applies op (returning whether the member is still non-empty) and drops emptied members.
  template <typename Op>
  bool constrainMembers(Op op);
  void releaseMembers();
  // A reference to the member whose matrix `matrix` is (an empty handle when none is), taken by
  // operations on raw matrices so that the matrix outlives the member's removal.
  dbm_t holdMember(const raw_bound_t* matrix) const;

  FedHeader* record;
};

static_assert(sizeof(fed_t) == sizeof(void*), "a federation handle is one pointer");

}  // namespace dbm
