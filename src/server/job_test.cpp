#include "server/job.h"

#include "server/protocol_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A job whose figures come from a clock the test moves; it counts the samples taken.
struct ClockedJob {
  uint64_t now = 1'700'000'000'000;  // milliseconds
  int samples = 0;
  std::ostringstream out;
  ObjectRef<Job> job{new Job({1, 0, PropertyKind::kReach}, QELT::expression_t(), out,
                             [this](MemoryInfo& memory, ProcessStat& process) {
                               ++samples;
                               memory.cached = 7;
                               process.timestamp = now;
                             })};

  // The load figures of the reports written so far, in order.
  std::vector<int64_t> reportedLoads() const {
    std::vector<int64_t> loads;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line, "progress");
      std::getline(lines, line);
      loads.push_back(std::stoll(line));
    }
    return loads;
  }
  std::size_t reports() const { return reportedLoads().size(); }
};

TEST(JobTick, FirstReportAtTheSecondTickThenOnlyAfterAWholeSecond) {
  ClockedJob c;
  c.job->tick();
  EXPECT_EQ(c.samples, 0);
  c.job->tick();
  EXPECT_EQ(c.reports(), 1u) << "two ticks in quick succession write one report";
  EXPECT_EQ(c.out.str(), "progress\n0 0 0 7 0 0 0 0 0 1700000000000 .\n");

  // Until a whole second has passed every tick samples, and none reports.
  for (int i = 0; i < 50; ++i) {
    c.now += 19;
    c.job->tick();
  }
  EXPECT_EQ(c.samples, 51);
  EXPECT_EQ(c.reports(), 1u);
  c.now += 50;  // 1000 ms after the first report
  c.job->tick();
  EXPECT_EQ(c.reports(), 2u);
}

TEST(JobTick, SteadySearchSamplesRarelyAndReportsAboutOncePerSecond) {
  // 2000 states per second for ten seconds.
  ClockedJob c;
  for (int i = 0; i < 20000; ++i) {
    c.job->tick();
    if (i % 2 == 1) ++c.now;
  }
  EXPECT_GE(c.reports(), 9u);
  EXPECT_LE(c.reports(), 11u);
  // The first second samples at every tick; once the threshold has adapted, a few samples a
  // second are left.
  const int firstSecond = c.samples;
  for (int i = 0; i < 20000; ++i) {
    c.job->tick();
    if (i % 2 == 1) ++c.now;
  }
  EXPECT_LE(c.samples - firstSecond, 100);
  EXPECT_GE(c.reports(), 19u);
  EXPECT_LE(c.reports(), 21u);
}

TEST(JobTick, OnceAdaptedSamplingThinsOutWhileNoSecondPasses) {
  ClockedJob c;
  c.job->tick();
  c.job->tick();
  c.now += 1000;
  c.job->tick();
  ASSERT_EQ(c.reports(), 2u);
  const int adapted = c.samples;
  // The threshold doubles at each sample that finds less than a second gone.
  for (int i = 0; i < 100000; ++i) c.job->tick();
  EXPECT_EQ(c.reports(), 2u);
  EXPECT_LT(c.samples - adapted, 20);
  EXPECT_GT(c.samples - adapted, 10);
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
