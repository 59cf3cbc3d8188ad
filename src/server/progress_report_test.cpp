#include "server/progress_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ProgressReport, TwoLinesWithTheFiguresInTheirOrder) {
  MemoryInfo memory;
  memory.physTotal = 1000;
  memory.physFree = 11;
  memory.cached = 12;
  memory.swapTotal = 2000;
  memory.swapFree = 13;
  memory.virtTotal = 3000;
  memory.virtFree = 24;
  ProcessStat process;
  process.virtualSize = 21;
  process.residentSize = 22;
  process.swapSize = 23;
  process.userTime = 24;
  process.systemTime = 25;
  process.timestamp = 1700000000123;
  std::ostringstream out;
  writeProgressReport(out, 7, memory, process);
  EXPECT_EQ(out.str(), "progress\n7 21 22 12 11 23 13 24 25 1700000000123 .\n");
}

TEST(ProgressReport, LoadIsSignedAndZeroSamplesAreWritten) {
  std::ostringstream out;
  writeProgressReport(out, -3, MemoryInfo{}, ProcessStat{});
  EXPECT_EQ(out.str(), "progress\n-3 0 0 0 0 0 0 0 0 0 .\n");
}

}  // namespace
