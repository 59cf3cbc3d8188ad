/*
 * Checks the transition stage first alone, then behind the delay stage. The fixture's tests add
 * edges, call start, and hand hand-made successors to put through step, which works on a fresh
 * copy of the initial state. Recording sinks, the violation flag, the message text and the fired
 * counter then show what happened. The last two tests let the delay stage choose the winner and
 * chain both stages as a real run does.
 */
#include "smc/concrete_trans.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/location.h"
#include "pipeline/property_keys.h"
#include "smc/concrete_run_test_support.h"

namespace {

using run_test::atLeast;

constexpr int kRuns = 2000;

// P (process 0) starts in idle (x <= 5), Q (process 1) in q0.
struct TransTest : ::testing::Test {
  void start() {
    // Finishes the network, so edges and channels must be added before this call.
    n.start();
    trans.setProperty(pipeline::kPropertySystem, n.net.system.get());
    trans.setProperty(pipeline::kPropertyFeedback, &n.feedback);
    trans.violation = &n.violated;
    trans.transitionCounter = &fired;
    trans.validSamples = &valid;
    trans.prepare();
    trans.connect(&out);
    trans.seed(3);
    // Copied last; a test may still edit this state after start to begin its steps elsewhere.
    initial = std::make_unique<ConcreteState>(*n.state);
  }
  // Fires from the initial state for process w; the answer.
  bool step(int64_t w, bool forced = false) {
    // put changes the state in place, so each step needs a new copy, and both sample bits are
    // raised again to show which ones it clears.
    n.state = std::make_unique<ConcreteState>(*initial);
    valid.assign(2, true);
    ConcreteSuccessor successor{n.state.get(), w, forced, nullptr};
    return trans.put(&successor);
  }
  Location* at(uint32_t p) { return n.state->getLocation(p); }

