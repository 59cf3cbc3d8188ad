// The text forms of a System: the variable table, state lines and the simulation statistics.
#include "model/system.h"

#include <ostream>

#include "model/public_state.h"

void System::printVariableTable(std::ostream& out) const {
  for (const ObjectRef<Variable>& variable : variables) {
    variable->describe(out);
    out << std::endl;
  }
}

// The mask, when given, needs one byte for each process and each dynamic slot, because it is read
// up to the sum of both. A slot without a location or process is left out silently, so a name's
// place in the text doesn't tell its slot number.
void System::printLocations(PublicState& state, std::ostream& out, const uint8_t* mask) const {
  out << "( ";
  const uint64_t count = processes.size() + state.dynamicProcessCount();
  for (uint64_t p = 0; p < count; ++p) {
    if (mask != nullptr && mask[p] == 0) continue;
    const Location* location = state.getLocation(static_cast<uint32_t>(p));
    const Process* process = getProcess(p);
    if (location == nullptr || process == nullptr) continue;
    out << process->getName() << '.' << location->getName() << ' ';
  }
  out << ')';
}

// Follows stateVariableIndices rather than the whole table, so variables not listed there don't
// appear. Each pair ends with a blank, which leaves one at the end of the text.
void System::printVariables(PublicState& state, std::ostream& out) const {
  for (uint64_t index : stateVariableIndices) {
    Variable* variable = getVariable(index);
    if (variable == nullptr) continue;
    out << variable->getName() << '=' << variable->getValue(state) << ' ';
  }
}

// The mask narrows the locations alone; the variables are printed the same way with or without it.
void System::printStateLine(PublicState& state, std::ostream& out, const uint8_t* mask) const {
  printLocations(state, out, mask);
  out << ' ';
  printVariables(state, out);
  out << '\n';
}

namespace {

// "P.L": the process is looked up by the location's process number.
void writeLocation(std::ostream& out, const System& system, const Location& location) {
  // An unknown process gives an empty name, so the location still prints, as ".L".
  const Process* process = system.getProcess(static_cast<uint64_t>(location.getProcessIndex()));
  out << (process != nullptr ? process->getName() : std::string()) << '.' << location.getName();
}

}  // namespace

// Both location sections walk the same table, so their lines come in the same order. Times use the
// stream's own number format, so its precision decides the digits shown.
void System::printStatistics(std::ostream& out) const {
  const uint64_t size = locationTable.size();
  out << "\nEntered locations:\n";
  for (uint64_t i = 0; i < size; ++i) {
    writeLocation(out, *this, locationTable.at(i));
    out << " => " << locationTable.at(i).entries << '\n';
  }
  out << "\nTime spent in locations:\n";
  for (uint64_t i = 0; i < size; ++i) {
    writeLocation(out, *this, locationTable.at(i));
    out << " => " << locationTable.at(i).timeSpent << '\n';
  }
  out << "\nVisited edges: \n";
  // Edge counters live on the edges themselves, so they are reached through the processes, grouped
  // in process order.
  for (const ObjectRef<Process>& process : processes) {
    for (const ObjectRef<Edge>& edge : process->getEdges()) {
      edge->print(out);
      out << " => " << edge->visits << '\n';
    }
  }
}

// Zeroes the three counters that printStatistics reports, over the same table and edges. A
// location outside locationTable keeps its counts.
void System::resetStatistics() {
  for (uint64_t i = 0; i < locationTable.size(); ++i) {
    locationTable.at(i).entries = 0;
    locationTable.at(i).timeSpent = 0.0;
  }
  for (const ObjectRef<Process>& process : processes) {
    for (const ObjectRef<Edge>& edge : process->getEdges()) edge->visits = 0;
  }
}
