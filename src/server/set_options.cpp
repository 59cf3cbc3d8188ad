#include "server/options.h"

#include "server/framing.h"
#include "server/protocol_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace {

// Option lines longer than this are refused: cutting one would store a truncated value.
constexpr std::size_t kMaxOptionLine = 98;

constexpr std::size_t kMinKeyLength = 5;
constexpr std::size_t kMaxKeyLength = 14;
constexpr std::size_t kOptionSlots = 21;

constexpr OptionEntry kOptions[] = {
    {"reuse", OptionKey::kReuse},
    {"modest", OptionKey::kModest},
    {"hashsize", OptionKey::kHashSize},
    {"reduction", OptionKey::kReduction},
    {"zoneFormat", OptionKey::kZoneFormat},
    {"statistical", OptionKey::kStatistical},
    {"smcparametric", OptionKey::kSmcParametric},
    {"representation", OptionKey::kRepresentation},
    {"trace", OptionKey::kTrace},
    {"extrapolation", OptionKey::kExtrapolation},
    {"order", OptionKey::kOrder},
};

// The keys form a perfect hash: the slot of a key is its length plus the value of its first
// character; a slot beyond the table holds nothing.
constexpr std::size_t firstCharValue(char c) {
  switch (c) {
    case 'h':
    case 'm':
    case 'r':
    case 's':
    case 'z': return 0;
    case 'e': return 5;
    case 't': return 10;
    case 'o': return 15;
    default: return kOptionSlots;
  }
}

constexpr std::size_t optionSlot(std::string_view key) {
  return key.size() + firstCharValue(key.front());
}

consteval std::array<const OptionEntry*, kOptionSlots> buildOptionSlots() {
  std::array<const OptionEntry*, kOptionSlots> slots{};
  for (const OptionEntry& entry : kOptions) {
    const std::size_t slot = optionSlot(entry.name);
    if (slot >= kOptionSlots || slots[slot] != nullptr) throw "option keys do not hash perfectly";
    slots[slot] = &entry;
  }
  return slots;
}

constexpr std::array<const OptionEntry*, kOptionSlots> kOptionSlotTable = buildOptionSlots();

// An integer read like "%d": leading white space skipped, trailing text ignored. A value that does
// not begin with an integer, or whose integer does not fit 32 bits, is refused.
int32_t parseInteger(std::string_view value) {
  const std::string text(value);
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE || parsed < std::numeric_limits<int32_t>::min() ||
      parsed > std::numeric_limits<int32_t>::max()) {
    throw ProtocolError("Bad integer value");
  }
  return static_cast<int32_t>(parsed);
}

// The setting a wire integer names, when it names one: the client numbers the settings of each
// option from 0 up to the last one without gaps.
template <class Setting>
std::optional<Setting> settingOf(int32_t wire, Setting last) {
  if (wire < 0 || wire > static_cast<int32_t>(last)) return std::nullopt;
  return static_cast<Setting>(wire);
}

// A flag looks only at the first character of its value.
bool parseFlag(std::string_view value) {
  switch (value.front()) {
    case '0':
    case 'F': return false;
    case '1':
    case 'T': return true;
    default: throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
  }
}

// Stores `value` in `field` when it differs, dropping the model checker first.
template <class T>
void storeDropping(ServerState& state, T& field, T value) {
  if (field == value) return;
  state.releaseCurrentModelChecker();
  field = value;
}

struct StatisticalParameter {
  const char* refusal;
  bool (*accepts)(double);
  void (*store)(VerifierOptions&, double);
};

bool isProbability(double v) { return v > 0 && v < 1; }
bool isPositive(double v) { return v > 0; }

// The first ten numbers of a "statistical" value, in the order the client sends them.
const StatisticalParameter kStatisticalParameters[] = {
    {"Bad value for statistical parameter deltaMinus", isProbability,
     [](VerifierOptions& o, double v) { o.deltaMinus = v; }},
    {"Bad value for statistical parameter deltaPlus", isProbability,
     [](VerifierOptions& o, double v) { o.deltaPlus = v; }},
    {"Bad value for statistical parameter alpha", isProbability,
     [](VerifierOptions& o, double v) { o.alpha = v; }},
    {"Bad value for statistical parameter beta", isProbability,
     [](VerifierOptions& o, double v) { o.beta = v; }},
    {"Bad value for statistical parameter epsilon", isProbability,
     [](VerifierOptions& o, double v) { o.epsilon = v; }},
    {"Bad value for statistical parameter u0", isPositive,
     [](VerifierOptions& o, double v) { o.u0 = v; }},
    {"Bad value for statistical parameter u1", isPositive,
     [](VerifierOptions& o, double v) { o.u1 = v; }},
    {"Bad value for statistical parameter histogram bucket width", [](double v) { return v >= 0; },
     [](VerifierOptions& o, double v) { o.bucketWidth = v; }},
    // The count is kept as the integer part of the value, so it must fit 32 bits.
    {"Bad value for statistical parameter histogram bucket count",
     [](double v) { return v >= 0 && v < 2147483648.0; },
     [](VerifierOptions& o, double v) { o.bucketCount = static_cast<int32_t>(v); }},
    {"Resolution should be between 256 and 20000", [](double v) { return v >= 256 && v <= 20000; },
     [](VerifierOptions& o, double v) { o.resolution = static_cast<int32_t>(v); }},
};

