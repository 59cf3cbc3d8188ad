/*
 * Turns each successor with a non-empty zone into single-member states and rewrites each of them
 * by sorting the elements of its scalarsets before passing it downstream. put() drives
 * canonicalize(), where sort() works out an order while only reading the state, and apply() then
 * carries it out as pairwise exchanges through swapElements(). The working permutations are shared
 * between calls and are the identity whenever canonicalize() starts on a scalarset, because
 * apply() turns them back while it uses them up. The system must be set before an exchange moves a
 * process.
 */
#include "storage/symmetry_filter.h"

#include <numeric>
#include <utility>

#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/variable.h"
#include "pipeline/property_keys.h"

namespace {

constexpr dbm::raw_bound_t kLessEqualZero = 1;

int32_t locationNumber(SymbolicState& state, int32_t process) {
  return state.getLocation(static_cast<uint32_t>(process))->getNumber();
}

}  // namespace

void SymmetryFilter::setProperty(const char* key, const void* value) {
  if (auto info = base::matchProperty(pipeline::kPropertyScalarsetInfo, key, value)) {
    scalarsets.clear();
    // A null record leaves no scalarsets, so canonicalize() then changes nothing.
    if (*info == nullptr) return;
    const auto& list = (*info)->getScalarsets();
    scalarsets.assign(list.begin(), list.end());
  } else if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  }
}

// canonicalize() reruns this only when the number of scalarsets differs, so after setting records
// of the same count but other sizes the caller must run it.
void SymmetryFilter::prepare() {
  permutations.clear();
  for (const ScalarsetInfo::Scalarset& s : scalarsets) {
    std::vector<int64_t> identity(static_cast<size_t>(s.size));
    std::iota(identity.begin(), identity.end(), 0);
    permutations.push_back(std::move(identity));
  }
}

bool SymmetryFilter::put(Successor* item) {
  if (item == nullptr) return true;
  // An empty zone has no first member to read below, so the successor goes on unchanged.
  if (item->state->zone.isEmpty()) return next->put(item);
  OwnedState state(item->state);
  bool answer = false;
  for (const dbm::MemberNode* m = state->zone.first()->next; m != nullptr; m = m->next) {
    OwnedState copy = state->cloneDiscrete();
    copy->zone.assignDbm(m->dbm);
    canonicalize(*copy);
    Successor piece;
    piece.state = copy.release();
    piece.edges = item->edges;
    // The call stands left of ||, so it runs even when an earlier piece was answered with true;
    // with the operands swapped, later pieces would be lost.
    answer = next->put(&piece) || answer;
  }
  // Taken out first, because assignDbm() replaces the federation that holds this member.
  const dbm::dbm_t first = state->zone.first()->dbm;
  state->zone.assignDbm(first);
  canonicalize(*state);
  // item->state still points at this state, so ownership is given up here before the downstream
  // stage receives it.
  state.release();
  return next->put(item) || answer;
}

void SymmetryFilter::canonicalize(SymbolicState& state) {
  if (permutations.size() != scalarsets.size()) prepare();
  for (size_t k = 0; k < scalarsets.size(); ++k) {
    sort(state, scalarsets[k], permutations[k]);
    apply(state, scalarsets[k], permutations[k]);
  }
}

// True means that second has to move ahead of first: locations 3 and 1 give true, since the lower
// number goes first. A full tie gives false, so sort() leaves tied neighbours alone.
bool SymmetryFilter::mustPrecede(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                                 int64_t first, int64_t second) const {
  const ScalarsetInfo::Element& a = set.elements[static_cast<size_t>(first)];
  const ScalarsetInfo::Element& b = set.elements[static_cast<size_t>(second)];
  for (size_t i = 0; i < a.processes.size() && i < b.processes.size(); ++i) {
    const int32_t la = locationNumber(state, a.processes[i]);
    const int32_t lb = locationNumber(state, b.processes[i]);
    if (la != lb) return lb < la;
  }
  const int32_t byVariables = compareByVariables(state, set, a, b);
  if (byVariables != 0) return byVariables < 0;
  return compareByClocks(state.zone.first()->dbm, a, b) < 0;
}

// Afterwards p[x] is the element that belongs at position x. The state stays untouched, so element
// numbers keep their meaning during all comparisons.
void SymmetryFilter::sort(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                          std::vector<int64_t>& p) const {
  // Cocktail shaker sort: few comparisons on the nearly sorted orders that successors have.
  auto exchange = [&](size_t x) {
    if (!mustPrecede(state, set, p[x], p[x + 1])) return false;
    std::swap(p[x], p[x + 1]);
    return true;
  };
  int64_t k = 1;
  int64_t l = static_cast<int64_t>(p.size());
  while (k < l) {
    bool exchanged = false;
    // exchange() is the left operand so that it runs for each pair, even once exchanged is true.
    for (int64_t m = k; m < l; ++m) exchanged = exchange(static_cast<size_t>(m - 1)) || exchanged;
    if (!exchanged) return;
    // The forward pass has just settled the last pair, so this one starts a pair lower: with four
    // elements it visits x = 1, 0 after 0, 1, 2. The indices are signed because l - 3 is -1 for
    // two elements.
    for (int64_t x = l - 3; x >= k - 1; --x) exchange(static_cast<size_t>(x));
    ++k;
    --l;
  }
}

