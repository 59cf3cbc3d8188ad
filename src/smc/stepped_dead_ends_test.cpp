// Runs bounded in steps that reach a state from which no process can ever act again: whether the
// model runs in steps of delta time (a double bound makes it) or not, every kind of query ends such
// a run as a deadlock before its bound, with the answers worked out by hand; a run in steps that
// can still act goes on to its bound.
#include <gtest/gtest.h>

#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;

// P leaves Wait (invariant @I) between 2 and its bound, sets done and resets z; Out is left by @E
// or not at all.
const char* const kDeadEnd = R"(
clock x, z;
int done;
urgent broadcast chan go;
process P() { state Wait { @I }, Out @O, Back; init Wait;
  trans Wait -> Out { guard x >= 2; assign done = 1, z = 0; }@E; }
system P;
)";

std::string model(const char* invariant, const char* out, const char* edge) {
  return replaced(replaced(replaced(kDeadEnd, "@I", invariant), "@O", out), "@E", edge);
}

TEST(SteppedDeadEnds, EveryStepBoundedQueryEndsARunThatCannotAct) {
  struct Case {
    const char* name;
    const char* invariant;
    const char* out;
    const char* edge;
  };
  const Case cases[] = {
      {"unstepped, no edge", "x <= 4", "", ""},
      {"stepped, no edge", "x <= 4.5", "", ""},
      {"stepped by a value read, no edge", "x * 1.0 <= 4.5", "", ""},
      // At the end of the infinite delay z * 0.0 is not a number: no instant of it is checked.
      {"stepped, an invariant read by value that holds for ever", "x <= 4.5", "{ z * 0.0 <= 1.0 }",
       ""},
      {"stepped, an edge whose guard stays false", "x <= 4.5", "",
       ", Out -> Back { guard done == 2; }"},
      {"stepped, an edge whose guard window has closed", "x <= 4.5", "",
       ", Out -> Back { guard x <= 1; }"},
      {"stepped, a receiving edge", "x <= 4.5", "", ", Out -> Back { sync go?; }"},
      {"stepped, a floating-point guard that stays false", "x <= 4.5", "",
       ", Out -> Back { guard done * 1.0 > 1.5; sync go!; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(model(c.invariant, c.out, c.edge).c_str());
    expectNever(*session.run("Pr[#<=3](<> done == 2)"));
    expectInterval(*session.run("Pr[#<=3]([] done <= 1)"), 1);
    // Nothing acts any more, but x goes on: the query holds where x passes 7.
    expectInterval(*session.run("Pr[#<=3](<> x * 1.0 > 7)"), 1);
    ObjectRef<QueryJob> job = session.run("E[#<=3; 10](max: done)");
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(job->probability, 1);
    job = session.run("simulate 1 [#<=3] {done}");
    ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(job->trajectories.series.at(0).trajectoryAt(0).points.back().second, 1);
    // A further query of the session, bounded in time, is answered as before.
    expectInterval(*session.run("Pr[<=10](<> P.Out)"), 1);
  }
}

TEST(SteppedDeadEnds, ARunInStepsThatCanStillActGoesOn) {
  // From Out, P goes Back once x passes 6: by a guard that waiting opens, by a floating-point guard
  // that turns, or by a clock z whose rate reads x (negative until x is 6, so that z, 0 on entry,
  // passes 1 only past 8). Each run takes Back before its third step.
  struct Case {
    const char* name;
    const char* out;
    const char* edge;
  };
  const Case cases[] = {
      {"a guard that opens", "[1]", ", Out -> Back { guard x >= 6; }"},
      {"a floating-point guard", "", ", Out -> Back { guard x * 1.0 >= 6; sync go!; }"},
      {"a rate that reads a clock", "{ z' == x * 1.0 - 6.0 }",
       ", Out -> Back { guard z >= 1; sync go!; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticalSession session(model("x <= 4.5", c.out, c.edge).c_str());
    expectInterval(*session.run("Pr[#<=3](<> P.Back)"), 1);
    expectNever(*session.run("Pr[#<=3](<> P.Back && x < 6)"));
  }
}

TEST(SteppedDeadEnds, ARunInStepsThatCanNoLongerActReachesAFarBoundAtOnce) {
  // Nothing can act in Out, whose invariant closes a billion time units ahead: every run is
  // time-locked there, found in one delay rather than a hundred billion steps. A run bounded in
  // time ends long before, and an MITL formula whose window the stay in Out passes is decided
  // before the time-lock.
  const std::string far = "{ z <= 1000000000.5 }";
  StatisticalSession session(model("x <= 4.5", far.c_str(), "").c_str());
  for (const char* query : {"Pr[#<=3](<> done == 2)", "Pr (<>[0;2000000000] done == 2)"}) {
    SCOPED_TRACE(query);
    ObjectRef<QueryJob> job = session.run(query);
    EXPECT_EQ(job->status, JobStatus::kFailed);
    const std::string message = session.checker->getMessage();
    EXPECT_NE(message.find("z=1000000000.5 "), std::string::npos) << message;
    EXPECT_NE(message.find("is time-locked."), std::string::npos) << message;
  }
  expectNever(*session.run("Pr[<=10](<> done == 2)"));
  ObjectRef<QueryJob> job = session.run("Pr (<>[0;5] done == 2)");
  EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_EQ(job->probability, 0);
}

// A's invariant ends 2.7e14 time units ahead (y runs at a millionth); its rate makes runs go in
// steps, and near that end a step of 0.01 no longer moves the clocks, nor does any delay short of
// the invariant's end by less than a unit of y's last place.
const char* const kTimeStandsStill = R"(
clock x, y;
urgent broadcast chan go;
process P() { state A { y <= 268435455 && y' == 0.000001 }, B, C; init A;
  trans A -> B { guard y >= 268435455; }, B -> C { guard x * 1.0 > 1e30; sync go!; }; }
system P;
)";

TEST(SteppedDeadEnds, ARunInStepsWhoseTimeStandsStillEndsAsZeno) {
  // Bounded in steps, the run takes no step there and its time does not pass: it would never reach
  // its bound. Every kind ends it with the Zeno report, as runs bounded in time end theirs.
  const smc_test::ZenoStepsLowered lowered(2000);
  StatisticalSession session(kTimeStandsStill);
  for (const char* query :
       {"Pr[#<=5](<> P.C)", "Pr[#<=5](<> P.C) >= 0.5", "Pr[#<=5](<> P.C) >= Pr[#<=3](<> P.C)",
        "E[#<=5; 3](max: x)", "simulate 1 [#<=5] {x}"}) {
    SCOPED_TRACE(query);
    ObjectRef<QueryJob> job = session.run(query);
    EXPECT_NE(job->status, JobStatus::kSatisfied);
    EXPECT_NE(session.checker->getMessage().find("probably Zeno behavior."), std::string::npos)
        << session.checker->getMessage();
  }
  // The session answers on.
  expectNever(*session.run("Pr[<=10](<> P.B)"));
}

}  // namespace
