// Federation intersection, the pairwise reductions that drop included members and merge pairs
// whose convex union adds no point, exact redundancy removal and the split extrapolation.
#include <vector>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/fed_pair.h"

namespace dbm {

// --- Intersection --------------------------------------------------------------------------------

void fed_t::intersectFed(const fed_t& other) {
  // A shared record means the same set, and a set intersected with itself is unchanged. With this
  // and the two empty cases out of the way, the core may assume a first member on both sides.
  if (record == other.record) return;
  if (other.isEmpty()) {
    setEmpty();
    return;
  }
  if (isEmpty()) return;
  intersectFedCore(other);
}

void fed_t::intersectDbm(const dbm_t& zone) {
  if (zone.isEmpty()) {
    setEmpty();
    return;
  }
  if (isEmpty()) return;
  // The record may be shared with other federations, so it is made private before its nodes are
  // edited in place.
  makeUnique();
  intersectDbmDedup(record, zone);
  reduce(record, record->dim, 0);
}

void fed_t::intersectRaw(const raw_bound_t* matrix) {
  if (isEmpty()) return;
  // The matrix may belong to a member of this very federation. The local holds it until the call
  // returns, because the steps below change or release members while the matrix is still being
  // read.
  const dbm_t held = holdMember(matrix);
  makeUnique();
  intersectRawDedup(record, matrix, record->dim);
  reduce(record, record->dim, 0);
}

// Uses that a union distributes over intersection: this federation is intersected with each member
// of the other and the results are joined. Three members against two give at most six pieces
// before reduction. Both federations must be non-empty.
void fed_t::intersectFedCore(const fed_t& other) {
  // Holds the other federation's record, so its member list stays valid while this one is
  // rewritten.
  const fed_t keep = other;
  makeUnique();
  const uint32_t n = record->dim;
  FedHeader accumulated{0, nullptr, 1, n};
  uint64_t reduced = 0;
  // Starts at the second member. The first is left for the end, when this federation's own nodes
  // can be used up without another copy.
  for (const MemberNode* g = keep.record->first->next; g != nullptr; g = g->next) {
    FedHeader piece{record->count, appendNodes(record->first, nullptr), 1, n};
    intersectDbmDedup(&piece, g->dbm);
    accumulated.first = concatNodes(accumulated.first, piece.first);
    accumulated.count += piece.count;
    // Members counted in reduced have already been compared with one another, so only the newly
    // appended piece is scanned against those before it.
    reduce(&accumulated, n, reduced);
    reduced = accumulated.count;
  }
  intersectDbmDedup(record, keep.record->first->dbm);
  // The reduced part must come in front, because the skip count passed to reduce refers to the
  // head of the list.
  record->first = concatNodes(accumulated.first, record->first);
  record->count += accumulated.count;
  reduce(record, n, reduced);
}

// --- Pairwise reduction --------------------------------------------------------------------------

namespace {

// True for a federation without members, which callers read as nothing being left uncovered.
bool everyMemberIncludedIn(const fed_t& fed, const raw_bound_t* zone, uint32_t n) {
  for (const MemberNode* m = fed.first(); m != nullptr; m = m->next) {
    if (!dbm_isSubsetEq(m->dbm.getMatrix(), zone, n)) return false;
  }
  return true;
}

// Whether the hull of i and j (in `hull`) adds no point to the header's federation.
bool hullIsCovered(const FedHeader* header, const MemberNode* i, const MemberNode* j,
                   const dbm_t& hull, uint32_t n, int mode) {
  // Starts from the hull and takes j away. If what remains lies inside i, the hull is exactly the
  // union of the two.
  fed_t rest(hull);
  rest.subtractRawCore(j->dbm.getMatrix(), n);
  const raw_bound_t* a = i->dbm.getMatrix();
  if (rest.isEmpty() || everyMemberIncludedIn(rest, a, n)) return true;
  // Mode 0 accepts only what the pair itself covers. The higher modes let other members fill the
  // gap: mode 1 drops a leftover piece only if one member contains it whole, while mode 2
  // subtracts each member and so also finds joint cover.
  if (mode == 0) return false;
  rest.subtractRawCore(a, n);
  for (const MemberNode* o = header->first; o != nullptr; o = o->next) {
    if (o == i || o == j) continue;
    if (mode == 1) {
      rest.dropIncludedMembers(o->dbm.getMatrix(), n);
    } else {
      if (rest.isEmpty()) return true;
      rest.subtractRawCore(o->dbm.getMatrix(), n);
    }
    if (rest.isEmpty()) return true;
  }
  return false;
}

}  // namespace

void fed_t::reduce(FedHeader* header, uint32_t n, uint64_t skip) {
  mergeReduce(header, n, skip, 0);
}

// Compares each member j after the first skip ones with each member i before it, then drops the
// included one or merges the two. Pairs within the skipped head are not compared, so the caller
// must have reduced them already. The pointers pi and pj address the links that lead to i and j,
// which is what allows removal from a singly linked list.
void fed_t::mergeReduce(FedHeader* h, uint32_t n, uint64_t skip, int mode, bool strictMergeTest) {
  if (h->count < 2) return;
  MemberNode** pj = &h->first;
  for (uint64_t s = 0; s < skip; ++s) {
    if (*pj == nullptr) return;
    pj = &(*pj)->next;
  }
  const bool strict = mode == 0 && strictMergeTest;
  MemberNode* j = *pj;
  while (j != nullptr) {
    if (j == h->first) {
      pj = &j->next;
      j = *pj;
      continue;
    }
    MemberNode** pi = &h->first;
    MemberNode* i = h->first;
    bool jRemoved = false;
    while (i != j) {
      if (n <= 1) {  // every zone of dimension 1 is the same zone
        removeNodeAfter(pj, h);
        jRemoved = true;
        break;
      }
      const detail::PairFacts facts =
          detail::comparePairs(i->dbm.getMatrix(), j->dbm.getMatrix(), n);
      // A pair separated by a gap can neither include nor merge, so the costly hull test is
      // avoided.
      if (facts.gap) {
        pi = &i->next;
        i = *pi;
        continue;
      }
      // Tested before the opposite inclusion, so if both hold, j goes and the earlier member
      // stays.
      if (facts.bInA) {
        removeNodeAfter(pj, h);
        jRemoved = true;
        break;
      }
      if (facts.aInB) {
        // When j directly follows i, pj points into node i, which is about to be released. It is
        // moved to the link before i, and that link leads to j after the removal.
        if (pj == &i->next) pj = pi;
        removeNodeAfter(pi, h);
        i = *pi;
        continue;
      }
      // The strict test wants all but at most two rows equal: with n = 4, at least two. Otherwise
      // one equal row is enough to try.
      const bool tryMerge = strict ? facts.equalRows + 2 >= n : facts.equalRows >= 1;
      if (tryMerge) {
        dbm_t hull = j->dbm;
        hull.convexUnion(i->dbm);
        if (hullIsCovered(h, i, j, hull, n, mode)) {
          j->dbm = hull;
          if (pj == &i->next) pj = pi;
          removeNodeAfter(pi, h);
          // The enlarged j may now include or merge with members that were passed over earlier, so
          // the scan starts again. Each restart has removed a member, so this comes to an end.
          pi = &h->first;
          i = h->first;
          continue;
        }
      }
      pi = &i->next;
      i = *pi;
    }
    if (jRemoved) {
      j = *pj;  // a new scan of i from the first member
    } else {
      pj = &j->next;
      j = *pj;
    }
  }
}

void fed_t::reduce(uint64_t skip) {
  // Fewer than two members leave nothing to compare, and returning here also avoids unsharing the
  // record for nothing.
  if (record->count < 2) return;
  makeUnique();
  reduce(record, record->dim, skip);
}

void fed_t::mergeReduce(uint64_t skip, int mode) {
  if (record->count < 2) return;
  makeUnique();
  mergeReduce(record, record->dim, skip, mode);
}

// --- Exact redundancy ----------------------------------------------------------------------------

void fed_t::removeRedundantMembers() {
  if (record->count < 2) return;
  makeUnique();
  const uint32_t n = record->dim;
  MemberNode** link = &record->first;
  MemberNode* r = record->first;
  while (r != nullptr) {
    *link = r->next;
    // From here until r is linked back, this federation stands for the others only, which is what
    // the two tests below rely on. The count has to follow the list.
    --record->count;
    if (record->count == 0) {
      r->next = nullptr;
      *link = r;
      record->count = 1;
      return;
    }
    if (everyMemberIncludedIn(*this, r->dbm.getMatrix(), n)) {
      // r is not in the list at this point, so it survives the release and becomes the sole
      // member.
      releaseMembers();
      r->next = nullptr;
      record->first = r;
      record->count = 1;
      return;
    }
    if (r->dbm.isSubsetOfFed(*this)) {
      releaseNode(r);
      if (record->count < 2) return;
      r = *link;
      continue;
    }
    // Still needed, so it goes back to its old place, and the order of the members that stay does
    // not change.
    r->next = *link;
    *link = r;
    ++record->count;
    link = &r->next;
    r = r->next;
  }
}

// --- Split extrapolation -------------------------------------------------------------------------

void fed_t::splitExtrapolateMax(const ClockConstraint* first, const ClockConstraint* last,
                                const int32_t* max) {
  if (isEmpty()) return;
  makeUnique();
  const uint32_t n = record->dim;
  for (const ClockConstraint* c = first; c != last; ++c) {
    for (MemberNode* m = record->first; m != nullptr; m = m->next) {
      // No cut is needed if the member lies wholly on one side. For a clock in [2,8] and the bound
      // 5 neither test holds, so it becomes [2,5] and (5,8]; for [2,4] the first test holds.
      if (c->bound >= m->dbm(c->i, c->j) || dbm_negateRaw(c->bound) >= m->dbm(c->j, c->i)) {
        continue;
      }
      MemberNode* inside = newNode(m->dbm, m->next);
      m->next = inside;
      ++record->count;
      inside->dbm.constrainBound(c->i, c->j, c->bound);
      m->dbm.constrainBound(c->j, c->i, dbm_negateRaw(c->bound));
      // Steps onto the new half so that the loop moves on to the next original member. Later
      // constraints visit both halves.
      m = inside;
    }
  }
  std::vector<ClockConstraint> sides;
  MemberNode** link = &record->first;
  while (*link != nullptr) {
    MemberNode* m = *link;
    // The sides are read before the extrapolation, because afterwards the wider zone may reach
    // across a constraint.
    sides.clear();
    for (const ClockConstraint* c = first; c != last; ++c)
      sides.push_back(m->dbm.orientConstraint(*c));
    dbm_extrapolateMax(writableMember(m), n, max);
    // Stops as soon as the zone is empty; the check below then unlinks it.
    for (auto side = sides.rbegin(); side != sides.rend() && !m->dbm.isEmpty(); ++side) {
      m->dbm.constrainBound(side->i, side->j, side->bound);
    }
    if (m->dbm.isEmpty()) {
      removeNodeAfter(link, record);
    } else {
      link = &m->next;
    }
  }
  // Pieces that were separate can overlap or coincide after widening, so the whole list is reduced
  // from its start.
  reduce(record, n, 0);
}

}  // namespace dbm
