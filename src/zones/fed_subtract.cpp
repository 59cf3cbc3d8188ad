// Exact federation subtraction: each member that meets the subtracted zone R is split along the
// constraints of R's cleaned minimal graph into pieces outside R, disjoint within the member.
// Also the predecessors after subtraction.
#include <alloca.h>

#include <cstdint>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/mingraph.h"

namespace dbm {

namespace {

// A split candidate: constraint (j, c) of R packed as j | (c << 16).
inline uint32_t packCandidate(uint32_t j, uint32_t c) { return j | (c << 16); }
// The row fills the low 16 bits and the column the rest, so both indices must stay below 65536.
// The pair (1, 2) packs to 1 + 2 * 65536 = 131073.
inline uint32_t candidateRow(uint32_t packed) { return packed & 0xffff; }
inline uint32_t candidateColumn(uint32_t packed) { return packed >> 16; }

constexpr int32_t kNoCandidateScore = 0x7fffffff;
// Below every finite score: an unbounded entry of the member is cut first.
constexpr int32_t kUnboundedScore = static_cast<int32_t>(0x80000002u);

// The score of cutting M along R's (j, c): how far M exceeds R there, or RAW_INFINITY when a
// path through a third clock already implies R's bound from tighter entries.
int64_t candidateScore(const raw_bound_t* r, const raw_bound_t* m, uint32_t n, uint32_t j,
                       uint32_t c) {
  // Setting the lowest bit on each raw bound ignores strictness, so a path counts only if its sum
  // is smaller than R's bound by a whole unit. For a bound of 5, the path 2 + 2 gives 11 - (5 + 5)
  // = 1 and counts; 2 + 3 gives 11 - (5 + 7) = -1 and doesn't. The sums use 64 bits because two
  // raw bounds can exceed 32.
  const int64_t rjc = r[j * n + c] | 1;
  for (uint32_t k = 0; k < n; ++k) {
    if (k == j || k == c) continue;
    const raw_bound_t rkc = r[k * n + c], mjk = m[j * n + k];
    if (!dbm_isInfinite(rkc) && !dbm_isInfinite(mjk) &&
        rjc - ((int64_t{mjk} | 1) + (int64_t{rkc} | 1)) >= 0) {
      return RAW_INFINITY;
    }
    // The same test with the roles turned: first R's step to k, then M's step on to c.
    const raw_bound_t rjk = r[j * n + k], mkc = m[k * n + c];
    if (!dbm_isInfinite(rjk) && !dbm_isInfinite(mkc) &&
        rjc - ((int64_t{rjk} | 1) + (int64_t{mkc} | 1)) >= 0) {
      return RAW_INFINITY;
    }
  }
  // The further M reaches beyond R, the lower the score, and the lowest wins. For R with x <= 3, a
  // member with x <= 5 scores 7 - 11 = -4 and one with x <= 9 scores 7 - 19 = -12.
  return rjc - m[j * n + c];
}

// Overwrites the node's link, so a caller walking a list must have saved the successor first.
void pushNodeFront(FedHeader* list, MemberNode* node) {
  node->next = list->first;
  list->first = node;
  ++list->count;
}

}  // namespace

// Takes over the node, which ends up in pieces or is released. Each turn picks one constraint of
// R, puts the part of M outside it into pieces and narrows M to the part inside. Later pieces come
// from the narrowed M, so no two overlap. For [0, 5] minus [2, 3] the pieces are x < 2 and then 3
// < x <= 5.
void fed_t::splitMember(MemberNode* node, const raw_bound_t* r, uint32_t n, const uint32_t* graph,
                        uint32_t constraints, FedHeader* pieces) {
  auto* candidates = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * (constraints + 1)));
  uint32_t count = 0;
  {
    const raw_bound_t* m = node->dbm.getMatrix();
    uint32_t seen = 0;
    // The loop stops after the given number of set bits, not at the matrix end, so the count must
    // match the graph. A bit's position is also the matrix index j * n + c.
    for (uint32_t bit = 0; seen < constraints; ++bit) {
      if (!dbm_testBit(graph, bit)) continue;
      ++seen;
      // Where R's bound is no tighter than M's, cutting along it would leave nothing outside.
      if (r[bit] < m[bit]) candidates[count++] = packCandidate(bit / n, bit % n);
    }
  }
  if (count == 0) {  // the member lies inside R
    releaseNode(node);
    return;
  }
  while (true) {
    int64_t best = kNoCandidateScore;
    uint32_t chosen = 0;
    // Read again each turn, because writableMember below may have moved M to another matrix.
    const raw_bound_t* m = node->dbm.getMatrix();
    for (uint32_t pos = 0; pos < count;) {
      const uint32_t j = candidateRow(candidates[pos]), c = candidateColumn(candidates[pos]);
      const raw_bound_t rjc = r[j * n + c];
      if (dbm_negateRaw(rjc) >= m[c * n + j]) {  // what is left of M misses R
        pushNodeFront(pieces, node);
        return;
      }
      if (rjc >= m[j * n + c]) {  // no longer cuts M
        // The last candidate moves into this place, so pos must not advance before it has been
        // examined too.
        candidates[pos] = candidates[--count];
        if (count == 0) {
          releaseNode(node);
          return;
        }
        continue;
      }
      // Once an unbounded entry is chosen, no more scores are needed, but the scan goes on: the
      // remaining candidates may still show that M misses R.
      if (best >= -RAW_FINITE_MAX) {
        int64_t score;
        if (dbm_isInfinite(m[j * n + c])) {
          score = kUnboundedScore;
        } else {
          score = candidateScore(r, m, n, j, c);
        }
        // Ties go to the candidate found first, which fixes the order of the pieces.
        if (score < best) {
          best = score;
          chosen = pos;
        }
      }
      ++pos;
    }
    const uint32_t j = candidateRow(candidates[chosen]), c = candidateColumn(candidates[chosen]);
    candidates[chosen] = candidates[--count];
    const raw_bound_t rjc = r[j * n + c];
    if (rjc >= m[j * n + c]) {
      if (count > 0) continue;
      releaseNode(node);
      return;
    }
    if (count == 0) {  // the last cut: M keeps the part outside it, the rest lies in R
      dbm_setBoundAndClose(writableMember(node), n, c, j, dbm_negateRaw(rjc));
      pushNodeFront(pieces, node);
      return;
    }
    // The copy for the outside part must be taken from M before M is narrowed below; afterwards
    // that part would be gone.
    MemberNode* outside = newNodeFromRaw(m, n, nullptr);
    dbm_setBoundAndClose(writableMember(outside), n, c, j, dbm_negateRaw(rjc));
    pushNodeFront(pieces, outside);
    dbm_setBoundAndClose(writableMember(node), n, j, c, rjc);
  }
}

