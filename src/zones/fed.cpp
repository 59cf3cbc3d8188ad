// fed_t: records and pools, sharing, construction and assignment, queries, member-wise
// transformations, constraining operations, convex hulls and rebuilds.
#include "zones/fed.h"

#include <algorithm>
#include <new>

#include "base/words.h"
#include "zones/dbm.h"

namespace dbm {

MemberNode* const fed_t::endMarker = nullptr;

// --- Records and pools ---------------------------------------------------------------------------

FedHeader* fed_t::allocateHeader(uint32_t dim, uint64_t count, MemberNode* first) {
  // The new header takes over the list and starts with one reference, which belongs to the caller.
  // The count is stored as given and must match the length of the list.
  auto* h = static_cast<FedHeader*>(pool_allocate(federationHeaderPool));
  h->count = count;
  h->first = first;
  h->refCount = 1;
  h->dim = dim;
  return h;
}

MemberNode* fed_t::allocateNode(MemberNode* next) {
  auto* node = static_cast<MemberNode*>(pool_allocate(memberNodePool));
  node->next = next;
  // Pool memory holds no constructed object, so the member has to be built here before the callers
  // may assign to it.
  new (&node->dbm) dbm_t(1);
  return node;
}

MemberNode* fed_t::newNode(const dbm_t& zone, MemberNode* next) {
  MemberNode* node = allocateNode(next);
  node->dbm = zone;
  return node;
}

MemberNode* fed_t::newNodeFromRaw(const raw_bound_t* matrix, uint32_t n, MemberNode* next) {
  // Copying the matrix before taking a node means that a failing copy leaves no node behind.
  dbm_t copy(matrix, n);
  MemberNode* node = allocateNode(next);
  node->dbm = std::move(copy);
  return node;
}

// Puts a copy of the matrix in front of tail, whose nodes pass to the new header. tailCount must
// be the length of tail.
FedHeader* fed_t::newHeaderFromRaw(const raw_bound_t* matrix, uint32_t n, uint64_t tailCount,
                                   MemberNode* tail) {
  MemberNode* node = newNodeFromRaw(matrix, n, tail);
  return allocateHeader(n, tailCount + 1, node);
}

FedHeader* fed_t::newHeaderFromDbm(const dbm_t& zone, uint64_t tailCount, MemberNode* tail) {
  MemberNode* node = newNode(zone, tail);
  return allocateHeader(zone.getDimension(), tailCount + 1, node);
}

// Copies the members of the header in front of tail and leaves the source untouched. extra must be
// the length of tail, or the stored count goes wrong.
FedHeader* fed_t::cloneHeader(const FedHeader* header, MemberNode* tail, uint64_t extra) {
  MemberNode* list = appendNodes(header->first, tail);
  return allocateHeader(header->dim, header->count + extra, list);
}

void fed_t::releaseNode(MemberNode* node) {
  // The reference is given up by hand, and the construction that follows overwrites the member
  // without running a destructor, so the reference is dropped exactly once.
  node->dbm.decRef();
  new (&node->dbm) dbm_t(1);  // the released marker
  pool_release(memberNodePool, node);
}

void fed_t::releaseNodes(MemberNode* first) {
  while (first != nullptr) {
    // Read before the node goes back to the pool, after which its fields may no longer be used.
    MemberNode* next = first->next;
    releaseNode(first);
    first = next;
  }
}

// Does not look at the reference count, so the caller must know that no handle uses this header
// any more.
void fed_t::releaseHeader(FedHeader* header) {
  releaseNodes(header->first);
  pool_release(federationHeaderPool, header);
}

// Joins two lists without copying by walking to the end of p, so the cost depends on the length of
// p. The lists must not share nodes, or the result would contain a cycle.
MemberNode* fed_t::concatNodes(MemberNode* p, MemberNode* q) {
  if (p == nullptr) return q;
  if (q == nullptr) return p;
  MemberNode* last = p;
  while (last->next != nullptr) last = last->next;
  last->next = q;
  return p;
}

MemberNode* fed_t::appendNodes(const MemberNode* p, MemberNode* q) {
  // Each copy goes to the front, so the order is reversed: the members a, b in front of q come out
  // as b, a, q.
  for (; p != nullptr; p = p->next) q = newNode(p->dbm, q);
  return q;
}

// Removes the node that link itself refers to. Afterwards link leads to the successor, so a loop
// must not advance it as well. The header must not be shared.
void fed_t::removeNodeAfter(MemberNode** link, FedHeader* header) {
  MemberNode* node = *link;
  *link = node->next;
  releaseNode(node);
  --header->count;
}

// --- Handle and sharing --------------------------------------------------------------------------

fed_t::fed_t(const dbm_t& zone)
    : record(zone.isEmpty() ? newEmptyHeader(zone.getDimension())
                            : newHeaderFromDbm(zone, 0, nullptr)) {}

// Takes the matrix as one member without testing it for emptiness, unlike the constructor from a
// dbm_t.
fed_t::fed_t(const raw_bound_t* matrix, uint32_t n)
    : record(newHeaderFromRaw(matrix, n, 0, nullptr)) {}

// A moved-from handle keeps sharing the header: no allocation, so the move cannot fail.
fed_t::fed_t(fed_t&& other) noexcept : record(other.record) { ++record->refCount; }

fed_t& fed_t::operator=(fed_t&& other) noexcept {
  // The previous contents of this handle end up in other, and live on until that handle is changed
  // or destroyed.
  swap(other);
  return *this;
}

// Has to run before links or nodes are taken from the record, since it may replace the whole list.
// The copy holds the members in reverse order, so positions do not survive it.
void fed_t::makeUnique() {
  if (record->refCount < 2) return;
  FedHeader* copy = cloneHeader(record, nullptr, 0);
  // A plain decrement is enough, because at least one other handle still refers to the old header.
  --record->refCount;
  record = copy;
}

// Looks the member up by the address of its matrix, not by its contents. If no member has that
// address, the result is a fresh dbm_t of the same dimension.
dbm_t fed_t::holdMember(const raw_bound_t* matrix) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.getMatrix() == matrix) return m->dbm;
  }
  return dbm_t(record->dim);
}

