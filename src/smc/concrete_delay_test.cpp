#include "smc/concrete_delay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/exceptions.h"
#include "model/location.h"
#include "pipeline/property_keys.h"
#include "smc/concrete_run_test_support.h"

namespace {

using run_test::atLeast;
using run_test::atMost;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kRuns = 2000;

// Clock indices of the small network: t(0) 0, x 1, y 2. P starts in idle (x <= 5), Q in q0.
struct DelayTest : ::testing::Test {
  void start() {
    n.start();
    delay.setProperty(pipeline::kPropertySystem, n.net.system.get());
    delay.setProperty(pipeline::kPropertyFeedback, &n.feedback);
    delay.violation = &n.violated;
    delay.deadlock = &deadlocked;
    delay.connect(&out);
    delay.seed(7);
  }
  // One step from all clocks 0 and fresh samples; the delay of the step.
  double step() {
    for (double& v : n.state->clockVector().values) v = 0;
    delay.resetSamples();
    EXPECT_TRUE(delay.put(n.state.get()));
    return n.state->clockValues()[2];
  }

  run_test::RunNetwork n;
  ConcreteDelay delay{false};
  run_test::SuccessorRecorder out;
  bool deadlocked = false;
};

// With fixed seeds every statistical check below is deterministic; with a random seed each would
// fail with probability below 1e-6 (bounds at five standard deviations or more).
TEST_F(DelayTest, BoundedInvariantDrawsUniformlyBetweenEnablingAndBound) {
  n.net.p->edge(0, 1, atLeast(1, 2));
  start();
  double sum = 0, low = kInf, high = -kInf;
  for (int r = 0; r < kRuns; ++r) {
    const double d = step();
    sum += d;
    low = std::min(low, d);
    high = std::max(high, d);
    EXPECT_EQ(out.steps.back().process, 0);
    EXPECT_FALSE(out.steps.back().forced);
  }
  EXPECT_GE(low, 2.0);
  EXPECT_LT(high, 5.0);
  EXPECT_NEAR(sum / kRuns, 3.5, 0.1);  // sd of the mean 0.019
  EXPECT_FALSE(deadlocked);
}

TEST_F(DelayTest, UnboundedLocationDrawsExponentialAfterEnabling) {
  n.net.p->edge(1, 0, atLeast(1, 2));
  n.net.p->location(1)->setExponentialRate(run_test::rate(3), "3");
  start();
  n.place(0, *n.net.p, 1);
  double sum = 0, low = kInf;
  for (int r = 0; r < kRuns; ++r) {
    const double d = step();
    sum += d;
    low = std::min(low, d);
  }
  EXPECT_GE(low, 2.0);
  EXPECT_NEAR(sum / kRuns, 2.0 + 1.0 / 3.0, 0.04);  // sd of the mean 0.0075
}

TEST_F(DelayTest, ZeroExitRateLeavesTheRaceAndDeadlocks) {
  n.net.p->edge(1, 0, atLeast(1, 2));
  n.net.p->location(1)->setExponentialRate(run_test::rate(0), "0");
  start();
  n.place(0, *n.net.p, 1);
  EXPECT_TRUE(delay.put(n.state.get()));
  // Q, which can never act either, ties at the infinite sample; P is not in the race.
  EXPECT_EQ(out.steps.back().process, 1);
  EXPECT_EQ(n.state->clockValues()[1], kInf);
  EXPECT_TRUE(deadlocked);
}

TEST_F(DelayTest, UnboundedLocationWithoutExitRateIsAnError) {
  n.net.p->edge(1, 0, atLeast(1, 2));
  start();
  n.place(0, *n.net.p, 1);
  try {
    delay.put(n.state.get());
    FAIL() << "no exception";
  } catch (const SystemException& e) {
    EXPECT_STREQ(e.what(), "Location P.busy has unbounded delay but no positive rate.");
  }
}

// An urgent channel bounds the delay by its enabling time whatever the edge order.
TEST_F(DelayTest, UrgentChannelBoundsTheDelayInEitherOrder) {
  for (const bool urgentFirst : {false, true}) {
    SCOPED_TRACE(urgentFirst);
    run_test::RunNetwork net;
    addChannel(false, false, "a");
    const int32_t u = addChannel(true, true, "u");  // broadcast: not in the urgent-edge list
    auto plain = [&] { net.net.p->edge(1, 0, atLeast(1, 1)); };
    auto urgentAt15 = [&] {
      // Enabled at time 1.5: y >= 3 with y at rate 2.
      net.net.p->edge(1, 0, atLeast(2, 3), nullptr, {u});
    };
    if (urgentFirst) urgentAt15();
    plain();
    if (!urgentFirst) urgentAt15();
    net.net.p->location(1)->addClockRate(model_test::constant(2), run_test::rate(2), false);
    net.start();
    net.place(0, *net.net.p, 1);
    ConcreteDelay d(false);
    d.setProperty(pipeline::kPropertySystem, net.net.system.get());
    d.violation = &net.violated;
    run_test::SuccessorRecorder rec;
    d.connect(&rec);
    d.seed(11);
    double low = kInf, high = -kInf;
    for (int r = 0; r < 500; ++r) {
      for (double& v : net.state->clockVector().values) v = 0;
      d.resetSamples();
      ASSERT_TRUE(d.put(net.state.get()));  // no exit rate: an exponential draw would throw
      low = std::min(low, net.state->clockValues()[1]);
      high = std::max(high, net.state->clockValues()[1]);
    }
    EXPECT_GE(low, 1.0);
    EXPECT_LT(high, 1.5);
    EXPECT_GT(high - low, 0.4);
  }
}

// Under an invariant the urgent edge bounds the draw by its own enabling time, not by the earliest
// enabling time of the other edges.
TEST_F(DelayTest, UrgentChannelUnderInvariantBoundsByItsOwnEnablingTime) {
  for (const bool urgentFirst : {false, true}) {
    SCOPED_TRACE(urgentFirst);
    run_test::RunNetwork net;
    const int32_t u = addChannel(true, true, "u");
    if (urgentFirst) net.net.p->edge(0, 1, atLeast(1, 3), nullptr, {u});
    net.net.p->edge(0, 1, atLeast(1, 1));
    if (!urgentFirst) net.net.p->edge(0, 1, atLeast(1, 3), nullptr, {u});
    net.start();
    ConcreteDelay d(false);
    d.setProperty(pipeline::kPropertySystem, net.net.system.get());
    d.violation = &net.violated;
    run_test::SuccessorRecorder rec;
    d.connect(&rec);
    d.seed(5);
    double low = kInf, high = -kInf;
    for (int r = 0; r < 500; ++r) {
      for (double& v : net.state->clockVector().values) v = 0;
      d.resetSamples();
      ASSERT_TRUE(d.put(net.state.get()));
      low = std::min(low, net.state->clockValues()[1]);
      high = std::max(high, net.state->clockValues()[1]);
    }
    EXPECT_GE(low, 1.0);
    EXPECT_LT(high, 3.0);
    EXPECT_GT(high - low, 1.5);
  }
}

TEST_F(DelayTest, EqualSamplesWinHalfTheTimeEach) {
  n.net.p->edge(0, 1, atLeast(1, 5));
  n.net.q->location(0)->setInvariant(atMost(1, 5), "x <= 5");
  n.net.q->edge(0, 1, atLeast(1, 5));
  start();
  int pWins = 0;
  for (int r = 0; r < kRuns; ++r) {
    EXPECT_EQ(step(), 5.0);
    pWins += out.steps.back().process == 0 ? 1 : 0;
  }
  EXPECT_NEAR(pWins, kRuns / 2, 150);  // sd 22
}

TEST_F(DelayTest, KeptSampleIsReusedUntilItsBitIsCleared) {
  n.net.p->edge(0, 1, atLeast(1, 2));
  start();
  const double first = step();
  ASSERT_TRUE(delay.put(n.state.get()));
  EXPECT_EQ(n.state->clockValues()[1], first);  // the kept remainder 0 wins at once
  delay.validSamples()[0] = false;
  ASSERT_TRUE(delay.put(n.state.get()));
  EXPECT_GT(n.state->clockValues()[1], first);
}

TEST_F(DelayTest, SteppedModeAdvancesByDeltaTime) {
  n.net.p->edge(0, 1, atLeast(1, 2));
  start();
  n.net.system->queryUsesFloatingPoint = true;
  const double dt = 0.01;
  delay.setProperty(pipeline::kPropertyDeltaTime, &dt);
  double delayed = -1;
  delay.setProperty(pipeline::kPropertySmcDelayVariable, &delayed);
  EXPECT_EQ(step(), 0.01);
  EXPECT_EQ(delayed, 0.01);
  EXPECT_EQ(out.steps.back().process, -1);
  n.net.system->queryUsesFloatingPoint = false;
}

TEST_F(DelayTest, RunBoundLimitsTheDelayAndClocksSnapToIntegers) {
  start();
  n.place(0, *n.net.p, 1);  // nobody can act
  delay.runBound = 10;
  n.state->clockValues()[1] = 0.9 - 1e-11;
  n.state->clockValues()[2] = 4;
  ASSERT_TRUE(delay.put(n.state.get()));
  EXPECT_DOUBLE_EQ(n.state->clockValues()[2], 10.1);
  EXPECT_EQ(n.state->clockValues()[1], 7.0);
  EXPECT_FALSE(deadlocked);
}

TEST_F(DelayTest, QueryExpressionStopsTheDelayWhereItBecomesTrue) {
  start();
  n.place(0, *n.net.p, 1);
  run_test::StateRecorder query;
  delay.querySink = &query;
  query.answer = false;
  delay.setProperty(pipeline::kPropertyExpression, atLeast(1, 3).get());
  EXPECT_FALSE(delay.put(n.state.get()));
  EXPECT_EQ(query.count, 1);
  EXPECT_EQ(n.state->clockValues()[1], 3.0);
  EXPECT_TRUE(out.steps.empty());
}

TEST_F(DelayTest, MustActProcessesWinWithoutDelay) {
  n.net.p->edge(0, 1, atLeast(1, 2));
  n.net.q->location(0)->setInvariant(atMost(1, 0), "x <= 0");
  n.net.q->edge(0, 1);
  start();
  ASSERT_TRUE(delay.put(n.state.get()));
  EXPECT_EQ(out.steps.back().process, 1);
  EXPECT_TRUE(out.steps.back().forced);
  EXPECT_EQ(n.state->clockValues()[1], 0.0);
}

// `d` set up for `net`, its reports and successors going to `net` and `rec`.
void reportingTo(ConcreteDelay& d, run_test::RunNetwork& net, run_test::SuccessorRecorder& rec) {
  d.setProperty(pipeline::kPropertySystem, net.net.system.get());
  d.setProperty(pipeline::kPropertyFeedback, &net.feedback);
  d.violation = &net.violated;
  d.connect(&rec);
}

TEST_F(DelayTest, BoundedLocationWithoutEdgeIsTimeLockedWhereItsInvariantEnds) {
  // Whether or not P's edge exists, its guard never holds: P takes no part in the race, time
  // passes up to the end of its invariant, and there, where nobody can act, the run is time-locked.
  for (const bool withEdge : {false, true}) {
    SCOPED_TRACE(withEdge);
    run_test::RunNetwork net;
    if (withEdge) net.net.p->edge(0, 1)->setGuard(model_test::constant(0), model_test::constant(1), "false");
    net.start();
    ConcreteDelay d(false);
    run_test::SuccessorRecorder rec;
    reportingTo(d, net, rec);
    net.state->clockValues()[1] = 1;
    ASSERT_TRUE(d.put(net.state.get()));
    EXPECT_EQ(net.state->clockValues()[1], 5.0);
    EXPECT_FALSE(rec.steps.back().forced);
    EXPECT_FALSE(net.violated);
    EXPECT_FALSE(d.put(net.state.get()));
    EXPECT_TRUE(net.violated);
    EXPECT_EQ(net.feedback.rfind("State\n", 0), 0u) << net.feedback;
    EXPECT_NE(net.feedback.find("[ x=5 "), std::string::npos) << net.feedback;
    EXPECT_EQ(net.state->clockValues()[1], 5.0);
    EXPECT_EQ(rec.steps.size(), 1u);
  }
}

TEST_F(DelayTest, AProcessThatMustActAndCannotLetsAnotherActAtThatInstant) {
  // P's invariant closes and its edge's guard is false: Q, whose edge can be taken, acts in its
  // place without a delay; where Q cannot act either, the run is time-locked.
  for (const bool qCanAct : {true, false}) {
    SCOPED_TRACE(qCanAct);
    run_test::RunNetwork net;
    net.net.p->edge(0, 1)->setGuard(model_test::constant(0), model_test::constant(1), "false");
    net.net.q->edge(0, 1)->setGuard(model_test::constant(qCanAct ? 1 : 0), model_test::constant(1), "q");
    net.start();
    ConcreteDelay d(false);
    run_test::SuccessorRecorder rec;
    reportingTo(d, net, rec);
    net.state->clockValues()[1] = 5;
    EXPECT_EQ(d.put(net.state.get()), qCanAct);
    EXPECT_EQ(net.state->clockValues()[1], 5.0);
    if (qCanAct) {
      ASSERT_EQ(rec.steps.size(), 1u);
      EXPECT_EQ(rec.steps.back().process, 1);
      EXPECT_TRUE(rec.steps.back().forced);
    } else {
      EXPECT_TRUE(rec.steps.empty());
      EXPECT_EQ(net.feedback.rfind("State\n", 0), 0u) << net.feedback;
    }
  }
}

TEST(ConcreteDelayCommitted, CommittedStateWithoutEnabledEdgeIsTimeLocked) {
  clearChannels();
  ObjectRef<System> system(new System);
  system->addClock("t(0)", false, 0.0);
  system->addClock("x", false, 0.0);
  system->reserveLocations(4);
  model_test::ProcessBuilder r(*system, "R", {"c0", "l1"}, false, "c");
  r.edge(0, 1)->setGuard(model_test::constant(0), model_test::constant(1), "false");
  r.finish();
  system->finalizeProcesses();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  ConcreteDelay delay(false);
  bool violated = false;
  std::string feedback;
  delay.setProperty(pipeline::kPropertySystem, system.get());
  delay.setProperty(pipeline::kPropertyFeedback, &feedback);
  delay.violation = &violated;
  run_test::SuccessorRecorder out;
  delay.connect(&out);
  EXPECT_FALSE(delay.put(state.get()));
  EXPECT_TRUE(violated);
  EXPECT_EQ(feedback.rfind("State\n", 0), 0u) << feedback;
  EXPECT_NE(feedback.find("is time-locked.\n"), std::string::npos);
}

}  // namespace
