// The bound of a statistical run and the number of runs, through every query kind that takes them:
// a bound on time or on a clock is taken at its value, fractions included, a bound on steps and a
// number of runs are integers. The test binary checks the stack discipline of every piece of code
// it compiles, so a bound read from the wrong stack fails here as a Bug.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/exceptions.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

// Leaves A at exactly 2.2, in one step, setting n; y runs alongside x. A run sees the leave when
// its bound on time or on y is at least 2.2, or its bound on steps at least 1.
const char* const kLeavesAt2_2 = R"(
clock x, y;
int n;
process P() { state A { x <= 2.2 }, B; init A;
  trans A -> B { guard x >= 2.2; assign n = 1; }; }
system P;
)";

enum class Outcome { kAlways, kNever, kHolds, kFails };

TEST(RunBoundValues, EveryKindRunsToItsBoundAtItsValue) {
  struct Case {
    const char* query;
    Outcome outcome;
  };
  const Case cases[] = {
      // Estimates of <> and [], bounded in time, on y and in steps.
      {"Pr[<=2.4](<> P.B)", Outcome::kAlways},
      {"Pr[<=2.1](<> P.B)", Outcome::kNever},
      {"Pr[<=2.0](<> P.B)", Outcome::kNever},
      {"Pr[<=2](<> P.B)", Outcome::kNever},
      {"Pr[<=3](<> P.B)", Outcome::kAlways},
      {"Pr[<=2.2](<> P.B)", Outcome::kAlways},
      {"Pr[y<=2.4](<> P.B)", Outcome::kAlways},
      {"Pr[y<=2.1](<> P.B)", Outcome::kNever},
      {"Pr[y<=3](<> P.B)", Outcome::kAlways},
      {"Pr[y<=2](<> P.B)", Outcome::kNever},
      {"Pr[#<=1](<> P.B)", Outcome::kAlways},
      {"Pr[#<=0](<> P.B)", Outcome::kNever},
      {"Pr[<=2.4]([] P.A)", Outcome::kNever},
      {"Pr[<=2.1]([] P.A)", Outcome::kAlways},
      {"Pr[y<=2.1]([] P.A)", Outcome::kAlways},
      // Hypothesis tests.
      {"Pr[<=2.4](<> P.B) >= 0.5", Outcome::kHolds},
      {"Pr[<=2.1](<> P.B) >= 0.5", Outcome::kFails},
      {"Pr[<=2.0](<> P.B) >= 0.5", Outcome::kFails},
      {"Pr[y<=2.4](<> P.B) >= 0.5", Outcome::kHolds},
      {"Pr[y<=2.1](<> P.B) >= 0.5", Outcome::kFails},
      {"Pr[#<=1](<> P.B) >= 0.5", Outcome::kHolds},
      {"Pr[<=2.1]([] P.A) >= 0.5", Outcome::kHolds},
      // Comparisons, each bound taken at its own value.
      {"Pr[<=2.4](<> P.B) >= Pr[<=2.1](<> P.B)", Outcome::kHolds},
      {"Pr[<=2.1](<> P.B) >= Pr[<=2.4](<> P.B)", Outcome::kFails},
      {"Pr[y<=2.1](<> P.B) >= Pr[<=2.4](<> P.B)", Outcome::kFails},
      {"Pr[<=2.1](<> P.B) >= Pr[y<=2.4](<> P.B)", Outcome::kFails},
      {"Pr[#<=1](<> P.B) >= Pr[<=2.1](<> P.B)", Outcome::kHolds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(kLeavesAt2_2);
    ObjectRef<QueryJob> job = session.run(c.query);
    switch (c.outcome) {
      case Outcome::kAlways: expectInterval(*job, 1); break;
      case Outcome::kNever: expectNever(*job); break;
      case Outcome::kHolds: EXPECT_EQ(job->status, JobStatus::kSatisfied); break;
      case Outcome::kFails: EXPECT_EQ(job->status, JobStatus::kNotSatisfied); break;
    }
  }
}

TEST(RunBoundValues, ExpectedValuesRunToTheirBoundAtItsValue) {
  // Bounded in steps, the state that the last step allowed reaches takes no part.
  struct Case {
    const char* query;
    double expected;
  };
  const Case cases[] = {
      {"E[<=2.4; 5](max: n)", 1}, {"E[<=2.1; 5](max: n)", 0},  {"E[<=2.0; 5](max: n)", 0},
      {"E[<=3; 5](max: n)", 1},   {"E[y<=2.4; 5](max: n)", 1}, {"E[y<=2.1; 5](max: n)", 0},
      {"E[#<=2; 5](max: n)", 1},  {"E[#<=1; 5](max: n)", 0},   {"E[<=2.4; 5](max: x)", 2.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(kLeavesAt2_2);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, JobStatus::kSatisfied);
    EXPECT_EQ(job->runs, 5);
    EXPECT_NEAR(job->probability, c.expected, 1e-9);
  }
}

// The same leave at 2: with no fraction in its invariant a run delays as far as it may at once,
// where one whose invariant has one steps in the statistical time step.
const std::string kLeavesAt2 = smc_test::replaced(kLeavesAt2_2, "2.2", "2");

// A run ends just past its bound, where a fraction of a time unit is lost to rounding too: each of
// these ends its runs at once, with the verdict of a bound that lies far beyond the leave.
TEST(RunBoundValues, BoundsAsLargeAsDoublesEndTheirRuns) {
  const char* const bounds[] = {"1e16", "1e300", "1.7976931348623157e308"};
  for (const char* bound : bounds) {
    SCOPED_TRACE(bound);
    StatisticalSession session(kLeavesAt2.c_str());
    const std::string b = bound;
    ObjectRef<QueryJob> expected = session.run("E[<=" + b + "; 3](max: n)");
    EXPECT_EQ(expected->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(expected->probability, 1);
    expected = session.run("E[y<=" + b + "; 3](max: n)");
    EXPECT_EQ(expected->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(expected->probability, 1);
    expectNever(*session.run("Pr[<=" + b + "]([] P.A)"));
    expectInterval(*session.run("Pr[<=" + b + "]([] n <= 1)"), 1);
    EXPECT_EQ(session.run("Pr[<=" + b + "]([] n <= 1) >= 0.5")->status, JobStatus::kSatisfied);
  }
}

// A count given as a double, or anything but a number, is refused where the query is read; a
// number out of range is refused when the query is compiled, as before.
TEST(RunBoundValues, CountsAreIntegersAndBoundsStayInRange) {
  StatisticalSession session(kLeavesAt2_2);
  struct Case {
    const char* query;
    const char* message;
  };
  const Case typeErrors[] = {
      {"Pr[#<=1.0](<> P.B)", "$Integer_expected"},
      {"Pr[#<=1.0](<> P.B) >= 0.5", "$Integer_expected"},
      {"Pr[#<=1.0](<> P.B) >= Pr[<=2](<> P.B)", "$Integer_expected"},
      {"Pr[<=2](<> P.B) >= Pr[#<=2.5](<> P.B)", "$Integer_expected"},
      {"E[#<=1.0; 5](max: n)", "$Integer_expected"},
      {"E[<=2; 3.0](max: n)", "$Integer_expected"},
      {"E[y<=2; 3.5](max: n)", "$Integer_expected"},
  };
  for (const Case& c : typeErrors) {
    SCOPED_TRACE(c.query);
    ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
    builder->parse(c.query);
    std::vector<std::string> messages;
    for (const QELT::error_t& error : session.parsed.getErrors()) messages.push_back(error.message);
    session.parsed.clearErrors();
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
  }
  const Case rangeErrors[] = {
      {"Pr[<=0.0](<> P.B)", "$Invalid_bound_value"},
      {"Pr[<=-0.5](<> P.B) >= 0.5", "$Invalid_bound_value"},
      {"Pr[<=2.4](<> P.B) >= Pr[<=-2.4](<> P.B)", "$Invalid_bound_value"},
      {"Pr[#<=-1](<> P.B)", "$Invalid_bound_value"},
      {"E[<=-2.5; 5](max: n)", "$Invalid_bound_value"},
      {"E[<=2.5; 0](max: n)", "$Invalid_run_value"},
  };
  for (const Case& c : rangeErrors) {
    SCOPED_TRACE(c.query);
    try {
      session.run(c.query);
      ADD_FAILURE() << "accepted";
    } catch (const SystemException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A positive bound below 1 is a bound, not 0.
  expectNever(*session.run("Pr[<=0.5](<> P.B)"));
}

// A bound that is not a finite number, on time or on a clock, is refused when the query is
// compiled, whichever kind takes it; -inf and NaN are written as arithmetic on constants, which
// the query reads as such.
TEST(RunBoundValues, BoundsThatAreNotFiniteNumbersAreRefused) {
  const char* const bounds[] = {"1e308*10.0", "1e308*10.0-1e308*10.0", "-1e308*10.0"};
  const char* const queries[] = {
      "Pr[<=@](<> P.B)",
      "Pr[<=@]([] P.A)",
      "Pr[<=@](true U P.B)",
      "Pr[<=@](<> P.B) >= 0.5",
      "Pr[<=@](<> P.B) >= Pr[<=2](<> P.B)",
      "Pr[<=2](<> P.B) >= Pr[<=@](<> P.B)",
      "E[<=@; 5](max: n)",
      "Pr[y<=@](<> P.B)",
      "Pr[y<=@]([] P.A)",
      "Pr[y<=@](<> P.B) >= 0.5",
      "Pr[y<=@](<> P.B) >= Pr[<=2](<> P.B)",
      "Pr[<=2](<> P.B) >= Pr[y<=@](<> P.B)",
      "E[y<=@; 5](max: n)",
  };
  StatisticalSession session(kLeavesAt2_2);
  for (const char* bound : bounds) {
    for (const char* query : queries) {
      const std::string text = smc_test::replaced(query, "@", bound);
      SCOPED_TRACE(text);
      try {
        session.run(text);
        ADD_FAILURE() << "accepted";
      } catch (const SystemException& e) {
        EXPECT_STREQ(e.what(), "$Invalid_bound_value");
      }
    }
  }
  // The session answers on.
  expectInterval(*session.run("Pr[<=2.4](<> P.B)"), 1);
}

// No finite measure lies past the largest double: a run bounded there ends as one bounded by the
// double below it, and every kind answers as it does for that bound, a refusal included.
TEST(RunBoundValues, TheLargestDoubleBoundsAsTheDoubleBelowIt) {
  struct Case {
    const char* model;
    const char* query;
  };
  // Without a fraction in its invariant a run does not go in steps, which it would for ever up
  // to such a bound. Where an invariant reads a clock's value, every run goes in steps: one that
  // stays in that location for ever is refused at once, as too far to follow.
  const char* const reads = R"(
clock x;
process P() { state A { sqrt(x) <= 1e100 }; init A; }
system P;
)";
  const Case cases[] = {
      {kLeavesAt2.c_str(), "Pr[<=@](<> P.B)"},
      {kLeavesAt2.c_str(), "Pr[<=@]([] P.A)"},
      {kLeavesAt2.c_str(), "Pr[<=@](<> P.B) >= 0.5"},
      {kLeavesAt2.c_str(), "Pr[<=@](<> P.B) >= Pr[y<=@](<> P.B)"},
      {kLeavesAt2.c_str(), "E[<=@; 3](max: n)"},
      {kLeavesAt2.c_str(), "E[y<=@; 3](max: x)"},
      {kLeavesAt2.c_str(), "Pr[<=@](<> sqrt(y) >= 1e100)"},
      {kLeavesAt2.c_str(), "Pr[y<=@](<> sqrt(y) >= 1e100)"},
      {reads, "Pr[<=@]([] true)"},
      {reads, "E[<=@; 1](max: 1)"},
  };
  // What a query answered: its status and message, or its refusal.
  const auto answer = [](StatisticalSession& session, const std::string& text) {
    try {
      ObjectRef<QueryJob> job = session.run(text);
      return std::to_string(static_cast<int>(job->status)) + " " + session.checker->getMessage() +
             " " + std::to_string(job->probability);
    } catch (const std::exception& e) {
      return std::string("refused: ") + e.what();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession largest(c.model, VerifierOptions(), 7);
    StatisticalSession below(c.model, VerifierOptions(), 7);
    EXPECT_EQ(answer(largest, smc_test::replaced(c.query, "@", "1.7976931348623157e308")),
              answer(below, smc_test::replaced(c.query, "@", "1.7976931348623155e308")));
  }
}

}  // namespace
