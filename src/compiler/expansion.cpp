// Compile-time expansions of the parsed model: edge selects unfolded into one edge per value
// combination, the clock part of a guard, input/output declarations and priority channel sets.
#include "compiler/compiler.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

// Stores a copy of each unfolding, so the results outlive the record that forEachSelectUnfolding
// refills. An edge without selects gives a deque with that one edge.
std::deque<QELT::edge_t> Compiler::unfoldEdgeSelect(const QELT::edge_t& edge) {
  std::deque<QELT::edge_t> edges;
  forEachSelectUnfolding(edge, [&](const QELT::edge_t& concrete) { edges.push_back(concrete); });
  return edges;
}

// Puts each combination from forEachSelectCombination into the four labels of the edge, in place
// of the select symbols. The reference handed to `each` holds its contents only during the call:
// the next combination overwrites the record, so a caller that keeps the edge must copy it.
void Compiler::forEachSelectUnfolding(const QELT::edge_t& edge,
                                      const std::function<void(const QELT::edge_t&)>& each) {
  const QELT::frame_t& select = edge.select;
  const uint32_t n = select.empty() ? 0 : select.getSize();
  if (n == 0) {
    each(edge);
    return;
  }
  // One record is filled again for every combination: only its labels and values change.
  QELT::edge_t concrete = edge;
  forEachSelectCombination(edge, [&](const std::vector<int32_t>& values) {
    // The labels start again from the original edge: the previous round has already replaced the
    // select symbols in the record, and a new value would find nothing to replace.
    concrete.guard = edge.guard;
    concrete.assign = edge.assign;
    concrete.sync = edge.sync;
    concrete.prob = edge.prob;
    concrete.selectValues = values;
    // The new values are the last n entries, after those the edge already carried. With one
    // carried value and n = 2 there are three entries, so offset is 1 and symbol k takes entry 1 +
    // k.
    const size_t offset = values.size() - n;
    for (uint32_t k = 0; k < n; ++k) {
      const QELT::symbol_t s = select[static_cast<int32_t>(k)];
      concrete.guard = substituteSymbol(concrete.guard, s, values[offset + k]);
      concrete.assign = substituteSymbol(concrete.assign, s, values[offset + k]);
      concrete.sync = substituteSymbol(concrete.sync, s, values[offset + k]);
      concrete.prob = substituteSymbol(concrete.prob, s, values[offset + k]);
    }
    each(concrete);
  });
}

// Counts like an odometer whose first digit turns fastest: ranges [0, 1] and [5, 6] give (0, 5),
// (1, 5), (0, 6), (1, 6). Without selects, `each` is called once with the carried values alone.
void Compiler::forEachSelectCombination(
    const QELT::edge_t& edge, const std::function<void(const std::vector<int32_t>&)>& each) {
  const QELT::frame_t& select = edge.select;
  const uint32_t n = select.empty() ? 0 : select.getSize();
  std::vector<int32_t> lo(n), hi(n), current(n);
  uint64_t combinations = 1;
  for (uint32_t k = 0; k < n; ++k) {
    std::tie(lo[k], hi[k]) = evaluateRange(select[static_cast<int32_t>(k)].getType());
    current[k] = lo[k];
    if (hi[k] >= lo[k]) {
      // The width needs 64 bits: a range over all of int32_t has 2^32 members.
      combinations = saturatingProduct(combinations, uint64_t(int64_t(hi[k]) - lo[k] + 1));
    }
  }
  // Each combination becomes an edge of its own: at least this much once compiled.
  constexpr uint64_t kBytesPerEdge = 1024;
  // Charged for the whole product before the first combination is handed out, not edge by edge.
  memoryBudget.charge(combinations, kBytesPerEdge);
  std::vector<int32_t> values = edge.selectValues;
  const size_t offset = values.size();
  values.resize(offset + n);
  for (;;) {
    std::copy(current.begin(), current.end(), values.begin() + static_cast<std::ptrdiff_t>(offset));
    each(values);
    uint32_t k = 0;
    // A digit below its upper bound is raised and ends the pass; one at its bound returns to its
    // lower value and carries. Once all n digits have carried, k equals n and the enumeration is
    // done.
    while (k < n) {
      if (current[k] < hi[k]) {
        ++current[k];
        break;
      }
      current[k] = lo[k];
      ++k;
    }
    if (k == n) return;
  }
}

