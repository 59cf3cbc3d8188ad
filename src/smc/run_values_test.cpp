#include "smc/run_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::kUniform;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

TEST(RunValues, ChargesItsRoomBeforeTakingIt) {
  ScopedMemoryBudgetCap cap(1024);  // room for 128 values
  MemoryBudget budget("/nonexistent/meminfo");
  RunValues values(&budget);
  EXPECT_THROW(values.reserve(129), std::bad_alloc);
  EXPECT_EQ(values.values().capacity(), 0u);
  // The first room is 64 values; doubling it charges 128 more, beyond the 1,024 bytes.
  for (int i = 0; i < 64; ++i) values.add(i);
  EXPECT_THROW(values.add(64), std::bad_alloc);
  EXPECT_EQ(values.values().size(), 64u);
  EXPECT_EQ(values.values().capacity(), 64u);
  EXPECT_NO_THROW(budget.charge(512, 1));  // what the refusals left
  EXPECT_THROW(budget.charge(1, 1), std::bad_alloc);
}

TEST(RunValues, WithoutABudgetChargesNothing) {
  RunValues values;
  values.reserve(3);
  for (int i = 0; i < 100; ++i) values.add(i);
  EXPECT_EQ(values.values().size(), 100u);
  EXPECT_EQ(values.values()[99], 99);
}

// Histogram and run settings, each a number the client chose.
VerifierOptions settings(int32_t buckets, double width, double epsilon = 0.05) {
  VerifierOptions options;
  options.bucketCount = buckets;
  options.bucketWidth = width;
  options.epsilon = epsilon;
  // The runs step through the progress stage, which counts them in the job's ticks.
  options.progress = true;
  return options;
}

constexpr uint64_t kBudget = uint64_t{256} << 10;

constexpr const char* kEstimate = "Pr[<=10](<> P.done)";
constexpr const char* kEvenEstimate = "Pr[<=6](<> P.done)";  // probability 1/2
constexpr const char* kBoxEstimate = "Pr[<=10]([] P.wait)";
constexpr const char* kExpectation = "E[<=10; 50](max: x)";
constexpr const char* kMitl = "Pr (<>[0;20] P.done)";
constexpr const char* kEvenMitl = "Pr (<>[0;6] P.done)";
constexpr const char* kComparison = "Pr[<=10](<> P.done) >= Pr[<=10](<> P.done)";
constexpr const char* kTest = "Pr[<=10](<> P.done) >= 0.5";

// Every number of a statistical query that sizes what the query holds, against every kind of query
// that holds something in proportion to it: under a budget of 256 KiB each is refused with
// std::bad_alloc as soon as its need is known, before it is taken, and the model checker answers
// the next query.
TEST(ExperimentCharge, EveryNumberTheClientChoseIsChargedBeforeItIsTaken) {
  ScopedMemoryBudgetCap cap(kBudget);
  enum class When { kBeforeTheFirstRun, kDuringTheRuns, kAfterTheRuns };
  struct Case {
    const char* name;
    VerifierOptions options;
    const char* query;
    When when;
  };
  const Case cases[] = {
      // Buckets and their plots, counted once the values give the span.
      {"bucket count, estimate", settings(99999999, 0), kEstimate, When::kAfterTheRuns},
      {"bucket count, box estimate (buckets only)", settings(99999999, 0), kBoxEstimate,
       When::kAfterTheRuns},
      {"bucket count, expected value", settings(99999999, 0), kExpectation, When::kAfterTheRuns},
      {"bucket count, MITL", settings(99999999, 0), kMitl, When::kAfterTheRuns},
      // About 8 million buckets of width 1e-6 over the span of the times (nearly 8).
      {"bucket width, estimate", settings(0, 1e-6), kEstimate, When::kAfterTheRuns},
      {"bucket width, expected value", settings(0, 1e-6), kExpectation, When::kAfterTheRuns},
      {"bucket width, MITL", settings(0, 1e-6), kMitl, When::kAfterTheRuns},
      // The cut points of a parametric comparison, known before the first run.
      {"bucket count, comparison", settings(99999999, 0), kComparison, When::kBeforeTheFirstRun},
      {"bucket width, comparison", settings(0, 1e-7), kComparison, When::kBeforeTheFirstRun},
      {"bucket width past any count, comparison", settings(0, 1e-300), kComparison,
       When::kBeforeTheFirstRun},
      // The values of the runs: their count given, or made by epsilon (millions of runs for an
      // even probability, their values growing past the budget after some 30,000).
      {"run count, expected value", settings(0, 0), "E[<=10; 2147483647](max: x)",
       When::kBeforeTheFirstRun},
      {"epsilon, estimate", settings(0, 0, 0.0005), kEvenEstimate, When::kDuringTheRuns},
      {"epsilon, MITL", settings(0, 0, 0.002), kEvenMitl, When::kDuringTheRuns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(kUniform, c.options);
    ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
    builder->parse(c.query);
    ASSERT_EQ(builder->getProperties().size(), 1u);
    ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
    EXPECT_THROW(session.checker->run(*job), std::bad_alloc);
    if (c.when == When::kBeforeTheFirstRun) {
      EXPECT_EQ(job->ticks, 0);
    } else {
      EXPECT_GT(job->ticks, 0);
    }
    // Nothing was written into the job.
    EXPECT_EQ(job->samples.getLabel(), "values");
    EXPECT_TRUE(job->samples.getBuckets().empty());
    EXPECT_TRUE(job->comparison.values.empty());
    EXPECT_EQ(session.run("E<> P.done")->status, JobStatus::kSatisfied);
  }
}

// What a query answers with the values its experiment sampled.
struct Outcome {
  JobStatus status;
  std::string message;
  double probability;
  double intervalLow;
  double intervalHigh;
  std::vector<uint64_t> buckets;
  double minimum;
  double width;
  uint64_t runs;
  std::vector<double> curve;

  bool operator==(const Outcome&) const = default;
};

Outcome answer(const VerifierOptions& options, const char* query) {
  StatisticalSession session(kUniform, options);
  ObjectRef<QueryJob> job = session.run(query);
  const SampleStatistics& s = job->samples;
  return {job->status,         session.checker->getMessage(),
          job->probability,    job->intervalLow,
          job->intervalHigh,   s.getBuckets(),
          s.getMinimum(),      s.getWidth(),
          s.getTotalRuns(),    job->comparison.values};
}

// Under the same budget, settings that fit answer exactly as without a budget: the charge decides
// whether a query runs, never what it answers. A hypothesis test holds no histogram and no values,
// so no histogram setting refuses it.
TEST(ExperimentCharge, SettingsThatFitAnswerAsWithoutABudget) {
  struct Case {
    VerifierOptions options;
    const char* query;
  };
  const Case cases[] = {
      {settings(20, 0), kEstimate},     {settings(0, 0.5), kEstimate},
      {settings(20, 0), kBoxEstimate},  {settings(0, 0.25), kExpectation},
      {settings(7, 0), kExpectation},   {settings(0, 0.5), kMitl},
      {settings(20, 0), kMitl},         {settings(50, 0), kComparison},
      {settings(0, 0.5), kComparison},  {settings(99999999, 0), kTest},
      {settings(0, 0), "E[<=10; 2000](max: x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Outcome unlimited = answer(c.options, c.query);
    EXPECT_NE(unlimited.status, JobStatus::kFailed);
    ScopedMemoryBudgetCap cap(kBudget);
    EXPECT_EQ(answer(c.options, c.query), unlimited);
  }
}

}  // namespace
