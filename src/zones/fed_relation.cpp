// Federation relations: exact inclusion and relation by subtraction, tried only after the cheap
// member-wise tests, and the member-wise relations themselves.
#include <algorithm>
#include <vector>

#include "zones/dbm.h"
#include "zones/fed.h"

namespace dbm {

namespace {

Relation makeRelation(bool subset, bool superset) {
  // The two answers are independent bits: both set mean equality and neither means unrelated.
  return static_cast<Relation>((subset ? Subset : 0) | (superset ? Superset : 0));
}

}  // namespace

// Subtracts the members of cover from pieces one at a time and succeeds once nothing is left. The
// pieces are used up by this, so callers must pass a federation they no longer need.
bool fed_t::isCoveredBy(fed_t& pieces, const fed_t& cover) {
  if (pieces.isEmpty()) return true;
  // Keeps the cover's member list alive and unchanged in case it shares its record with pieces.
  const fed_t keep = cover;
  pieces.makeUnique();
  const uint32_t n = pieces.record->dim;
  for (const MemberNode* m = keep.record->first; m != nullptr; m = m->next) {
    pieces.subtractRawCore(m->dbm.getMatrix(), n);
    if (pieces.isEmpty()) return true;
    // A piece that meets none of the members still to come is never removed.
    for (const MemberNode* p = pieces.record->first; p != nullptr; p = p->next) {
      const MemberNode* o = m->next;
      while (o != nullptr && !dbm_haveIntersection(p->dbm.getMatrix(), o->dbm.getMatrix(), n)) {
        o = o->next;
      }
      // One such piece settles the answer, so the remaining subtractions are saved. After the last
      // member of the cover there is none still to come, and any leftover piece ends here.
      if (o == nullptr) return false;
    }
  }
  // Reached only when the cover has no members, because the last pass of the loop always returns.
  // The pieces are not empty then, so the result is false.
  return pieces.isEmpty();
}

// The cheap answers come first: shared record, empty sides, then inclusion in the other's first
// member. Only when these fail does the exact test run on each member.
bool fed_t::isSubsetOf(const fed_t& other) const {
  if (isEmpty() || record == other.record) return true;
  if (other.isEmpty()) return false;
  if (record->count == 1) return record->first->dbm.isSubsetOfFed(other);
  if (approxRelationRaw(other.record->first->dbm.getMatrix(), record->dim) & Subset) return true;
  // With a single member on the other side the test above was already exact, so its failure is
  // final.
  if (other.record->count == 1) return false;
  // Member by member, each tried against single members first: the same answer as subtracting
  // the other federation from this one, with far fewer pieces alive at a time.
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (!m->dbm.isSubsetOfFed(other)) return false;
  }
  return true;
}

Relation fed_t::relation(const fed_t& other) const {
  if (record == other.record) return Equal;
  if (record->dim != other.record->dim) return Different;
  // Two exact inclusion tests, one in each direction. Each may need subtraction, which makes this
  // much dearer than approxRelation.
  return makeRelation(isSubsetOf(other), other.isSubsetOf(*this));
}

Relation fed_t::relationDbm(const dbm_t& zone) const {
  if (record->dim != zone.getDimension()) return Different;
  return makeRelation(isSubsetOfDbm(zone), zone.isSubsetOfFed(*this));
}

Relation fed_t::relationRaw(const raw_bound_t* matrix, uint32_t n) const {
  if (record->dim != n) return Different;
  return makeRelation(isSubsetOfRaw(matrix, n), rawIsSubsetOf(matrix, n, *this));
}

// Exact, because a union lies in a zone just when each of its members does. An empty federation
// gives true.
bool fed_t::isSubsetOfRaw(const raw_bound_t* matrix, uint32_t n) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (!dbm_isSubsetEq(m->dbm.getMatrix(), matrix, n)) return false;
  }
  return true;
}

bool fed_t::isSubsetOfDbm(const dbm_t& zone) const {
  if (isEmpty()) return true;
  // This federation has members by now, and they cannot lie in an empty zone.
  if (zone.isEmpty()) return false;
  return isSubsetOfRaw(zone.getMatrix(), record->dim);
}

bool fed_t::rawIsSubsetOf(const raw_bound_t* matrix, uint32_t n, const fed_t& fed) {
  if (fed.isEmpty()) return false;
  // In dimension 1 there is only one zone, so any member of the non-empty federation includes it.
  // Otherwise a single including member saves the subtraction.
  if (n < 2 || fed.someMemberIncludesRaw(matrix, n)) return true;
  if (fed.size() == 1) return false;
  // isCoveredBy destroys its first argument, so the matrix is wrapped in a federation of its own.
  fed_t rest(matrix, n);
  return isCoveredBy(rest, fed);
}

