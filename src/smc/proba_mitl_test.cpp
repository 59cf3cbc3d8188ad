#include "smc/proba_mitl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/variable.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::kExponential;
using smc_test::kUniform;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

// Nothing ever happens: the only delay is infinite.
const char* const kStill = R"(
process P() { state wait; init wait; }
system P;
)";

// Time never advances: the committed location loops for ever.
const char* const kZeno = R"(
int n;
process P() { state loop; commit loop; init loop;
  trans loop -> loop { assign n = 1 - n; }; }
system P;
)";

TEST(ProbaMitl, RunCountFollowsTheHoeffdingBound) {
  EXPECT_EQ(ProbaMitl::plannedRuns(0.05, 0.05), 738);
  EXPECT_EQ(ProbaMitl::plannedRuns(0.05, 0.01), 18445);
  EXPECT_EQ(ProbaMitl::plannedRuns(0.01, 0.05), 1060);
  // Down to the smallest alpha, where 2 / alpha is past the largest double: ln 2 - ln alpha.
  const double smallest = std::numeric_limits<double>::denorm_min();
  for (double alpha : {1e-15, 1e-16, 1e-50, 1e-300, smallest}) {
    SCOPED_TRACE(alpha);
    const double runs = std::ceil((std::log(2.0) - std::log(alpha)) / (2 * 0.3 * 0.3));
    EXPECT_EQ(ProbaMitl::plannedRuns(alpha, 0.3), static_cast<int64_t>(runs));
  }
  EXPECT_EQ(ProbaMitl::plannedRuns(smallest, 0.3), 4140);
  // A plan past the 64-bit count is the largest count.
  EXPECT_EQ(ProbaMitl::plannedRuns(0.05, 1e-10), std::numeric_limits<int64_t>::max());
}

TEST(ProbaMitl, TheSmallestAlphaRunsItsPlan) {
  VerifierOptions options;
  options.alpha = std::numeric_limits<double>::denorm_min();
  options.epsilon = 0.3;
  StatisticalSession session(kUniform, options);
  ObjectRef<QueryJob> job = session.run("Pr (<>[0;20] P.done)");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_EQ(session.runs(), 4140);
  EXPECT_EQ(job->probability, 1);
}

TEST(ProbaMitl, EstimatesHoldTheClosedFormWithinEpsilonAfterExactlyNRuns) {
  struct Case {
    const char* name;
    const char* model;
    const char* query;
    double probability;
  };
  // Each probability from the delay's distribution: uniform on [2, 10], or exponential of rate 3.
  const Case cases[] = {
      {"eventually within 6", kUniform, "Pr (<>[0;6] P.done)", 0.5},
      {"until within 3", kUniform, "Pr ((P.wait) U[0;3] (P.done))", 0.125},
      {"until with a window that opens at 4", kUniform, "Pr ((P.wait) U[4;20] (P.done))", 0.75},
      {"globally until 4", kUniform, "Pr ([][0;4] P.wait)", 0.75},
      {"exponential within 1", kExponential, "Pr (<>[0;1] P.done)", 1 - std::exp(-3.0)},
  };
  // With alpha = 0.001 a case misses its value by more than epsilon once in a thousand seeds.
  VerifierOptions options;
  options.alpha = 0.001;
  options.epsilon = 0.04;
  const int64_t n = ProbaMitl::plannedRuns(options.alpha, options.epsilon);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(c.model, options);
    ObjectRef<QueryJob> job = session.run(c.query);
    ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(session.runs(), n);
    EXPECT_NEAR(job->probability, c.probability, options.epsilon);
    // Every satisfied run left its decision time; all runs count as the sample's total.
    EXPECT_EQ(job->samples.getTotalRuns(), static_cast<uint64_t>(n));
    EXPECT_NEAR(static_cast<double>(job->samples.getValueCount()) / static_cast<double>(n),
                job->probability, 1e-12);
    EXPECT_EQ(job->samples.getLabel(), "run duration in time");
    EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
  }
}

TEST(ProbaMitl, DecisionsOnTheInitialStateAndUndecidedRuns) {
  struct Case {
    const char* name;
    const char* model;
    const char* query;
    double probability;
    bool samples;
  };
  const Case cases[] = {
      {"an atom false initially", kUniform, "Pr (P.done)", 0, false},
      {"an atom true initially", kUniform, "Pr (P.wait)", 1, true},
      // The run never leaves wait; the window of done closes at once.
      {"eventually on a run that cannot go on", kStill, "Pr (<>[0;5] !P.wait)", 0, false},
  };
  VerifierOptions options;
  options.epsilon = 0.1;
  const int64_t n = ProbaMitl::plannedRuns(options.alpha, options.epsilon);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(c.model, options);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, JobStatus::kSatisfied);
    EXPECT_EQ(job->probability, c.probability);
    EXPECT_EQ(session.runs(), n);
    if (c.samples) {
      // Decided at the initial state, at time 0.
      EXPECT_EQ(job->samples.getValueCount(), static_cast<uint64_t>(n));
      EXPECT_EQ(job->samples.getMaximum(), 0);
    } else {
      EXPECT_EQ(job->samples.getLabel(), "values");
      EXPECT_TRUE(job->samples.getBuckets().empty());
    }
  }
}

TEST(ProbaMitl, RecordsTheTimeOfTheStateThatDecided) {
  // <>[0;20] done is decided when the run enters done: the sample is the leaving time, in [2, 10].
  VerifierOptions options;
  options.epsilon = 0.1;
  StatisticalSession session(kUniform, options);
  ObjectRef<QueryJob> job = session.run("Pr (<>[0;20] P.done)");
  EXPECT_EQ(job->probability, 1);
  EXPECT_GE(job->samples.getMinimum(), 2);
  EXPECT_LE(job->samples.getMaximum(), 10);
}

TEST(ProbaMitl, ZenoRunIsAFailureWithTheReportAlone) {
  StatisticalSession session(kZeno);
  ObjectRef<QueryJob> job = session.run("Pr (<>[0;1] n == 5)");
  EXPECT_EQ(job->status, JobStatus::kFailed);
  EXPECT_EQ(session.checker->getMessage(), "Run exceeds 100000 steps: probably Zeno behavior.\n");
  EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
}

}  // namespace
