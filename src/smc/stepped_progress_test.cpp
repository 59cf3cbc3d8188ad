// Runs bounded in steps that go on for many steps without a transition while their clocks move:
// in steps of a small time step, far out in time where a step no longer moves the time, or in
// delays of a millionth between draws of a large exit rate. Each answers as the model gives by
// hand, however few steps the Zeno guard looks back over; only a run whose state stands still
// (stepped_dead_ends_test.cpp) ends as Zeno. A table of such models, and models drawn at random:
// what makes their runs go in steps, the time step, how many steps a run takes before it may
// leave, and how far out in time it starts.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "checker/random_network_test_support.h"
#include "smc/statistical_test_support.h"

namespace {

using random_network::Draw;
using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;

// The Zeno guard looks back over fewer steps than each run takes without a transition, and over
// less time than 0.3: a guard that asked for time to pass would stop every run below.
constexpr int64_t kFewZenoSteps = 200;

// P leaves A (an invariant read by value, so that runs go in steps) once x, at rate @R, is
// between 1 and 2.
const char* const kSmallSteps = R"(
clock x;
process P() { state A { x * 1.0 <= 2.0 && x' == @R }, B; init A; trans A -> B { guard x >= 1; }; }
system P;
)";

// P waits in A for a mean of @M time units, then x runs from 0 in B until P leaves at 30.
const char* const kFarOut = R"(
clock x;
urgent broadcast chan go;
process P() { state A[@R], B { x <= 40 }, C; init A;
  trans A -> B { assign x = 0; }, B -> C { guard x * 1.0 >= 30.0; sync go!; }; }
system P;
)";

// P draws at rate @R and takes no edge while both branches weigh n = 0; Q sets n at time @W.
const char* const kLargeRate = R"(
int n;
clock y;
process P() { state A[@R], B; branch b; init A;
  trans A -> b { }, b -> B [n], b -> A [n]; }
process Q() { state q0 { y <= @W }, q1; init q0; trans q0 -> q1 { guard y == @W; assign n = 1; }; }
system P, Q;
)";

struct Case {
  std::string name;
  std::string model;
  double timeStep;
  const char* reached;   // reached at every run's third step, once the clocks have moved on
  const char* observed;  // its largest value lies in [low, high]
  double low;
  double high;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  // A few thousand steps per run where the steps are small: x reaches 1 after 2000 steps.
  struct Step {
    const char* step;
    const char* rate;
  };
  const Step steps[] = {{"1e-8", "50000"}, {"1e-7", "5000"}, {"1e-6", "500"}, {"1e-5", "50"},
                        {"1e-4", "5"},     {"1e-3", "0.5"},  {"0.01", "1"},   {"0.1", "1"}};
  for (const Step& s : steps) {
    all.push_back({std::string("time step ") + s.step + ", rate " + s.rate,
                   replaced(kSmallSteps, "@R", s.rate), std::stod(s.step), "P.B", "x", 1, 2});
  }
  // From 1e15 on, a step of 0.01 no longer moves the time, while x rises.
  for (const char* rate : {"1e-15", "1e-12", "1"}) {
    all.push_back({std::string("far out, exit rate ") + rate, replaced(kFarOut, "@R", rate), 0.01,
                   "P.C", "x", 30, 30});
  }
  struct Wait {
    const char* rate;
    const char* wait;
  };
  for (const Wait& w : {Wait{"1000", "1"}, Wait{"100000", "0.01"}, Wait{"1000000", "0.001"}}) {
    all.push_back({std::string("exit rate ") + w.rate + ", wait " + w.wait,
                   replaced(replaced(kLargeRate, "@R", w.rate), "@W", w.wait), 0.01, "P.B", "n", 1,
                   1});
  }
  return all;
}

// Every kind of query bounded in steps reaches `c.reached` in every run.
void expectEveryKindAnswers(const Case& c) {
  VerifierOptions options;
  options.timeStep = c.timeStep;
  StatisticalSession session(c.model.c_str(), options);
  const std::string reached = c.reached;
  expectInterval(*session.run("Pr[#<=10](<> " + reached + ")"), 1);
  expectNever(*session.run("Pr[#<=10]([] !" + reached + ")"));
  ObjectRef<QueryJob> job = session.run("Pr[#<=10](<> " + reached + ") >= 0.5");
  EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  job = session.run(std::string("E[#<=5; 5](max: ") + c.observed + ")");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_GE(job->probability, c.low);
  EXPECT_LE(job->probability, c.high);
  job = session.run("simulate 1 [#<=5] {" + reached + "}");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_EQ(job->trajectories.series.at(0).trajectoryAt(0).points.back().second, 1);
}

