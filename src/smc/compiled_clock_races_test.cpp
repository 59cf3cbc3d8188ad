// Guards and invariants whose compiled code decides clock comparisons on states, in the race of
// the delay stage, against probabilities worked out by hand: a guard over a dynamic instance's
// clock, negated or not, enters the race from the first instant it holds, and an invariant that
// reads a clock's value closes where its value turns, never later.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

// Parent spawns Child(1) at time 0 and waits in `wait` (@W: an exit rate or an invariant) until
// its guard @G lets it leave. The child's y, the global x, the array element a[1] and Parent's own
// w are never reset: each reads model time.
const char* const kModel = R"(
clock x;
clock a[2];
int done;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state c0; init c0; }
process Parent() { clock w; state start, wait @W, out; urgent start; init start;
  trans start -> wait { assign spawn Child(1); },
        wait -> out { guard @G; assign done = 1; }; }
system Parent;
)";

std::string model(const std::string& wait, const std::string& guard) {
  return replaced(replaced(kModel, "@W", wait), "@G", guard);
}

TEST(CompiledClockRaces, GuardsOverDynamicClocksEnterTheRaceWhereTheyHold) {
  // Each guard holds from time 2 on (the windows from 1 to 2): leaving at rate 1 from then, Parent
  // is out by time 3 with probability 1 - e^-1; held by the invariant x <= 4, it leaves at a time
  // uniform on [2, 4), by time 3 with probability 1/2.
  struct Case {
    const char* guard;
    bool window;
  };
  const Case cases[] = {
      {"x >= 2", false},
      {"2 <= x", false},
      {"w >= 2", false},
      {"a[1] >= 2", false},
      {"exists (c : Child) (c.y >= 2)", false},
      {"exists (c : Child) (2 <= c.y)", false},
      {"!exists (c : Child) (c.y < 2)", false},
      {"!exists (c : Child) (2 > c.y)", false},
      {"exists (c : Child) (!(c.y < 2))", false},
      {"!forall (c : Child) (c.y < 2)", false},
      {"!forall (c : Child) (2 > c.y)", false},
      {"forall (c : Child) (!(c.y <= 1)) && !exists (c : Child) (c.y < 2)", false},
      {"x >= 1 && !exists (c : Child) (c.y < 2)", false},
      {"!exists (c : Child) (c.y < 2 || c.y - x > 0)", false},
      {"x >= 1 && x < 2", true},
      {"exists (c : Child) (c.y >= 1 && c.y < 2)", true},
      {"!exists (c : Child) (c.y < 1 || 2 <= c.y)", true},
      {"!exists (c : Child) (c.y < 1) && exists (c : Child) (c.y < 2)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guard);
    {
      StatisticalSession session(model("[1]", c.guard).c_str(), strictOptions(0.03));
      expectInterval(*session.run("Pr[<=3](<> Parent.out)"), 1 - std::exp(-1.0));
      // Never before the guard holds.
      expectNever(*session.run(std::string("Pr[<=3](<> Parent.out && x < ") +
                               (c.window ? "1" : "2") + ")"));
    }
    if (c.window) continue;
    StatisticalSession session(model("{ x <= 4 }", c.guard).c_str(), strictOptions(0.03));
    ObjectRef<QueryJob> job = session.run("Pr[<=3](<> Parent.out)");
    EXPECT_EQ(session.checker->getMessage().find("time-locked"), std::string::npos);
    expectInterval(*job, 0.5);
    expectNever(*session.run("Pr[<=5](<> Parent.out && x < 2)"));
  }
}

TEST(CompiledClockRaces, AGuardThatUsesFloatingPointIsAHybridGuardOverEveryClock) {
  // Enabled from 1.705 and never urgent: reported at the first state that enables it.
  for (const char* guard : {"x >= 1.705", "!exists (c : Child) (c.y < 1.705)",
                            "exists (c : Child) (1.705 <= c.y)"}) {
    SCOPED_TRACE(guard);
    StatisticalSession session(model("[1]", guard).c_str());
    ObjectRef<QueryJob> job = session.run("Pr[<=3](<> Parent.out)");
    EXPECT_NE(session.checker->getMessage().find("general hybrid guard"), std::string::npos)
        << session.checker->getMessage();
  }
}

TEST(CompiledClockRaces, AReceivingEdgeWithAHybridGuardWaitsForItsSender) {
  // R receives once x has passed 0.5. A receiving edge cannot start an action, so its hybrid
  // guard needs no urgent channel, and on an urgent one it does not act at once where it holds.
  const char* const kReceiver = R"(
clock x;
@C chan go;
process S() { @S }
process R() { state l0, done; init l0; trans l0 -> done { guard x * 1.0 >= 0.5; sync go?; }; }
system S, R;
)";
  struct Case {
    const char* channel;
    const char* sender;
    double probability;
  };
  const Case cases[] = {
      // S sends at rate 1.
      {"broadcast", "state l0[1:1], done; init l0; trans l0 -> done { sync go!; };",
       std::exp(-0.5) - std::exp(-5.0)},
      // S moves on at 0.7, where R's guard holds, and sends at 1.
      {"urgent broadcast",
       "state l0 { x <= 0.7 }, l1, done; init l0;"
       " trans l0 -> l1 { guard x >= 0.7; }, l1 -> done { guard x >= 1; sync go!; };",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    const std::string model = replaced(replaced(kReceiver, "@C", c.channel), "@S", c.sender);
    StatisticalSession session(model.c_str());
    ObjectRef<QueryJob> job = session.run("Pr[<=5](<> R.done)");
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    expectInterval(*job, c.probability);
  }
}

TEST(CompiledClockRaces, InvariantsThatReadValuesCloseWhereTheyTurn) {
  // With its guard x >= 1, Parent leaves at a time in [1, B) (weak bounds: [1, B]), never later;
  // the runs that compare the largest value of `done` used to pass the bound and end the server.
  struct Case {
    const char* invariant;
    const char* bound;
  };
  const Case cases[] = {
      {"x < 1.705", "1.705"},
      {"1.705 > x", "1.705"},
      {"!(x >= 1.705)", "1.705"},
      {"x * 1.0 < 1.705", "1.705"},
      {"1.705 > w", "1.705"},
      {"!(a[1] >= 1.705)", "1.705"},
      {"exists (c : Child) (1.705 > c.y)", "1.705"},
      {"!exists (c : Child) (c.y >= 1.705)", "1.705"},
      {"forall (c : Child) (!(1.705 <= c.y))", "1.705"},
      {"1.7 >= x", "1.7"},
      {"x * 1.0 <= 1.7", "1.7"},
      {"exists (c : Child) (1.7 >= c.y)", "1.7"},
      {"2.5 >= x", "2.5"},
      {"x * 1.0 <= 2.5", "2.5"},
      {"2.0 > w * 1.0", "2"},
      {"exists (c : Child) (c.y * 1.0 <= 2.5)", "2.5"},
      {"x * 1.0 < 2.4949", "2.4949"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    StatisticalSession session(model(std::string("{ ") + c.invariant + " }", "x >= 1").c_str());
    EXPECT_EQ(session.run("E[<=10; 100](max: done)")->probability, 1);
    expectNever(*session.run(std::string("Pr[<=10](<> Parent.wait && x >= ") + c.bound + ")"));
    expectNever(*session.run("Pr[<=10](<> Parent.out && x < 1)"));
    ObjectRef<QueryJob> runs = session.run("simulate 100 [<=10] {done}");
    EXPECT_EQ(runs->status, JobStatus::kSatisfied) << session.checker->getMessage();
  }
  // The stay is uniform: half of the stays end after the middle of [1, 1.705).
  for (const char* invariant : {"1.705 > x", "exists (c : Child) (1.705 > c.y)"}) {
    SCOPED_TRACE(invariant);
    StatisticalSession session(model(std::string("{ ") + invariant + " }", "x >= 1").c_str(),
                               strictOptions(0.05));
    expectInterval(*session.run("Pr[<=10](<> Parent.wait && x > 1.3525)"), 0.5);
  }
}

// Two processes whose invariants end at one instant, the second's in a closed form: both must act
// there, each first in half of the runs, whether the run steps or not. A closed form that ended a
// stepped delay a few units of the last place past its constraint form lost every such tie.
TEST(CompiledClockRaces, InvariantsEndingAtOneInstantTieWhateverTheirForm) {
  const char* const tie = R"(
clock x;
int first;
process A() { state w { x <= 4 }, d; init w;
  trans w -> d { guard x >= 4; assign first = (first == 0) ? 1 : first; }; }
process B() { state w { @I }, d; init w;
  trans w -> d { guard x >= 4; assign first = (first == 0) ? 2 : first; }; }
system A, B;
)";
  for (const char* invariant : {"x <= 4", "x * 1.0 <= 4", "4.0 >= x", "!(x * 1.0 > 4)"}) {
    for (const double step : {0.0, 1.0, 0.3}) {
      SCOPED_TRACE(std::string(invariant) + " at step " + std::to_string(step));
      VerifierOptions options = strictOptions(0.05);
      if (step > 0) options.timeStep = step;
      StatisticalSession session(replaced(tie, "@I", invariant).c_str(), options);
      expectInterval(*session.run("Pr[<=5](<> first == 2)"), 0.5);
    }
  }
}

// The bound of an invariant decided by compiled code lies past the end of the run: the process
// still draws its delay up to it, here uniformly on [0, 8), and leaves by time 1 with probability
// 1/8, as under the constraint x < 8.
TEST(CompiledClockRaces, AnInvariantThatClosesAfterTheRunStillBoundsTheDraw) {
  for (const char* invariant : {"x < 8", "exists (c : Child) (c.y < 8)", "8.0 > x",
                                "!exists (c : Child) (8.0 <= c.y)"}) {
    SCOPED_TRACE(invariant);
    StatisticalSession session(model(std::string("{ ") + invariant + " }", "x >= 0").c_str(),
                               strictOptions(0.03));
    expectInterval(*session.run("Pr[<=1](<> Parent.out)"), 0.125);
  }
}

// A location whose invariant closes with no edge to leave by: every form ends its run with the
// time-lock report, at the last instant the invariant holds, whatever the bound.
TEST(CompiledClockRaces, AValueReadInvariantWithoutAnEdgeIsTimeLockedWhereItCloses) {
  const char* const lonely = R"(
clock x;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state c0; init c0; }
process P() { state start, wait { @I }; urgent start; init start;
  trans start -> wait { assign spawn Child(1); }; }
system P;
)";
  struct Case {
    const char* invariant;
    double bound;
    int32_t runBound;
  };
  const Case cases[] = {
      {"x <= 2.5", 2.5, 10},
      {"x * 1.0 <= 2.5", 2.5, 10},
      {"2.5 >= x", 2.5, 10},
      {"exists (c : Child) (c.y * 1.0 <= 2.5)", 2.5, 10},
      {"exists (c : Child) (2.5 > c.y)", 2.5, 10},
      {"sqrt(x) < 1.3", 1.69, 10},
      {"x * 1.0 < 7.123456", 7.123456, 10},
      // Far away: the search for the bound is made once and kept while the run steps on to it.
      {"x * 1.0 <= 1500.5", 1500.5, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    StatisticalSession session(replaced(lonely, "@I", c.invariant).c_str());
    ObjectRef<QueryJob> job =
        session.run("simulate 1 [<=" + std::to_string(c.runBound) + "] {x}");
    const std::string message = session.checker->getMessage();
    EXPECT_EQ(message.rfind("State", 0), 0u) << message;
    EXPECT_NE(message.find("is time-locked."), std::string::npos) << message;
    const Trajectory& run = job->trajectories.series.at(0).trajectoryAt(0);
    ASSERT_FALSE(run.points.empty());
    const double last = run.points.back().second;
    EXPECT_LE(last, c.bound);
    EXPECT_GT(last, c.bound - 1e-8);
  }
}

}  // namespace
