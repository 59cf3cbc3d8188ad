#include "drawn_time_steps.h"

#include "transcript_text.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

namespace fuzz {

namespace {

// The statistical option line as a client writes it: deltaMinus deltaPlus alpha beta epsilon u0
// u1 bucket-width bucket-count resolution time-step.
const char* const kStatisticalDefaults[] = {"0.01", "0.01", "0.05", "0.05", "0.05", "0.9",
                                            "1.1",  "0",    "0",    "4000", "0.01"};
constexpr std::size_t kTimeStepField = 10;
constexpr std::string_view kStatistical = "statistical ";

// The statistical option line `line` (or the defaults, when empty) with the time step `step`.
std::string withStep(const std::string& line, double step) {
  std::vector<std::string> fields;
  std::istringstream words(line.substr(line.empty() ? 0 : kStatistical.size()));
  for (std::string word; words >> word;) fields.push_back(word);
  for (std::size_t k = fields.size(); k <= kTimeStepField; ++k) {
    fields.push_back(kStatisticalDefaults[k]);
  }
  fields[kTimeStepField] = written(step);
  std::string result(kStatistical);
  for (std::size_t k = 0; k < fields.size(); ++k) result += (k > 0 ? " " : "") + fields[k];
  return result;
}

}  // namespace

double drawnTimeStep(double end, uint32_t seed) {
  std::mt19937 draw(seed);
  switch (draw() % 3) {
    case 0: return std::nextafter(end, std::numeric_limits<double>::infinity());
    case 1:
      // Just beyond the end: by 1e-1 to 1e-12 of it.
      return end * (1 + std::pow(10.0, -std::uniform_real_distribution<double>(1, 12)(draw)));
    default: return end * std::pow(10.0, std::uniform_real_distribution<double>(0.01, 3)(draw));
  }
}

std::string withDrawnTimeStep(const std::string& transcript, uint32_t seed) {
  const std::size_t query = commandLine(transcript, "modelCheck");
  if (query == std::string::npos) return transcript;
  const std::string_view before = std::string_view(transcript).substr(0, query);
  const std::vector<double> ends = invariantNumbers(before);
  if (ends.empty()) return transcript;
  const double step = drawnTimeStep(ends[seed % ends.size()], seed / ends.size());

  // The last statistical option line before the query, if any.
  std::size_t options = std::string::npos;
  for (std::size_t at = before.find(kStatistical); at != std::string::npos;
       at = before.find(kStatistical, at + 1)) {
    if (at == 0 || before[at - 1] == '\n') options = at;
  }
  if (options == std::string::npos) {
    return transcript.substr(0, query) + "setOptions\n" + withStep("", step) + "\n.\n" +
           transcript.substr(query);
  }
  std::size_t lineEnd = transcript.find('\n', options);
  if (lineEnd == std::string::npos) lineEnd = transcript.size();
  return transcript.substr(0, options) +
         withStep(transcript.substr(options, lineEnd - options), step) + transcript.substr(lineEnd);
}

}  // namespace fuzz
