#include "smc/proba_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/debug_stream_test_support.h"
#include "base/settings_test_support.h"
#include "model/confidence_bounds.h"
#include "model/exceptions.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::kExponential;
using smc_test::kUniform;
using smc_test::QueryJob;
using smc_test::StatisticalSession;
using smc_test::strictOptions;
using smc_test::ZenoStepsLowered;

// A branch point sends the process left with weight 1 and right with weight 3, after one time unit.
const char* const kBranch = R"(
clock x;
int n;
process P() { state start { x <= 1 }, left, right; branch b; init start;
  trans start -> b { guard x >= 1; }, b -> left [1], b -> right [3];
  }
system P;
)";

// Two processes race with exponential rates 1 and 2; the first to act names itself the winner.
const char* const kRace = R"(
int winner;
process P(const int id) { state wait[id], done; init wait;
  trans wait -> done { assign winner = winner == 0 ? id : winner; }; }
A = P(1);
B = P(2);
system A, B;
)";

// Time never advances: the committed location loops for ever.
const char* const kZeno = R"(
int n;
process P() { state loop; commit loop; init loop;
  trans loop -> loop { assign n = 1 - n; }; }
system P;
)";

struct ClosedForm {
  const char* name;
  const char* model;
  const char* query;
  double probability;
};

// Each probability computed by hand from the model's distributions.
const ClosedForm kClosedForms[] = {
    {"uniform delay within the bound", kUniform, "Pr[<=6](<> P.done)", 0.5},
    {"uniform delay, early bound", kUniform, "Pr[<=3](<> P.done)", 0.125},
    {"uniform delay, box form", kUniform, "Pr[<=6]([] P.wait)", 0.5},
    {"exponential rate", kExponential, "Pr[<=1](<> P.done)", 1 - std::exp(-3.0)},
    {"branch weights", kBranch, "Pr[#<=5](<> P.right)", 0.75},
    {"branch weights, box form", kBranch, "Pr[<=5]([] !P.left)", 0.75},
    {"race between two rates", kRace, "Pr[<=100](<> winner == 2)", 2.0 / 3.0},
};

TEST(ProbaChecker, EstimatesHoldTheClosedFormInAnIntervalOfTheAskedWidth) {
  constexpr double kEpsilon = 0.02;
  for (const ClosedForm& c : kClosedForms) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(c.model, strictOptions(kEpsilon));
    ObjectRef<QueryJob> job = session.run(c.query);
    ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_LE(job->intervalLow, c.probability);
    EXPECT_GE(job->intervalHigh, c.probability);
    EXPECT_LE(job->intervalHigh - job->intervalLow, 2 * kEpsilon);
    EXPECT_GE(job->probability, job->intervalLow);
    EXPECT_LE(job->probability, job->intervalHigh);
  }
}

TEST(ProbaChecker, EstimateStopsAtTheFirstRunCountWhoseIntervalIsNarrowEnough) {
  // Every run succeeds (or every run fails), so after n runs the interval is [(a/2)^(1/n), 1] (or
  // its mirror): the estimate must stop at the first n with 1 - (a/2)^(1/n) <= 2 epsilon, down to
  // the smallest alpha, whose half no double holds.
  struct Case {
    const char* query;
    double probability;
    double alpha;
    double epsilon;
  };
  const double smallest = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {"Pr[<=20](<> P.done)", 1, 0.05, 0.01},    {"Pr[<=1](<> P.done)", 0, 0.05, 0.01},
      {"Pr[<=20](<> P.done)", 1, 1e-15, 0.1},    {"Pr[<=1](<> P.done)", 0, 1e-16, 0.1},
      {"Pr[<=20](<> P.done)", 1, 1e-50, 0.1},    {"Pr[<=1](<> P.done)", 0, 1e-300, 0.1},
      {"Pr[<=20](<> P.done)", 1, smallest, 0.1}, {"Pr[<=1](<> P.done)", 0, smallest, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.query << " at alpha " << c.alpha);
    VerifierOptions options;
    options.alpha = c.alpha;
    options.epsilon = c.epsilon;
    StatisticalSession session(kUniform, options);
    ObjectRef<QueryJob> job = session.run(c.query);
    const double expectedRuns =
        std::ceil((std::log(c.alpha) - std::log(2.0)) / std::log(1 - 2 * c.epsilon));
    EXPECT_EQ(session.runs(), static_cast<int64_t>(expectedRuns));
    EXPECT_EQ(job->probability, c.probability);
    const auto n = static_cast<uint64_t>(session.runs());
    const uint64_t k = c.probability == 1 ? n : 0;
    EXPECT_DOUBLE_EQ(job->intervalLow, clopperPearsonLower(k, n, options.alpha));
    EXPECT_DOUBLE_EQ(job->intervalHigh, clopperPearsonUpper(k, n, options.alpha));
  }
}

