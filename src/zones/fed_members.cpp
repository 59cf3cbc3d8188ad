// Operations between one zone and a federation's member list, and between two member lists:
// inclusion of a zone in a federation, intersection tests, convex union with every member, the
// side of a splitting constraint, the inclusion reductions and the deduplicating intersections.
#include "zones/dbm.h"
#include "zones/dbm_handle.h"
#include "zones/fed.h"

namespace dbm {

// --- A zone against a federation -----------------------------------------------------------------

bool dbm_t::isSubsetOfFed(const fed_t& fed) const {
  if (isEmpty()) return true;
  if (fed.isEmpty()) return false;
  const uint32_t n = getDimension();
  for (const MemberNode* m = fed.first(); m != nullptr; m = m->next) {
    if (dbm_isSubsetEq(getMatrix(), m->dbm.getMatrix(), n)) return true;
  }
  // No single member holds the zone, which settles the question for one member; several may still
  // cover it together, as [0,2] and [1,4] cover [0,4].
  if (fed.size() == 1) return false;
  fed_t rest(*this);
  return fed_t::isCoveredBy(rest, fed);
}

bool dbm_t::intersectsFed(const fed_t& fed) const {
  if (isEmpty()) return false;
  const uint32_t n = getDimension();
  for (const MemberNode* m = fed.first(); m != nullptr; m = m->next) {
    if (dbm_haveIntersection(getMatrix(), m->dbm.getMatrix(), n)) return true;
  }
  return false;
}

void dbm_t::convexUnionFed(const fed_t& fed) {
  const MemberNode* m = fed.first();
  if (m == nullptr) return;
  // An empty zone has no points to contribute, so the first member becomes the starting hull
  // instead of being united with it.
  if (isEmpty()) {
    *this = m->dbm;
    m = m->next;
  }
  const uint32_t n = getDimension();
  for (; m != nullptr; m = m->next) convexUnionSameDim(m->dbm.getMatrix(), n);
}

// Returns c when some point of the zone satisfies it, and otherwise its negation, which then holds
// on the whole zone; an empty zone also gets the negation. For 3 <= x <= 5, the constraint x <= 4
// comes back unchanged, while x <= 2 comes back as x > 2.
ClockConstraint dbm_t::orientConstraint(const ClockConstraint& c) const {
  if (!isEmpty()) {
    const raw_bound_t inside = (*this)(c.i, c.j), opposite = (*this)(c.j, c.i);
    if (c.bound >= inside || opposite > dbm_negateRaw(c.bound)) return c;
  }
  return {c.j, c.i, dbm_negateRaw(c.bound)};
}

// --- Inclusion reductions ------------------------------------------------------------------------

void fed_t::removeIncludedMembers(FedHeader* header, uint32_t n) {
  if (header->count < 2) return;
  MemberNode** linkA = &header->first;
  while (*linkA != nullptr) {
    MemberNode* a = *linkA;
    bool aRemoved = false;
    MemberNode** linkB = &a->next;
    while (*linkB != nullptr) {
      const Relation r = dbm_relation(a->dbm.getMatrix(), (*linkB)->dbm.getMatrix(), n);
      if (r == Different) {
        linkB = &(*linkB)->next;
      } else if (r == Subset) {
        removeNodeAfter(linkA, header);
        aRemoved = true;
        break;
      } else {
        // Superset and Equal both end here, so of two equal members the earlier one stays.
        removeNodeAfter(linkB, header);
      }
    }
    if (!aRemoved) linkA = &a->next;
  }
}

void fed_t::removeIncludedMembers() {
  // Tested before makeUnique so that a shared list with nothing to compare is not made private.
  if (record->count < 2) return;
  makeUnique();
  removeIncludedMembers(record, record->dim);
}

// Compares members across the two lists only, not within one. The headers must be different, or a
// member would meet itself, count as equal and be removed. Of an equal pair, g's member stays.
void fed_t::removeMutuallyIncluded(FedHeader* f, FedHeader* g) {
  MemberNode** linkA = &f->first;
  while (*linkA != nullptr) {
    MemberNode* a = *linkA;
    bool aRemoved = false;
    MemberNode** linkB = &g->first;
    while (*linkB != nullptr) {
      const Relation r = a->dbm.relation((*linkB)->dbm);
      if (r == Different) {
        linkB = &(*linkB)->next;
      } else if (r == Superset) {
        removeNodeAfter(linkB, g);
      } else {
        removeNodeAfter(linkA, f);
        aRemoved = true;
        break;
      }
    }
    if (!aRemoved) linkA = &a->next;
  }
}

// --- Deduplicating intersections -----------------------------------------------------------------

void fed_t::intersectRawDedup(FedHeader* header, const raw_bound_t* matrix, uint32_t n) {
  // The matrix is read again for each member, so it must stay unchanged while the members are cut
  // down.
  bool copied = false;
  MemberNode** link = &header->first;
  while (*link != nullptr) {
    MemberNode* m = *link;
    if (m->dbm.intersectRawCore(matrix, n)) {
      // A shared member strictly includes the zone: the intersection is the zone itself, kept once.
      if (copied) {
        // With the zone [2,3], shared members [0,9] and [1,8] would both become [2,3]; the first
        // takes that value, and the second is emptied here and unlinked below.
        m->dbm.setEmpty();
      } else {
        m->dbm = dbm_t(matrix, n);
        copied = true;
      }
    }
    if (m->dbm.isEmpty()) {
      removeNodeAfter(link, header);
    } else {
      link = &m->next;
    }
  }
}

void fed_t::intersectDbmDedup(FedHeader* header, const dbm_t& zone) {
  const dbm_t keep = zone;  // the zone may be held by a member emptied below
  const uint32_t n = header->dim;
  bool shared = false;
  MemberNode** link = &header->first;
  while (*link != nullptr) {
    MemberNode* m = *link;
    if (m->dbm.intersectRawCore(keep.getMatrix(), n)) {
      if (shared) {
        m->dbm.setEmpty();
      } else {
        // The existing handle is assigned here, where intersectRawDedup has to build a zone from
        // the matrix.
        m->dbm = keep;
        shared = true;
      }
    }
    if (m->dbm.isEmpty()) {
      removeNodeAfter(link, header);
    } else {
      link = &m->next;
    }
  }
}

}  // namespace dbm