// Empties the list but keeps the header and its dimension, so the header must belong to this
// handle alone.
void fed_t::releaseMembers() {
  releaseNodes(record->first);
  record->first = nullptr;
  record->count = 0;
}

// --- Construction, assignment and member transfer ------------------------------------------------

fed_t& fed_t::assign(const fed_t& other) {
  // Taking the new reference before releasing the old one keeps self-assignment from freeing the
  // record it is about to store.
  ++other.record->refCount;
  releaseRef(record);
  record = other.record;
  return *this;
}

void fed_t::assignDbm(const dbm_t& zone) {
  if (zone.isEmpty()) {
    setEmptyDim(zone.getDimension());
    return;
  }
  const dbm_t keep = zone;  // the zone may be one of the members released below
  if (record->refCount < 2) {
    releaseMembers();
    record->first = newNode(keep, nullptr);
    record->count = 1;
    record->dim = keep.getDimension();
  } else {
    // Other handles still use the old header, so a new one replaces it here instead of being
    // emptied in place.
    FedHeader* fresh = newHeaderFromDbm(keep, 0, nullptr);
    releaseRef(record);
    record = fresh;
  }
}

// The dimension stays as it is, so the matrix must have record->dim rows and columns.
void fed_t::assignRaw(const raw_bound_t* matrix) {
  const uint32_t n = record->dim;
  if (record->refCount > 1) {
    FedHeader* fresh = newHeaderFromRaw(matrix, n, 0, nullptr);
    releaseRef(record);
    record = fresh;
    return;
  }
  // Copied before anything is released, because the matrix may belong to one of the current
  // members.
  dbm_t copy(matrix, n);
  // A single member is overwritten in its node, which saves releasing one node and allocating
  // another.
  if (record->count == 1) {
    record->first->dbm = std::move(copy);
    return;
  }
  releaseMembers();
  record->first = allocateNode(nullptr);
  record->first->dbm = std::move(copy);
  record->count = 1;
}

