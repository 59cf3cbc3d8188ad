#include "server/symbolic_wire.h"

#include <boost/format.hpp>
#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "model/variable.h"
#include "pipeline/successor.h"
#include "server/framing.h"
#include "server/protocol_error.h"
#include "zones/bound.h"

namespace {

constexpr const char* kInconsistent = "$State_inconsistent_with_current_system";
constexpr const char* kBadInteger = "Bad integer value";
// A zone line holds at most this many characters, its newline not counted.
constexpr std::size_t kMaxZoneLine = 98;
// Larger constants could make the sums of the zone closure wrap around; no model needs them.
constexpr int64_t kLargestConstant = VALUE_INFINITY >> 2;
// The longest token that can still be a 32-bit number (sign and ten digits) with room to spare.
constexpr std::size_t kMaxTokenLength = 24;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void endOfInput() {
  throw ProtocolError("Unexpected end of input in a symbolic state");
}

// A whole token as a 32-bit integer: an optional "-" and decimal digits, nothing else.
bool parseInt(const std::string& token, int32_t& value) {
  const char* first = token.data();
  const char* last = first + token.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && !token.empty();
}

// The client's text of one state, read token by token with every refusal a ProtocolError.
class StateTextReader {
 public:
  explicit StateTextReader(std::istream& input) : in(input) {}

  // The next blank-separated token; "." where a number is due means the sender wrote too few.
  int32_t readInt() {
    const std::string token = readToken();
    if (token == ".") throw ProtocolError("%s", kInconsistent);
    int32_t value = 0;
    if (!parseInt(token, value)) throw ProtocolError("%s", kBadInteger);
    return value;
  }

  // Consumes blanks and then the line "." that closes a part. Anything else before it means
  // the sender wrote more than this system has room for.
  void expectDotLine() {
    int c = skipBlanks();
    if (c == EOF) endOfInput();
    if (c != '.') throw ProtocolError("%s", kInconsistent);
    in.get();
    c = in.get();
    if (c == '\r') c = in.get();
    if (c == EOF) endOfInput();
    if (c != '\n') throw ProtocolError("%s", kInconsistent);
  }

  // One line of the zone part, a trailing carriage return dropped.
  std::string readZoneLine() {
    std::string line;
    switch (readLine(in, kMaxZoneLine + 1, line)) {
      case LineStatus::kComplete: break;
      case LineStatus::kTooLong: throw ProtocolError("Zone constraint line too long");
      case LineStatus::kUnterminated:
      case LineStatus::kEndOfInput: endOfInput();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxZoneLine) throw ProtocolError("Zone constraint line too long");
    return line;
  }

 private:
  int skipBlanks() {
    int c = in.peek();
    while (c != EOF && isBlank(c)) {
      in.get();
      c = in.peek();
    }
    return c;
  }

  std::string readToken() {
    if (skipBlanks() == EOF) endOfInput();
    std::string token;
    for (int c = in.peek(); c != EOF && !isBlank(c); c = in.peek()) {
      if (token.size() == kMaxTokenLength) throw ProtocolError("%s", kBadInteger);
      token.push_back(static_cast<char>(in.get()));
    }
    return token;
  }

  std::istream& in;
};

std::vector<std::string> splitBlanks(const std::string& line) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : line) {
    if (isBlank(static_cast<unsigned char>(c))) {
      if (!token.empty()) tokens.push_back(std::move(token));
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) tokens.push_back(std::move(token));
  return tokens;
}

int32_t parseToken(const std::string& token) {
  int32_t value = 0;
  if (!parseInt(token, value)) throw ProtocolError("%s", kBadInteger);
  return value;
}

void readLocations(StateTextReader& reader, System& system, SymbolicState& state) {
  for (uint64_t p = 0; p < state.getProcessCount(); ++p) {
    const int32_t number = reader.readInt();
    const Process* process = system.getProcess(p);
    if (process == nullptr || number < 0 ||
        static_cast<uint64_t>(number) >= process->getLocations().size()) {
      throw ProtocolError("%s", kInconsistent);
    }
    state.setLocation(static_cast<uint32_t>(p), process->getLocations()[number]);
  }
  reader.expectDotLine();
}

