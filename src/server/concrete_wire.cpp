/*
 * Turns concrete states into the text line a client sees and parses a client's step request back
 * into a state and a transition. Writing and reading share valueCount and forEachWireVariable, so
 * the order of values agrees in both directions; the writer adds a flag after each value, which
 * the reader does not expect. A request is first collected whole as text, then consumed token by
 * token, so its number, state and transition must be read in that order. What the line cannot
 * carry is left at its initial value when the client's view of a state is rebuilt.
 */
#include "server/concrete_wire.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <vector>

#include "base/wire_number.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/system.h"
#include "model/transition.h"
#include "model/variable.h"
#include "server/concrete_transitions.h"
#include "server/protocol_error.h"
#include "server/written_values.h"

namespace {

// Answers a state whose counts, location numbers or values do not fit the loaded system.
constexpr const char* kInconsistent = "$State_inconsistent_with_current_system";

// The model checker's own meta variables ("#depth", "#dist") are not part of what a client sees.
bool isHidden(Variable& variable) { return variable.getName().rfind('#', 0) == 0; }

// The model's own clocks, the reference clock included. The clocks of processes created at run
// time are not on the wire, as those processes are not.
uint64_t wireClockCount(const System& system) { return system.getClockVariableIndices().size(); }

// Hidden meta variables are counted here although forEachWireVariable skips their values. The
// writer and readState both use this number, so a change to it changes what clients must send.
uint64_t valueCount(const System& system) {
  return system.getIntegerVariableIndices().size() + system.getMetaVariableIndices().size() +
         wireClockCount(system);
}

// Visits the variables whose values the line carries, in its order: the integer variables, then
// the visible meta variables.
template <class Visit>
void forEachWireVariable(const System& system, const Visit& visit) {
  for (uint64_t index : system.getIntegerVariableIndices()) visit(*system.getVariable(index));
  for (uint64_t index : system.getMetaVariableIndices()) {
    Variable* variable = system.getVariable(index);
    if (!isHidden(*variable)) visit(*variable);
  }
}

void writeVariableValues(std::ostream& out, System& system, ConcreteState& state) {
  forEachWireVariable(system,
                      [&](Variable& variable) { out << variable.getValue(state) << " 0 "; });
}

void writeClockValues(std::ostream& out, System& system, ConcreteState& state) {
  // One bit per clock in 32-bit words: clock 35 is bit 3 of word 1. The bits are looked at only
  // when computeClockRates reports that some clock is stopped.
  ClockRateBits rates(system.clockCount());
  const bool someStopped = system.computeClockRates(state, rates.words());
  // The reference clock comes first, as value 0 with flag 0; the loop therefore starts at clock 1.
  out << "0 0 ";
  out << std::fixed << std::setprecision(6);
  const double* values = state.clockValues();
  for (uint64_t k = 1; k < wireClockCount(system); ++k) {
    const bool stopped = someStopped && ((rates.stopped()[k / 32] >> (k % 32)) & 1) != 0;
    out << wireNumber(values[k]) << ' ' << (stopped ? 0 : 1) << ' ';
  }
}

// A token that is exactly a number of type T.
template <class T>
bool parseWhole(const std::string& token, T& value) {
  // The end check refuses trailing text: "2.0" read as an integer stops at the point and fails.
  // from_chars also takes no leading plus sign and ignores the locale.
  const char* first = token.data();
  const char* last = first + token.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// Integer and meta values travel as floating-point numbers; the integer part is kept.
void storeValue(Variable& variable, ConcreteState& state, double value) {
  const double whole = std::trunc(value);
  // The range is tested while the value is still a double, since casting one outside 32 bits is
  // undefined. Truncation goes towards zero, so -2.7 is stored as -2. A value the variable itself
  // refuses gets the same answer.
  if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max() ||
      !variable.setValue(state, static_cast<int32_t>(whole))) {
    throw ProtocolError("%s", kInconsistent);
  }
}

using EdgeEntry = EdgeId;

bool entryLess(const EdgeEntry& a, const EdgeEntry& b) {
  if (a.edgeNumber != b.edgeNumber) return a.edgeNumber < b.edgeNumber;
  return a.selectValues < b.selectValues;
}

// Compares regardless of order but counts duplicates. The lists are taken by value so that sorting
// leaves the edge's own identities untouched.
bool sameEntries(std::vector<EdgeEntry> a, std::vector<EdgeEntry> b) {
  if (a.size() != b.size()) return false;
  std::sort(a.begin(), a.end(), entryLess);
  std::sort(b.begin(), b.end(), entryLess);
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].edgeNumber != b[k].edgeNumber || a[k].selectValues != b[k].selectValues) return false;
  }
  return true;
}

