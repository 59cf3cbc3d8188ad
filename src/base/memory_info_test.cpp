/*
 * Feeds prepared meminfo texts through temporary files to the reader and the budget, so that the
 * expected figures do not depend on the machine; one test also compares a snapshot of the real
 * file with a second, simpler parser. A budget takes its figures, the cap and the address-space
 * limit when it is constructed, and the tests arrange these before making one. The cap is shared
 * by the whole process, so the test that sets it also lifts it again. The address-space limit is
 * set in a forked child, which reports through its exit status.
 */
#include "base/memory_info.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>

#include "base/process_stat.h"

namespace {

// A meminfo text in a temporary file, removed with the fixture.
class MemInfoFile {
 public:
  explicit MemInfoFile(const std::string& text) {
    char name[] = "/tmp/korvel_meminfo_XXXXXX";
    const int fd = mkstemp(name);
    // mkstemp replaces the X characters in name itself, so the path can be copied only after the
    // call.
    filePath = name;
    std::FILE* file = fdopen(fd, "w");
    std::fputs(text.c_str(), file);
    // Closing flushes the text, which must be on file before a reader opens the path, and also
    // closes fd, which the stream took over.
    std::fclose(file);
  }
  ~MemInfoFile() { std::remove(filePath.c_str()); }
  const char* path() const { return filePath.c_str(); }

