/*
 * Feeds the sinks that end a search run, and the progress stage, by hand and checks what put
 * answers, which properties reach a recording stage and which item is kept. The states come from
 * the model's warmed pool, and their first integer serves as their cost. The pool count therefore
 * tells how many states are still held: kPoolSize less one means one state is out, and the full
 * count means that each came back.
 */
#include "checker/run_sinks.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "checker/job_progress_filter.h"
#include "checker/search_test_support.h"
#include "pipeline/property_keys.h"

namespace {

using search_test::CompiledNetwork;
using search_test::TestJob;

// costOfA and RunSinks::state both address a as integer 0 of the state, so it has to stay the
// first variable. The only edge supplies the transition that the collecting test interns.
const char* const kModel = R"(
int[0,100] a = 0;
process P() { state s, t; init s; trans s -> t { assign a = 1; }; }
system P;
)";

// The reporting stage: records every key it is given, with the value behind it where the key has
// a known value type.
class Reporter : public pipeline::Connectable {
 public:
  void setProperty(const char* key, const void* value) override {
    keys.push_back(key);
    // The value behind this key is itself a pointer to the flag, hence the second dereference; the
    // flag is copied at the time of the call.
    if (auto flag = base::matchProperty(pipeline::kPropertyStop, key, value)) stop = **flag;
    if (auto state = base::matchProperty(pipeline::kPropertyReachedState, key, value)) {
      reached = *state;
    }
    if (auto cost = base::matchProperty(pipeline::kPropertyMinCost, key, value)) {
      minCosts.push_back(*cost);
    }
  }

  std::vector<const char*> keys;
  bool stop = false;
  const SymbolicState* reached = nullptr;
  // Addresses rather than numbers, so a test can check both that the address stays the same and
  // that the value behind it follows the best cost.
  std::vector<const int32_t*> minCosts;
};

int32_t costOfA(SymbolicState* s) { return s->integers()[0]; }

struct RunSinks : ::testing::Test {
  // A pooled state with a = value.
  SymbolicState* state(int32_t value) {
    // release gives up the reference without recycling the state, so whoever receives the pointer
    // has to return it to the pool.
    SymbolicState* s = net.system->makeInitialState(nullptr).release();
    s->integers()[0] = value;
    return s;
  }

  CompiledNetwork net{kModel};
  Reporter reporter;
};

TEST_F(RunSinks, StopSinkKeepsTheLastStateAndStopsTheReporter) {
  {
    StopSink sink(&reporter, costOfA);
    Successor first{state(4), noTransition(), nullptr};
    EXPECT_TRUE(sink.put(&first));
    EXPECT_TRUE(reporter.stop);
    EXPECT_EQ(reporter.reached, first.state);
    EXPECT_EQ(sink.getCost(), 4);
    Successor second{state(9), noTransition(), nullptr};
    EXPECT_TRUE(sink.put(&second));
    EXPECT_EQ(sink.getState(), second.state) << "replaced, whatever its cost";
    EXPECT_EQ(sink.getCost(), 9);
    EXPECT_EQ(reporter.reached, second.state);
    // Two states were taken but only one is out: the sink recycled the first when the second
    // replaced it.
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize - 1);

    reporter.keys.clear();
    // A null item withdraws the kept state, which goes back to the pool, and the answer turns
    // false.
    EXPECT_FALSE(sink.put(nullptr));
    EXPECT_EQ(sink.getState(), nullptr);
    EXPECT_TRUE(reporter.keys.empty()) << "a dropped state is not reported";
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);

    // Leaves a state in the sink at the end of the block, so that its destructor has one to
    // return.
    Successor third{state(1), noTransition(), nullptr};
    sink.put(&third);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize) << "released with the sink";
}

