// Statistical runs of models that read a clock's value, against answers worked out by hand: an
// invariant read by value closes as its constraint form does (a closed bound is reached and acted
// at, however far ahead it lies and whatever the time step), and a query atom or stop condition
// read by value ends the delay where it turns, so that the time step changes no answer of a model
// that does not run in steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

const double kSteps[] = {1, 0.5, 0.01, 0.0002};

VerifierOptions withStep(VerifierOptions options, double step) {
  options.timeStep = step;
  return options;
}

// A gap between ticks outside [least, least + late], to within 1e-9.
std::string offTime(double least, double late) {
  return "Pr[<=10](<> gap < " + std::to_string(least - 1e-9) + " || gap > " +
         std::to_string(least + late + 1e-9) + ")";
}

// P ticks, resetting x, where its guard @G lets it at the bound of its invariant @I; `gap` is the
// time since the tick before.
const char* const kTicks = R"(
clock x, t;
int cnt;
double d = 3.0;
double gap = 3.0, last = 0.0;
process P() { state Wait { @I }; init Wait;
  trans Wait -> Wait { guard @G; assign cnt++, gap = t - last, last = t, x = 0; }; }
system P;
)";

TEST(ClockValueRuns, AClosedBoundReadByValueIsReachedAndActedAt) {
  // A tick is due 3 after the last one; with the bound off the grid of every step it falls
  // anywhere up to `late` after that.
  // Steps of 0.0002 for a few forms only: each run takes fifty thousand of them.
  struct Case {
    const char* invariant;
    const char* guard;
    double late;
    bool finest;
  };
  const Case cases[] = {
      {"x <= 3", "x >= 3", 0, false},         {"3.0 >= x", "x >= 3", 0, true},
      {"3.0 >= x", "x == 3", 0, false},       {"x * 1.0 <= 3", "x >= 3", 0, false},
      {"x * 1.0 <= 3", "x == 3", 0, true},    {"d >= x", "x >= 3", 0, false},
      {"!(x * 1.0 > 3)", "x == 3", 0, false}, {"3.004 >= x", "x >= 3", 0.004, true},
  };
  for (const Case& c : cases) {
    for (double step : kSteps) {
      if (step < 0.01 && !c.finest) continue;
      SCOPED_TRACE(std::string(c.invariant) + ", guard " + c.guard + ", step " +
                   std::to_string(step));
      const std::string model = replaced(replaced(kTicks, "@I", c.invariant), "@G", c.guard);
      StatisticalSession session(model.c_str(), withStep(VerifierOptions(), step));
      ObjectRef<QueryJob> job = session.run("E[<=10; 5](max: cnt)");
      EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
      EXPECT_EQ(job->probability, 3);
      expectNever(*session.run(offTime(3, c.late)));
    }
  }
}

TEST(ClockValueRuns, ADynamicInstancesBoundReadByValueIsActedAt) {
  // Child(1), spawned at 0, ticks where its own invariant closes (at 2, 4, 6 and 8), or leaves with
  // exit() at 1.
  const char* const children = R"(
clock t;
int cnt;
double gap = 1.0, last = 0.0;
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y; state a { @I }; init a;
  trans a -> a { guard @G; assign cnt++, gap = t - last, last = t, @U; }; }
process Parent() { state start, done; urgent start; init start;
  trans start -> done { assign spawn Child(1); }; }
system Parent;
)";
  struct Case {
    const char* invariant;
    const char* guard;
    const char* update;
    int ticks;
    double every;
  };
  const Case cases[] = {
      {"2.0 >= y", "y >= 2", "y = 0", 4, 2},
      {"y * 1.0 <= 2", "y == 2", "y = 0", 4, 2},
      {"1.0 >= y", "y >= 1", "exit()", 1, 1},
      {"y * 1.0 <= 1", "y >= 1", "exit()", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant + std::string(" then ") + c.update);
    std::string model = replaced(replaced(children, "@I", c.invariant), "@G", c.guard);
    model =
        replaced(replaced(model, "@U", c.update), "gap = 1.0", "gap = " + std::to_string(c.every));
    StatisticalSession session(model.c_str());
    ObjectRef<QueryJob> job = session.run("E[<=9; 20](max: cnt)");
    EXPECT_EQ(job->probability, c.ticks) << session.checker->getMessage();
    expectNever(*session.run(offTime(c.every, 0)));
  }
}

