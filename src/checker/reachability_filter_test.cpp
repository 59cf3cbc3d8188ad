#include "checker/reachability_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/debug_stream_test_support.h"
#include "base/settings_test_support.h"
#include "checker/run_sinks.h"
#include "checker/search_test_support.h"
#include "model/exceptions.h"

namespace {

using search_test::CompiledNetwork;
using search_test::kEveryExactOption;
using search_test::ReachabilitySearch;
using search_test::SearchOptions;

// Two counters that step independently: 4 x 3 = 12 reachable states, a + b at most 5.
const char* const kCounters = R"(
int[0,3] a = 0;
int[0,2] b = 0;
process P() { state s; init s;
  trans s -> s { guard a < 3; assign a = a + 1; },
        s -> s { guard b < 2; assign b = b + 1; }; }
system P;
)";
constexpr int kCounterStates = 12;

// A clock: b is entered at some x in [3,5] and n records it; c needs x > 5 where the invariant
// x <= 5 holds, so it is never reached. Three discrete states.
const char* const kTimed = R"(
int[0,2] n = 0;
clock x;
process P() { state a { x <= 5 }, b, c; init a;
  trans a -> b { guard x >= 3; assign n = 1; },
        a -> c { guard x > 5; assign n = 2; }; }
system P;
)";
constexpr int kTimedStates = 2;

// Sup and inf: m steps up to 5; at m == 2 n may jump to 10 (then m keeps stepping); at m == 4 k
// may jump to 7 of its range [0,10], which it never leaves. m = 0..5 with n = 0, m = 2..5 with
// n = 10, and m = 4, 5 with k = 7 under either n: 6 + 4 + 4 = 14 states.
const char* const kJumps = R"(
int[0,5] m = 0;
int[0,10] n = 0;
int[0,10] k = 3;
process P() { state s; init s;
  trans s -> s { guard m < 5; assign m = m + 1; },
        s -> s { guard m == 2 && n == 0; assign n = 10; },
        s -> s { guard m == 4 && k == 3; assign k = 7; }; }
system P;
)";
constexpr int kJumpStates = 6 + 4 + 4;

