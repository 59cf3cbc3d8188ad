// Federation union with inclusion reduction, and the transfers of member lists between
// federations.
#include "zones/dbm.h"
#include "zones/fed.h"

namespace dbm {

// Removes each member that equals the matrix or lies inside it and tells whether the matrix must
// still be added. An equal member goes too, so the caller's new node replaces it instead of
// doubling it.
bool fed_t::dropIncludedMembers(const raw_bound_t* matrix, uint32_t n) {
  makeUnique();
  bool add = true;
  MemberNode** link = &record->first;
  while (*link != nullptr) {
    const Relation r = dbm_relation((*link)->dbm.getMatrix(), matrix, n);
    if (r == Different) {
      link = &(*link)->next;
    } else if (r == Superset) {
      // The walk goes on after a covering member is found, since the list need not be reduced and
      // later members may still lie inside the matrix.
      add = false;
      link = &(*link)->next;
    } else {
      removeNodeAfter(link, record);
    }
  }
  return add;
}

void fed_t::addDbm(const dbm_t& zone) {
  if (isEmpty()) {
    assignDbm(zone);
    return;
  }
  if (zone.isEmpty()) return;
  const dbm_t keep = zone;  // may be a member dropped below
  if (dropIncludedMembers(keep.getMatrix(), record->dim)) {
    record->first = newNode(keep, record->first);
    ++record->count;
  }
}

void fed_t::addRaw(const raw_bound_t* matrix) {
  if (isEmpty()) {
    assignRaw(matrix);
    return;
  }
  // The matrix may belong to a member that is dropped below, so it is held until the new node has
  // been built from it.
  const dbm_t held = holdMember(matrix);
  if (dropIncludedMembers(matrix, record->dim)) {
    record->first = newNodeFromRaw(matrix, record->dim, record->first);
    ++record->count;
  }
}

void fed_t::unionWith(const fed_t& other) {
  if (record == other.record) return;
  if (isEmpty()) {
    assign(other);
    return;
  }
  if (other.isEmpty()) return;
  const fed_t keep = other;  // holds the other's members while this one changes
  makeUnique();
  const uint32_t n = record->dim;
  // Each member is compared with the list as it stands, including those just added, and goes to
  // the front: A and B, if both stay, end up as B, A and then the old members.
  for (const MemberNode* e = keep.record->first; e != nullptr; e = e->next) {
    if (dropIncludedMembers(e->dbm.getMatrix(), n)) {
      record->first = newNode(e->dbm, record->first);
      ++record->count;
    }
  }
}

// With 3 members in self and 2 in other, other's come first; on equal counts self's do. The nodes
// change owner, so other is cleared to keep two headers from listing the same nodes.
void fed_t::concatShorterFirst(FedHeader* self, FedHeader* other) {
  if (other->count < self->count) {
    self->first = concatNodes(other->first, self->first);
  } else {
    self->first = concatNodes(self->first, other->first);
  }
  self->count += other->count;
  other->first = nullptr;
  other->count = 0;
}

namespace {

// Moving a federation's members into a handle of the same header: the set stays as it is and the
// other handle becomes empty. True when that case applied.
bool takeOwnHeader(fed_t& self, fed_t& other) {
  // If both handles were one, splicing the list onto itself and then clearing the source would
  // lose the members.
  if (self.header() != other.header()) return false;
  if (&self != &other) other.setEmpty();
  return true;
}

}  // namespace

void fed_t::unionMove(fed_t& other) {
  if (other.isEmpty() || takeOwnHeader(*this, other)) return;
  makeUnique();
  other.makeUnique();
  removeMutuallyIncluded(record, other.record);
  concatShorterFirst(record, other.record);
}

void fed_t::appendMove(fed_t& other) {
  if (other.isEmpty() || takeOwnHeader(*this, other)) return;
  makeUnique();
  other.makeUnique();
  // No inclusion test is made here, so equal or nested members can remain.
  record->first = concatNodes(record->first, other.record->first);
  record->count += other.record->count;
  other.record->first = nullptr;
  other.record->count = 0;
}

void fed_t::prependMove(fed_t& other) {
  if (other.isEmpty() || takeOwnHeader(*this, other)) return;
  makeUnique();
  other.makeUnique();
  record->first = concatNodes(other.record->first, record->first);
  record->count += other.record->count;
  other.record->first = nullptr;
  other.record->count = 0;
}

void fed_t::concatMove(fed_t& other) {
  if (other.isEmpty() || takeOwnHeader(*this, other)) return;
  makeUnique();
  other.makeUnique();
  concatShorterFirst(record, other.record);
}

}  // namespace dbm