// Drops the members and keeps the dimension. A federation that is already empty is left alone,
// even if its header is shared.
void fed_t::setEmpty() {
  if (isEmpty()) return;
  if (record->refCount < 2) {
    releaseMembers();
  } else {
    FedHeader* fresh = newEmptyHeader(record->dim);
    releaseRef(record);
    record = fresh;
  }
}

void fed_t::setEmptyDim(uint32_t dim) {
  // If the record held members, it is unshared after this call. The shared case below therefore
  // concerns a header that was empty from the start.
  setEmpty();
  if (record->dim == dim) return;
  if (record->refCount > 1) {  // an empty header shared with other handles keeps their dimension
    FedHeader* fresh = newEmptyHeader(dim);
    releaseRef(record);
    record = fresh;
    return;
  }
  record->dim = dim;
}

void fed_t::setInit() {
  const uint32_t n = record->dim;
  // Leaving early avoids both the new zone and the copy of a shared header when the value would
  // not change.
  if (record->count == 1 && dbm_isInit(record->first->dbm.getMatrix(), n)) return;
  dbm_t zone(n);
  zone.setInit();
  assignDbm(zone);
}

void fed_t::setZero() {
  const uint32_t n = record->dim;
  // The zone with all clocks at zero has the weak zero bound in every entry, so comparing the
  // words with one value is enough to recognise it.
  if (record->count == 1 &&
      base_differsFromValue(record->first->dbm.getMatrix(), size_t{n} * n, RAW_ZERO_WEAK) == 0) {
    return;
  }
  dbm_t zone(n);
  zone.setZero();
  assignDbm(zone);
}

// Adds the zone as it is, without testing for emptiness or for members that already contain it.
void fed_t::pushFront(const dbm_t& zone) {
  makeUnique();
  record->first = newNode(zone, record->first);
  ++record->count;
}

void fed_t::pushFrontRaw(const raw_bound_t* matrix) {
  makeUnique();
  record->first = newNodeFromRaw(matrix, record->dim, record->first);
  ++record->count;
}

// Takes ownership of the node and overwrites its next link, so the node must not be part of
// another list.
void fed_t::pushNode(MemberNode* node) {
  makeUnique();
  node->next = record->first;
  record->first = node;
  ++record->count;
}

// Hands the nodes over to the caller, whose array needs room for as many pointers as there are
// members. Unsharing first leaves the lists of other handles intact.
uint64_t fed_t::takeNodes(MemberNode** out) {
  makeUnique();
  uint64_t k = 0;
  for (MemberNode* node = record->first; node != nullptr; node = node->next) out[k++] = node;
  record->first = nullptr;
  record->count = 0;
  return k;
}

// Counterpart of takeNodes: links the nodes in array order and takes ownership of them. They must
// no longer belong to this federation, since its members are released first.
void fed_t::setNodes(MemberNode* const* nodes, uint64_t k) {
  setEmpty();
  // Still needed after setEmpty, which returns early for an empty header even if other handles
  // share it.
  makeUnique();
  // Writing i + 1 < k instead of i < k - 1 matters for k = 0, where the unsigned subtraction would
  // wrap around.
  for (uint64_t i = 0; i + 1 < k; ++i) nodes[i]->next = nodes[i + 1];
  if (k > 0) nodes[k - 1]->next = nullptr;
  record->first = k > 0 ? nodes[0] : nullptr;
  record->count = k;
}

// --- Queries -------------------------------------------------------------------------------------

bool fed_t::hasZero() const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.hasZero()) return true;
  }
  return false;
}

bool fed_t::hasMemberWithoutFixedClock() const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.hasNoFixedClock()) return true;
  }
  return false;
}

bool fed_t::isUnbounded() const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (dbm_isUnbounded(m->dbm.getMatrix(), record->dim)) return true;
  }
  return false;
}

