/*
 * Checks the stat reader in two ways. Synthetic lines are written to temporary files and read
 * under fixed units, so the expected figures can be worked out by hand. The real proc file is then
 * compared with a second, independent parser, first on a saved copy, where the figures must match
 * exactly, and then live, where times must lie between two snapshots and sizes only need to be
 * close. The units are process-wide, so the fixture puts back the system's values after each of
 * its tests.
 */
#include "base/process_stat.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class StatFile {
 public:
  explicit StatFile(const std::string& text) {
    // mkstemp replaces the X characters in place, so this must be a writable array, and the path
    // is copied only after the call.
    char name[] = "/tmp/korvel_stat_XXXXXX";
    const int fd = mkstemp(name);
    filePath = name;
    std::FILE* file = fdopen(fd, "w");
    std::fputs(text.c_str(), file);
    // Flushes the text and closes the descriptor too, so the file is complete before it is opened
    // again by path.
    std::fclose(file);
  }
  ~StatFile() { std::remove(filePath.c_str()); }
  const char* path() const { return filePath.c_str(); }

 private:
  std::string filePath;
};

// Sets the units for one test and restores the system's afterwards.
class ProcessStatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    processStatMsPerTick = 10;  // 100 ticks per second
    processStatPageSize = 4096;
  }
  void TearDown() override { initProcessStatUnits(); }
};

// A stat line whose field i (counted from 1) holds values[i - 1].
std::string statLine(const std::vector<std::string>& values) {
  std::string line;
  for (const std::string& v : values) line += (line.empty() ? "" : " ") + v;
  return line + "\n";
}

std::vector<std::string> syntheticFields() {
  // Index i holds field i + 1, so utime, field 14, is at index 13. The neighbouring times differ,
  // so a reader that is one field off gives other sums.
  std::vector<std::string> fields(52, "0");
  fields[0] = "4242";
  fields[1] = "(korvel)";
  fields[2] = "R";
  fields[13] = "7";         // utime
  fields[14] = "20";        // stime
  fields[15] = "3";         // cutime
  fields[16] = "5";         // cstime
  fields[22] = "10485760";  // vsize, bytes
  fields[23] = "256";       // rss, pages
  fields[35] = "2";         // nswap
  fields[36] = "1";         // cnswap
  return fields;
}

uint64_t nowMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

TEST_F(ProcessStatTest, ComputesFiguresFromFields) {
  StatFile file(statLine(syntheticFields()));
  ProcessStat stat;
  // The two clock readings bracket the call, which bounds the timestamp without knowing its exact
  // value.
  const uint64_t before = nowMs();
  readProcessStat(stat, file.path());
  const uint64_t after = nowMs();
  EXPECT_EQ(stat.userTime, 100U);    // 10 ms * (7 + 3)
  EXPECT_EQ(stat.systemTime, 250U);  // 10 ms * (20 + 5)
  // 10485760 bytes >> 10 is 10240 KiB; below, 256 pages * 4096 bytes >> 10 is 1024 KiB.
  EXPECT_EQ(stat.virtualSize, 10240U);
  EXPECT_EQ(stat.residentSize, 1024U);
  EXPECT_EQ(stat.swapSize, 12U);  // 4096 * 3 >> 10
  EXPECT_GE(stat.timestamp, before);
  EXPECT_LE(stat.timestamp, after);
}

TEST_F(ProcessStatTest, MissingFileWritesOnlyTheTimestamp) {
  ProcessStat stat;
  // Each field gets its own non-zero mark, so a field that is cleared or overwritten shows up.
  stat.virtualSize = 1;
  stat.residentSize = 2;
  stat.swapSize = 3;
  stat.userTime = 4;
  stat.systemTime = 5;
  readProcessStat(stat, "/nonexistent/korvel/stat");
  EXPECT_EQ(stat.virtualSize, 1U);
  EXPECT_EQ(stat.residentSize, 2U);
  EXPECT_EQ(stat.swapSize, 3U);
  EXPECT_EQ(stat.userTime, 4U);
  EXPECT_EQ(stat.systemTime, 5U);
  EXPECT_GT(stat.timestamp, 0U);
}