// Needs a private header, and a matrix that stays alive while members are released. The member
// list is detached first and rebuilt in result, so an early return leaves the federation empty.
void fed_t::subtractRawCore(const raw_bound_t* r, uint32_t n) {
  if (n <= 1) {
    releaseMembers();
    return;
  }
  FedHeader result{0, nullptr, 1, n};
  const uint32_t words = dbm_bitMatrixWords(n);
  auto* graph = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * words));
  uint32_t constraints = 0;
  bool analysed = false;
  MemberNode* member = record->first;
  record->first = nullptr;
  record->count = 0;
  while (member != nullptr) {
    // Saved here because the node is relinked or released below.
    MemberNode* next = member->next;
    // Members that miss R are kept uncut. They are pushed to the front, so even a subtraction that
    // removes nothing reverses their order.
    if (!dbm_haveIntersection(member->dbm.getMatrix(), r, n)) {
      pushNodeFront(&result, member);
      member = next;
      continue;
    }
    // The minimal graph depends on R alone, so it is computed once, and only when a member meets
    // R.
    if (!analysed) {
      analysed = true;
      constraints = dbm_analyzeMinimalGraph(r, n, graph);
      constraints = dbm_cleanMinimalGraph(r, n, graph, constraints);
      if (constraints == 0) {  // R is every non-negative valuation
        releaseNodes(result.first);
        releaseNodes(member);
        return;
      }
    }
    FedHeader pieces{0, nullptr, 1, n};
    member->next = nullptr;
    splitMember(member, r, n, graph, constraints, &pieces);
    // Pieces of one member are disjoint, but different members may overlap, so new pieces can
    // include earlier ones or be included in them.
    removeMutuallyIncluded(&result, &pieces);
    concatShorterFirst(&result, &pieces);
    member = next;
  }
  record->first = result.first;
  record->count = result.count;
}

void fed_t::subtractRaw(const raw_bound_t* matrix) {
  if (isEmpty()) return;
  if (record->dim == 1) {
    setEmpty();
    return;
  }
  // The matrix may belong to one of this federation's members. This handle isn't read again, but
  // it must live until the subtraction ends, or releasing that member would free the matrix in
  // use.
  const dbm_t held = holdMember(matrix);
  makeUnique();
  subtractRawCore(matrix, record->dim);
}