bool fed_t::hasEmptyMember() const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.isEmpty()) return true;
  }
  return false;
}

bool fed_t::hasMember(const dbm_t& zone) const {
  // An empty zone counts as a member of any federation with the same dimension, whether or not a
  // node stores it.
  if (zone.isEmpty()) return zone.getDimension() == record->dim;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.equals(zone)) return true;
  }
  return false;
}

// Compares the matrices word by word, so the same zone written with looser, unclosed bounds is not
// recognised.
bool fed_t::hasMemberRaw(const raw_bound_t* matrix, uint32_t n) const {
  if (n != record->dim) return false;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (base_equalWords(m->dbm.getMatrix(), matrix, size_t{n} * n)) return true;
  }
  return false;
}

// Compares the handle words and not the matrices, so a zone with equal bounds held under a
// different word does not match.
bool fed_t::hasMemberBlock(const dbm_t& zone) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.word() == zone.word()) return true;
  }
  return false;
}

// Largest raw upper bound of x over the members, or INT32_MIN if there are none.
int32_t fed_t::maxUpperRaw(uint32_t x) const {
  int32_t best = INT32_MIN;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    best = std::max(best, m->dbm(x, 0));
  }
  return best;
}

// The largest raw value in row 0 is the loosest lower bound: x >= 2 is raw -3 and x >= 5 is raw
// -9, so the result is -3. An empty federation gives INT32_MIN.
int32_t fed_t::maxLowerRaw(uint32_t x) const {
  int32_t best = INT32_MIN;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    best = std::max(best, m->dbm(0, x));
  }
  return best;
}

int32_t fed_t::maxUpperSpread(uint32_t x) const {
  if (isEmpty()) return VALUE_MINUS_INFINITY;
  int32_t best = VALUE_INFINITY;
  // Needed because best starts at infinity, which no finite spread exceeds. Infinite spreads are
  // passed over, and infinity is returned just when no member has a finite one.
  bool found = false;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    const int32_t spread = m->dbm.upperSpread(x);
    if (spread == VALUE_INFINITY) continue;
    if (!found || spread > best) best = spread;
    found = true;
  }
  return best;
}

bool fed_t::hasLooserBound(uint32_t i, uint32_t j, raw_bound_t bound) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (m->dbm.hasLooserBound(i, j, bound)) return true;
  }
  return false;
}

bool fed_t::canSatisfy(uint32_t i, uint32_t j, raw_bound_t bound) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    // Either the member already implies the bound, or the negated bound is tighter than the
    // opposite entry, which leaves room for both. For x <= 3, raw 7, the negation is raw -6: a
    // member with x >= 5 (raw -9) fails, one with x >= 2 (raw -3) passes.
    if (bound >= m->dbm(i, j) || dbm_negateRaw(bound) < m->dbm(j, i)) return true;
  }
  return false;
}

// Looks for a member whose upper bound on each clock is strictly looser than that of the matrix.
bool fed_t::someMemberAboveRaw(const raw_bound_t* matrix, uint32_t n) const {
  if (isEmpty()) return false;
  // Without clocks there is nothing to compare, so having a member is enough.
  if (n < 2) return true;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    const raw_bound_t* d = m->dbm.getMatrix();
    uint32_t i = 1;
    while (i < n && matrix[i * n] < d[i * n]) ++i;
    if (i == n) return true;
  }
  return false;
}

bool fed_t::intersects(const fed_t& other) const {
  // Handles that share a record hold the same members, so a non-empty one intersects itself and
  // the pairwise search can be skipped.
  if (record == other.record) return !isEmpty();
  const uint32_t n = record->dim;
  for (const MemberNode* a = record->first; a != nullptr; a = a->next) {
    for (const MemberNode* b = other.record->first; b != nullptr; b = b->next) {
      if (dbm_haveIntersection(a->dbm.getMatrix(), b->dbm.getMatrix(), n)) return true;
    }
  }
  return false;
}

