// The clustered reductions: greedy hull-based merging of members, re-expression of a federation
// as its hull minus holes, and the reduction of groups of touching members one group at a time.
// They change the header in place; the set of points never changes.
#include <vector>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/fed_pair.h"

namespace dbm {

namespace {

// Moves list's members to the end of the header's list.
void appendList(FedHeader* h, FedHeader* list) {
  // The nodes change owner and are not copied, so list has to be emptied afterwards or both
  // headers would hold them.
  h->first = fed_t::concatNodes(h->first, list->first);
  h->count += list->count;
  list->first = nullptr;
  list->count = 0;
}

void unlinkNode(MemberNode** link, FedHeader* h) {
  *link = (*link)->next;
  --h->count;
}

void pushNodeFront(FedHeader* list, MemberNode* node) {
  node->next = list->first;
  list->first = node;
  ++list->count;
}

// zone minus every member of the list from `members` on, stopping once nothing is left.
fed_t zoneMinus(const dbm_t& zone, const MemberNode* members) {
  fed_t rest(zone);
  for (; members != nullptr && !rest.isEmpty(); members = members->next) {
    rest.subtractDbm(members->dbm);
  }
  return rest;
}

}  // namespace

// Takes each seed a in turn: later members are dropped, merged into it exactly, or gathered in V
// while hull grows over them; then a and V keep whichever form has fewer members. The header is
// edited in place, so no other handle may share it.
void fed_t::clusterMerge(fed_t& fed) {
  FedHeader* h = fed.record;
  const uint32_t n = h->dim;
  if (h->count < 2) return;
  fed_t group(n);
  FedHeader* v = group.record;
  MemberNode** cursor = &h->first;
  while (*cursor != nullptr) {
    MemberNode* a = *cursor;
    dbm_t hull = a->dbm;
    bool seedRemoved = false;
    MemberNode** link = &a->next;
    while (*link != nullptr) {
      MemberNode* b = *link;
      const detail::PairFacts facts =
          detail::comparePairs(a->dbm.getMatrix(), b->dbm.getMatrix(), n);
      if (facts.gap) {
        link = &b->next;
      } else if (facts.aInB) {
        removeNodeAfter(cursor, h);
        appendList(h, v);
        seedRemoved = true;
        break;
      } else if (facts.bInA) {
        removeNodeAfter(link, h);
      } else {
        bool merged = false;
        // The hull may replace the pair only if nothing remains once both are taken out of it. For
        // one clock, [0,1] and [1,2] have the hull [0,2] and an empty rest, so they merge.
        if (facts.equalRows > 0) {
          dbm_t pairHull = a->dbm;
          pairHull.convexUnion(b->dbm);
          fed_t rest(pairHull);
          rest.subtractDbm(a->dbm);
          rest.subtractDbm(b->dbm);
          if (rest.isEmpty()) {
            a->dbm = pairHull;
            removeNodeAfter(link, h);
            // The seed has grown, so the members set aside in V return to the list and the scan
            // restarts: they may now lie inside it or merge with it.
            appendList(h, v);
            hull = a->dbm;
            link = &a->next;
            merged = true;
          }
        }
        if (!merged) {
          if (facts.equalRows > 0 || facts.singleEqual) {
            hull.convexUnion(b->dbm);
            unlinkNode(link, h);
            pushNodeFront(v, b);
          } else {
            link = &b->next;
          }
        }
      }
    }
    if (seedRemoved) continue;
    if (v->count == 0) {
      cursor = &a->next;
      continue;
    }
    // Take in whatever else the hull covers, then see whether the hull is exactly a ∪ V.
    for (MemberNode** l = &a->next; *l != nullptr;) {
      MemberNode* m = *l;
      if (dbm_isSubsetEq(m->dbm.getMatrix(), hull.getMatrix(), n)) {
        unlinkNode(l, h);
        pushNodeFront(v, m);
      } else {
        l = &m->next;
      }
    }
    reduce(v, n, 0);
    fed_t holes(hull);
    holes.subtractDbm(a->dbm);
    for (const MemberNode* m = v->first; m != nullptr && !holes.isEmpty(); m = m->next) {
      holes.subtractDbm(m->dbm);
    }
    // At least one member moved into V and is released here, so each retry of the seed starts with
    // a shorter list and the repetition ends.
    if (holes.isEmpty()) {
      a->dbm = hull;
      releaseNodes(v->first);
      v->first = nullptr;
      v->count = 0;
      if (h->count == 1) return;
      continue;  // the same seed again, now holding the hull
    }
    holes.reduce();
    // Taking the holes out of the hull gives the same points as a and V, split differently.
    fed_t covered = zoneMinus(hull, holes.first());
    covered.reduce();
    // V does not count the seed, so covered wins only when it is strictly smaller than both
    // together: with 3 members in V, a covered of 3 replaces 4 zones, but one of 4 does not.
    if (v->count < covered.size()) {
      v->first = newNode(a->dbm, v->first);
      ++v->count;
      group.removeRedundantMembers();
      v = group.record;
      // The same block at the front means the seed's copy survived; the copy is dropped and the
      // original keeps its place. Otherwise the seed was redundant and leaves the list.
      if (v->first->dbm.block() == a->dbm.block()) {
        removeNodeAfter(&v->first, v);
        cursor = &a->next;
      } else {
        removeNodeAfter(cursor, h);
      }
      appendList(h, v);
    } else {
      removeNodeAfter(cursor, h);
      releaseNodes(v->first);
      v->first = nullptr;
      v->count = 0;
      // appendList empties the header it takes from, so covered must not share its own.
      covered.makeUnique();
      appendList(h, covered.record);
    }
  }
}

void fed_t::reduceByHull(fed_t& fed) {
  FedHeader* h = fed.record;
  if (h->count < 2) return;
  dbm_t hull = h->first->dbm;
  for (const MemberNode* m = h->first->next; m != nullptr; m = m->next) hull.convexUnion(m->dbm);
  fed_t holes(hull);
  holes.subtractFed(fed);
  // The federation is untouched until the final swap, so every early return leaves it as it was.
  // With 2 members, more than 10 holes end the attempt here.
  if (5 * h->count < holes.size()) return;
  holes.reduce();
  if (holes.size() > h->count) return;
  fed_t rebuilt(hull);
  rebuilt.subtractFed(holes);
  if (rebuilt.size() >= 3 * (h->count + holes.size())) return;
  rebuilt.reduce();
  if (rebuilt.size() >= h->count) return;
  rebuilt.makeUnique();
  FedHeader* r = rebuilt.record;
  std::swap(h->first, r->first);
  std::swap(h->count, r->count);
}

void fed_t::partitionReduce(fed_t& fed) {
  FedHeader* h = fed.record;
  const uint32_t n = h->dim;
  if (h->count == 2) {
    clusterMerge(fed);
    return;
  }
  if (h->count < 2) return;
  FedHeader accumulated{0, nullptr, 1, n};
  std::vector<raw_bound_t> scratch(size_t{n} * n);
  while (h->first != nullptr) {
    fed_t group(n);
    FedHeader* g = group.record;
    MemberNode* seed = h->first;
    unlinkNode(&h->first, h);
    seed->next = nullptr;
    g->first = seed;
    g->count = 1;
    MemberNode* lastInserted = seed;
    // The list grows while it is walked: new members go in at its tail and are visited later, so
    // the group also takes in members that touch the seed only through others. [0,1], [1,2] and
    // [5,6] form two groups.
    for (MemberNode* d = g->first; d != nullptr; d = d->next) {
      for (MemberNode** link = &h->first; *link != nullptr;) {
        MemberNode* f = *link;
        if (dbm_relaxedIntersection(scratch.data(), d->dbm.getMatrix(), f->dbm.getMatrix(), n)) {
          unlinkNode(link, h);
          f->next = lastInserted->next;
          lastInserted->next = f;
          lastInserted = f;
          ++g->count;
        } else {
          link = &f->next;
        }
      }
    }
    clusterMerge(group);
    reduceByHull(group);
    concatShorterFirst(&accumulated, group.record);
  }
  // Every member has left h by now, so overwriting its list loses nothing.
  h->first = accumulated.first;
  h->count = accumulated.count;
}

}  // namespace dbm
