#include "drawn_request_values.h"

#include "drawn_time_steps.h"
#include "transcript_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

namespace {

// [begin, end) of the transcript.
struct Span {
  std::size_t begin;
  std::size_t end;
};

// Where a statistical query takes a bound or a count.
const char* const kQueryNumbers[] = {
    "0.0",
    "-0.0",
    "0.5",
    "1.0",
    "2.0",
    "2.5",
    "0.1",
    "1e-300",
    "4.9406564584124654e-324",
    "2.2250738585072014e-308",
    "1.7976931348623157e308",
    "1.7976931348623155e308",
    "1e16",
    "1e308",
    "9007199254740993.0",
    "2147483647.0",
    "2147483648.0",
    "4294967296.5",
    "1e300",
    // Not finite: infinity, NaN and minus infinity, as arithmetic on constants.
    "1e308*10.0",
    "1e308*10.0-1e308*10.0",
    "-1e308*10.0",
};

// A value of a concrete state: at and next to the largest and the smallest doubles of both signs.
const char* const kConcreteValues[] = {
    "1.7976931348623157e308",
    "1.7976931348623155e308",
    "8.9884656743115795e307",
    "1e308",
    "-1.7976931348623157e308",
    "2.2250738585072014e-308",
    "2.2250738585072009e-308",
    "4.9406564584124654e-324",
    "-4.9406564584124654e-324",
    "1e-300",
    "-0",
    "9007199254740993",
};

// A bound of a symbolic zone record (twice the constant, plus 1 when strict): the largest constant
// the reader takes (268435455) and the next one, and the ends of 32 bits.
const char* const kZoneBounds[] = {
    "536870910",  "-536870910",  "536870911",  "-536870909",  "536870912",  "-536870912",
    "1073741823", "-1073741823", "2147483647", "-2147483648", "2147483646", "-2147483647",
};

constexpr double kLargestZoneConstant = 268435455;

bool isIdentifierCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The end of the number that starts at `k`: digits, a point, an exponent.
std::size_t numberEnd(std::string_view text, std::size_t k) {
  while (k < text.size()) {
    const char c = text[k];
    if (isDigit(c) || c == '.') {
      ++k;
    } else if ((c == 'e' || c == 'E') && k + 1 < text.size() &&
               (isDigit(text[k + 1]) || text[k + 1] == '-' || text[k + 1] == '+')) {
      k += 2;
    } else {
      break;
    }
  }
  return k;
}

// The numbers in the brackets of the query forms that start at `at` on its line, and, after
// simulate, the number of runs.
void addQueryNumbers(std::string_view text, std::size_t at, std::string_view keyword,
                     std::set<std::pair<std::size_t, std::size_t>>& found) {
  const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
  bool runCount = keyword == "simulate";
  int depth = keyword.back() == '[' ? 1 : 0;
  for (std::size_t k = at + keyword.size(); k < lineEnd; ++k) {
    const char c = text[k];
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (isDigit(c) && !isIdentifierCharacter(text[k - 1])) {
      const std::size_t end = numberEnd(text, k);
      if (depth > 0 || runCount) found.insert({k, end});
      k = end - 1;
    }
    if (c != ' ') runCount = false;
  }
}

std::vector<Span> queryNumbers(std::string_view text) {
  std::set<std::pair<std::size_t, std::size_t>> found;
  for (std::string_view keyword : {"Pr", "E[", "simulate"}) {
    for (std::size_t at = text.find(keyword); at != std::string_view::npos;
         at = text.find(keyword, at + 1)) {
      const bool starts = at == 0 || !isIdentifierCharacter(text[at - 1]);
      const std::size_t after = at + keyword.size();
      const bool ends =
          after >= text.size() || keyword.back() == '[' || !isIdentifierCharacter(text[after]);
      if (starts && ends) addQueryNumbers(text, at, keyword, found);
    }
  }
  std::vector<Span> spans;
  for (const auto& [begin, end] : found) spans.push_back({begin, end});
  return spans;
}

std::string replaced(const std::string& transcript, Span span, const std::string& text) {
  return transcript.substr(0, span.begin) + text + transcript.substr(span.end);
}

// The blank-separated tokens from `from` up to a token "." of its own.
std::vector<Span> payloadTokens(std::string_view text, std::size_t from) {
  std::vector<Span> tokens;
  std::size_t k = from;
  for (;;) {
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k])) != 0) ++k;
    if (k == text.size()) return tokens;
    const std::size_t begin = k;
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k])) == 0) ++k;
    if (text.substr(begin, k - begin) == ".") return tokens;
    tokens.push_back({begin, k});
  }
}

bool readCount(std::string_view text, Span token, std::size_t& count) {
  const auto [end, error] =
      std::from_chars(text.data() + token.begin, text.data() + token.end, count);
  return error == std::errc() && end == text.data() + token.end;
}

std::size_t lineAfter(std::string_view text, std::size_t line) {
  const std::size_t end = text.find('\n', line);
  return end == std::string_view::npos ? text.size() : end + 1;
}

// The values of every concrete state a concreteGetSuccessor sends: after the ignored number, the
// process count, the locations and the value count.
std::vector<Span> concreteValues(std::string_view text) {
  std::vector<Span> values;
  for (std::size_t at = commandLine(text, "concreteGetSuccessor"); at != std::string_view::npos;
       at = commandLine(text, "concreteGetSuccessor", at + 1)) {
    const std::vector<Span> tokens = payloadTokens(text, lineAfter(text, at));
    std::size_t processes = 0;
    std::size_t count = 0;
    if (tokens.size() < 3 || !readCount(text, tokens[1], processes) ||
        processes + 3 > tokens.size() || !readCount(text, tokens[processes + 2], count)) {
      continue;
    }
    for (std::size_t k = processes + 3; k < tokens.size() && k < processes + 3 + count; ++k) {
      values.push_back(tokens[k]);
    }
  }
  return values;
}