bool fed_t::intersectsRaw(const raw_bound_t* matrix, uint32_t n) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (dbm_haveIntersection(m->dbm.getMatrix(), matrix, n)) return true;
  }
  return false;
}

bool fed_t::intersectsDbm(const dbm_t& zone) const {
  // The emptiness test comes first so that no matrix is requested from an empty zone.
  return !zone.isEmpty() && intersectsRaw(zone.getMatrix(), record->dim);
}

// The array needs room for one pointer per member. The pointers lead into the members and are of
// use only while those stay unchanged.
void fed_t::memberMatrices(const raw_bound_t** out) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) *out++ = m->dbm.getMatrix();
}

void fed_t::lowerBoundsDbm(dbm_t& out, const int32_t* v) const {
  const uint32_t n = record->dim;
  out = dbm_t::fromLowerBounds(v, n);
  if (n < 2) return;
  raw_bound_t* w = out.getWritable();
  for (uint32_t i = 1; i < n; ++i) {
    for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
      // A smaller raw value in row 0 is a higher lower bound, so the result keeps the highest one
      // among v and the members: x >= 2 (raw -3) and x >= 5 (raw -9) give x >= 5.
      if (m->dbm(0, i) < w[i]) w[i] = m->dbm(0, i);
    }
  }
}

// --- Member-wise transformations -----------------------------------------------------------------

template <typename Op>
void fed_t::forEachMember(Op op) {
  if (isEmpty()) return;
  // Comes after the test for emptiness, so an empty shared header is not copied for nothing. The
  // operation must leave each member non-empty, since nothing is dropped here.
  makeUnique();
  for (MemberNode* m = record->first; m != nullptr; m = m->next) op(m);
}

void fed_t::delay() {
  forEachMember([](MemberNode* m) { m->dbm.delay(); });
}

void fed_t::delayStopped(const uint32_t* stopped) {
  // A null set means that no clock is stopped, which is the plain delay.
  if (stopped == nullptr) {
    delay();
    return;
  }
  forEachMember([&](MemberNode* m) { m->dbm.delayStopped(stopped); });
}

void fed_t::past() {
  forEachMember([](MemberNode* m) { m->dbm.past(); });
}

void fed_t::pastStopped(const uint32_t* stopped) {
  if (stopped == nullptr) {
    past();
    return;
  }
  forEachMember([&](MemberNode* m) { m->dbm.pastStopped(stopped); });
}

void fed_t::freeClock(uint32_t x) {
  forEachMember([&](MemberNode* m) { m->dbm.freeClock(x); });
}

void fed_t::releaseUpper(uint32_t x) {
  forEachMember([&](MemberNode* m) { m->dbm.releaseUpper(x); });
}

void fed_t::releaseLower(uint32_t x) {
  forEachMember([&](MemberNode* m) { m->dbm.releaseLower(x); });
}

void fed_t::releaseAllUpper() {
  forEachMember([](MemberNode* m) { m->dbm.releaseAllUpper(); });
}

void fed_t::releaseAllLower() {
  forEachMember([](MemberNode* m) { m->dbm.releaseAllLower(); });
}

void fed_t::assignValue(uint32_t x, int32_t value) {
  forEachMember([&](MemberNode* m) { m->dbm.assignValue(x, value); });
}

void fed_t::assignClock(uint32_t x, uint32_t y) {
  // Assigning a clock to itself changes nothing, and returning here avoids copying a shared
  // header.
  if (x == y) return;
  forEachMember([&](MemberNode* m) { m->dbm.assignClock(x, y); });
}

// Sets x to y + c and picks the narrowest operation: (1, 2, 0) copies a clock, (1, 1, 3) shifts
// clock 1 by 3, and (1, 2, 3) needs the general sum.
void fed_t::update(uint32_t x, uint32_t y, int32_t c) {
  if (c == 0) {
    assignClock(x, y);
  } else if (x == y) {
    shiftClock(x, c);
  } else {
    forEachMember([&](MemberNode* m) { m->dbm.assignSum(x, y, c); });
  }
}