// The entries a client gave for one process.
struct EntryGroup {
  uint64_t process;
  std::vector<EdgeEntry> entries;
};

// An edge may carry several identities; it matches only if the client named exactly all of them,
// neither a subset nor more.
Edge* findEdge(const Process& process, const EntryGroup& group) {
  for (const ObjectRef<Edge>& edge : process.getEdges()) {
    if (sameEntries(edge->getIds(), group.entries)) return edge.get();
  }
  throw ProtocolError("Invalid edge!!!");
}

}  // namespace

// Writes the process count, the location numbers, the value count, the variables, the clocks and
// last the largest delay as an upper end. A missing location throws after text has already been
// written, so callers should pass a buffer rather than the client's stream.
void writeConcreteState(std::ostream& out, System& system, ConcreteState& state,
                        DelayLimit largest) {
  out << state.getProcessCount() << ' ';
  for (uint64_t p = 0; p < state.getProcessCount(); ++p) {
    const Location* location = state.locationVector()[p];
    if (location == nullptr) throw Bug("writeConcreteState: a process has no location");
    out << location->getNumber() << ' ';
  }
  out << valueCount(system) << ' ';
  writeVariableValues(out, system, state);
  writeClockValues(out, system, state);
  writeEnd(out, largest.value, largest.strict, true);
}

void takeClocksAsWritten(ConcreteState& state) {
  double* values = state.clockValues();
  for (uint64_t k = 1; k < state.clockVector().size(); ++k) values[k] = asWritten(values[k]);
}

std::unique_ptr<ConcreteState> heldByClient(ConcreteState& state) {
  std::unique_ptr<ConcreteState> held = state.getSystem()->makeInitialConcreteState();
  holdAsClient(*held, state);
  return held;
}

// Overwrites in held only what the line carries: locations of the system's processes, visible
// variables and the model's own clocks. Everything else keeps the value held already had, which is
// why heldByClient starts from an initial state.
void holdAsClient(ConcreteState& held, ConcreteState& state) {
  System& system = *state.getSystem();
  for (uint64_t p = 0; p < system.getProcesses().size(); ++p) {
    held.setLocation(static_cast<uint32_t>(p), state.getLocation(static_cast<uint32_t>(p)));
  }
  forEachWireVariable(
      system, [&](Variable& variable) { variable.setValue(held, variable.getValue(state)); });
  std::copy_n(state.clockValues(), wireClockCount(system), held.clockValues());
  takeClocksAsWritten(held);
}

std::string readConcretePayload(std::istream& in) {
  std::string payload;
  // The last character read is a "." of its own, not the point that ends a number such as "2.".
  bool loneDot = false;
  // Carriage returns are dropped without resetting loneDot, so ".\r\n" ends the request as ".\n"
  // does. In "2.\n" the point follows a digit and reading goes on. The final "." is removed from
  // the result; input that ends before it is an error.
  for (int c = in.get(); c != EOF; c = in.get()) {
    if (c == '\r') continue;
    if (loneDot && c == '\n') {
      payload.pop_back();
      return payload;
    }
    loneDot =
        c == '.' && (payload.empty() || std::isspace(static_cast<unsigned char>(payload.back())));
    payload.push_back(static_cast<char>(c));
  }
  throw ProtocolError("Unexpected end of input in a concrete step");
}

ConcreteRequest::ConcreteRequest(std::string payload) : in(std::move(payload)) {}

std::string ConcreteRequest::nextToken() {
  std::string token;
  if (!(in >> token)) throw ProtocolError("Incomplete concrete step");
  return token;
}