// Walks the tree of conjunctions and keeps the leaves that are guards but not integral, so `i == 1
// && x < 3` with a clock x leaves `x < 3`. An empty result means that no leaf was kept.
expression_t Compiler::extractClockGuard(const expression_t& guard) {
  if (guard.empty()) return guard;
  if (guard.getKind() == QELT::AND) {
    const expression_t left = extractClockGuard(guard[0]);
    const expression_t right = extractClockGuard(guard[1]);
    if (left.empty()) return right;
    if (right.empty()) return left;
    // The rebuilt conjunction needs a type of its own, chosen from its two sides: a constraint on
    // either side decides first, then a guard.
    QELT::kind_t kind = QELT::INVARIANT;
    if (left.getType().isConstraint() || right.getType().isConstraint()) {
      kind = QELT::CONSTRAINT;
    } else if (left.getType().isGuard() || right.getType().isGuard()) {
      kind = QELT::GUARD;
    }
    return expression_t::createBinary(QELT::AND, left, right, position_t(),
                                      type_t::createPrimitive(kind));
  }
  const type_t type = guard.getType();
  if (type.isGuard() && !type.isIntegral()) return guard;
  return expression_t();
}

namespace {

bool readsClock(const expression_t& e) {
  if (e.getType().is(QELT::CLOCK)) return true;
  for (uint32_t i = 0; i < e.getSize(); ++i) {
    if (readsClock(e[i])) return true;
  }
  return false;
}

}  // namespace

// The counterpart of extractClockGuard: it splits the guard the same way and asks whether a leaf
// left out there still contains a clock. The two leaf tests must stay exact opposites, or a clock
// comparison could be missed by both.
bool Compiler::comparesClocksInCode(const expression_t& guard) {
  if (guard.empty()) return false;
  if (guard.getKind() == QELT::AND) {
    return comparesClocksInCode(guard[0]) || comparesClocksInCode(guard[1]);
  }
  const type_t type = guard.getType();
  return !(type.isGuard() && !type.isIntegral()) && readsClock(guard);
}

void Compiler::compileIODeclarations(const std::list<QELT::iodecl_t>& declarations) {
  for (const QELT::iodecl_t& declaration : declarations) {
    std::vector<int32_t> arguments;
    for (size_t i = 0; i < declaration.param.size(); ++i) {
      arguments.push_back(evaluate(declaration.param[i]));
    }
    const std::string instance = instanceName(declaration.instanceName, arguments);
    // The channel expressions are evaluated only once a process with the instance's name is found,
    // and only the first such process receives them.
    for (const ObjectRef<Process>& process : system->getProcesses()) {
      if (process->getName() != instance) continue;
      for (const expression_t& channel : declaration.inputs) {
        process->addInputChannel(static_cast<uint32_t>(evaluate(channel)));
      }
      for (const expression_t& channel : declaration.outputs) {
        process->addOutputChannel(static_cast<uint32_t>(evaluate(channel)));
      }
      for (const expression_t& channel : declaration.csp) {
        process->addCspChannel(static_cast<uint32_t>(evaluate(channel)));
      }
      break;
    }
  }
}

namespace {

// Records the channel both in the list and in a bit set that grows on demand: channel 70 sets bit
// 6 of word 1. The number must not be negative, and a repeated channel is listed again while its
// bit stays the same.
void setChannel(int32_t channel, std::vector<int32_t>& channels, std::vector<uint64_t>& bits) {
  const auto word = static_cast<size_t>(channel) / 64;
  if (word >= bits.size()) bits.resize(word + 1, 0);
  bits[word] |= uint64_t(1) << (static_cast<uint32_t>(channel) % 64);
  channels.push_back(channel);
}

}  // namespace

void Compiler::collectChannels(const expression_t& e, std::vector<int32_t>& channels,
                               std::vector<uint64_t>& bits) {
  if (e.empty()) {
    setChannel(0, channels, bits);
    return;
  }
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  evaluateInitialiser(e, ints, doubles, false);
  // The type checker lets only channels and channel arrays stand here, each at least one cell.
  if (ints.empty()) throw Bug("$Cannot_build_expression");
  // Only the first cell's number is used; the others follow from the shape of the type, as the
  // channels of an array are numbered consecutively.
  collectChannelCells(ints.front(), e.getType(), channels, bits);
}

// Visits the cells with the last dimension fastest and returns the number after the last one, from
// which the next sub-array continues. A 2 by 3 array starting at 4 covers 4 to 9 and returns 10.
int32_t Compiler::collectChannelCells(int32_t first, const type_t& type,
                                      std::vector<int32_t>& channels, std::vector<uint64_t>& bits) {
  if (!type.is(QELT::ARRAY)) {
    setChannel(first, channels, bits);
    return first + 1;
  }
  const auto [lo, hi] = evaluateRange(type.getArraySize());
  int32_t v = first;
  // The 64-bit counter can step past an upper bound of INT_MAX, so the loop ends there too.
  for (int64_t i = lo; i <= hi; ++i) v = collectChannelCells(v, type.getSub(), channels, bits);
  return v;
}