void fed_t::shiftClock(uint32_t x, int32_t c) {
  if (c == 0) return;
  const uint32_t n = record->dim;
  // The matrix function writes in place, so the pointer must come from writableMember and not from
  // getMatrix, which gives read-only access.
  forEachMember([&](MemberNode* m) { dbm_shiftClock(writableMember(m), n, x, c); });
}

void fed_t::swapClocks(uint32_t x, uint32_t y) {
  forEachMember([&](MemberNode* m) { m->dbm.swapClocks(x, y); });
}

void fed_t::weakenAll() {
  forEachMember([](MemberNode* m) { m->dbm.weakenAll(); });
}

void fed_t::weakenLower(uint32_t x) {
  forEachMember([&](MemberNode* m) { m->dbm.weakenLower(x); });
}

void fed_t::weakenUpper(uint32_t x) {
  forEachMember([&](MemberNode* m) { m->dbm.weakenUpper(x); });
}

void fed_t::extrapolateMax(const int32_t* max) {
  const uint32_t n = record->dim;
  forEachMember([&](MemberNode* m) { dbm_extrapolateMax(writableMember(m), n, max); });
}

void fed_t::extrapolateMaxDiagonal(const int32_t* max) {
  const uint32_t n = record->dim;
  forEachMember([&](MemberNode* m) { dbm_extrapolateMaxDiagonal(writableMember(m), n, max); });
}

void fed_t::extrapolateLU(const int32_t* lower, const int32_t* upper) {
  const uint32_t n = record->dim;
  forEachMember([&](MemberNode* m) { dbm_extrapolateLU(writableMember(m), n, lower, upper); });
}

void fed_t::extrapolateLUDiagonal(const int32_t* lower, const int32_t* upper) {
  const uint32_t n = record->dim;
  forEachMember(
      [&](MemberNode* m) { dbm_extrapolateLUDiagonal(writableMember(m), n, lower, upper); });
}

void fed_t::openUpperBounds() {
  const uint32_t n = record->dim;
  forEachMember([&](MemberNode* m) {
    raw_bound_t* w = writableMember(m);
    for (uint32_t i = 1; i < n; ++i) {
      // Infinite bounds have no value to add 1 to and stay as they are. A finite one becomes
      // strict at the next integer, so x <= 3 and x < 3 both turn into x < 4.
      if (!dbm_isInfinite(w[i * n])) {
        w[i * n] = dbm_boundFromValue(dbm_rawToValue(w[i * n]) + 1, false);
      }
    }
    dbm_close(w, n);  // loosening keeps the zone non-empty
  });
}

void fed_t::intern() {
  // Interning changes no value, so a shared header may be changed in place.
  for (MemberNode* m = record->first; m != nullptr; m = m->next) m->dbm.intern();
}

// --- Constraining operations ---------------------------------------------------------------------

template <typename Op>
bool fed_t::constrainMembers(Op op) {
  // Shared by the operations that can empty a member: such members are dropped, and the result
  // tells whether any are left.
  if (isEmpty()) return false;
  makeUnique();
  // Points at the link leading to the current node, so removing the first member needs no special
  // case. It is taken after makeUnique, which may replace the list.
  MemberNode** link = &record->first;
  while (*link != nullptr) {
    MemberNode* m = *link;
    if (op(m) && !m->dbm.isEmpty()) {
      link = &m->next;
    } else {
      // The link now leads to the next node, so it is not advanced here. Doing so would skip a
      // member.
      removeNodeAfter(link, record);
    }
  }
  return record->first != nullptr;
}

bool fed_t::constrainBound(uint32_t i, uint32_t j, raw_bound_t bound) {
  return constrainMembers([&](MemberNode* m) { return m->dbm.constrainBound(i, j, bound); });
}

bool fed_t::constrainClockValue(uint32_t x, int32_t value) {
  return constrainMembers([&](MemberNode* m) { return m->dbm.constrainClockValue(x, value); });
}

