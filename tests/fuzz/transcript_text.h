#pragma once
// A client transcript read as text, for the values the command-loop fuzz targets draw into it:
// where the line of a command starts, the numbers of the invariant labels of its model documents,
// and numbers written back so that they read as the same double.
//
//   const std::size_t query = fuzz::commandLine(transcript, "modelCheck");
//   const std::vector<double> ends = fuzz::invariantNumbers(transcript.substr(0, query));

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Where the first line holding exactly `command` starts at or after `from`; npos when none does.
std::size_t commandLine(std::string_view transcript, std::string_view command,
                        std::size_t from = 0);

// The positive finite numbers written in the invariant labels of the text, in order.
std::vector<double> invariantNumbers(std::string_view text);

// `value` with seventeen significant digits, which read back as the same double.
std::string written(double value);

}  // namespace fuzz