// Reads the statistical parameters one after the other; each is stored once it is accepted, and
// the first missing, unreadable or out-of-range one is refused. The eleventh, the time step, is
// optional: without a positive value it stays as it was.
void applyStatistical(VerifierOptions& options, std::string_view value) {
  std::istringstream numbers{std::string(value)};
  numbers.imbue(std::locale::classic());
  for (const StatisticalParameter& parameter : kStatisticalParameters) {
    double v;
    if (!(numbers >> v) || !parameter.accepts(v)) throw ProtocolError("%s", parameter.refusal);
    parameter.store(options, v);
  }
  double timeStep;
  if (numbers >> timeStep && timeStep > 0) options.timeStep = timeStep;
}

struct TraceSetting {
  TraceKind kind;
  TraceOptimisation optimisation;
};

// The "trace" settings 0 to 3: none, some, shortest, fastest.
constexpr TraceSetting kTraceSettings[] = {
    {TraceKind::kNone, TraceOptimisation::kNone},
    {TraceKind::kSome, TraceOptimisation::kNone},
    {TraceKind::kOptimised, TraceOptimisation::kShortest},
    {TraceKind::kOptimised, TraceOptimisation::kFastest},
};

void applyTrace(ServerState& state, int32_t wire) {
  if (wire < 0 || wire >= static_cast<int32_t>(std::size(kTraceSettings))) {
    throw ProtocolError("Invalid setting for trace option");
  }
  const TraceSetting setting = kTraceSettings[wire];
  VerifierOptions& options = state.options;
  if (setting.kind == options.traceKind && setting.optimisation == options.traceOptimisation) {
    return;
  }
  options.traceKind = setting.kind;
  options.traceOptimisation = setting.optimisation;
  state.releaseCurrentModelChecker();
}

void applyOption(ServerState& state, OptionKey key, std::string_view value) {
  VerifierOptions& options = state.options;
  switch (key) {
    case OptionKey::kOrder: {
      // The client sets only the first three orders; any other integer means breadth first.
      const std::optional<SearchOrder> order =
          settingOf(parseInteger(value), SearchOrder::kRandomDepthFirst);
      storeDropping(state, options.searchOrder, order.value_or(SearchOrder::kBreadthFirst));
      break;
    }
    case OptionKey::kReduction: {
      // An unchanged value is never refused; the stored one is always in range.
      const std::optional<Reduction> reduction =
          settingOf(parseInteger(value), Reduction::kExtreme);
      if (!reduction.has_value()) throw ProtocolError("Invalid reduction");
      storeDropping(state, options.reduction, *reduction);
      break;
    }
    case OptionKey::kRepresentation: {
      // Checked here, where the client can be told: a model checker built with any other value
      // could not store a single state.
      const std::optional<Representation> representation =
          settingOf(parseInteger(value), Representation::kOverApproximation);
      if (!representation.has_value()) throw ProtocolError("Invalid representation");
      storeDropping(state, options.representation, *representation);
      break;
    }
    case OptionKey::kReuse: storeDropping(state, options.reuse, parseFlag(value)); break;
    case OptionKey::kTrace: applyTrace(state, parseInteger(value)); break;
    case OptionKey::kExtrapolation: {
      const std::optional<Extrapolation> extrapolation =
          settingOf(parseInteger(value), Extrapolation::kLowerUpper);
      if (extrapolation.has_value()) storeDropping(state, options.extrapolation, *extrapolation);
      break;
    }
    case OptionKey::kZoneFormat: {
      const int32_t format = parseInteger(value);
      if (format == state.zoneFormat) break;
      if (format != 0 && format != 1) throw ProtocolError("Invalid zone format");
      storeDropping(state, state.zoneFormat, format);
      break;
    }
    case OptionKey::kHashSize: {
      // Drops the model checker even when the value is unchanged.
      const int32_t exponent = parseInteger(value);
      if (exponent >= 5 && exponent <= 32) {
        state.releaseCurrentModelChecker();
        options.hashSizeExponent = exponent;
      }
      break;
    }
    case OptionKey::kStatistical:
      state.releaseCurrentModelChecker();
      applyStatistical(options, value);
      break;
    case OptionKey::kSmcParametric: options.smcParametric = parseFlag(value); break;
    case OptionKey::kModest: options.modest = parseFlag(value); break;
  }
}

}  // namespace

const OptionEntry* lookupOption(const char* key, std::size_t length) {
  if (length < kMinKeyLength || length > kMaxKeyLength) return nullptr;
  const std::string_view name(key, length);
  const std::size_t slot = optionSlot(name);
  if (slot >= kOptionSlots) return nullptr;
  const OptionEntry* entry = kOptionSlotTable[slot];
  return entry != nullptr && entry->name == name ? entry : nullptr;
}

void applyOptionLine(ServerState& state, std::string_view line) {
  const std::size_t keyEnd = std::min(line.find(' '), line.size());
  const std::string_view key = line.substr(0, keyEnd);
  const std::size_t valueStart = line.find_first_not_of(' ', keyEnd);
  if (valueStart == std::string_view::npos) throw ProtocolError("$syntax_error");
  const OptionEntry* entry = lookupOption(key.data(), key.size());
  if (entry == nullptr) return;
  applyOption(state, entry->key, line.substr(valueStart));
}

void setOptions(Session& session) {
  std::string line;
  for (;;) {
    switch (readLine(session.in, kMaxOptionLine, line)) {
      // A line cut off by the end of the input is not applied: its value may be truncated.
      case LineStatus::kEndOfInput:
      case LineStatus::kUnterminated:
        throw ProtocolError("Protocol violation when receiving options");
      case LineStatus::kTooLong: throw ProtocolError("Option line too long");
      case LineStatus::kComplete: break;
    }
    if (line == ".") {
      session.out << "ok\n.\n";
      session.out.flush();
      return;
    }
    applyOptionLine(session.state, line);
  }
}
