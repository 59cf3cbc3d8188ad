// Replays every input kept in tests/fuzz/regressions/<entry>/ through its fuzz entry in the
// ordinary build: each once crashed, hung or broke an invariant of the server.
#include "fuzz_entries.h"

#include "base/large_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> keptInputs(std::string_view entry) {
  const std::filesystem::path folder = std::filesystem::path(KORVEL_FUZZ_REGRESSIONS) / entry;
  std::vector<std::filesystem::path> files;
  // An entry that has no folder yields an empty list, where the directory iterator would throw;
  // the test then passes over that entry.
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  // The iterator's order is unspecified, and every input runs in one process, so sorting keeps the
  // replay sequence the same for the same files.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// No result is checked per input: an entry that returns has passed, while one that aborts ends the
// whole test process.
TEST(FuzzRegressions, EveryKeptInputIsServed) {
  std::size_t replayed = 0;
  for (const fuzz::FuzzEntry& entry : fuzz::fuzzEntries()) {
    for (const std::filesystem::path& file : keptInputs(entry.name)) {
      SCOPED_TRACE(file.string());
      const std::vector<uint8_t> bytes = bytesOf(file);
      base::runOnLargeStack([&] { entry.run(bytes.data(), bytes.size()); });
      ++replayed;
    }
  }
  // Without this total, a wrong root folder would pass with nothing replayed.
  EXPECT_GT(replayed, 0u) << "no kept input found under " << KORVEL_FUZZ_REGRESSIONS;
}

}  // namespace