// One constraint i j b; the raw bound is b with its lowest bit inverted.
void applyConstraint(SymbolicState& state, int32_t i, int32_t j, int32_t b) {
  const auto dimension = static_cast<int64_t>(state.zone.getDimension());
  // The model checker's extra clock is never shown to the client, so it cannot be named either.
  const int32_t hidden = excludedClock();
  if (i < 0 || j < 0 || i >= dimension || j >= dimension || i == hidden || j == hidden) {
    throw ProtocolError("%s", kInconsistent);
  }
  const dbm::raw_bound_t raw = b ^ 1;
  if (dbm_isInfinite(raw)) return;
  const int64_t constant = dbm_rawToValue(raw);
  if (constant > kLargestConstant || constant < -kLargestConstant) {
    throw ProtocolError("%s", (boost::format("Clock bound out of range: %1%") % b).str().c_str());
  }
  // A constraint may empty the zone: such a state has no transitions and nothing deadlocked.
  state.zone.constrainBound(static_cast<uint32_t>(i), static_cast<uint32_t>(j), raw);
}

void readZone(StateTextReader& reader, SymbolicState& state) {
  state.zone.setInit();
  for (;;) {
    const std::string line = reader.readZoneLine();
    if (line == ".") return;
    const std::vector<std::string> tokens = splitBlanks(line);
    if (tokens.empty()) throw ProtocolError("%s", kBadInteger);
    const int32_t i = parseToken(tokens[0]);
    int32_t j = 0;
    int32_t b = 0;
    if (tokens.size() == 3) {
      j = parseToken(tokens[1]);
      b = parseToken(tokens[2]);
    } else if (tokens.size() == 1) {
      j = reader.readInt();
      b = reader.readInt();
    } else {
      throw ProtocolError("Malformed zone constraint");
    }
    applyConstraint(state, i, j, b);
    reader.expectDotLine();
  }
}

void readValue(StateTextReader& reader, System& system, SymbolicState& state, uint64_t index) {
  Variable* variable = system.getVariable(index);
  const int32_t value = reader.readInt();
  // Outside its declared range the value would not be stored, leaving the cell stale.
  if (variable == nullptr || !variable->setValue(state, value)) {
    throw ProtocolError("%s", kInconsistent);
  }
}

void readValues(StateTextReader& reader, System& system, SymbolicState& state) {
  for (uint64_t index : system.getIntegerVariableIndices()) {
    readValue(reader, system, state, index);
  }
  for (uint64_t index : system.getMetaVariableIndices()) {
    Variable* variable = system.getVariable(index);
    if (variable == nullptr || variable->getName().rfind('#', 0) == 0) continue;
    readValue(reader, system, state, index);
  }
  reader.expectDotLine();
}

}  // namespace

void writeSymbolicState(std::ostream& out, const SymbolicState& state, int32_t zoneFormat) {
  if (zoneFormat != 0 && zoneFormat != 1) throw Bug("Invalid zone format");
  state.writeProtocol(out, zoneFormat == 1);
}

void writeInitialSymbolicState(std::ostream& out, System& system, int32_t zoneFormat) {
  SymbolicState* state = system.makeInitialState(nullptr);
  RecycleOnThrow guard(state);
  if (!state->isCommittedOrUrgent(-1) && !state->hasUrgentSync(-1, nullptr)) {
    state->applyClockRates();
  }
  if (!system.checkInvariants(*state, nullptr)) {
    throw std::runtime_error("$The_initial_state_is_not_defined");
  }
  std::ostringstream text;
  writeSymbolicState(text, *state, zoneFormat);
  out << "ok\n" << text.str();
  guard.release();
  state->recycle();
}

void writeTransitionLine(std::ostream& out, const Edge* const* transition) {
  out << edgeVectorSize(transition) - 1 << ' ';
  for (const Edge* const* e = transition; *e != nullptr; ++e) (*e)->writeIds(out);
  out << "\n.\n";
}

SymbolicState* readSymbolicState(std::istream& in, System& system) {
  // The initial state gives every cell that the text does not carry (the hidden meta variables)
  // a defined value; locations, zone and the other values are replaced below.
  SymbolicState* state = system.makeInitialState(nullptr);
  try {
    StateTextReader reader(in);
    readLocations(reader, system, *state);
    readZone(reader, *state);
    readValues(reader, system, *state);
  } catch (...) {
    state->recycle();
    throw;
  }
  return state;
}
