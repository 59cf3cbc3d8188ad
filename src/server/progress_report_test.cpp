/*
 * Checks the exact text of the progress report and the effect of the system query on the server
 * state. Samples are filled in by hand and passed to `answerSystemInfo`, so the results don't
 * depend on the machine. One test watches a probe to see whether the model checker is dropped, and
 * another builds real model checkers to see that the new option reaches them.
 */
#include "server/progress_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "server/model_checker_probe_test_support.h"
#include "server/model_loading.h"

namespace {

TEST(ProgressReport, TwoLinesWithTheFiguresInTheirOrder) {
  MemoryInfo memory;
  // The totals are set although the report doesn't contain them. Cached memory (12) comes before
  // free memory (11), and the process's swap (23) stands between the machine's figures.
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

// Model checkers copy the options when they are built, so switching progress reports on must drop
// the current one: otherwise its searches would stay silent.
TEST(SystemInfo, SwitchingProgressOnDropsTheModelChecker) {
  struct Case {
    const char* name;
    uint64_t virtualTotal;
    bool progressBefore;
    bool dropped;
    bool progressAfter;
  };
  // Only the change from off to on drops the model checker. A total of 0 doesn't clear an option
  // that is already set.
  const Case cases[] = {
      {"figures switch reports on", 3000, false, true, true},
      {"unreadable figures change nothing", 0, false, false, false},
      {"already on", 3000, true, false, true},
      {"never switched off", 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    bool dropped = false;
    state.modelChecker = new server_test::CountedProbe(dropped);
    state.options.progress = c.progressBefore;
    MemoryInfo memory;
    // Splits the total so that the parts add up: 3000 gives 1000 physical and 2000 swap, and 0
    // gives 0 for both.
    memory.physTotal = c.virtualTotal / 3;
    memory.swapTotal = c.virtualTotal - memory.physTotal;
    memory.virtTotal = c.virtualTotal;
    std::istringstream in;
    std::ostringstream out;
    Session session{in, out, state};
    answerSystemInfo(session, memory);
    EXPECT_EQ(out.str(), "ok\n" + std::to_string(c.virtualTotal) + " " +
                             std::to_string(memory.physTotal) + " " +
                             std::to_string(memory.swapTotal) + "\n.\n");
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(state.options.progress, c.progressAfter);
  }
}

TEST(SystemInfo, NextModelCheckerIsBuiltWithProgressOn) {
  ServerState state;
  state.parsedModel = std::make_unique<QELT::TimedAutomataSystem>();
  // The model has to parse before a model checker can be built from it, so a failure ends the test
  // here.
  ASSERT_TRUE(QELT::parseXTABuffer("process P() { state s; init s; }\nsystem P;\n",
                                   state.parsedModel.get(), true));
  ensureModelChecker(state);
  ASSERT_FALSE(state.modelChecker->getOptions().progress);
  MemoryInfo memory;
  // Any total other than 0 counts as readable, so 1 is enough.
  memory.virtTotal = 1;
  std::istringstream in;
  std::ostringstream out;
  Session session{in, out, state};
  answerSystemInfo(session, memory);
  // Builds a new model checker because the answer dropped the first; had that one stayed, its copy
  // of the options would still have progress off.
  ensureModelChecker(state);
  EXPECT_TRUE(state.modelChecker->getOptions().progress);
}

}  // namespace