// P waits in Wait under @I and may leave from @G on.
const char* const kWait = R"(
clock x;
int done;
process P() { state Wait { @I }, Out; init Wait;
  trans Wait -> Out { guard x >= @G; assign done = 1; }; }
system P;
)";

TEST(ClockValueRuns, AFarBoundReadByValueBoundsTheWaitWhateverTheStep) {
  // P leaves at a time uniform on [0, B), by time 1 with probability 1 / B: the bound lies from a
  // thousand to a million steps ahead.
  struct Case {
    const char* invariant;
    double bound;
    double step;
  };
  const Case cases[] = {
      {"x * 1.0 <= 2.5", 2.5, 0.5},
      {"1000.5 > x", 1000.5, 1},
      {"x * 1.0 <= 1000000.5", 1000000.5, 1},
      {"x * 1.0 <= 10.005", 10.005, 0.01},
      {"1000.5 > x", 1000.5, 0.01},
      {"x * 1.0 <= 10000.5", 10000.5, 0.01},
      {"20.5 > x", 20.5, 0.0002},
      {"x * 1.0 <= 200.5", 200.5, 0.0002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant + std::string(" at step ") + std::to_string(c.step));
    const std::string model = replaced(replaced(kWait, "@I", c.invariant), "@G", "0");
    StatisticalSession session(model.c_str(), withStep(strictOptions(0.05), c.step));
    ObjectRef<QueryJob> job = session.run("Pr[<=1](<> P.Out)");
    EXPECT_EQ(session.checker->getMessage().find("no positive rate"), std::string::npos)
        << session.checker->getMessage();
    expectInterval(*job, 1 / c.bound);
  }
  // A bound 1500.5 away leaves P the time to leave from 1400 on, in steps all the way there.
  for (const char* invariant : {"x * 1.0 <= 1500.5", "1500.5 >= x"}) {
    SCOPED_TRACE(invariant);
    const std::string model = replaced(replaced(kWait, "@I", invariant), "@G", "1400");
    StatisticalSession session(model.c_str(), withStep(VerifierOptions(), 0.1));
    expectInterval(*session.run("Pr[#<=3](<> P.Out)"), 1);
    EXPECT_EQ(session.run("E[<=3000; 10](max: done)")->probability, 1);
    EXPECT_EQ(session.run("simulate 1 [<=3000] {done}")->status, JobStatus::kSatisfied);
  }
}

// P leaves s at a time uniform on [2, 10); x stops in done. y runs twice as fast in s.
const char* const kLeave = R"(
clock x, y;
process P() { state s { x <= 10 && y' == 2 }, done { x' == 0 }; init s;
  trans s -> done { guard x >= 2; }; }
system P;
)";

// The answers of `query` on kLeave at every step: estimated within epsilon 0.1, the model not
// running in steps, each step draws the same runs and must answer the same.
void expectTheSameAtEveryStep(const std::string& query) {
  double first = -1;
  for (double step : kSteps) {
    SCOPED_TRACE(query + " at step " + std::to_string(step));
    VerifierOptions options;
    options.epsilon = 0.1;
    StatisticalSession session(kLeave, withStep(options, step));
    ObjectRef<QueryJob> job = session.run(query);
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    if (first >= 0) {
      EXPECT_EQ(job->probability, first);
    }
    first = job->probability;
  }
}

TEST(ClockValueRuns, AQueryAtomReadByValueEndsTheDelayWhereItTurns) {
  // Each holds at some time of s from 5.05 on: the stay lasts past 5.05 with probability 4.95 / 8.
  // Each estimate fails by chance less than once in ten thousand.
  const char* const queries[] = {
      "Pr[<=20](<> P.s && x > 5.05)",       "Pr[<=20](<> P.s && x >= 5.05)",
      "Pr[<=20](<> P.s && 5.05 < x)",       "Pr[<=20](<> P.s && y - x > 5.05)",
      "Pr[<=20](<> P.s && x * 1.0 > 5.05)",
  };
  for (const char* query : queries) {
    SCOPED_TRACE(query);
    StatisticalSession session(kLeave, strictOptions(0.04));
    expectInterval(*session.run(query), 4.95 / 8);
    expectTheSameAtEveryStep(query);
  }
}

