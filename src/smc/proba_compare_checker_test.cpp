#include "smc/proba_compare_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/exceptions.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::kUniform;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

// Two independent processes: A is done by time 1 with probability 1 - e^-3, B with 1 - e^-1.
const char* const kTwoRates = R"(
process P(const int rate) { state wait[rate], done; init wait;
  trans wait -> done { }; }
A = P(3);
B = P(1);
system A, B;
)";

VerifierOptions singleCut() {
  VerifierOptions options;
  options.smcParametric = false;
  return options;
}

TEST(ProbaCompareChecker, DecidesAsTheRatioSaysOutsideTheIndifferenceRegion) {
  struct Case {
    const char* name;
    const char* model;
    const char* query;
    JobStatus expected;
  };
  // Odds ratios far from [u0, u1] = [0.9, 1.1]: 0.5 / 0.125, its inverse, 0.95 / 0.63 and back.
  const Case cases[] = {
      {"one process, later bound first", kUniform, "Pr[<=6](<> P.done) >= Pr[<=3](<> P.done)",
       JobStatus::kSatisfied},
      {"one process, earlier bound first", kUniform, "Pr[<=3](<> P.done) >= Pr[<=6](<> P.done)",
       JobStatus::kNotSatisfied},
      {"two processes, faster first", kTwoRates, "Pr[<=1](<> A.done) >= Pr[<=1](<> B.done)",
       JobStatus::kSatisfied},
      {"two processes, slower first", kTwoRates, "Pr[<=1](<> B.done) >= Pr[<=1](<> A.done)",
       JobStatus::kNotSatisfied},
      // A box form counts the runs that never leave its formula: Pr([] wait) by 3 is 7/8.
      {"box form against diamond", kUniform, "Pr[<=3]([] P.wait) >= Pr[<=3](<> P.done)",
       JobStatus::kSatisfied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(c.model, singleCut());
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, c.expected) << session.checker->getMessage();
    EXPECT_GT(session.runs(), 0);
    EXPECT_EQ(session.runs() % 2, 0);
    EXPECT_TRUE(job->comparison.values.empty());
    EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
  }
}

TEST(ProbaCompareChecker, AgreeingRunsAreEquivalentAtEveryLaterCut) {
  // Bound 20 in four cuts (5, 10, 15, 20): from 10 on every run of both formulas is done, so the
  // pairs always agree and those cuts are equivalent.
  VerifierOptions options;
  options.bucketCount = 4;
  StatisticalSession session(kUniform, options);
  ObjectRef<QueryJob> job = session.run("Pr[<=20](<> P.done) >= Pr[<=20](<> P.done)");
  EXPECT_EQ(job->status, JobStatus::kSatisfied);
  const ComparisonCurve& curve = job->comparison;
  EXPECT_EQ(curve.label, "time");
  ASSERT_EQ(curve.count, 4u);
  ASSERT_EQ(curve.values.size(), 4u);
  EXPECT_EQ(curve.width, 5);
  EXPECT_EQ(curve.start, 0);
  EXPECT_EQ(curve.end, 20);
  EXPECT_EQ(curve.values[1], 0.5);
  EXPECT_EQ(curve.values[2], 0.5);
  EXPECT_EQ(curve.values[3], 0.5);
}

TEST(ProbaCompareChecker, DisagreeingRunsDecideAtEveryAlpha) {
  // The first probability is 1 and the second 0, so every pair disagrees with the first run alone
  // successful. With U = ln((1 - beta) / alpha), r = ln(u1 / u0) and the slope
  // s = ln((1 + u1) / (1 + u0)) / r, the ratio test's upper boundary after m pairs is U / r + m s
  // and the count of such pairs is m: the ratio is at least u1 from the first m >= U / (r (1 - s)).
  // U stays finite down to the smallest alpha, where m is about 7400.
  const double smallest = std::numeric_limits<double>::denorm_min();
  for (double alpha : {0.05, 1e-15, 1e-16, 1e-50, 1e-300, smallest}) {
    SCOPED_TRACE(alpha);
    VerifierOptions options = singleCut();
    options.alpha = alpha;
    StatisticalSession session(kUniform, options);
    ObjectRef<QueryJob> job = session.run("Pr[<=20](<> P.done) >= Pr[<=1](<> P.done)");
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    const double upper = std::log1p(-options.beta) - std::log(alpha);
    const double r = std::log(options.u1 / options.u0);
    const double slope = std::log((1 + options.u1) / (1 + options.u0)) / r;
    const double pairs = upper / (r * (1 - slope));
    EXPECT_EQ(session.runs(), 2 * static_cast<int64_t>(std::ceil(pairs))) << pairs << " pairs";
  }
}

TEST(ProbaCompareChecker, CutPointsFollowTheBucketSettings) {
  struct Case {
    const char* name;
    double width;
    int32_t count;
    const char* query;
    uint64_t cuts;
    double end;
    const char* label;
  };
  const Case cases[] = {
      {"a width that does not divide the bound", 3, 0, "Pr[<=10](<> P.done) >= Pr[<=10](<> P.done)",
       4, 12, "time"},
      {"neither width nor count", 0, 0, "Pr[<=10](<> P.done) >= Pr[<=10](<> P.done)", 200, 10,
       "time"},
      {"bounds in steps", 0, 5, "Pr[#<=10](<> P.done) >= Pr[#<=10](<> P.done)", 5, 10, "steps"},
      {"different bounds", 0, 5, "Pr[<=10](<> P.done) >= Pr[<=9](<> P.done)", 0, 0, "values"},
      {"steps against time", 0, 5, "Pr[#<=10](<> P.done) >= Pr[<=10](<> P.done)", 0, 0, "values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifierOptions options;
    options.bucketWidth = c.width;
    options.bucketCount = c.count;
    StatisticalSession session(kUniform, options);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->comparison.count, c.cuts);
    EXPECT_EQ(job->comparison.values.size(), c.cuts);
    EXPECT_DOUBLE_EQ(job->comparison.end, c.end);
    EXPECT_EQ(job->comparison.label, c.label);
  }
}

TEST(ProbaCompareChecker, RefusesParametersTheTestsCannotUse) {
  struct Case {
    const char* name;
    double deltaPlus;
    double deltaMinus;
    double u0;
    double u1;
    const char* message;
  };
  const Case cases[] = {
      {"delta+ = 1", 1, 0.01, 0.9, 1.1, "Invalid theta+delta = 0"},
      {"delta+ + delta- = 1", 0.5, 0.5, 0.9, 1.1, "Invalid theta-delta = 0"},
      {"u0 = 0", 0.01, 0.01, 0, 1.1, "u0 must be > 0"},
      {"u0 = u1", 0.01, 0.01, 1, 1, "u0 and u1 must respect u0 < u1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifierOptions options;
    options.deltaPlus = c.deltaPlus;
    options.deltaMinus = c.deltaMinus;
    options.u0 = c.u0;
    options.u1 = c.u1;
    StatisticalSession session(kUniform, options);
    try {
      session.run("Pr[<=6](<> P.done) >= Pr[<=3](<> P.done)");
      ADD_FAILURE() << "accepted";
    } catch (const KorvelException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
  }
}

}  // namespace