// A symbolic state a client sends: where its zone part starts and the bound of each record.
struct SymbolicText {
  std::size_t command;
  std::size_t zone;
  std::vector<Span> bounds;
};

std::vector<SymbolicText> symbolicStates(std::string_view text) {
  std::vector<SymbolicText> states;
  for (std::string_view command : {"getTransitions", "modelCheckFromState"}) {
    for (std::size_t at = commandLine(text, command); at != std::string_view::npos;
         at = commandLine(text, command, at + 1)) {
      const std::size_t locationsEnd = commandLine(text, ".", lineAfter(text, at));
      if (locationsEnd == std::string_view::npos) continue;
      SymbolicText state{at, lineAfter(text, locationsEnd), {}};
      // Records "i j b", each followed by a line ".", up to the line "." that ends the zone.
      for (std::size_t line = state.zone; line < text.size();) {
        const std::size_t next = lineAfter(text, line);
        const std::string_view record = text.substr(line, next - line);
        if (record == ".\n" || record == ".") break;
        const std::vector<Span> tokens = payloadTokens(record, 0);
        if (tokens.size() == 3)
          state.bounds.push_back({line + tokens[2].begin, line + tokens[2].end});
        line = lineAfter(text, next);
      }
      states.push_back(state);
    }
  }
  return states;
}

// A number past `end`, or `end` itself.
double atOrPast(double end, uint32_t seed) {
  switch (seed % 5) {
    case 0: return end;
    case 1: return std::nextafter(end, std::numeric_limits<double>::infinity());
    case 2: return end + 1e-9;
    case 3: return end + 0.5;
    default: return end * 2 + 1;
  }
}

// A zone record that puts clock k at or past `end`: x_k >= ceil(end), x_k > ceil(end) or
// x_k >= ceil(end) + 1, written as the client writes it.
std::string recordPast(double end, uint32_t seed) {
  const auto whole = static_cast<int64_t>(std::ceil(end));
  const int64_t bounds[] = {-2 * whole, -2 * whole + 1, -2 * (whole + 1)};
  return "0 " + std::to_string(1 + seed % 3) + " " + std::to_string(bounds[(seed / 3) % 3]) +
         "\n.\n";
}

}  // namespace

std::string withDrawnQueryNumber(const std::string& transcript, uint32_t seed) {
  const std::vector<Span> spans = queryNumbers(transcript);
  if (spans.empty()) return transcript;
  const Span span = spans[seed % spans.size()];
  seed /= static_cast<uint32_t>(spans.size());
  const std::string original = transcript.substr(span.begin, span.end - span.begin);
  const std::size_t fixed = std::size(kQueryNumbers);
  std::string number;
  if (seed % (fixed + 2) < fixed) {
    number = kQueryNumbers[seed % (fixed + 2)];
  } else {
    // The same number as a double, or half a unit past it.
    const bool whole = original.find_first_of(".eE") == std::string::npos;
    number = original + (whole ? (seed % (fixed + 2) == fixed ? ".0" : ".5") : "0");
  }
  return replaced(transcript, span, number);
}

std::string withDrawnStateValue(const std::string& transcript, uint32_t seed) {
  const std::vector<Span> values = concreteValues(transcript);
  std::vector<Span> bounds;
  for (const SymbolicText& state : symbolicStates(transcript)) {
    bounds.insert(bounds.end(), state.bounds.begin(), state.bounds.end());
  }
  if (values.empty() && bounds.empty()) return transcript;
  const bool concrete = bounds.empty() || (!values.empty() && seed % 2 == 0);
  seed /= 2;
  if (concrete) {
    return replaced(transcript, values[seed % values.size()],
                    kConcreteValues[(seed / values.size()) % std::size(kConcreteValues)]);
  }
  return replaced(transcript, bounds[seed % bounds.size()],
                  kZoneBounds[(seed / bounds.size()) % std::size(kZoneBounds)]);
}

std::string withStateBeyondInvariant(const std::string& transcript, uint32_t seed) {
  const std::vector<double> ends = invariantNumbers(transcript);
  if (ends.empty()) return transcript;
  const double end = ends[seed % ends.size()];
  seed /= static_cast<uint32_t>(ends.size());
  const std::vector<Span> values = concreteValues(transcript);
  std::vector<SymbolicText> states = symbolicStates(transcript);
  if (end > kLargestZoneConstant) states.clear();
  if (values.empty() && states.empty()) return transcript;
  const bool concrete = states.empty() || (!values.empty() && seed % 2 == 0);
  seed /= 2;
  if (concrete) {
    return replaced(transcript, values[seed % values.size()],
                    written(atOrPast(end, seed / static_cast<uint32_t>(values.size()))));
  }
  const SymbolicText& state = states[seed % states.size()];
  return replaced(transcript, {state.zone, state.zone},
                  recordPast(end, seed / static_cast<uint32_t>(states.size())));
}

std::string withDrawnValue(const std::string& transcript, uint32_t seed) {
  switch (seed % 4) {
    case 0: return withDrawnTimeStep(transcript, seed / 4);
    case 1: return withDrawnQueryNumber(transcript, seed / 4);
    case 2: return withDrawnStateValue(transcript, seed / 4);
    default: return withStateBeyondInvariant(transcript, seed / 4);
  }
}

}  // namespace fuzz