bool fed_t::constrainList(const ClockConstraint* constraints, uint32_t count) {
  // A single constraint goes through the simpler call. A count of zero takes the general path
  // below.
  if (count == 1) return constrainBound(constraints->i, constraints->j, constraints->bound);
  return constrainMembers([&](MemberNode* m) { return m->dbm.constrainList(constraints, count); });
}

bool fed_t::constrainIndexed(const uint32_t* indexTable, const ClockConstraint* constraints,
                             uint32_t count) {
  return constrainMembers(
      [&](MemberNode* m) { return m->dbm.constrainIndexed(indexTable, constraints, count); });
}

bool fed_t::constrainIndexed(const uint32_t* indexTable, const std::vector<ClockConstraint>& list) {
  return constrainIndexed(indexTable, list.data(), static_cast<uint32_t>(list.size()));
}

bool fed_t::constrainIndexed(const uint32_t* indexTable,
                             const std::pair<const ClockConstraint*, uint32_t>& list) {
  return constrainIndexed(indexTable, list.first, list.second);
}

void fed_t::strictUpperBounds() {
  // The result is ignored: making bounds strict can empty members, and the federation may end up
  // empty without notice to the caller.
  constrainMembers([](MemberNode* m) { return m->dbm.strictUpperBounds(); });
}

void fed_t::strictLowerBounds() {
  constrainMembers([](MemberNode* m) { return m->dbm.strictLowerBounds(); });
}

// Changes the federation as well as measuring it: members that cannot have the other clocks at
// zero are dropped. The result starts at 0, which is also the answer if nothing is left.
int32_t fed_t::zeroOtherClocksMax(uint32_t x) {
  constrainMembers([&](MemberNode* m) { return m->dbm.zeroOtherClocks(x); });
  int32_t best = 0;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    best = std::max(best, dbm_rawToValue(m->dbm(x, 0)));
  }
  return best;
}

// --- Convex hulls --------------------------------------------------------------------------------

void fed_t::convexHull() {
  if (record->count >= 2) convexHullCore();
}

// Folds the later members into the first one and releases them on the way. There must be at least
// one member, since the first is used without a test.
void fed_t::convexHullCore() {
  makeUnique();
  MemberNode* first = record->first;
  MemberNode* rest = first->next;
  // Cut off before the loop, so that the surviving node does not point at nodes that are about to
  // be released.
  first->next = nullptr;
  while (rest != nullptr) {
    MemberNode* next = rest->next;
    first->dbm.convexUnion(rest->dbm);
    releaseNode(rest);
    rest = next;
  }
  record->count = 1;
}

void fed_t::convexUnionDbm(const dbm_t& zone) {
  // Reduces the federation to at most one member. This happens even if the zone turns out to be
  // empty and adds nothing.
  convexHull();
  if (zone.isEmpty()) return;
  if (isEmpty()) {
    assignDbm(zone);
    return;
  }
  makeUnique();
  record->first->dbm.convexUnion(zone);
}

void fed_t::convexUnionRaw(const raw_bound_t* matrix) {
  convexHull();
  if (isEmpty()) {
    assignRaw(matrix);
    return;
  }
  makeUnique();
  record->first->dbm.convexUnionRaw(matrix);
}

void fed_t::convexUnionFed(const fed_t& other) {
  convexHull();
  if (other.isEmpty()) return;
  // The hull of the other federation is built in a local zone, so its members stay as they are and
  // this federation merges a single zone.
  dbm_t hull = other.record->first->dbm;
  for (const MemberNode* m = other.record->first->next; m != nullptr; m = m->next) {
    hull.convexUnion(m->dbm);
  }
  convexUnionDbm(hull);
}

// --- Filters and rebuilds ------------------------------------------------------------------------

void fed_t::removeEmptyMembers() {
  // Removal edits the list in place, so other handles must get their own list first. They keep
  // their empty members.
  makeUnique();
  MemberNode** link = &record->first;
  while (*link != nullptr) {
    if ((*link)->dbm.isEmpty()) {
      removeNodeAfter(link, record);
    } else {
      link = &(*link)->next;
    }
  }
}

