// Runs in steps of delta time longer than the time left to the end of an invariant of a process
// that cannot leave: every delay stops at that end, whatever form the invariant takes (a clock
// constraint, a closed form that reads the clock's value, code without a closed form, a quantifier
// over the instances of a dynamic template) and however the run starts, so that a run bounded
// before the end answers as if the end did not exist, and one bounded past it is time-locked there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;

// P leaves Start at once (@K: urgent or committed), spawning Child(1), and waits in Wait under @I
// with no edge out. Wait's end lies at 2.5 (sqrt(x) <= 1.58 ends at 2.4964).
const char* const kWait = R"(
clock x;
int done;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state a; init a; }
process P() { state Start, Wait { @I }; @K Start; init Start;
  trans Start -> Wait { assign spawn Child(1); }; }
system P;
)";

struct Invariant {
  const char* text;
  double end;
};

const Invariant kInvariants[] = {
    {"x <= 2.5", 2.5},
    {"x * 1.0 <= 2.5", 2.5},
    {"2.5 >= x", 2.5},
    {"sqrt(x) <= 1.58", 1.58 * 1.58},
    {"exists (c : Child) (c.y <= 2.5)", 2.5},
};

TEST(SteppedInvariantEnds, AStepLongerThanTheTimeToAnInvariantsEndStopsThere) {
  for (const Invariant& invariant : kInvariants) {
    for (const char* start : {"urgent", "commit"}) {
      for (double step : {3.0, 2.6, 123.456, 2.4, 1.0}) {
        SCOPED_TRACE(std::string(invariant.text) + ", " + start + ", step " + std::to_string(step));
        VerifierOptions options;
        options.timeStep = step;
        const std::string model = replaced(replaced(kWait, "@I", invariant.text), "@K", start);
        StatisticalSession session(model.c_str(), options);
        ObjectRef<QueryJob> job = session.run("simulate 1 [<=1] {done}");
        ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
        const auto& points = job->trajectories.series.at(0).trajectoryAt(0).points;
        // The run goes on to its first step past 1, or stops at the end before.
        const double pastBound = step * (std::floor(1 / step) + 1);
        EXPECT_NEAR(points.back().first, std::min(pastBound, invariant.end), 1e-9);
        expectNever(*session.run("Pr[<=1](<> done == 1)"));
        job = session.run("E[<=1; 5](max: done)");
        EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
        EXPECT_EQ(job->probability, 0);
        job = session.run("Pr[<=5](<> done == 1)");
        EXPECT_EQ(job->status, JobStatus::kFailed);
        EXPECT_NE(session.checker->getMessage().find("is time-locked."), std::string::npos)
            << session.checker->getMessage();
      }
    }
  }
}

TEST(SteppedInvariantEnds, ADelayPastTheRunsEndStopsAtTheEndOfAnInvariantThatCannotBeLeft) {
  // R leaves after a delay exponential with rate 1/10, most often past the run's end at 1, and
  // nothing else cuts the delay: the quantifier's end at 2 (compared in integers, so the model does
  // not run in steps) is where the delay stops. Bounded past 2, the run reaches that end, as one
  // whose invariant is the constraint x <= 2 does: R, the only process that can act there, leaves
  // then if it has not yet, and the run is time-locked after.
  const std::string waiting =
      replaced(replaced(kWait, "@K", "urgent"), "@I", "exists (c : Child) (c.y <= 2)");
  const std::string model =
      replaced(waiting, "system P;",
               "process R() { state s[1:10], done; init s; trans s -> done { }; }\n"
               "system P, R;");
  StatisticalSession session(model.c_str());
  expectInterval(*session.run("Pr[<=1](<> R.done)"), 1 - std::exp(-0.1));
  ObjectRef<QueryJob> job = session.run("simulate 1 [<=1] {R.done}");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_LE(job->trajectories.series.at(0).trajectoryAt(0).points.back().first, 2);
  expectInterval(*session.run("Pr[<=5](<> R.done)"), 1);
  job = session.run("Pr[<=5](<> done == 1)");
  EXPECT_EQ(job->status, JobStatus::kFailed);
  const std::string message = session.checker->getMessage();
  EXPECT_EQ(message.rfind("State\n( P.Wait R.done ", 0), 0u) << message;
  EXPECT_NE(message.find("[ x=2 "), std::string::npos) << message;
  EXPECT_NE(message.find("is time-locked."), std::string::npos) << message;
}

}  // namespace