 private:
  std::string filePath;
};

// The file is removed on return; the record holds plain numbers and does not need it any longer.
MemoryInfo readText(const std::string& text) {
  MemInfoFile file(text);
  MemoryInfo info;
  info.physTotal = 12345;  // must be overwritten in every case
  readMemoryInfo(info, file.path());
  return info;
}

// The extra lines stand between the wanted ones and partly share their beginnings or endings, so a
// match on less than the whole name would take a wrong figure.
const char* kLinuxLike =
    "MemTotal:       16318496 kB\n"
    "MemFree:         8123456 kB\n"
    "MemAvailable:   12000000 kB\n"
    "Buffers:          200000 kB\n"
    "Cached:          3000000 kB\n"
    "SwapCached:        10000 kB\n"
    "Active:          4000000 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        2000000 kB\n"
    "Dirty:               100 kB\n";

TEST(MemoryInfo, ReadsLinuxLines) {
  const MemoryInfo info = readText(kLinuxLike);
  EXPECT_EQ(info.physTotal, 16318496U);
  EXPECT_EQ(info.physFree, 8123456U + 200000U);  // MemAvailable is not MemFree
  EXPECT_EQ(info.cached, 3000000U);              // SwapCached is not Cached
  EXPECT_EQ(info.swapTotal, 2097148U);
  EXPECT_EQ(info.swapFree, 2000000U);
  EXPECT_EQ(info.virtTotal, 16318496U + 2097148U);
  EXPECT_EQ(info.virtFree, 8123456U + 200000U + 2000000U);
}

TEST(MemoryInfo, Units) {
  struct Case {
    const char* unit;
    uint64_t expected;
  };
  // The number is 2 throughout: in B it becomes 2 >> 10 = 0 KiB, in mB 2 * 1024, in gb 2 *
  // 1048576, while an unknown unit such as pages leaves it at 2.
  const Case cases[] = {{"kB", 2}, {"mB", 2048}, {"MB", 2048}, {"gb", 2097152},
                        {"B", 0},  {"", 2},      {"pages", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    std::string text =
        std::string("MemTotal: 2 ") + c.unit +
        "\nMemFree: 1 kB\nBuffers: 0 kB\nCached: 0 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    EXPECT_EQ(readText(text).physTotal, c.expected);
  }
  // Tabs may stand before the number and before its unit. 4096 >> 10 gives 4 and 3072 >> 10 gives
  // 3.
  const std::string bytes =
      "MemTotal: 4096 b\nMemFree:\t3072\tB\nBuffers: 0 kB\nCached: 0 kB\nSwapTotal: 0 kB\n"
      "SwapFree: 0 kB\n";
  const MemoryInfo info = readText(bytes);
  EXPECT_EQ(info.physTotal, 4U);
  EXPECT_EQ(info.physFree, 3U);
}

TEST(MemoryInfo, IncompleteOrMissingFilesGiveZeros) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Apart from the empty text, each case ends with five names found instead of six. In the one out
  // of order, Buffers is accepted right after MemTotal and moves the search past MemFree, whose
  // line then matches nothing.
  const Case cases[] = {
      {"ends after SwapTotal",
       "MemTotal: 10 kB\nMemFree: 5 kB\nBuffers: 1 kB\nCached: 2 kB\nSwapTotal: 3 kB\n"},
      {"empty", ""},
      {"out of order",
       "MemTotal: 10 kB\nBuffers: 1 kB\nMemFree: 5 kB\nCached: 2 kB\nSwapTotal: 3 kB\n"
       "SwapFree: 1 kB\n"},
      {"value without digits",
       "MemTotal: 10 kB\nMemFree: none\nBuffers: 1 kB\nCached: 2 kB\nSwapTotal: 3 kB\n"
       "SwapFree: 1 kB\n"},
      {"prefix of a name is not the name",
       "Mem: 10 kB\nMemFree: 5 kB\nBuffers: 1 kB\nCached: 2 kB\nSwapTotal: 3 kB\nSwapFree: 1 kB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryInfo info = readText(c.text);
    // The lines before the gap were read successfully, so these checks show that such partial
    // figures never reach the caller's record.
    EXPECT_EQ(info.physTotal, 0U);
    EXPECT_EQ(info.physFree, 0U);
    EXPECT_EQ(info.cached, 0U);
    EXPECT_EQ(info.swapTotal, 0U);
    EXPECT_EQ(info.swapFree, 0U);
    EXPECT_EQ(info.virtTotal, 0U);
    EXPECT_EQ(info.virtFree, 0U);
  }
  MemoryInfo info;
  // Starting from a nonzero figure shows that a failed open clears the record and does not just
  // leave it alone.
  info.swapFree = 99;
  readMemoryInfo(info, "/nonexistent/korvel/meminfo");
  EXPECT_EQ(info.swapFree, 0U);
  readMemoryInfo(info, "/tmp");  // a directory: opens, but reading fails
  EXPECT_EQ(info.physTotal, 0U);
}

TEST(MemoryInfo, ValueWithoutDigitsIsSkippedNotCounted) {
  // A second MemFree line with a value still counts.
  const MemoryInfo info = readText(
      "MemTotal: 10 kB\nMemFree: n/a\nMemFree: 5 kB\nBuffers: 1 kB\nCached: 2 kB\n"
      "SwapTotal: 3 kB\nSwapFree: 1 kB\n");
  EXPECT_EQ(info.physFree, 6U);
}

// The numbers of /proc/meminfo by name, parsed independently.
std::map<std::string, uint64_t> parseMeminfo(const std::string& text) {
  std::map<std::string, uint64_t> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    uint64_t value = 0;
    // The unit is ignored, which agrees with the reader as long as the lines are in kB. A line
    // without a leading number gets no entry.
    if (rest >> value) values[line.substr(0, colon)] = value;
  }
  return values;
}

std::string slurp(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  // Copies up to the end of the stream and so needs no file size, which files under /proc report
  // as 0.
  text << in.rdbuf();
  return text.str();
}

TEST(MemoryInfo, RealProcFileAgreesWithItsOwnNumbers) {
  // A snapshot of the real file gives exactly its numbers.
  const std::string text = slurp("/proc/meminfo");
  ASSERT_FALSE(text.empty());
  std::map<std::string, uint64_t> values = parseMeminfo(text);
  // Both parsers get the same text; opening the live file a second time could give free figures
  // that have moved since.
  const MemoryInfo snapshot = readText(text);
  EXPECT_EQ(snapshot.physTotal, values["MemTotal"]);
  EXPECT_EQ(snapshot.physFree, values["MemFree"] + values["Buffers"]);
  EXPECT_EQ(snapshot.cached, values["Cached"]);
  EXPECT_EQ(snapshot.swapTotal, values["SwapTotal"]);
  EXPECT_EQ(snapshot.swapFree, values["SwapFree"]);
  EXPECT_EQ(snapshot.virtTotal, values["MemTotal"] + values["SwapTotal"]);

  // The live file: totals are stable, free figures move but stay within the totals.
  MemoryInfo live;
  readMemoryInfo(live);
  EXPECT_EQ(live.physTotal, values["MemTotal"]);
  EXPECT_EQ(live.swapTotal, values["SwapTotal"]);
  EXPECT_GT(live.physFree, 0U);
  EXPECT_LE(live.physFree, live.physTotal);
  EXPECT_LE(live.swapFree, live.swapTotal);
}

}  // namespace