TEST(SteppedProgress, RunsInStepsWhoseClocksMoveGoOnToTheirBound) {
  const ZenoStepsLowered lowered(kFewZenoSteps);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    try {
      expectEveryKindAnswers(c);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// P may leave A for B once x reaches 1 (at its rate @R), and must before x passes 2; W, where P
// waits first with the exit rate @E, is left at once when @E is empty.
const char* const kDrawn = R"(
clock x;
urgent broadcast chan go;
process P() { state W@E, A { @I }, B; init @S;
  trans W -> A { assign x = 0; }, A -> B { guard @G; @C }; }
system P;
)";

std::string number(double value) {
  std::ostringstream out;
  out << std::setprecision(17) << value;
  return out.str();
}

struct DrawnRun {
  std::string model;
  double timeStep;
  double leaveFrom;  // the value of x from which P may leave
};

// A run takes a few hundred to a few thousand steps from A's entry to where it may leave. It goes
// in steps because A's invariant reads x's value, because its bound is a fraction, because x's
// rate is one, or because P leaves by a floating-point guard on an urgent channel: only that one
// leaves W's exit rate outside stepping, so that a run may start far out in time.
DrawnRun drawRun(uint64_t seed) {
  Draw draw(seed);
  const double steps[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 0.01, 0.1};
  const double step = steps[draw.below(7)];
  const double ahead = draw.between(200, 1500) * step;  // when x reaches 1 at rate 1 / ahead
  const std::string rate = number(1 / ahead);
  std::string invariant;
  std::string guard = "x >= 1";
  double leaveFrom = 1;
  std::string sync;
  std::string exitRate;
  switch (draw.below(4)) {
    case 0: invariant = "x * 1.0 <= 2.0 && x' == " + rate; break;
    case 1: invariant = "x <= 1.5 && x' == " + rate; break;
    case 2: invariant = "x <= 2 && x' == " + rate; break;
    default: {
      // At rate 1: x reaches the guard's bound, a fraction, after `ahead`.
      invariant = "x <= " + std::to_string(static_cast<int>(std::ceil(2 * ahead)));
      guard = "x * 1.0 >= " + number(ahead);
      leaveFrom = ahead;
      sync = "sync go!;";
      const char* const far[] = {"", "[1e-15]", "[1e-12]", "[1]"};
      exitRate = far[draw.below(4)];
    }
  }
  std::string model = replaced(kDrawn, "@I", invariant);
  model = replaced(replaced(model, "@G", guard), "@C", sync);
  model = replaced(replaced(model, "@E", exitRate), "@S", exitRate.empty() ? "A" : "W");
  return {model, step, leaveFrom};
}

void checkDrawnRun(uint64_t seed) {
  const DrawnRun d = drawRun(seed);
  SCOPED_TRACE("run " + std::to_string(seed) + " at time step " + number(d.timeStep) + ":" +
               d.model);
  VerifierOptions options;
  options.timeStep = d.timeStep;
  StatisticalSession session(d.model.c_str(), options, static_cast<uint32_t>(seed));
  try {
    expectInterval(*session.run("Pr[#<=3](<> P.B)"), 1);
    expectNever(*session.run("Pr[#<=3](<> P.B && x < " + number(0.99 * d.leaveFrom) + ")"));
    expectNever(*session.run("Pr[#<=3]([] !P.B)"));
    ObjectRef<QueryJob> job = session.run("E[#<=3; 3](max: P.B)");
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    EXPECT_EQ(job->probability, 1);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
}

TEST(SteppedProgress, DrawnRunsInStepsAnswerAsWorkedOutByHand) {
  // The Zeno guard looks back over fewer steps than any run takes before it may leave.
  const ZenoStepsLowered lowered(100);
  for (uint64_t seed = 1; seed <= 60; ++seed) checkDrawnRun(seed);
}

}  // namespace
