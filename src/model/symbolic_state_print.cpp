// The text forms of a symbolic state: the readable line for people and the client's wire format.
#include "model/symbolic_state.h"

#include <ostream>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "model/location.h"
#include "model/system.h"
#include "model/variable.h"
#include "zones/mingraph.h"

namespace {

// Callers pass only indices above 0, since a bound against the reference clock is printed with the
// other clock's name alone. An index without a variable still gets a readable name, such as
// "t(2)".
std::string clockName(const System& system, uint32_t clock) {
  Variable* variable = system.clockVariable(clock);
  return variable != nullptr ? variable->getName() : "t(" + std::to_string(clock) + ")";
}

// The finite bounds of one member as "x>=3, x<=5, x-y<2"; a lower bound "x>=0" is left out.
void printMember(std::ostream& out, const System& system, const dbm::dbm_t& member) {
  // Rows are walked in order, so the lower bounds in row 0 come first. Bounds that merely follow
  // from others are printed too: x<=3 with y>=0 also yields x-y<=3.
  const uint32_t n = member.getDimension();
  const char* separator = "";
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      const dbm::raw_bound_t b = member(i, j);
      if (i == j || dbm_isInfinite(b)) continue;
      if (i == 0 && b == RAW_ZERO_WEAK) continue;
      const int32_t v = dbm_rawToValue(b);
      const bool strict = dbm_isStrict(b);
      out << separator;
      separator = ", ";
      if (i == 0) {
        // Row 0 bounds 0 - x_j by v, which reads as x_j >= -v: v = -1 prints "x>=1". Widening
        // before the negation keeps the smallest int32_t from overflowing.
        out << clockName(system, j) << (strict ? ">" : ">=") << -static_cast<int64_t>(v);
      } else if (j == 0) {
        out << clockName(system, i) << (strict ? "<" : "<=") << v;
      } else {
        out << clockName(system, i) << '-' << clockName(system, j) << (strict ? "<" : "<=") << v;
      }
    }
  }
}

// The client's bound: the raw bound with its lowest bit inverted (2v for "<=", 2v + 1 for "<").
int64_t wireBound(dbm::raw_bound_t b) { return b ^ 1; }

}  // namespace

// The mask reaches only the locations; zone and variables are printed in full.
void SymbolicState::print(std::ostream& out, const uint8_t* mask) {
  out << '\n';
  printLocations(out, mask);
  out << '\n';
  printConstraints(out);
  out << ' ';
  printVariables(out);
  out << '\n';
}

void SymbolicState::printConstraints(std::ostream& out) const {
  const System& owner = *const_cast<SymbolicState*>(this)->getSystem();
  const bool several = zone.size() > 1;
  for (const dbm::MemberNode* m = zone.first(); m != nullptr; m = m->next) {
    if (m != zone.first()) out << " or ";
    if (several) out << '(';
    printMember(out, owner, m->dbm);
    if (several) out << ')';
  }
}

void SymbolicState::writeZoneEntries(std::ostream& out, bool minimal) const {
  if (zone.isEmpty() || zone.first()->dbm.isEmpty()) {
    throw Bug("SymbolicState::writeProtocol: an empty zone cannot be written");
  }
  // Later members of the federation are not written. Working on a copy leaves this const state's
  // zone as it was.
  dbm::dbm_t member = zone.first()->dbm;
  const uint32_t n = member.getDimension();
  const int32_t excluded = excludedClock();
  // Index 0 is the reference clock and -1 means none, so neither is ever left out; an index beyond
  // the zone is ignored.
  const bool hasExcluded = excluded > 0 && static_cast<uint32_t>(excluded) < n;
  std::vector<uint32_t> graph;
  if (minimal) {
    // Must precede the analysis. With x-y<=1, y<=2 and x<=3, the graph may drop x<=3 as implied
    // through y; skipping y's entries would then lose it.
    if (hasExcluded) member.freeClock(static_cast<uint32_t>(excluded));  // a private copy
    // One bit per matrix entry, rounded up to whole 32-bit words: n = 3 needs 9 bits, so one word.
    graph.assign((uint64_t{n} * n + 31) / 32, 0);
    dbm_analyzeMinimalGraph(member.getMatrix(), n, graph.data());
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (hasExcluded && i == static_cast<uint32_t>(excluded)) continue;
    for (uint32_t j = 0; j < n; ++j) {
      if (hasExcluded && j == static_cast<uint32_t>(excluded)) continue;
      const dbm::raw_bound_t b = member(i, j);
      // The full form keeps the finite diagonal entries, such as "0 0 0".
      if (minimal ? !dbm_testBit(graph.data(), i * n + j) : dbm_isInfinite(b)) continue;
      out << i << ' ' << j << ' ' << wireBound(b) << "\n.\n";
    }
  }
  out << ".\n";
}

void SymbolicState::writeProtocol(std::ostream& out, bool minimal) const {
  SymbolicState& self = const_cast<SymbolicState&>(*this);
  const System& owner = *self.getSystem();
  for (uint64_t p = 0; p < getProcessCount(); ++p) {
    const Location* location = locationVector()[p];
    if (location == nullptr) throw Bug("SymbolicState::writeProtocol: a process has no location");
    out << location->getNumber() << ' ';
  }
  out << "\n.\n";
  writeZoneEntries(out, minimal);
  for (uint64_t index : owner.getIntegerVariableIndices()) {
    Variable* variable = owner.getVariable(index);
    if (variable != nullptr) out << variable->getValue(self) << ' ';
  }
  for (uint64_t index : owner.getMetaVariableIndices()) {
    Variable* variable = owner.getVariable(index);
    // Only a leading '#' hides a variable, and only among the metas; integers are not filtered by
    // name.
    if (variable == nullptr || variable->getName().rfind('#', 0) == 0) continue;
    out << variable->getValue(self) << ' ';
  }
  out << "\n.\n";
}