// Compares member with member and never subtracts, so it can miss an inclusion that needs several
// members together. For [0,4] against [0,2] and [2,4] it reports Superset, although the sets are
// equal.
Relation fed_t::approxRelation(const fed_t& other) const {
  if (record == other.record) return Equal;
  if (record->dim != other.record->dim) return Different;
  if (isEmpty()) return other.isEmpty() ? Equal : Subset;
  if (other.isEmpty()) return Superset;
  if (other.record->count == 1) {
    return approxRelationRaw(other.record->first->dbm.getMatrix(), record->dim);
  }
  const uint32_t n = record->dim;
  const uint64_t countF = record->count, countG = other.record->count;
  // Bit 2 of word i: member i of this lies in some member of the other; bit 1 of word j: member
  // j of the other lies in some member of this.
  std::vector<uint8_t> flags(std::max(countF, countG), 0);
  uint64_t i = 0;
  for (const MemberNode* a = record->first; a != nullptr; a = a->next, ++i) {
    uint64_t j = 0;
    for (const MemberNode* b = other.record->first; b != nullptr; b = b->next, ++j) {
      // Once both facts are known, comparing this pair can add nothing.
      if ((flags[i] & Subset) && (flags[j] & Superset)) continue;
      const Relation r = dbm_relation(a->dbm.getMatrix(), b->dbm.getMatrix(), n);
      flags[i] |= r & Subset;
      flags[j] |= r & Superset;
    }
  }
  bool subset = true, superset = true;
  for (uint64_t k = 0; k < countF; ++k) subset = subset && (flags[k] & Subset);
  for (uint64_t k = 0; k < countG; ++k) superset = superset && (flags[k] & Superset);
  return makeRelation(subset, superset);
}

// The two directions differ in strength. Being a subset needs every member inside the zone and is
// exact, while superset is reported only if one member alone contains the zone.
Relation fed_t::approxRelationRaw(const raw_bound_t* matrix, uint32_t n) const {
  if (isEmpty()) return Subset;
  // With one member, the relation between the two matrices is the whole answer in both directions.
  if (record->count == 1) return dbm_relation(record->first->dbm.getMatrix(), matrix, n);
  bool subset = true, superset = false;
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    const Relation r = dbm_relation(m->dbm.getMatrix(), matrix, n);
    subset = subset && (r & Subset);
    superset = superset || (r & Superset);
  }
  return makeRelation(subset, superset);
}

Relation fed_t::approxRelationRawDim(const raw_bound_t* matrix, uint32_t n) const {
  if (n != record->dim) return Different;
  if (isEmpty()) return Subset;
  return approxRelationRaw(matrix, n);
}

Relation fed_t::approxRelationDbm(const dbm_t& zone) const {
  if (record->dim != zone.getDimension()) return Different;
  // Handles the empty cases before a matrix is read: two empty sets are equal, and an empty zone
  // lies in any federation.
  if (isEmpty()) return zone.isEmpty() ? Equal : Subset;
  if (zone.isEmpty()) return Superset;
  return approxRelationRaw(zone.getMatrix(), record->dim);
}

bool fed_t::someMemberIncludes(const dbm_t& zone) const {
  // The empty zone is included in everything, so this must come before the test for an empty
  // federation.
  if (zone.isEmpty()) return true;
  if (isEmpty()) return false;
  return someMemberIncludesRaw(zone.getMatrix(), record->dim);
}

bool fed_t::someMemberIncludesRaw(const raw_bound_t* matrix, uint32_t n) const {
  for (const MemberNode* m = record->first; m != nullptr; m = m->next) {
    if (dbm_isSubsetEq(matrix, m->dbm.getMatrix(), n)) return true;
  }
  return false;
}

// Drops the members that lie inside a single member of the other federation. A member covered only
// by several of them together stays, so this is weaker than subtraction.
void fed_t::removeIncludedInFed(const fed_t& other) {
  // Each member includes itself, so against the same record nothing would remain.
  if (record == other.record) {
    setEmpty();
    return;
  }
  if (other.isEmpty()) return;
  const fed_t keep = other;
  makeUnique();
  const uint32_t n = record->dim;
  MemberNode** link = &record->first;
  while (*link != nullptr) {
    const dbm_t& member = (*link)->dbm;
    if (member.isEmpty() || (keep.approxRelationRaw(member.getMatrix(), n) & Superset)) {
      // The link now leads to the following member, so it must not be advanced here or that member
      // would be passed over.
      removeNodeAfter(link, record);
    } else {
      link = &(*link)->next;
    }
  }
}

}  // namespace dbm