// Leaves "wait" at a time uniform on [2, 100]: done by time t with probability (t - 2) / 98.
const char* const kLongWait = R"(
clock x;
process P() { state wait { x <= 100 }, done; init wait;
  trans wait -> done { guard x >= 2; }; }
system P;
)";

TEST(ProbaChecker, EstimatesKeepTheRunCountsAndIntervalsOfTheExactRuleRunByRun) {
  // Whole estimates under fixed seeds, answered as when the exact bounds were computed after
  // every run: the same run count, estimate and interval to the last bit.
  struct Case {
    const char* model;
    const char* query;
    double alpha;
    double epsilon;
    uint32_t seed;
    int64_t runs;
    double probability;
    double lower;
    double upper;
  };
  const Case cases[] = {
      {kUniform, "Pr[<=6](<> P.done)", 0.05, 0.01, 11, 9698, 0x1.f6492c4b63f09p-2,
       0x1.ec0c8c1293048p-2, 0x1.0043a587c907ep-1},
      {kUniform, "Pr[<=3](<> P.done)", 0.05, 0.01, 12, 4123, 0x1.e6ca8a36c395fp-4,
       0x1.bef3a9312bee3p-4, 0x1.086db6ba1031ap-3},
      {kLongWait, "Pr[<=4](<> P.done)", 0.05, 0.01, 13, 1096, 0x1.b184abe9939edp-6,
       0x1.237b2a32710b9p-6, 0x1.35806071511c4p-5},
      {kUniform, "Pr[<=4]([] P.wait)", 0.001, 0.02, 14, 5093, 0x1.8107ca849968bp-1,
       0x1.769911e4c6d56p-1, 0x1.8b13f09f690f4p-1},
      {kLongWait, "Pr[<=12]([] P.wait)", 0.01, 0.01, 15, 6321, 0x1.ca60cb78baf2ap-1,
       0x1.c51ac968ea39p-1, 0x1.cf5800433a1e3p-1},
      {kExponential, "Pr[<=2](<> P.done)", 0.05, 0.005, 16, 696, 0x1.fe875b37e875bp-1,
       0x1.fab487da3b176p-1, 0x1.ffd25ca1f074p-1},
      {kBranch, "Pr[#<=5](<> P.right)", 0.2, 0.03, 17, 338, 0x1.92ef5657dba52p-1,
       0x1.82ee84d75a4a4p-1, 0x1.a1a03c0e05602p-1},
      {kUniform, "Pr[<=6](<> P.done)", 0.5, 0.1, 18, 19, 0x1.79435e50d7943p-2, 0x1.19c7089074acap-2,
       0x1.e3cf9e0f53b25p-2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    VerifierOptions options;
    options.alpha = c.alpha;
    options.epsilon = c.epsilon;
    StatisticalSession session(c.model, options, c.seed);
    ObjectRef<QueryJob> job = session.run(c.query);
    ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(session.runs(), c.runs);
    EXPECT_EQ(job->probability, c.probability);
    EXPECT_EQ(job->intervalLow, c.lower);
    EXPECT_EQ(job->intervalHigh, c.upper);
  }
}

TEST(ProbaChecker, HypothesisTestsDecideAsTheTrueValueOutsideTheIndifferenceRegion) {
  struct Case {
    const char* name;
    const char* model;
    const char* query;
    JobStatus expected;
  };
  const Case cases[] = {
      {"0.5 against 0.4", kUniform, "Pr[<=6](<> P.done) >= 0.4", JobStatus::kSatisfied},
      {"0.5 against 0.6", kUniform, "Pr[<=6](<> P.done) >= 0.6", JobStatus::kNotSatisfied},
      {"box 0.5 against 0.4", kUniform, "Pr[<=6]([] P.wait) >= 0.4", JobStatus::kSatisfied},
      {"at most 0.6", kUniform, "Pr[<=6](<> P.done) <= 0.6", JobStatus::kSatisfied},
      {"at most 0.4", kUniform, "Pr[<=6](<> P.done) <= 0.4", JobStatus::kNotSatisfied},
      {"0.95 against 0.9", kExponential, "Pr[<=1](<> P.done) >= 0.9", JobStatus::kSatisfied},
      {"0.75 against 0.8", kBranch, "Pr[#<=5](<> P.right) >= 0.8", JobStatus::kNotSatisfied},
      {"2/3 against 0.6", kRace, "Pr[<=100](<> winner == 2) >= 0.6", JobStatus::kSatisfied},
      {"2/3 against 0.7", kRace, "Pr[<=100](<> winner == 2) >= 0.7", JobStatus::kNotSatisfied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(c.model, strictOptions(0.05));
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, c.expected) << session.checker->getMessage();
    EXPECT_GT(session.runs(), 0);
  }
}

TEST(ProbaChecker, HypothesisTestsReachWaldsLimitsAtEveryAlpha) {
  // theta 0.5 with both indifference distances 0.4: every run adds ln 9 to the sum when it fails
  // and -ln 9 when it succeeds. A query that never holds is rejected at the first n with
  // n ln 9 >= ln((1 - beta) / alpha), which stays finite down to the smallest alpha; one that
  // always holds is accepted as soon as n ln 9 >= -ln(beta / (1 - alpha)), after 2 runs.
  const double smallest = std::numeric_limits<double>::denorm_min();
  for (double alpha : {0.05, 1e-15, 1e-16, 1e-50, 1e-300, smallest}) {
    SCOPED_TRACE(alpha);
    VerifierOptions options;
    options.alpha = alpha;
    options.deltaMinus = 0.4;
    options.deltaPlus = 0.4;
    StatisticalSession session(kUniform, options);
    ObjectRef<QueryJob> never = session.run("Pr[<=1](<> P.done) >= 0.5");
    EXPECT_EQ(never->status, JobStatus::kNotSatisfied) << session.checker->getMessage();
    const double limit = std::log1p(-options.beta) - std::log(alpha);
    EXPECT_EQ(session.runs(), static_cast<int64_t>(std::ceil(limit / std::log(9.0))));
    ObjectRef<QueryJob> always = session.run("Pr[<=20](<> P.done) >= 0.5");
    EXPECT_EQ(always->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(session.runs(), 2);
  }
}

TEST(ProbaChecker, ResultMessageFollowsTheRunCount) {
  StatisticalSession session(kUniform);
  session.run("Pr[<=6](<> P.done) >= 0.3");
  const std::string message = session.checker->getMessage();
  const std::string prefix = "(" + std::to_string(session.runs()) + " runs) ";
  EXPECT_EQ(message, prefix + "H0: Pr(<> ...) >= 0.31\nwith confidence 0.95.\n");
}

TEST(ProbaChecker, EstimateRecordsTheSatisfyingRunLengths) {
  StatisticalSession session(kUniform, strictOptions(0.05));
  ObjectRef<QueryJob> job = session.run("Pr[<=6](<> P.done)");
  const SampleStatistics& samples = job->samples;
  EXPECT_EQ(samples.getLabel(), "run duration in time");
  EXPECT_TRUE(samples.isRealValued());
  EXPECT_EQ(samples.getTotalRuns(), static_cast<uint64_t>(session.runs()));
  // Satisfying runs end at their exit time, uniform on [2, 6].
  EXPECT_GE(samples.getMinimum(), 2);
  EXPECT_LE(samples.getMaximum(), 6);
  EXPECT_NEAR(static_cast<double>(samples.getValueCount()) / samples.getTotalRuns(),
              job->probability, 1e-12);

  ObjectRef<QueryJob> steps = session.run("Pr[#<=3](<> P.done)");
  EXPECT_EQ(steps->samples.getLabel(), "run length in steps");
  EXPECT_FALSE(steps->samples.isRealValued());
  EXPECT_EQ(steps->samples.getMaximum(), 1);
}

TEST(ProbaChecker, RefusedParametersAndBoundsLeaveTheModelAsItWas) {
  StatisticalSession session(kUniform);
  const uint64_t clocks = session.checker->getSystem()->clockCount();
  struct Case {
    const char* query;
    const char* message;
  };
  const Case cases[] = {
      {"Pr[<=6](<> P.done) >= 0.995", "Invalid theta+delta = 1.005"},
      {"Pr[<=6](<> P.done) <= 0.995", "Invalid theta-delta = -0.005"},
      {"Pr[<=0](<> P.done)", "$Invalid_bound_value"},
      {"Pr[#<=-1](<> P.done) >= 0.5", "$Invalid_bound_value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    try {
      session.run(c.query);
      ADD_FAILURE() << "accepted";
    } catch (const KorvelException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
    EXPECT_EQ(session.checker->getSystem()->clockCount(), clocks);
  }
  EXPECT_EQ(session.run("Pr[#<=0](<> P.done)")->status, JobStatus::kSatisfied);
  EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
}

TEST(ProbaChecker, ZenoRunIsAFailureWithTheReportAlone) {
  const char* const queries[] = {"Pr[<=1](<> n == 5)", "Pr[<=1](<> n == 5) >= 0.5",
                                 "Pr[<=1]([] n < 5) >= 0.5"};
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    StatisticalSession session(kZeno);
    ObjectRef<QueryJob> job = session.run(query);
    EXPECT_EQ(job->status, JobStatus::kFailed);
    EXPECT_EQ(session.checker->getMessage(), "Run exceeds 100000 steps: probably Zeno behavior.\n");
    EXPECT_EQ(session.checker->getSystem()->getTimeClock(), -1);
  }
  // Bounded in steps, the same model is answered.
  StatisticalSession session(kZeno);
  EXPECT_EQ(session.run("Pr[#<=10](<> n == 1)")->status, JobStatus::kSatisfied);
}

// A thousand committed steps before time may pass: within the guard's usual count, past a lowered
// one.
const char* const kLateTime = R"(
int[0,1000] k;
process P() { state busy, idle; commit busy; init busy;
  trans busy -> busy { guard k < 1000; assign k++; }, busy -> idle { guard k == 1000; }; }
system P;
)";

// A harness that lowers the Zeno steps for the whole process has the guard stop a run that many
// steps in, with the same report naming them: the probability checkers' guard and the MITL
// checker's own.
TEST(ProbaChecker, ALoweredZenoLimitStopsTheRunSooner) {
  for (const char* query : {"Pr[<=1](<> P.idle)", "Pr (<>[0;1] P.idle)"}) {
    SCOPED_TRACE(query);
    {
      StatisticalSession session(kLateTime);
      EXPECT_EQ(session.run(query)->probability, 1);
    }
    const ZenoStepsLowered lowered(500);
    StatisticalSession session(kLateTime);
    EXPECT_EQ(session.run(query)->status, JobStatus::kFailed);
    EXPECT_EQ(session.checker->getMessage(), "Run exceeds 500 steps: probably Zeno behavior.\n");
  }
}

// With the dump-state setting every run leaves its outcome ("1" for a success, "0" otherwise), a
// blank and its final state on the debug stream; without it, nothing.
TEST(ProbaChecker, DumpsEveryRunOnRequest) {
  StatisticalSession session(kBranch, strictOptions(0.05));
  {
    const base::DebugCapture quiet;
    session.run("Pr[#<=5](<> P.right)");
    EXPECT_EQ(quiet.text(), "");
  }
  base::Settings dumping = base::settings();
  dumping.dumpState = true;
  const base::ScopedSettings scope(dumping);
  const base::DebugCapture dumps;
  ObjectRef<QueryJob> job = session.run("Pr[#<=5](<> P.right)");
  const std::string text = dumps.text();
  const auto count = [&text](const std::string& part) {
    int64_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // Each run ends in one of the two branches, after the branch point: one line per run.
  const int64_t successes = count("1 ( P.right ) n=0 \n");
  EXPECT_EQ(successes + count("0 ( P.left ) n=0 \n"), session.runs());
  EXPECT_EQ(count("\n"), session.runs());
  EXPECT_DOUBLE_EQ(job->probability, static_cast<double>(successes) / session.runs());
}

TEST(ProbaChecker, SameSeedSameAnswer) {
  StatisticalSession first(kRace);
  ObjectRef<QueryJob> a = first.run("Pr[<=100](<> winner == 2)");
  StatisticalSession second(kRace);
  ObjectRef<QueryJob> b = second.run("Pr[<=100](<> winner == 2)");
  EXPECT_EQ(a->probability, b->probability);
  EXPECT_EQ(first.runs(), second.runs());
}

}  // namespace
