#include "smc/simulation_charge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::kSometimesZeno;
using smc_test::kSpawning;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

constexpr uint64_t kBudget = uint64_t{1} << 20;

size_t storedTrajectories(const SimulationTrajectories& record) {
  size_t stored = 0;
  for (const SimulationSeries& s : record.series) stored += s.recorded.size();
  return stored;
}

TEST(SimulationCharge, RefusesAnExperimentWhoseAnswerCannotFitAsSoonAsItIsKnown) {
  ScopedMemoryBudgetCap cap(kBudget);
  enum class When { kBeforeTheFirstRun, kDuringTheRuns, kAtTheStop };
  struct Case {
    const char* model;
    const char* query;
    When when;
  };
  const Case cases[] = {
      // A run count the answer alone could never hold: nothing is sized from it.
      {kSpawning, "simulate 2147483647 [<=10] {n}", When::kBeforeTheFirstRun},
      // 100,000 empty-but-for-one-point trajectories are 2 MB of answer.
      {kSpawning, "simulate 100000 [#<=0] {n}", When::kBeforeTheFirstRun},
      // Each instance's series shows a thousand trajectories: some fifty series fill the budget.
      {kSpawning, "simulate 1000 [<=10] {foreach (c : Child) (c.id)}", When::kDuringTheRuns},
      // With a predicate only the kept runs show, until a Zeno run leaves every planned one.
      {kSometimesZeno, "simulate 2000000 [<=5] {n} : x >= 3", When::kAtTheStop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(c.model);
    ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
    builder->parse(c.query);
    ASSERT_EQ(builder->getProperties().size(), 1u);
    ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
    EXPECT_THROW(session.checker->run(*job), std::bad_alloc);
    const SimulationTrajectories& record = job->trajectories;
    switch (c.when) {
      case When::kBeforeTheFirstRun: EXPECT_EQ(storedTrajectories(record), 0u); break;
      case When::kDuringTheRuns:
        EXPECT_GT(record.series.size(), 10u);
        EXPECT_LT(record.series.size(), 60u);
        break;
      case When::kAtTheStop:
        EXPECT_EQ(storedTrajectories(record), 5u);  // four kept runs and the Zeno one
        break;
    }
    // The model checker answers the next query.
    EXPECT_EQ(session.run("simulate 2 [#<=3] {n}")->status, JobStatus::kSatisfied);
  }
}

TEST(SimulationCharge, ChargesTheMostAnExperimentHoldsNotAllItEverHeld) {
  ScopedMemoryBudgetCap cap(kBudget);
  struct Case {
    const char* query;
    int64_t kept;
  };
  const Case cases[] = {
      // 5,000 trajectories of one point: a third of the budget.
      {"simulate 5000 [#<=0] {n}", 5000},
      // No run is accepted: each gives back its points (about forty) to the next, which together
      // would be several times the budget.
      {"simulate 2000 [<=10] {n} : n > 100", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(kSpawning);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->trajectories.keptRuns, c.kept);
    EXPECT_EQ(job->trajectories.totalRuns, c.kept == 0 ? 2000 : c.kept);
  }
}

}  // namespace