namespace {

// 1000 KiB free, 24 KiB in buffers, 1000 KiB cached and 24 KiB of free swap: 2048 KiB available.
const char* kTwoMebibytesAvailable =
    "MemTotal:       4096 kB\n"
    "MemFree:        1000 kB\n"
    "Buffers:          24 kB\n"
    "Cached:         1000 kB\n"
    "SwapTotal:      1024 kB\n"
    "SwapFree:         24 kB\n";

TEST(MemoryBudget, RefusesOnlyWhatCannotFitInWhatIsLeft) {
  struct Case {
    const char* name;
    uint64_t count;
    uint64_t bytesEach;
    bool refused;
  };
  // The file grants 2048 * 1024 = 2097152 bytes, and a request equal to that passes because only a
  // larger one is refused. 2^40 * 2^40 is 2^80, which would wrap to 0 in 64 bits and look
  // affordable, so the refusal depends on the 128-bit product.
  const Case cases[] = {
      {"exactly the available bytes", 2048, 1024, false},
      {"one item more", 2049, 1024, true},
      {"small items", 2 * 1024 * 1024, 1, false},
      {"a product past 2^64", uint64_t(1) << 40, uint64_t(1) << 40, true},
      {"no items", 0, uint64_t(1) << 62, false},
      {"items of no size", UINT64_MAX, 0, false},
  };
  MemInfoFile file(kTwoMebibytesAvailable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new budget for each case, since an accepted charge would leave less for the next one.
    MemoryBudget budget(file.path());
    if (c.refused) {
      EXPECT_THROW(budget.charge(c.count, c.bytesEach), std::bad_alloc);
    } else {
      EXPECT_NO_THROW(budget.charge(c.count, c.bytesEach));
    }
  }
}

// A charge runs the same check as require before it subtracts, so a throw leaves the remaining
// bytes as they were.
TEST(MemoryBudget, ChargesAddUpAndARefusalChargesNothing) {
  MemInfoFile file(kTwoMebibytesAvailable);
  MemoryBudget budget(file.path());
  budget.charge(1024, 1024);                                // 1 MiB of 2
  EXPECT_THROW(budget.charge(1025, 1024), std::bad_alloc);  // 1 MiB left, 1 KiB short
  EXPECT_NO_THROW(budget.charge(1024, 1024));               // the refusal took nothing
  EXPECT_THROW(budget.charge(1, 1), std::bad_alloc);        // all gone
}

TEST(MemoryBudget, RequireChargesNothing) {
  MemInfoFile file(kTwoMebibytesAvailable);
  MemoryBudget budget(file.path());
  budget.require(2048, 1024);
  EXPECT_THROW(budget.require(2049, 1024), std::bad_alloc);
  EXPECT_NO_THROW(budget.charge(2048, 1024));
}

TEST(MemoryBudget, ACapLimitsBudgetsMadeWhileItIsSet) {
  MemInfoFile file(kTwoMebibytesAvailable);
  setMemoryBudgetCap(1024 * 1024);
  MemoryBudget capped(file.path());
  // Without machine figures the cap alone becomes the budget, so this one grants 1 MiB and still
  // refuses more.
  MemoryBudget cappedWithoutFigures("/nonexistent/meminfo");
  setMemoryBudgetCap(4 * 1024 * 1024);
  // The smaller bound wins: min(2 MiB, 4 MiB) leaves the machine's 2 MiB, and 2049 KiB is refused
  // below.
  MemoryBudget machineBelowCap(file.path());
  // Lifting the cap does not change the three budgets already made, which the checks below rely
  // on.
  setMemoryBudgetCap(UINT64_MAX);
  MemoryBudget uncapped(file.path());

  EXPECT_THROW(capped.require(1025, 1024), std::bad_alloc);
  EXPECT_NO_THROW(capped.charge(1024, 1024));
  EXPECT_THROW(cappedWithoutFigures.require(1025, 1024), std::bad_alloc);
  EXPECT_NO_THROW(cappedWithoutFigures.charge(1024, 1024));
  EXPECT_THROW(machineBelowCap.require(2049, 1024), std::bad_alloc);
  EXPECT_NO_THROW(uncapped.charge(2048, 1024));
}

// Under an address-space limit a budget grants no more than the process may still map, however
// much the machine has; without figures of the machine too. Run in a child process: the limit
// cannot be undone.
TEST(MemoryBudget, GrantsNoMoreThanTheAddressSpaceLeftUnderALimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
  MemInfoFile file(kLinuxLike);  // about 13 GB available
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProcessStat stat;
    readProcessStat(stat);
    constexpr uint64_t kRoom = uint64_t{64} << 20;
    // virtualSize is in KiB, hence the factor 1024. The limit is the present size plus 64 MiB, so
    // about 64 MiB remain to be mapped.
    const rlim_t limit = stat.virtualSize * 1024 + kRoom;
    const rlimit rl{limit, limit};
    // Status 2 tells a limit that could not be set from a wrong budget, which gives 1.
    if (setrlimit(RLIMIT_AS, &rl) != 0) _exit(2);
    MemoryBudget machine(file.path());
    MemoryBudget withoutFigures("/nonexistent/meminfo");
    bool right = true;
    for (MemoryBudget* budget : {&machine, &withoutFigures}) {
      try {
        // 128 MiB is twice the room and must throw; reaching the next line means the limit was
        // ignored.
        budget->require(2 * kRoom, 1);
        right = false;
      } catch (const std::bad_alloc&) {
      }
      // Only 16 of the 64 MiB are charged, which leaves a margin for what the process itself maps
      // between measuring its size and making the budgets.
      budget->charge(kRoom / 4, 1);
    }
    // _exit runs no destructors, so the child does not remove the parent's file, nor does it go on
    // to the remaining tests.
    _exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status and counts as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

// With no figures, no cap and no address-space limit the budget is unknown: the check is skipped
// and nothing is subtracted, so even a second charge of the largest count and size passes.
TEST(MemoryBudget, RefusesNothingWithoutFigures) {
  MemoryBudget budget("/nonexistent/meminfo");
  EXPECT_NO_THROW(budget.charge(UINT64_MAX, UINT64_MAX));
  EXPECT_NO_THROW(budget.charge(UINT64_MAX, UINT64_MAX));
}

}  // namespace
