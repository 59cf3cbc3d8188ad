#include "smc/proba_e_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/exceptions.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::QueryJob;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

// One step per time unit, counting.
const char* const kTicker = R"(
clock x;
int n;
process P() { state tick { x <= 1 }; init tick;
  trans tick -> tick { guard x >= 1; assign x = 0, n = n + 1; }; }
system P;
)";

// After one time unit a branch point sends the process left (weight 1) or right (weight 3).
const char* const kBranch = R"(
clock x;
process P() { state start { x <= 1 }, left, right; branch b; init start;
  trans start -> b { guard x >= 1; }, b -> left [1], b -> right [3];
  }
system P;
)";

// The clock x rises until the process leaves, uniformly on [2, 10], and then x is reset: the
// largest value observed after a step is 0 and the smallest 0, while a delay stops nowhere.
const char* const kUniformExit = R"(
clock x;
int n;
process P() { state wait { x <= 10 }, done; init wait;
  trans wait -> done { guard x >= 2; assign n = 7; }; }
system P;
)";

TEST(ProbaEChecker, DeterministicRunsGiveTheirExtremeExactly) {
  struct Case {
    const char* query;
    double expected;
  };
  const Case cases[] = {
      // Steps 1..5 are taken; the state after the fifth takes no part.
      {"E[#<=5; 10](max: n)", 4},
      {"E[#<=0; 10](max: n)", 0},
      // The state at time 5 still takes part; the run ends past 5.
      {"E[<=5; 10](max: n)", 5},
      {"E[<=5; 10](min: n)", 0},
      {"E[<=5; 10](max: n * 2 + 1)", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(kTicker);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, JobStatus::kSatisfied);
    EXPECT_EQ(job->probability, c.expected);
    EXPECT_EQ(job->samples.getTotalRuns(), 10u);
    EXPECT_EQ(job->samples.getMinimum(), c.expected);
    EXPECT_EQ(session.runs(), 10);
  }
}

TEST(ProbaEChecker, MeanOfBranchWeightsHoldsTheClosedForm) {
  const double alpha = 0.0001;
  StatisticalSession session(kBranch, strictOptions(0.05));
  // 3 on the right, 1 on the left: E = 0.25 * 1 + 0.75 * 3 = 2.5.
  ObjectRef<QueryJob> job = session.run("E[<=3; 4000](max: P.right * 2 + 1)");
  ASSERT_EQ(job->status, JobStatus::kSatisfied);
  const double halfWidth = job->samples.confidenceHalfWidth(alpha);
  EXPECT_NEAR(job->probability, 2.5, halfWidth);
  EXPECT_LT(halfWidth, 0.1);
  EXPECT_EQ(job->samples.getLabel(), "max: P.right * 2 + 1");
  EXPECT_FALSE(job->samples.isRealValued());
  const std::string message = session.checker->getMessage();
  EXPECT_EQ(message.rfind("(4000 runs) E(max) = ", 0), 0u) << message;
}

TEST(ProbaEChecker, ObservedClockContributesItsRealValue) {
  StatisticalSession session(kTicker);
  ObjectRef<QueryJob> job = session.run("E[<=3; 5](max: x)");
  EXPECT_TRUE(job->valueIsClock);
  EXPECT_TRUE(job->samples.isRealValued());
  // x is observed after each step (reset to 0) and in the initial state.
  EXPECT_EQ(job->probability, 0);
  EXPECT_EQ(StatisticalSession(kUniformExit).run("E[<=20; 5](max: n)")->probability, 7);
}

// At time 1 P spawns a child, which must leave at time 2: the spawned process takes part in the
// rest of the run like any other.
const char* const kSpawner = R"(
dynamic Child();
clock x, y;
int n;
process P() { state idle { x <= 1 }, spawned; init idle;
  trans idle -> spawned { guard x >= 1; assign spawn Child(), y = 0; }; }
process Child() { state run { y <= 1 }, done; init run;
  trans run -> done { guard y >= 1; assign n = n + 1; }; }
system P;
)";

TEST(ProbaEChecker, SpawnedProcessesTakeTheirTransitions) {
  StatisticalSession session(kSpawner);
  ObjectRef<QueryJob> job = session.run("E[<=5; 10](max: n)");
  EXPECT_EQ(job->status, JobStatus::kSatisfied);
  EXPECT_EQ(job->probability, 1);
}

// Spawns in a loop, a branch, a function and a conditional each make one instance: a spawn leaves
// nothing of its arguments on the stack for a loop's test or a join to read.
TEST(ProbaEChecker, SpawnsInLoopsAndBranchesMakeOneInstanceEach) {
  const char* const model = R"(
dynamic Child(const int[0,9] id);
int[0,9] n = 1;
void spawnEach() { for (i : int[0,3]) spawn Child(i); }
void spawnThree() { int j; for (j = 0; j < 3; j++) spawn Child(1); }
void spawnIf() { if (n > 0) spawn Child(1); }
process Child(const int[0,9] id) { state a; init a; }
process P() { state start, done; urgent start; init start;
  trans start -> done { assign U; }; }
system P;
)";
  const std::pair<const char*, int32_t> cases[] = {
      {"spawnEach()", 4}, {"spawnThree()", 3}, {"spawnIf()", 1}, {"n > 0 ? spawn Child(1) : 0", 1}};
  for (const auto& [update, instances] : cases) {
    SCOPED_TRACE(update);
    std::string text = model;
    text.replace(text.find("U;"), 1, update);
    StatisticalSession session(text.c_str());
    EXPECT_EQ(session.run("E[<=2; 4](max: numOf(Child))")->probability, instances);
  }
}

TEST(ProbaEChecker, RefusesAnEmptyRunCount) {
  StatisticalSession session(kTicker);
  try {
    session.run("E[<=5; 0](max: n)");
    ADD_FAILURE() << "accepted";
  } catch (const SystemException& e) {
    EXPECT_STREQ(e.what(), "$Invalid_run_value");
  }
  EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
}

}  // namespace