TEST(ReachabilityFilter, InitialStateSatisfyingTheQueryStopsBeforeAnyExpansion) {
  for (const SearchOptions& options : kEveryExactOption) {
    SCOPED_TRACE(options.name);
    CompiledNetwork net(kCounters);
    {
      ReachabilitySearch search(net, options, PropertyKind::kReach);
      EXPECT_TRUE(search.run("a == 0 && b == 0"));
      EXPECT_EQ(search.job->ticks, 0);
      EXPECT_EQ(net.value("a", *search.stop->getState()), 0);
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

// The verdict of every query is the same under every search option; an unreachable target
// expands every reachable state exactly once (the progress stage ticks once per expansion), a
// reachable one fewer.
TEST(ReachabilityFilter, VerdictsAgreeAcrossSearchOptions) {
  struct Case {
    const char* model;
    const char* query;
    bool reachable;
    int states;
  };
  const Case cases[] = {
      {kCounters, "a == 3 && b == 2", true, kCounterStates},
      {kCounters, "a == 2 && b == 1", true, kCounterStates},
      {kCounters, "a + b > 5", false, kCounterStates},
      {kTimed, "n == 1", true, kTimedStates},
      {kTimed, "n == 2", false, kTimedStates},
  };
  for (const Case& c : cases) {
    for (const SearchOptions& options : kEveryExactOption) {
      SCOPED_TRACE(std::string(c.query) + ", " + options.name);
      CompiledNetwork net(c.model);
      {
        ReachabilitySearch search(net, options, PropertyKind::kReach);
        EXPECT_EQ(search.run(c.query), c.reachable);
        const int expected = options.silent ? 0 : c.states;
        if (c.reachable) {
          EXPECT_LT(search.job->ticks, expected + (options.silent ? 1 : 0));
          EXPECT_NE(search.job->getExpression(0)->evaluate(*search.stop->getState()), 0);
        } else {
          EXPECT_EQ(search.job->ticks, expected);
        }
      }
      EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
    }
  }
}

// The reached state carries the zone in which b is entered, delayed: x >= 3 (without the
// extrapolation stage, which would free the clock that b no longer reads).
TEST(ReachabilityFilter, ReachedStateCarriesItsDelayedZone) {
  CompiledNetwork net(kTimed);
  ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
  search.registry.remove("extrapolation-filter");
  search.filter = ReachabilityFilter::create(search.registry);
  search.stop = std::make_unique<StopSink>(search.filter.get(), nullptr);
  ASSERT_TRUE(search.run("n == 1"));
  SymbolicState& reached = *search.stop->getState();
  EXPECT_EQ(CompiledNetwork::location(reached), "b");
  for (int32_t x : {0, 2, 3, 5, 100}) {
    SCOPED_TRACE(x);
    const int32_t point[] = {0, x};
    EXPECT_EQ(reached.zone.containsIntPoint(point, 2), x >= 3);
  }
}

// The stop stage keeps the state that reached the limit, also under the sorting stage, which
// still flushes the rest of its batch after the stop (its order is drawn from lrand48: several
// seeds vary where in the batch the witness lies).
TEST(ReachabilitySup, StopsAtTheFirstStateReachingTheLimit) {
  for (const SearchOptions& options : kEveryExactOption) {
    if (options.silent) continue;
    for (long seed = 1; seed <= (options.sorting ? 16 : 1); ++seed) {
      SCOPED_TRACE(std::string(options.name) + ", seed " + std::to_string(seed));
      srand48(seed);
      CompiledNetwork net(kJumps);
      {
        ReachabilitySearch search(net, options, PropertyKind::kSup);
        search.query("true", {"n"});
        SupFeedbackEntry feedback[] = {{0, 10, false}};
        EXPECT_TRUE(search.run(feedback));
        EXPECT_EQ(feedback[0].supValue, 10);
        EXPECT_TRUE(feedback[0].valid);
        EXPECT_EQ(net.value("n", *search.stop->getState()), 10);
        EXPECT_LT(search.job->ticks, kJumpStates);
      }
      EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
    }
  }
}

TEST(ReachabilitySup, ExploresEverythingWhenTheLimitIsNeverReached) {
  struct Case {
    const char* name;
    const char* condition;
    std::vector<std::string> listed;
    std::vector<SupFeedbackEntry> initial;
    std::vector<SupFeedbackEntry> expected;
  };
  const Case cases[] = {
      {"k only reaches 7 of [0,10]", "true", {"k"}, {{0, 10, false}}, {{7, 10, true}}},
      {"the condition restricts the states",
       "n == 0",
       {"m", "k"},
       {{0, 5, false}, {0, 10, false}},
       {{5, 5, true}, {7, 10, true}}},
      {"a condition that never holds",
       "m > 5",
       {"n", "k"},
       {{0, 10, false}, {0, 10, false}},
       {{0, 10, false}, {0, 10, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledNetwork net(kJumps);
    {
      ReachabilitySearch search(net, kEveryExactOption[1], PropertyKind::kSup);
      search.query(c.condition, c.listed);
      std::vector<SupFeedbackEntry> feedback = c.initial;
      EXPECT_FALSE(search.run(feedback.data()));
      for (size_t i = 0; i < feedback.size(); ++i) {
        SCOPED_TRACE(c.listed[i]);
        EXPECT_EQ(feedback[i].supValue, c.expected[i].supValue);
        EXPECT_EQ(feedback[i].infValue, c.expected[i].infValue);
        EXPECT_EQ(feedback[i].valid, c.expected[i].valid);
      }
      EXPECT_EQ(search.job->ticks, kJumpStates);
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

TEST(ReachabilitySup, WithoutListStopsAtTheFirstStateSatisfyingTheCondition) {
  CompiledNetwork net(kJumps);
  ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kSup);
  search.query("m == 3");
  EXPECT_TRUE(search.run());
  EXPECT_EQ(net.value("m", *search.stop->getState()), 3);
  EXPECT_LT(search.job->ticks, kJumpStates);
}

TEST(ReachabilityInf, KeepsTheRunningMinimumAndStopsAtTheLowestValue) {
  // n counts down from 3 to 0. Over the states with n >= 1 the infimum is 1, which is not the
  // lowest value 0 of the range, so the whole space is explored without a stop.
  const char* const model = R"(
int[0,3] n = 3;
process P() { state s; init s;
  trans s -> s { guard n > 0; assign n = n - 1; }; }
system P;
)";
  struct Case {
    const char* condition;
    SupFeedbackEntry expected;
    bool stopped;
  };
  const Case cases[] = {
      {"true", {0, 0, true}, true},
      {"n >= 1", {0, 1, true}, false},
      {"n > 3", {0, 3, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    CompiledNetwork net(model);
    {
      ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kInf);
      search.query(c.condition, {"n"});
      SupFeedbackEntry feedback[] = {{0, 3, false}};
      EXPECT_EQ(search.run(feedback), c.stopped);
      EXPECT_EQ(feedback[0].supValue, c.expected.supValue);
      EXPECT_EQ(feedback[0].infValue, c.expected.infValue);
      EXPECT_EQ(feedback[0].valid, c.expected.valid);
      if (c.stopped) {
        EXPECT_EQ(net.value("n", *search.stop->getState()), 0);
      }
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

// The cheapest state is kept and the search goes on to the end: MinCostSink never stops it, and
// each new best cost reaches the lists through the search stage.
TEST(ReachabilityFilter, MinCostSinkKeepsTheCheapestReachedState) {
  CompiledNetwork net(kCounters);
  {
    ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
    static CompiledNetwork* model = &net;
    CostFunction cost = [](SymbolicState* s) {
      return 10 - model->value("a", *s) - 2 * model->value("b", *s);
    };
    search.stop = std::make_unique<MinCostSink>(search.filter.get(), cost);
    EXPECT_TRUE(search.run("a >= 1"));
    SymbolicState& kept = *search.stop->getState();
    EXPECT_EQ(net.value("a", kept), 3);
    EXPECT_EQ(net.value("b", kept), 2);
    EXPECT_EQ(search.stop->getCost(), 3);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

// A later search on the same stages reuses the stored exploration: the stored states are replayed
// into the query stage first, and a target among them is found without expanding anything.
TEST(ReachabilityFilter, ReusedExplorationIsReplayedBeforeAFreshSearch) {
  CompiledNetwork net(kCounters);
  {
    ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
    EXPECT_FALSE(search.run("a + b > 5"));
    EXPECT_EQ(search.job->ticks, kCounterStates);
    EXPECT_TRUE(search.run("a == 2 && b == 2"));
    EXPECT_EQ(search.job->ticks, kCounterStates);
    EXPECT_EQ(net.value("a", *search.stop->getState()), 2);
    search.stop = std::make_unique<StopSink>(search.filter.get(), nullptr);
    EXPECT_FALSE(search.run("a + b > 5"));
    EXPECT_EQ(search.job->ticks, kCounterStates) << "every state was stored already";
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

TEST(ReachabilityFilter, EvaluationErrorsLeaveWithEveryStateReturned) {
  CompiledNetwork net(kCounters);
  {
    ReachabilitySearch search(net, kEveryExactOption[1], PropertyKind::kReach);
    EXPECT_THROW(search.run("10 / (2 - a) > 100"), CannotEvaluateExpression);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  {
    ReachabilitySearch search(net, kEveryExactOption[1], PropertyKind::kSup);
    search.query("true", {"10 / (3 - b - a)"});
    SupFeedbackEntry feedback[] = {{0, 100, false}};
    EXPECT_THROW(search.run(feedback), CannotEvaluateExpression);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

// With the dump-state setting each stop and each new best cost is written to the debug stream, and
// nothing to standard output.
TEST(ReachabilityFilter, DumpsReachedStatesAndCostsOnRequest) {
  CompiledNetwork net(kTimed);
  std::string err;
  testing::internal::CaptureStdout();
  {
    base::Settings dumping = base::settings();
    dumping.dumpState = true;
    const base::ScopedSettings scope(dumping);
    const base::DebugCapture dumps;
    ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
    EXPECT_TRUE(search.run("n == 1"));
    static CompiledNetwork* model = &net;
    search.stop = std::make_unique<MinCostSink>(
        search.filter.get(), [](SymbolicState* s) { return 5 - model->value("n", *s); });
    search.run("true");
    err = dumps.text();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  // The state line, then the zone; the extrapolation stage has freed x, which b does not read.
  const std::string reached = "Reached:\n\n( P.b )\n n=1 \ntrue\n";
  EXPECT_EQ(err.substr(0, reached.size()), reached) << err;
  EXPECT_NE(err.find("cost=1073741823\n"), std::string::npos) << err;
  // The replay order of the stored states is the store's: the last best cost is 4.
  const std::string last = "cost=4\n";
  EXPECT_EQ(err.substr(err.size() - last.size()), last) << err;

  const base::DebugCapture dumps;
  {
    ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
    EXPECT_TRUE(search.run("n == 1"));
  }
  EXPECT_EQ(dumps.text(), "") << "nothing without the setting";
}

TEST(ReachabilityFilter, RefusesARegistryWithoutTransitionStageOrList) {
  CompiledNetwork net(kCounters);
  for (const char* missing : {"transition-filter", "passed-waiting-list"}) {
    SCOPED_TRACE(missing);
    ReachabilitySearch search(net, kEveryExactOption[0], PropertyKind::kReach);
    search.registry.remove(missing);
    search.filter = ReachabilityFilter::create(search.registry);
    search.stop = std::make_unique<StopSink>(search.filter.get(), nullptr);
    search.query("true");
    EXPECT_THROW(search.run(), Bug);
  }
}

}  // namespace
