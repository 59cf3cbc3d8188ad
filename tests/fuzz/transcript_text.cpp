/*
 * Scans transcripts as plain text, without parsing commands or XML, and prints doubles for
 * insertion into them.
 */
#include "transcript_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace fuzz {

// Only whole lines match, including a last line without a newline; `from` itself counts as a line
// start.
std::size_t commandLine(std::string_view transcript, std::string_view command, std::size_t from) {
  for (std::size_t start = from; start < transcript.size();) {
    std::size_t end = transcript.find('\n', start);
    if (end == std::string_view::npos) end = transcript.size();
    if (transcript.substr(start, end - start) == command) return start;
    start = end + 1;
  }
  return std::string_view::npos;
}

std::vector<double> invariantNumbers(std::string_view text) {
  constexpr std::string_view kOpen = "<label kind=\"invariant\">";
  std::vector<double> found;
  for (std::size_t at = text.find(kOpen); at != std::string_view::npos;
       at = text.find(kOpen, at + 1)) {
    const std::size_t from = at + kOpen.size();
    // The copy gives strtod its terminating null; an unclosed label runs to the end of the text.
    const std::string body(text.substr(from, text.find('<', from) - from));
    for (std::size_t k = 0; k < body.size();) {
      if (!std::isdigit(static_cast<unsigned char>(body[k]))) {
        ++k;
        continue;
      }
      char* end = nullptr;
      const double value = std::strtod(body.c_str() + k, &end);
      if (value > 0 && std::isfinite(value)) found.push_back(value);
      // Starting on a digit, strtod consumes at least one character, so the scan advances: "2.5
      // &gt;= x" moves k from 0 to 3.
      k = static_cast<std::size_t>(end - body.c_str());
    }
  }
  return found;
}

std::string written(double value) {
  std::ostringstream out;
  // At the default six digits, a step just above 2.5 would print as 2.5.
  out.precision(17);
  out << value;
  return out.str();
}

}  // namespace fuzz