int64_t ConcreteRequest::readInteger() {
  int64_t value = 0;
  if (!parseWhole(nextToken(), value)) throw ProtocolError("Bad integer value");
  return value;
}

int32_t ConcreteRequest::readInt32() {
  int32_t value = 0;
  if (!parseWhole(nextToken(), value)) throw ProtocolError("Bad integer value");
  return value;
}

// Infinities and NaN parse as numbers, so they are refused separately; storeValue relies on this,
// as its range test would let NaN through.
double ConcreteRequest::readNumber() {
  double value = 0;
  if (!parseWhole(nextToken(), value) || !std::isfinite(value)) {
    throw ProtocolError("Bad number value");
  }
  return value;
}

// Expects plain values without flags: "1 0 3 0 0 0" is one process in location 0, then three
// values, for instance one integer, the reference clock and one clock. Negative clocks are not
// refused here; concreteGetSuccessor checks them with the invariants.
std::unique_ptr<ConcreteState> ConcreteRequest::readState(System& system) {
  std::unique_ptr<ConcreteState> state = system.makeInitialConcreteState();
  const uint64_t processes = state->getProcessCount();
  if (readInteger() != static_cast<int64_t>(processes)) throw ProtocolError("%s", kInconsistent);
  for (uint64_t p = 0; p < processes; ++p) {
    const int64_t number = readInteger();
    const std::vector<Location*>& locations = system.getProcess(p)->getLocations();
    // The number indexes the location list, so both bounds are checked before it is used.
    if (number < 0 || static_cast<uint64_t>(number) >= locations.size()) {
      throw ProtocolError("%s", kInconsistent);
    }
    state->setLocation(static_cast<uint32_t>(p), locations[number]);
  }
  if (readInteger() != static_cast<int64_t>(valueCount(system))) {
    throw ProtocolError("%s", kInconsistent);
  }
  forEachWireVariable(system,
                      [&](Variable& variable) { storeValue(variable, *state, readNumber()); });
  double* clocks = state->clockValues();
  readNumber();  // the reference clock is zero by definition
  for (uint64_t k = 1; k < wireClockCount(system); ++k) clocks[k] = readNumber();
  return state;
}

// Each entry is a process, an edge number, a count of select values and those values. A count of 0
// gives an empty transition. The edges follow the order in which their processes first appear, and
// takeEdges evaluates guards in that order.
Edge* const* ConcreteRequest::readTransition(System& system) {
  const int64_t count = readInteger();
  const uint64_t processes = system.getProcesses().size();
  std::vector<EntryGroup> groups;
  for (int64_t k = 0; k < count; ++k) {
    const int64_t process = readInteger();
    if (process < 0 || static_cast<uint64_t>(process) >= processes) {
      throw ProtocolError("Invalid process number");
    }
    const int64_t edgeNumber = readInteger();
    // No edge has a number outside 32 bits: such an entry matches nothing.
    if (edgeNumber < 0 || edgeNumber > std::numeric_limits<uint32_t>::max()) {
      throw ProtocolError("Invalid edge!!!");
    }
    EdgeEntry entry{static_cast<uint32_t>(edgeNumber), {}};
    const int64_t selects = readInteger();
    for (int64_t s = 0; s < selects; ++s) entry.selectValues.push_back(readInt32());
    // Entries of one process are gathered wherever they stand: "2 0 3 0 0 4 0" gives process 0 the
    // entries 3 and 4, which must together identify a single edge.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const EntryGroup& g) {
      return g.process == static_cast<uint64_t>(process);
    });
    if (group == groups.end()) group = groups.insert(groups.end(), {uint64_t(process), {}});
    group->entries.push_back(std::move(entry));
  }
  std::vector<Edge*> edges;
  for (const EntryGroup& group : groups) {
    edges.push_back(findEdge(*system.getProcess(group.process), group));
  }
  // Callers walk the vector up to this null. The local vector dies on return, so the interned one
  // is handed out instead.
  edges.push_back(nullptr);
  return internEdgeVector(edges.data());
}