TEST_F(ProcessStatTest, TruncatedFileReadsMissingFieldsAsZero) {
  std::vector<std::string> fields = syntheticFields();
  // Fields 14 to 17, the times, survive the cut, while vsize at field 23 does not.
  fields.resize(20);  // ends before vsize
  StatFile file(statLine(fields));
  ProcessStat stat;
  readProcessStat(stat, file.path());
  EXPECT_EQ(stat.userTime, 100U);
  EXPECT_EQ(stat.virtualSize, 0U);
  EXPECT_EQ(stat.swapSize, 0U);
  StatFile empty("");
  readProcessStat(stat, empty.path());
  // The record is reused, so the 100 from the first reading must be replaced by 0: an empty file
  // still opens, and its figures are written.
  EXPECT_EQ(stat.userTime, 0U);
}

// Figures computed independently from one stat text, splitting after the command name.
ProcessStat expectedFigures(const std::string& text, uint64_t msPerTick, uint64_t pageSize) {
  // Starts after the last closing parenthesis and the blank behind it, so the first word is field
  // 3 whatever the command name contains.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  // Three placeholders fill indexes 0 to 2, so field 3 lands at index 3 and indexes here equal
  // field numbers, unlike in the synthetic list.
  std::vector<uint64_t> field(3, 0);  // fields 1 and 2 are before the split
  std::string word;
  while (rest >> word) field.push_back(std::strtoull(word.c_str(), nullptr, 10));
  ProcessStat s;
  s.userTime = msPerTick * (field[14] + field[16]);
  s.systemTime = msPerTick * (field[15] + field[17]);
  s.virtualSize = field[23] >> 10;
  s.residentSize = (field[24] * pageSize) >> 10;
  s.swapSize = (pageSize * (field[36] + field[37])) >> 10;
  return s;
}

std::string slurp(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProcessStat, RealProcFileAgreesWithItsOwnNumbers) {
  // This test runs outside the fixture, so it sets the system's units itself.
  initProcessStatUnits();
  const auto msPerTick = static_cast<uint64_t>(processStatMsPerTick);
  const auto pageSize = static_cast<uint64_t>(processStatPageSize);
  EXPECT_GT(pageSize, 0U);

  // A snapshot of the real file gives exactly its numbers.
  const std::string text = slurp("/proc/self/stat");
  // The independent parser splits at this parenthesis, so the test stops here if there is none.
  ASSERT_NE(text.find(')'), std::string::npos);
  const ProcessStat expected = expectedFigures(text, msPerTick, pageSize);
  StatFile snapshot(text);
  ProcessStat fromSnapshot;
  readProcessStat(fromSnapshot, snapshot.path());
  EXPECT_EQ(fromSnapshot.userTime, expected.userTime);
  EXPECT_EQ(fromSnapshot.systemTime, expected.systemTime);
  EXPECT_EQ(fromSnapshot.virtualSize, expected.virtualSize);
  EXPECT_EQ(fromSnapshot.residentSize, expected.residentSize);
  EXPECT_EQ(fromSnapshot.swapSize, expected.swapSize);
  EXPECT_GT(fromSnapshot.virtualSize, 0U);
  EXPECT_GT(fromSnapshot.residentSize, 0U);

  // The live file, read between two snapshots: times only grow, sizes are near.
  ProcessStat live;
  readProcessStat(live);
  const ProcessStat later = expectedFigures(slurp("/proc/self/stat"), msPerTick, pageSize);
  EXPECT_GE(live.userTime, expected.userTime);
  EXPECT_LE(live.userTime, later.userTime);
  EXPECT_GE(live.systemTime, expected.systemTime);
  EXPECT_LE(live.systemTime, later.systemTime);
  // 64 * 1024 KiB is 64 MiB. Sizes can move either way between two readings, so they get a
  // tolerance instead of an order.
  const uint64_t slackKiB = 64 * 1024;
  EXPECT_NEAR(static_cast<double>(live.virtualSize), static_cast<double>(later.virtualSize),
              slackKiB);
  EXPECT_NEAR(static_cast<double>(live.residentSize), static_cast<double>(later.residentSize),
              slackKiB);
}

}  // namespace