// Removes at most one member, the first whose handle word matches. Equal bounds under another word
// do not count, and a shared header is unshared even if nothing is found.
bool fed_t::removeMember(const dbm_t& zone) {
  const uintptr_t word = zone.word();  // read before the member holding it is released
  makeUnique();
  for (MemberNode** link = &record->first; *link != nullptr; link = &(*link)->next) {
    if ((*link)->dbm.word() == word) {
      removeNodeAfter(link, record);
      return true;
    }
  }
  return false;
}

namespace {

void filterMembers(fed_t& out, const fed_t& source, bool bounded) {
  // Results are collected separately and swapped in at the end, so out may be the same object as
  // source.
  fed_t result(source.getDimension());
  const uint32_t n = source.getDimension();
  for (const MemberNode* m = source.first(); m != nullptr; m = m->next) {
    // With bounded set, the test passes for members that are not unbounded. With it clear, it
    // passes for the unbounded ones.
    if (dbm_isUnbounded(m->dbm.getMatrix(), n) != bounded) result.addDbm(m->dbm);
  }
  out.swap(result);
}

}  // namespace

void fed_t::boundedMembers(fed_t& out, const fed_t& source) { filterMembers(out, source, true); }

void fed_t::unboundedMembers(fed_t& out, const fed_t& source) { filterMembers(out, source, false); }

// Doubles the number of members: each one stays in its original form and appears a second time
// with its bounds opened.
void fed_t::addOpenedCopies() {
  if (isEmpty()) return;
  makeUnique();
  fed_t unchanged(record->dim);
  for (MemberNode* m = record->first; m != nullptr; m = m->next) {
    // The copy has to be taken before openBounds changes the member.
    unchanged.record->first = newNode(m->dbm, unchanged.record->first);
    ++unchanged.record->count;
    m->dbm.openBounds();
  }
  concatMove(unchanged);
}

// Gives the members dimension m, with indexTable describing where the clocks of the new matrix
// come from. An empty federation just takes over the new dimension.
void fed_t::resize(const int32_t* indexTable, uint32_t m) {
  if (isEmpty()) {
    setEmptyDim(m);
    return;
  }
  // Without clocks, all non-empty members become the same zone, so one of them is enough.
  if (m < 2) {
    dbm_t one(1);
    one.setInit();
    assignDbm(one);
    return;
  }
  makeUnique();
  for (MemberNode* node = record->first; node != nullptr; node = node->next) {
    node->dbm.resize(indexTable, m);
  }
  // The header is updated along with the members, because queries read the dimension from it and
  // not from the zones.
  record->dim = m;
}

// Moves from one set of clocks to another and fills positionTable for the new layout. If the two
// sets are equal, the function returns without writing the table.
void fed_t::shrinkExpand(const uint32_t* sourceBits, const uint32_t* targetBits, uint32_t words,
                         uint32_t* positionTable) {
  if (base_equalWords(sourceBits, targetBits, words)) return;
  // The new dimension is the number of bits in the target set: 0b1011 gives 3.
  uint32_t m = 0;
  for (uint32_t w = 0; w < words; ++w)
    m += static_cast<uint32_t>(__builtin_popcount(targetBits[w]));
  if (isEmpty()) {
    // The caller needs the table even if there are no members to resize, so it is filled on this
    // path as well.
    base_bitsToIndexTable(targetBits, words, positionTable);
    setEmptyDim(m);
    return;
  }
  if (m < 2) {
    dbm_t one(1);
    one.setInit();
    assignDbm(one);
    // The early return skips the call that builds the tables, so the one remaining position is
    // written by hand.
    positionTable[0] = 0;
    return;
  }
  // One entry per index of the new matrix, filled together with positionTable and then passed to
  // resize.
  std::vector<int32_t> indexTable(m);
  dbm_buildResizeTables(sourceBits, targetBits, words, positionTable, indexTable.data());
  resize(indexTable.data(), m);
}

}  // namespace dbm