void SymmetryFilter::apply(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                           std::vector<int64_t>& p) {
  // For p = {2, 0, 1}, elements 2 and 0 are exchanged and p becomes {0, 2, 1}; then 2 and 1 are
  // exchanged and p is the identity.
  for (size_t m = 0; m < p.size(); ++m) {
    if (p[m] == static_cast<int64_t>(m)) continue;
    // The search ends because p is a permutation whose positions below m already hold their own
    // numbers.
    size_t e = m + 1;
    while (p[e] != static_cast<int64_t>(m)) ++e;
    swapElements(state, set, set.elements[static_cast<size_t>(p[m])], set.elements[m]);
    p[e] = p[m];
    p[m] = static_cast<int64_t>(m);
  }
}

int32_t SymmetryFilter::compareByVariables(SymbolicState& state,
                                           const ScalarsetInfo::Scalarset& set,
                                           const ScalarsetInfo::Element& a,
                                           const ScalarsetInfo::Element& b) {
  const std::vector<Variable*>& data = set.dataVariables;
  const size_t pairs = std::min(a.variables.size(), b.variables.size());
  size_t d = 0;
  size_t i = 0;
  auto compare = [](int32_t x, int32_t y) { return x < y ? 1 : (y < x ? -1 : 0); };
  // Merges the two lists by variable id, so the variable with the lowest id that tells the
  // elements apart decides. Both lists must be in ascending id order.
  while (d < data.size() || i < pairs) {
    const bool dataFirst =
        i == pairs || (d < data.size() && data[d]->getId() < a.variables[i]->getId());
    const bool pairFirst =
        d == data.size() || (i < pairs && a.variables[i]->getId() < data[d]->getId());
    if (dataFirst) {
      // The element named by the data variable goes first; a value naming neither decides nothing.
      const int32_t v = data[d++]->getValue(state);
      if (v == a.id) return 1;
      if (v == b.id) return -1;
    } else if (pairFirst) {
      const int32_t r = compare(a.variables[i]->getValue(state), b.variables[i]->getValue(state));
      ++i;
      if (r != 0) return r;
    } else {
      // One variable is both a data variable and A's i-th: compare with B's under the exchange.
      int32_t other = b.variables[i]->getValue(state);
      // With ids 0 and 1, if A holds 1 and B holds 0, each names the other: B's 0 becomes 1 and
      // the pair ties.
      if (other == a.id) {
        other = static_cast<int32_t>(b.id);
      } else if (other == b.id) {
        other = static_cast<int32_t>(a.id);
      }
      const int32_t r = compare(a.variables[i]->getValue(state), other);
      ++d;
      ++i;
      if (r != 0) return r;
    }
  }
  return 0;
}

int32_t SymmetryFilter::compareByClocks(const dbm::dbm_t& zone, const ScalarsetInfo::Element& a,
                                        const ScalarsetInfo::Element& b) {
  if (zone.isEmpty()) return 0;
  const size_t pairs = std::min(a.clocks.size(), b.clocks.size());
  for (size_t i = 0; i < pairs; ++i) {
    const auto ca = static_cast<uint32_t>(a.clocks[i]);
    const auto cb = static_cast<uint32_t>(b.clocks[i]);
    // u bounds ca - cb from above and v bounds cb - ca. For a difference ca - cb in [0, 3], u lies
    // above kLessEqualZero and v equals it, so B goes first.
    const dbm::raw_bound_t u = zone(ca, cb);
    const dbm::raw_bound_t v = zone(cb, ca);
    if (u < kLessEqualZero) return 1;
    if (u == kLessEqualZero) {
      // Both bounds at zero mean equal clocks, which leaves the decision to the next pair.
      if (v != kLessEqualZero) return 1;
    } else if (v <= kLessEqualZero) {
      return -1;
    }
  }
  return 0;
}

void SymmetryFilter::swapElements(SymbolicState& state, const ScalarsetInfo::Scalarset& set,
                                  const ScalarsetInfo::Element& a,
                                  const ScalarsetInfo::Element& b) {
  const auto idA = static_cast<int32_t>(a.id);
  const auto idB = static_cast<int32_t>(b.id);
  for (Variable* d : set.dataVariables) {
    // Both tests use the value read here, so one just changed to idB is not changed back.
    const int32_t v = d->getValue(state);
    if (v == idA) {
      d->setValue(state, idB);
    } else if (v == idB) {
      d->setValue(state, idA);
    }
  }
  for (size_t i = 0; i < a.processes.size() && i < b.processes.size(); ++i) {
    const int32_t pa = a.processes[i];
    const int32_t pb = b.processes[i];
    // Both numbers are read before either location is written. They serve as indexes into the
    // other process's own location list, so paired processes must number their locations alike.
    const int32_t na = locationNumber(state, pa);
    const int32_t nb = locationNumber(state, pb);
    state.setLocation(static_cast<uint32_t>(pa),
                      system->getProcess(static_cast<uint64_t>(pa))->getLocations()[nb]);
    state.setLocation(static_cast<uint32_t>(pb),
                      system->getProcess(static_cast<uint64_t>(pb))->getLocations()[na]);
  }
  for (size_t i = 0; i < a.variables.size() && i < b.variables.size(); ++i) {
    const int32_t va = a.variables[i]->getValue(state);
    const int32_t vb = b.variables[i]->getValue(state);
    a.variables[i]->setValue(state, vb);
    b.variables[i]->setValue(state, va);
  }
  for (size_t i = 0; i < a.clocks.size() && i < b.clocks.size(); ++i) {
    state.zone.swapClocks(static_cast<uint32_t>(a.clocks[i]), static_cast<uint32_t>(b.clocks[i]));
  }
}
