#include "server/job.h"

#include "server/protocol_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A job whose figures and clock come from a time the test moves; it counts the samples of the
// figures and the readings of the clock.
struct ClockedJob {
  uint64_t now = 1'700'000'000'000;  // milliseconds
  int samples = 0;
  int64_t clockReadings = 0;
  std::ostringstream out;
  ObjectRef<Job> job{new Job(
      {1, 0, PropertyKind::kReach}, QELT::expression_t(), out,
      [this](MemoryInfo& memory, ProcessStat& process) {
        ++samples;
        memory.cached = 7;
        process.timestamp = now;
      },
      [this] {
        ++clockReadings;
        return now;
      })};

  // The load figures of the reports written so far, in order.
  std::vector<int64_t> reportedLoads() const { return figure(0); }
  // The sample times of the reports written so far, in order.
  std::vector<int64_t> reportTimes() const { return figure(9); }
  std::size_t reports() const { return reportedLoads().size(); }

  // Figure i of every report written so far.
  std::vector<int64_t> figure(int i) const {
    std::vector<int64_t> values;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line, "progress");
      std::getline(lines, line);
      std::istringstream figures(line);
      int64_t value = 0;
      for (int j = 0; j <= i; ++j) figures >> value;
      values.push_back(value);
    }
    return values;
  }
};

TEST(JobTick, FirstReportAtTheSecondTickThenOnlyAfterAWholeSecond) {
  ClockedJob c;
  c.job->tick();
  EXPECT_EQ(c.clockReadings, 0);
  c.job->tick();
  EXPECT_EQ(c.reports(), 1u) << "two ticks in quick succession write one report";
  EXPECT_EQ(c.out.str(), "progress\n0 0 0 7 0 0 0 0 0 1700000000000 .\n");

  // Until a whole second has passed the clock is read, the figures are not, and none reports.
  for (int i = 0; i < 50; ++i) {
    c.now += 19;
    c.job->tick();
  }
  EXPECT_EQ(c.samples, 1);
  EXPECT_EQ(c.clockReadings, 51);
  EXPECT_EQ(c.reports(), 1u);
  c.now += 50;  // 1000 ms after the first report
  c.job->tick();
  EXPECT_EQ(c.reports(), 2u);
  EXPECT_EQ(c.samples, 2);
}

TEST(JobTick, FiguresAreReadForReportsAloneWhichComeAboutOncePerSecond) {
  // Searches of 20 seconds at steady speeds, from 100 states a millisecond to a state every
  // 1.5 seconds.
  struct Case {
    const char* name;
    int ticksPerStep;  // the clock moves by stepMs after this many ticks
    uint64_t stepMs;
    uint64_t latestGapMs;  // the longest time allowed between two reports
  };
  const Case cases[] = {
      {"100 states a millisecond", 100, 1, 1000 + 50}, {"2 states a millisecond", 2, 1, 1000 + 50},
      {"a state every 7 ms", 1, 7, 1000 + 50},         {"a state every 300 ms", 1, 300, 1200},
      {"a state every 1.5 s", 1, 1500, 1500},
  };
  constexpr uint64_t kSearchMs = 20'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockedJob job;
    const uint64_t start = job.now;
    int64_t ticks = 0;
    while (job.now - start < kSearchMs) {
      for (int i = 0; i < c.ticksPerStep; ++i, ++ticks) job.job->tick();
      job.now += c.stepMs;
    }
    EXPECT_EQ(static_cast<std::size_t>(job.samples), job.reports());
    const std::vector<int64_t> times = job.reportTimes();
    ASSERT_GE(times.size(), 2u);
    for (std::size_t i = 2; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], 1000);
      EXPECT_LE(static_cast<uint64_t>(times[i] - times[i - 1]), c.latestGapMs);
    }
    const auto seconds = static_cast<int64_t>(kSearchMs / c.latestGapMs);
    EXPECT_GE(static_cast<int64_t>(times.size()), seconds);
    // A few dozen clock readings a second at most, however fast the states come.
    EXPECT_LE(job.clockReadings, std::min<int64_t>(ticks, 20 * 110));
  }
}

TEST(JobTick, ClockReadingsThinOutWhileNoTimePasses) {
  ClockedJob c;
  for (int i = 0; i < 100000; ++i) c.job->tick();
  EXPECT_EQ(c.reports(), 1u);
  EXPECT_EQ(c.samples, 1);
  EXPECT_LT(c.clockReadings, 100);
}

TEST(JobTick, ReportsKeepComingWhenTheStatesBecomeSlower) {
  // A second of states at 1 microsecond, then states at 100 microseconds for ten seconds.
  ClockedJob c;
  for (int i = 0; i < 1000; ++i) {
    for (int j = 0; j < 1000; ++j) c.job->tick();
    ++c.now;
  }
  for (int i = 0; i < 100000; ++i) {
    c.job->tick();
    if (i % 10 == 9) ++c.now;
  }
  const std::vector<int64_t> times = c.reportTimes();
  ASSERT_GE(times.size(), 10u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_LE(times[i] - times[i - 1], 1500);
  EXPECT_EQ(static_cast<std::size_t>(c.samples), times.size());
}

// A search statistic provider as a passed/waiting list would register it.
class LoadProvider : public StatisticsProvider {
 public:
  int32_t value = 0;
  int32_t get(int32_t id) override {
    EXPECT_EQ(id, 3);
    return value;
  }
};

TEST(JobProgress, LoadIsZeroUntilTheStatisticWasLookedUp) {
  ClockedJob c;
  LoadProvider provider;
  provider.value = 12;
  auto* collector = dynamic_cast<DefaultStatisticsCollector*>(c.job->statistics.get());
  ASSERT_NE(collector, nullptr);
  collector->add({1, &provider, "states", "Size", "states"});
  collector->add({3, &provider, "states", "Load", "states"});

  c.job->sampleAndReport();  // looks "Load" up and reports 0
  c.job->sampleAndReport();
  provider.value = 40;
  c.job->tick();
  c.job->tick();
  c.job->resetLoadStatistic();  // the next run looks it up again
  c.job->sampleAndReport();
  c.job->sampleAndReport();
  EXPECT_EQ(c.reportedLoads(), (std::vector<int64_t>{0, 12, 40, 0, 40}));
}

TEST(JobProgress, NoLoadStatisticReportsZero) {
  ClockedJob c;
  c.job->sampleAndReport();
  c.job->sampleAndReport();
  EXPECT_EQ(c.reportedLoads(), (std::vector<int64_t>{0, 0}));
}

TEST(JobFail, RefusesWithTheTextAsItIs) {
  ClockedJob c;
  try {
    c.job->fail("$Cannot_use 100%s of it");
    FAIL() << "fail returned";
  } catch (const ProtocolError& e) {
    EXPECT_STREQ(e.what(), "$Cannot_use 100%s of it");
  }
}

}  // namespace
