// Predecessors that avoid a zone or federation (the points from which time can elapse into a
// goal without passing through a forbidden set, optionally inside an invariant), the inclusion
// test in such predecessors, and the weak upper and lower boundaries of a federation.
#include "zones/dbm.h"
#include "zones/fed.h"

namespace dbm {

namespace {

// past(zone) within the invariant, as a handle.
dbm_t pastWithin(const dbm_t& zone, const raw_bound_t* invariant) {
  dbm_t result = zone;
  if (result.isEmpty()) return result;
  result.past();
  if (invariant != nullptr) result.intersectRaw(invariant);
  return result;
}

// The goal member's avoiding predecessors with respect to one bad zone b, given A = past(g) within
// the invariant (A meets b) and Z = past(b) within the invariant: (A - Z) together with
// past((Z ∩ g) - b) within the invariant, reduced.
fed_t avoidOne(const dbm_t& a, const dbm_t& g, const dbm_t& b, const dbm_t& z,
               const raw_bound_t* invariant) {
  fed_t pieces(a);
  pieces.subtractDbm(z);
  fed_t through(z);
  through.intersectDbm(g);
  through.subtractDbm(b);
  through.past();
  if (invariant != nullptr && !through.isEmpty()) through.intersectRaw(invariant);
  const uint64_t skip = pieces.size();
  pieces.appendMove(through);
  pieces.reduce(skip);
  return pieces;
}

void pastWithinFed(fed_t& goal, const raw_bound_t* invariant) {
  goal.past();
  if (invariant != nullptr) goal.intersectRaw(invariant);
}

void appendReduced(fed_t& result, fed_t& part) {
  const uint64_t skip = result.size();
  result.appendMove(part);
  result.reduce(skip);
}

}  // namespace

void fed_t::pastAvoidingDbm(fed_t& goal, const dbm_t& bad, const raw_bound_t* invariant) {
  if (bad.isEmpty()) {
    pastWithinFed(goal, invariant);
    return;
  }
  if (goal.isEmpty()) return;
  const fed_t source = goal;
  const dbm_t b = bad;
  dbm_t z = b;
  bool zReady = false;
  fed_t result(goal.getDimension());
  for (const MemberNode* g = source.first(); g != nullptr; g = g->next) {
    const dbm_t a = pastWithin(g->dbm, invariant);
    fed_t part(a);
    if (a.intersects(b)) {
      if (!zReady) {
        z = pastWithin(b, invariant);
        zReady = true;
      }
      part = avoidOne(a, g->dbm, b, z, invariant);
    }
    appendReduced(result, part);
  }
  goal.swap(result);
}

void fed_t::pastAvoiding(fed_t& goal, const fed_t& bad, const raw_bound_t* invariant) {
  if (goal.header() == bad.header()) {
    goal.setEmpty();
    return;
  }
  if (bad.size() == 1) {
    pastAvoidingDbm(goal, bad.first()->dbm, invariant);
    return;
  }
  if (bad.isEmpty()) {
    pastWithinFed(goal, invariant);
    return;
  }
  if (goal.isEmpty()) return;
  const fed_t source = goal, forbidden = bad;
  fed_t result(goal.getDimension());
  for (const MemberNode* g = source.first(); g != nullptr; g = g->next) {
    const dbm_t a = pastWithin(g->dbm, invariant);
    fed_t part(a);
    const MemberNode* b = forbidden.first();
    if (a.intersects(b->dbm))
      part = avoidOne(a, g->dbm, b->dbm, pastWithin(b->dbm, invariant), invariant);
    for (b = b->next; b != nullptr && !part.isEmpty(); b = b->next) {
      if (!a.intersects(b->dbm)) continue;
      const fed_t other = avoidOne(a, g->dbm, b->dbm, pastWithin(b->dbm, invariant), invariant);
      if (other.isEmpty()) {
        part.setEmpty();
      } else {
        part.intersectFedCore(other);
      }
    }
    appendReduced(result, part);
  }
  goal.swap(result);
}

void fed_t::pastAvoidingRaw(fed_t& goal, const raw_bound_t* bad, uint32_t n,
                            const raw_bound_t* invariant) {
  if (goal.isEmpty()) return;
  pastAvoidingDbm(goal, dbm_t(bad, n), invariant);
}

bool fed_t::isSubsetOfPastAvoiding(const fed_t& p, const fed_t& goal, const fed_t& bad) {
  if (p.isEmpty()) return true;
  if (goal.isEmpty() || goal.header() == bad.header()) return false;
  fed_t pastGoal = goal;
  pastGoal.past();
  const Relation a = p.approxRelation(pastGoal);
  if (bad.isEmpty() || !(a & Subset)) return (a & Subset) != 0;
  // pastGoal minus past(b), with the predecessors of the goal's part in past(b) that avoid b.
  auto avoiding = [&](const dbm_t& b) {
    dbm_t z = b;
    z.past();
    fed_t inside = goal;
    inside.intersectDbm(z);
    fed_t result = pastGoal;
    result.subtractDbm(z);
    if (!inside.isEmpty()) {
      inside.subtractDbm(b);
      inside.past();
      result.unionMove(inside);
    }
    return result;
  };
  const MemberNode* b = bad.first();
  fed_t e = avoiding(b->dbm);
  if (b->next != nullptr && (p.approxRelation(e) & Subset)) {
    for (b = b->next; b != nullptr && !e.isEmpty(); b = b->next) {
      const fed_t h = avoiding(b->dbm);
      if (!(p.approxRelation(h) & Subset)) return false;
      e.intersectFed(h);
      if (b->next == nullptr) return p.isSubsetOf(e);
    }
    return false;
  }
  return bad.size() == 1 && p.isSubsetOf(e);
}

namespace {

// The faces of every member where a weak bound of the chosen side is reached, minus the members
// with that side made strict.
void boundary(fed_t& out, const fed_t& source, bool upper) {
  const uint32_t n = source.getDimension();
  fed_t result(n);
  for (const MemberNode* m = source.first(); m != nullptr; m = m->next) {
    fed_t faces(n);
    for (uint32_t k = 1; k < n; ++k) {
      const raw_bound_t bound = upper ? m->dbm(k, 0) : m->dbm(0, k);
      if (!dbm_isWeak(bound)) continue;
      dbm_t face = m->dbm;
      // x_k >= c on the face of x_k <= c, x_k <= c on the face of x_k >= c.
      const bool nonEmpty =
          upper ? face.constrainBound(0, k, 2 - bound) : face.constrainBound(k, 0, 2 - bound);
      if (nonEmpty) faces.pushFront(face);
    }
    appendReduced(result, faces);
  }
  if (source.size() > 1) {
    for (const MemberNode* m = source.first(); m != nullptr && !result.isEmpty(); m = m->next) {
      dbm_t open = m->dbm;
      const bool nonEmpty = upper ? open.strictUpperBounds() : open.strictLowerBounds();
      if (nonEmpty) result.subtractDbm(open);
    }
  }
  out.swap(result);
}

}  // namespace

void fed_t::upperBoundary(fed_t& out, const fed_t& source) {
  if (source.isEmpty()) {
    out = source;
    return;
  }
  if (source.getDimension() < 2) {
    out = fed_t(source.getDimension());
    return;
  }
  boundary(out, source, true);
}

void fed_t::lowerBoundary(fed_t& out, const fed_t& source) {
  if (source.isEmpty() || source.getDimension() < 2) {
    out = source;
    return;
  }
  boundary(out, source, false);
}

}  // namespace dbm