TEST(ClockValueRuns, AQueryAtomReadByValueEndsAStepWhereItTurns) {
  // The same model in steps of delta time (a double bound): the atom is looked for within each
  // step, so neither a coarse step nor a bound in steps, under which only transitions used to be
  // looked at, changes the answer.
  const std::string stepped = replaced(kLeave, "x <= 10 &&", "x <= 10.0 &&");
  for (double step : {1.0, 0.5}) {
    SCOPED_TRACE(step);
    StatisticalSession session(stepped.c_str(), withStep(strictOptions(0.04), step));
    expectInterval(*session.run("Pr[<=20](<> P.s && x * 1.0 > 5.05)"), 4.95 / 8);
    expectInterval(*session.run("Pr[#<=1](<> P.s && x * 1.0 > 5.05)"), 4.95 / 8);
    expectInterval(*session.run("Pr[#<=1](x * 1.0 <= 5.05 U P.done)"), 3.05 / 8);
  }
}

TEST(ClockValueRuns, AnObservedValueThatReadsAClockIsLookedAtAlongTheDelay) {
  // Nothing acts: each run is one delay, along which the observed value is looked at every delta
  // time, so that its extremes show, also where it turns back.
  StatisticalSession session("clock x; process P() { state a; init a; } system P;");
  struct Case {
    const char* query;
    double extreme;
  };
  const Case cases[] = {
      {"E[<=10; 5](min: x * 1.0 < 5.5)", 0},
      {"E[<=10; 5](max: x * 1.0 > 5.5)", 1},
      {"E[<=10; 5](max: x * 1.0 > 2.5 && x * 1.0 < 3.5)", 1},
      {"E[<=10; 5](min: x * 1.0 < 5.5 || x * 1.0 > 7.5)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(job->probability, c.extreme);
  }
}

TEST(ClockValueRuns, AStopConditionReadByValueEndsTheDelayWhereItTurns) {
  // Left of an until: done before x passes 5.05, with probability 3.05 / 8.
  for (const char* query : {"Pr[<=20](x * 1.0 <= 5.05 U P.done)", "Pr[<=20](5.05 >= x U P.done)"}) {
    SCOPED_TRACE(query);
    StatisticalSession session(kLeave, strictOptions(0.04));
    expectInterval(*session.run(query), 3.05 / 8);
    expectTheSameAtEveryStep(query);
  }
  // The predicate of a simulation keeps the runs that stay past 5.05, about 4.95 / 8 of them
  // (within four standard deviations), the same runs at every step, each ended where the predicate
  // turns: a strict bound is met 1e-9 past it, as a clock constraint's.
  int64_t first = -1;
  for (double step : kSteps) {
    SCOPED_TRACE(step);
    StatisticalSession session(kLeave, withStep(VerifierOptions(), step));
    ObjectRef<QueryJob> job = session.run("simulate 400 [<=20] {x} : P.s && x > 5.05");
    const int64_t kept = job->trajectories.keptRuns;
    EXPECT_NEAR(static_cast<double>(kept) / 400, 4.95 / 8, 4 * std::sqrt(0.25 / 400));
    if (first >= 0) {
      EXPECT_EQ(kept, first);
    }
    first = kept;
    for (int64_t run = 0; run < kept; ++run) {
      EXPECT_NEAR(job->trajectories.series.at(0).trajectoryAt(run).points.back().second,
                  5.05 + 1e-9, 1e-12);
    }
  }
}

}  // namespace

namespace {

// P counts its ticks where x meets the bound @B of its invariant, read by value in a closed form.
const char* const kCounter = R"(
clock x;
int cnt;
process P() { state Wait { x * 1.0 <= @B }; init Wait;
  trans Wait -> Wait { guard x * 1.0 >= @B; assign cnt++, x = 0; }; }
system P;
)";