TEST_F(RunSinks, CostSinksKeepTheStrictlyBestStateAndNeverStop) {
  struct Case {
    const char* name;
    bool minimum;
    std::vector<int32_t> costs;
    // -1 means that no state is kept; the costs in the table are not negative, so it cannot be
    // mistaken for one.
    int32_t kept;
  };
  // For 7, 3, 5, 3, 9 the minimum goes to 7, then 3, and the second 3 changes nothing because a
  // tie does not replace. The lone 1073741823 equals the minimum published at construction, so it
  // is not strictly better and is turned away.
  const Case cases[] = {
      {"minimum, ties keep the first", true, {7, 3, 5, 3, 9}, 3},
      {"maximum, ties keep the first", false, {7, 3, 9, 5, 9}, 9},
      {"minimum of one state at the worst cost is not kept", true, {1073741823}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts publications from zero and needs the stop flag cleared.
    reporter = Reporter();
    {
      std::unique_ptr<StopSink> sink;
      if (c.minimum) {
        sink = std::make_unique<MinCostSink>(&reporter, costOfA);
        ASSERT_EQ(reporter.minCosts.size(), 1u) << "published at construction";
        EXPECT_EQ(*reporter.minCosts[0], 1073741823);
      } else {
        sink = std::make_unique<MaxCostSink>(&reporter, costOfA);
        EXPECT_TRUE(reporter.keys.empty());
      }
      std::vector<SymbolicState*> given;
      for (int32_t cost : c.costs) {
        Successor item{state(cost), noTransition(), nullptr};
        given.push_back(item.state);
        // The answer is true for a rejected state as well, so it does not tell whether the state
        // was kept.
        EXPECT_TRUE(sink->put(&item));
      }
      EXPECT_FALSE(reporter.stop);
      if (c.kept < 0) {
        EXPECT_EQ(sink->getState(), nullptr);
      } else {
        ASSERT_NE(sink->getState(), nullptr);
        EXPECT_EQ(sink->getState()->integers()[0], c.kept);
        EXPECT_EQ(sink->getCost(), c.kept);
        if (c.minimum) {
          // Published again for each new best (7, then 3), always at the same address.
          ASSERT_EQ(reporter.minCosts.size(), 3u);
          for (const int32_t* published : reporter.minCosts)
            EXPECT_EQ(published, reporter.minCosts[0]);
          EXPECT_EQ(*reporter.minCosts[0], c.kept);
        }
      }
      // Rejected and replaced states go back at once: five states fed in leave one out of the
      // pool, not five.
      EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize - (c.kept < 0 ? 0 : 1));
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

TEST_F(RunSinks, TraceStopSinkAndSimpleStop) {
  TraceStopSink traces(&reporter);
  EXPECT_FALSE(traces.isFound());
  EXPECT_EQ(traces.getTraces(), std::make_pair(-1, -1));
  // One half stays -1, so a pair counts as found without both numbers being set.
  std::pair<int, int> pair{4, -1};
  EXPECT_TRUE(traces.put(&pair));
  EXPECT_TRUE(traces.isFound());
  EXPECT_EQ(traces.getTraces(), pair);
  EXPECT_TRUE(reporter.stop);

  SimpleStop verdict;
  EXPECT_FALSE(verdict.getFlag());
  // Returning to false after true shows that the flag follows the latest item and does not latch.
  for (bool flag : {true, false, true, false}) {
    bool given = flag;
    EXPECT_EQ(verdict.put(&given), flag);
    EXPECT_EQ(verdict.getFlag(), flag) << "the last one received";
  }
}

TEST_F(RunSinks, CollectSuccessorSinkKeepsInternedTransitions) {
  Edge* edge = net.system->getProcesses()[0]->getEdges()[0].get();
  std::vector<Successor> collected;
  CollectSuccessorSink sink(collected);
  // A null-terminated list on the stack. The sink has to store the interned copy, since the
  // collected successor may outlive this array.
  Edge* transient[] = {edge, nullptr};
  Successor with{state(1), transient, ObjectRef<Expression>(net.expression("a > 0"))};
  Successor without{state(2), nullptr, nullptr};
  EXPECT_TRUE(sink.put(&with));
  // Null is accepted and adds nothing, which is why two entries are expected after three calls.
  EXPECT_TRUE(sink.put(nullptr));
  EXPECT_TRUE(sink.put(&without));
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].state, with.state);
  EXPECT_NE(collected[0].edges, static_cast<Edge* const*>(transient));
  // Interning an equal list yields the same address, so comparing pointers is enough.
  EXPECT_EQ(collected[0].edges, internEdgeVector(transient));
  EXPECT_TRUE(collected[0].constraint.isNull());
  EXPECT_FALSE(hasTransition(collected[1]));
  // The collected successors hold plain pointers, so the test itself returns the states to the
  // pool.
  for (Successor& s : collected) s.state->recycle();
}

// Ticks once per item, whether or not downstream keeps it.
TEST(JobProgressFilter, TicksForEveryItemAndAnswersForDownstream) {
  ObjectRef<TestJob> job(new TestJob(PropertyKind::kReach));
  JobProgressFilter<bool> progress;
  SimpleStop downstream;
  progress.connect(&downstream);
  progress.setProperty(pipeline::kPropertySilent, nullptr);
  progress.setProperty(pipeline::kPropertyJob, job.get());
  for (bool flag : {true, false, false}) {
    bool item = flag;
    EXPECT_EQ(progress.put(&item), flag);
  }
  // One item answered true and two answered false make three ticks.
  EXPECT_EQ(job->ticks, 3);
}

}  // namespace