void fed_t::subtractDbm(const dbm_t& zone) {
  if (isEmpty() || zone.isEmpty()) return;
  if (record->dim == 1) {
    setEmpty();
    return;
  }
  const dbm_t keep = zone;  // the zone may be one of the members split below
  makeUnique();
  subtractRawCore(keep.getMatrix(), record->dim);
}

void fed_t::subtractFed(const fed_t& other) {
  // Two handles on one header hold the same set, so the difference is empty without any splitting.
  if (record == other.record) {
    setEmpty();
    return;
  }
  if (other.size() == 1) {
    subtractDbm(other.record->first->dbm);
    return;
  }
  if (isEmpty() || other.isEmpty()) return;
  // Keeps the other's member list alive while it is walked. Subtracting the members one after
  // another removes their union: [0, 5] minus [0, 1] and [4, 5] becomes 1 < x <= 5 and then 1 < x
  // < 4.
  const fed_t keep = other;
  makeUnique();
  for (const MemberNode* m = keep.record->first; m != nullptr && !isEmpty(); m = m->next) {
    subtractRawCore(m->dbm.getMatrix(), record->dim);
  }
}

void fed_t::subtractDbmRaw(fed_t& out, const dbm_t& zone, const raw_bound_t* matrix) {
  const uint32_t n = zone.getDimension();
  // The result is built apart and swapped in last, so the operands may belong to out. It stays
  // empty in dimension 1 and when R has no constraint left after cleaning.
  fed_t result(n);
  if (!zone.isEmpty() && n > 1) {
    if (!dbm_haveIntersection(zone.getMatrix(), matrix, n)) {
      result.assignDbm(zone);
    } else {
      const uint32_t words = dbm_bitMatrixWords(n);
      auto* graph = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * words));
      uint32_t constraints = dbm_analyzeMinimalGraph(matrix, n, graph);
      constraints = dbm_cleanMinimalGraph(matrix, n, graph, constraints);
      if (constraints > 0) {
        FedHeader* h = result.record;
        splitMember(newNode(zone, nullptr), matrix, n, graph, constraints, h);
      }
    }
  }
  out.swap(result);
}

void fed_t::subtractDbmDbm(fed_t& out, const dbm_t& zone, const dbm_t& other) {
  if (other.isEmpty()) {
    fed_t result(zone);
    out.swap(result);
    return;
  }
  const dbm_t keep = other;
  subtractDbmRaw(out, zone, keep.getMatrix());
}

void fed_t::subtractRawRaw(fed_t& out, const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  fed_t result(n);
  if (n >= 2) {
    if (!dbm_haveIntersection(a, b, n)) {
      result.assignRaw(a);
    } else {
      subtractDbmRaw(result, dbm_t(a, n), b);
    }
  }
  out.swap(result);
}

void fed_t::pastMinusRaw(const raw_bound_t* matrix) {
  if (isEmpty()) return;
  const uint32_t n = record->dim;
  // The subtraction is skipped when some member reaches above R, since the predecessors then come
  // out the same: [2, 6] minus [0, 3] keeps x = 6, and going back from there gives x <= 6 either
  // way.
  if (n >= 2 && !someMemberAboveRaw(matrix, n)) {
    const dbm_t held = holdMember(matrix);
    makeUnique();
    subtractRawCore(matrix, n);
  }
  past();
}

void fed_t::pastMinusDbm(const dbm_t& zone) {
  if (isEmpty()) return;
  if (zone.isEmpty()) {
    past();
    return;
  }
  const dbm_t keep = zone;
  pastMinusRaw(keep.getMatrix());
}

void fed_t::pastMinusFed(const fed_t& other) {
  if (isEmpty()) return;
  if (other.isEmpty()) {
    past();
    return;
  }
  const fed_t keep = other;
  makeUnique();
  const uint32_t n = record->dim;
  for (const MemberNode* b = keep.record->first; b != nullptr; b = b->next) {
    // Tested against what is left after the earlier subtractions, not against the federation as it
    // was at the start.
    if (n >= 2 && !someMemberAboveRaw(b->dbm.getMatrix(), n)) {
      subtractRawCore(b->dbm.getMatrix(), n);
      if (isEmpty()) return;
    }
  }
  past();
}

}  // namespace dbm