TEST(ClockValueRuns, ClosedFormsDoNotDriftOverManyCycles) {
  // Ticks at every multiple of the bound, exactly: a hundred cycles of 3 by time 300, seven of 1
  // by time 7, whether or not the time step divides the bound.
  struct Case {
    const char* bound;
    int horizon;
    int ticks;
  };
  const Case cases[] = {{"3", 300, 100}, {"1", 7, 7}, {"0.7", 70, 100}};
  for (const Case& c : cases) {
    for (double step : {0.3, 0.7, 1.0}) {
      SCOPED_TRACE(std::string("bound ") + c.bound + " at step " + std::to_string(step));
      StatisticalSession session(replaced(kCounter, "@B", c.bound).c_str(),
                                 withStep(VerifierOptions(), step));
      const std::string horizon = std::to_string(c.horizon);
      ObjectRef<QueryJob> job = session.run("E[<=" + horizon + "; 5](max: cnt)");
      EXPECT_EQ(job->probability, c.ticks) << session.checker->getMessage();
      expectInterval(
          *session.run("Pr[<=" + horizon + "](<> cnt >= " + std::to_string(c.ticks) + ")"), 1);
    }
  }
}

// P leaves s at rate 1/5; nothing else happens, so runs do not go in steps.
const char* const kLeaving = R"(
clock x;
process P() { state s[1:5], done; init s;
  trans s -> done {}; }
system P;
)";

TEST(ClockValueRuns, NarrowWindowsAndInstantsReadInAClosedFormAreMet) {
  // P is still in s where x enters the window with probability e^(-x / 5), whatever the step.
  struct Case {
    const char* query;
    double probability;
  };
  const Case cases[] = {
      {"Pr[<=20](<> P.s && x >= 5.05 && x <= 5.06)", std::exp(-1.01)},
      {"Pr[<=20](<> P.s && x * 1.0 == 5.25)", std::exp(-1.05)},
      {"Pr[<=20](<> P.s && x - 5.25 >= 0 && 5.25 >= x)", std::exp(-1.05)},
  };
  for (const Case& c : cases) {
    for (double step : {1.0, 0.1}) {
      SCOPED_TRACE(std::string(c.query) + " at step " + std::to_string(step));
      StatisticalSession session(kLeaving, withStep(strictOptions(0.02), step));
      expectInterval(*session.run(c.query), c.probability);
    }
  }
}

TEST(ClockValueRuns, TurnsPastTheLookAheadAreFoundOrRefused) {
  // A closed form turns wherever it lies; code without one is followed some 4.5 million time
  // units ahead, and a run that goes on beyond without a turn is refused, not answered wrong.
  const char* const kAlone = "clock x;\nprocess P() { state s; init s; }\nsystem P;\n";
  StatisticalSession session(kAlone, strictOptions(0.05));
  expectInterval(*session.run("Pr[<=10000000](<> x * 1.0 > 5000000)"), 1);
  expectInterval(*session.run("Pr[<=4000000](<> sqrt(x) > 1000)"), 1);
  try {
    session.run("Pr[<=10000000](<> sqrt(x) > 3000)");
    ADD_FAILURE() << "a turn past the look-ahead was answered";
  } catch (const SystemException& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot tell whether the query turns before the run ends: code that reads a "
                 "clock's value is followed at most 4503600 time units ahead");
  }
  // A condition that cannot turn within the run answers as before.
  expectNever(*session.run("Pr[<=4000000](<> sqrt(x) > 3000)"));
}

TEST(ClockValueRuns, AStepThatEndsOnAQueryBoundWithinItsToleranceIsAHit) {
  // Ten steps of 0.1 bring y to 0.9999999999999999, where y >= 1 holds within the tolerance of
  // non-strict bounds while its turn in exact arithmetic lies just past the step: every run first
  // sees P.wait && y >= 1 at 1, whether Q has left (at rate 1) or not. The fault missed the turn
  // and saw it only at Q's transition, in e^-1 of the runs.
  const char* const model = R"(
clock y, z;
double r = 2.0;
process P() { state wait { y <= 5 }, done; init wait;
  trans wait -> done { guard y >= 5; }; }
process Q() { state go[1], gone; init go;
  trans go -> gone { }; }
process Stepper() { state s { z' == r }; init s; }
system P, Q, Stepper;
)";
  VerifierOptions options;
  options.timeStep = 0.1;
  StatisticalSession session(model, options);
  ObjectRef<QueryJob> job = session.run("simulate 500 [<=5] {y} : P.wait && y >= 1");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  const SimulationTrajectories& runs = job->trajectories;
  ASSERT_EQ(runs.keptRuns, 500);
  for (int64_t run = 0; run < runs.keptRuns; ++run) {
    EXPECT_NEAR(runs.series.at(0).trajectoryAt(run).points.back().first, 1, 1e-9) << run;
  }
}

}  // namespace