  run_test::RunNetwork n;
  ConcreteTrans trans;
  run_test::StateRecorder out;
  std::unique_ptr<ConcreteState> initial;
  std::vector<bool> valid;
  int64_t fired = 0;
};

// Fixed seeds make the frequency checks deterministic; with any seed each fails with probability
// below 1e-6 (bounds at six standard deviations or more).
TEST_F(TransTest, EnabledEdgesAreChosenUniformlyWithoutLookingAtClockGuards) {
  n.net.p->edge(0, 1, atLeast(1, 2));
  // x >= 8 cannot hold within idle's x <= 5, yet this edge counts as enabled, since the stage
  // ignores clock guards.
  n.net.p->edge(0, 0, atLeast(1, 8));
  start();
  int toBusy = 0;
  for (int r = 0; r < kRuns; ++r) {
    ASSERT_TRUE(step(0));
    toBusy += at(0) == n.net.p->location(1) ? 1 : 0;
    EXPECT_FALSE(valid[0]);
    EXPECT_TRUE(valid[1]);
  }
  // Expected are 1000 of 2000; the tolerance of 150 is over six times the deviation of 22.
  EXPECT_NEAR(toBusy, kRuns / 2, 150);  // sd 22
  EXPECT_EQ(fired, kRuns);
  EXPECT_EQ(out.count, kRuns);
}

TEST_F(TransTest, BranchGroupFollowsTheWeights) {
  Edge* light = n.net.p->edge(0, 1);
  Edge* heavy = n.net.p->edge(0, 0);
  // A shared non-zero group makes the two edges a single candidate, with the weights deciding
  // inside it.
  light->branchGroup = heavy->branchGroup = 1;
  light->setProbability(model_test::constant(1), "1");
  heavy->setProbability(model_test::constant(3), "3");
  start();
  int heavyTaken = 0;
  for (int r = 0; r < kRuns; ++r) {
    ASSERT_TRUE(step(0));
    heavyTaken += at(0) == n.net.p->location(0) ? 1 : 0;
  }
  // Weight 3 of 4 gives 1500 expected, and 120 is about six deviations.
  EXPECT_NEAR(heavyTaken, kRuns * 3 / 4, 120);  // sd 19
}

TEST_F(TransTest, ZeroWeightGroupIsDropped) {
  // Both weights are 0, so the total is 0 and the only candidate is dropped, leaving the winner
  // without an edge.
  for (Edge* e : {n.net.p->edge(0, 1), n.net.p->edge(0, 1)}) {
    e->branchGroup = 2;
    e->setProbability(model_test::constant(0), "0");
  }
  start();
  EXPECT_TRUE(step(0));  // passes on unchanged
  EXPECT_EQ(at(0), n.net.p->location(0));
  // The bit is cleared although P stayed in place, because its delay has been spent.
  EXPECT_FALSE(valid[0]);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(out.count, 1);

  // The same step under force ends in a report and returns before the sink, so the count below
  // stays at 1.
  EXPECT_FALSE(step(0, true));  // forced: time-locked
  EXPECT_TRUE(n.violated);
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(n.feedback.rfind("State\n", 0), 0u) << n.feedback;
  EXPECT_EQ(out.count, 1);
}

TEST_F(TransTest, NoActingProcessPassesNothingOn) {
  // An enabled edge exists, so the empty result comes from the process number -1 alone.
  n.net.p->edge(0, 1);
  start();
  EXPECT_TRUE(step(-1));
  EXPECT_EQ(out.count, 0);
  EXPECT_EQ(at(0), n.net.p->location(0));
}

TEST_F(TransTest, SendingEdgeTakesEveryReceiverAlong) {
  // Added first, this channel takes number 1, which the receiving edge on -1 below refers to.
  addChannel(false, true, "a");
  const int32_t c = addChannel(false, true, "c");
  n.net.p->edge(0, 1, nullptr, nullptr, {c});
  n.net.p->edge(0, 0, nullptr, nullptr, {-c});  // the sender's own receiving edge is ignored
  n.net.q->edge(0, 1, nullptr, nullptr, {-c});
  n.net.q->edge(0, 0, nullptr, nullptr, {-1});  // another channel
  start();
  ASSERT_TRUE(step(0));
  EXPECT_EQ(at(0), n.net.p->location(1));
  EXPECT_EQ(at(1), n.net.q->location(1));
  EXPECT_FALSE(valid[0]);
  EXPECT_FALSE(valid[1]);
  // Two edges fired, but they form one transition.
  EXPECT_EQ(fired, 1);
}

TEST_F(TransTest, TwoReceivingEdgesOfOneProcessViolateInputDeterminism) {
  const int32_t c = addChannel(false, true, "c");
  n.net.p->edge(0, 1, nullptr, nullptr, {c});
  n.net.q->edge(0, 1, nullptr, nullptr, {-c});
  // Q's first receiving edge marks Q as taking part; this second one then triggers the report, and
  // no state reaches the sink.
  n.net.q->edge(0, 0, nullptr, nullptr, {-c});
  start();
  EXPECT_FALSE(step(0));
  EXPECT_TRUE(n.violated);
  EXPECT_EQ(n.feedback.rfind("Location Q.q0\n", 0), 0u) << n.feedback;
  EXPECT_NE(n.feedback.find("violates input determinism."), std::string::npos);
  EXPECT_EQ(out.count, 0);
}

TEST_F(TransTest, InvariantBrokenByTheTransitionIsReported) {
  Edge* back = n.net.p->edge(1, 0);
  start();
  initial->setLocation(0, n.net.p->location(1));
  // P leaves location 1 with x at 7 and the edge resets nothing, so idle's x <= 5 fails on
  // arrival.
  initial->clockValues()[1] = 7;
  EXPECT_FALSE(step(0));
  EXPECT_TRUE(n.violated);
  std::string edgeText;
  {
    std::ostringstream s;
    // Printing the edge itself spares the test from fixing the text format of an edge.
    back->print(s);
    edgeText = s.str();
  }
  EXPECT_EQ(n.feedback.rfind("Location P.idle\n", 0), 0u) << n.feedback;
  EXPECT_NE(n.feedback.find("\nviolates model sanity with transition\n" + edgeText + "\n"),
            std::string::npos)
      << n.feedback;
  EXPECT_EQ(out.count, 0);
}

// The two stages chained as a run uses them over `system`, ending in `out`, seeded.
void chain(ConcreteDelay& delay, ConcreteTrans& trans, System& system, bool& violated,
           run_test::StateRecorder& out) {
  // A braced list needs one element type, hence the casts to the common base.
  for (pipeline::Connectable* stage :
       {static_cast<pipeline::Connectable*>(&delay), static_cast<pipeline::Connectable*>(&trans)}) {
    stage->setProperty(pipeline::kPropertySystem, &system);
  }
  delay.violation = trans.violation = &violated;
  trans.prepare();
  // The transition stage clears bits inside the delay stage, so the delay stage must outlive the
  // steps.
  trans.validSamples = &delay.validSamples();
  delay.connect(&trans);
  trans.connect(&out);
  delay.seed(1);
  trans.seed(2);
}

// The delay lands inside the guard and invariant, the transition moves P and clears its kept
// sample.
TEST(ConcreteRun, DelayThenTransitionTakesTheEdgeInsideItsWindow) {
  run_test::RunNetwork n;
  // Guard x >= 2 and idle's x <= 5 leave a window from 2 to 5, checked on the clock after each
  // run.
  n.net.p->edge(0, 1, atLeast(1, 2));
  n.start();
  ConcreteDelay delay(false);
  ConcreteTrans trans;
  run_test::StateRecorder out;
  chain(delay, trans, *n.net.system, n.violated, out);
  for (int r = 0; r < 200; ++r) {
    n.state = n.net.system->makeInitialConcreteState();
    // Every run starts from a new initial state, so delays kept from the former run must go.
    delay.resetSamples();
    ASSERT_TRUE(delay.put(n.state.get()));
    EXPECT_EQ(n.state->getLocation(0), n.net.p->location(1));
    EXPECT_GE(n.state->clockValues()[1], 2.0);
    EXPECT_LT(n.state->clockValues()[1], 5.0);
    EXPECT_FALSE(delay.validSamples()[0]);
  }
  EXPECT_EQ(out.count, 200);
  EXPECT_FALSE(n.violated);
}

// In a committed state the committed process R can only receive on c: S, which is not committed,
// acts in its place, and only by sending on c, which takes R along; S's other edge would leave R
// committed behind.
TEST(ConcreteRun, ACommittedProcessThatCanOnlyReceiveIsTakenAlongByASender) {
  // The channel table is shared between tests and no RunNetwork clears it here, so this test
  // empties it before and after.
  clearChannels();
  const int32_t c = addChannel(false, true, "c");
  ObjectRef<System> system(new System);
  system->addClock("t(0)", false, 0.0);
  system->addClock("x", false, 0.0);
  system->reserveLocations(4);
  model_test::ProcessBuilder r(*system, "R", {"c0", "l1"}, false, "c");
  r.edge(0, 1, nullptr, nullptr, {-c});
  r.finish();
  model_test::ProcessBuilder s(*system, "S", {"s0", "s1"});
  // This edge is enabled too; a plain uniform draw would take it in about half of the 200 runs and
  // fail the location checks.
  s.edge(0, 0);
  s.edge(0, 1, nullptr, nullptr, {c});
  s.finish();
  system->finalizeProcesses();
  ConcreteDelay delay(false);
  ConcreteTrans trans;
  bool violated = false;
  run_test::StateRecorder out;
  chain(delay, trans, *system, violated, out);
  for (int run = 0; run < 200; ++run) {
    std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
    delay.resetSamples();
    ASSERT_TRUE(delay.put(state.get()));
    EXPECT_EQ(state->getLocation(0), r.location(1));
    EXPECT_EQ(state->getLocation(1), s.location(1));
    // x is still 0: no time passes while R is committed.
    EXPECT_EQ(state->clockValues()[1], 0.0);
  }
  EXPECT_EQ(out.count, 200);
  EXPECT_FALSE(violated);
  clearChannels();
}

}  // namespace
