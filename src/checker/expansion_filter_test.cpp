#include "checker/expansion_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checker/search_test_support.h"
#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter_broadcast.h"
#include "pipeline/transition_filter.h"
#include "storage/css.h"

namespace {

using search_test::CompiledNetwork;

// l0 -> l1 -> l2 -> l2: l2 is a loop entry (the target of the self-loop), l1 is not.
const char* const kChain = R"(
process P() { state l0, l1, l2; init l0;
  trans l0 -> l1 {}, l1 -> l2 {}, l2 -> l2 {}; }
system P;
)";

// l0 -> c -> d -> c with c committed: c is a loop entry and its successor d is not committed.
const char* const kCommitted = R"(
process P() { state l0, c, d; commit c; init l0;
  trans l0 -> c {}, c -> d {}, d -> c {}; }
system P;
)";

// l0 -> c -> d without loops, c committed.
const char* const kAcyclic = R"(
process P() { state l0, c, d; commit c; init l0;
  trans l0 -> c {}, c -> d {}; }
system P;
)";

// A broadcast whose receiver takes part only where its clock guard holds: from the delayed initial
// zone the sender moves alone while x < 6 and with the receiver from x >= 6 on.
const char* const kBroadcast = R"(
broadcast chan b;
clock x;
process S() { state idle, sent; init idle; trans idle -> sent { sync b!; }; }
process R() { state wait, got; init wait; trans wait -> got { guard x >= 6; sync b?; }; }
system S, R;
)";

// Counts the states the inner search expands.
class CountingTransitionFilter : public TransitionFilter {
 public:
  bool put(SymbolicState* state) override {
    ++*count;
    return TransitionFilter::put(state);
  }
  int* count = nullptr;
};

// Stands in for the trace-store stage: passes items on, counting them and recording the keys.
class Probe : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  void setProperty(const char* key, const void*) override { keys->push_back(key); }
  bool put(Successor* item) override {
    ++*count;
    return next->put(item);
  }
  int* count = nullptr;
  std::vector<const char*>* keys = nullptr;
};

// What the expansion hands downstream, in order: the location of every process, and whether the
// item had no transition at all (the given state itself).
class Recorder : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    SymbolicState& state = *item->state;
    std::string locations;
    for (uint32_t p = 0; p < state.getSystem()->getProcesses().size(); ++p) {
      locations += (p == 0 ? "" : ",") + state.getLocation(p)->getName();
    }
    seen.push_back(locations + (item->edges == nullptr ? "" : "+"));
    state.recycle();
    // As the stop stage of a search raises a stop on its target.
    static const bool kTrue = true;
    if (locations == stopAt) listener->setProperty(pipeline::kPropertyStop, &kTrue);
    return true;
  }
  std::vector<std::string> seen;
  std::string stopAt;  // the locations on which a stop is raised
  pipeline::Connectable* listener = nullptr;
};

struct Expansion {
  explicit Expansion(CompiledNetwork& network)
      : net(network), css(new CSS(*network.system, false)) {
    search_test::configureSearch(registry, {"breadth first"}, *network.system);
    registry.set("transition-filter", [this](FilterConfiguration&) {
      auto stage = std::make_unique<CountingTransitionFilter>();
      stage->count = &expanded;
      return stage;
    });
    // As the model checker installs it for receivers with clock guards.
    if (network.system->hasBroadcastReceiveClockGuards) {
      registry.set("successor-filter",
                   [](FilterConfiguration&) { return SuccessorFilterBroadcast::create(); });
    }
    registry.set("tracestore-filter", [this](FilterConfiguration&) {
      auto stage = std::make_unique<Probe>();
      stage->count = &numbered;
      stage->keys = &probeKeys;
      return stage;
    });
    filter = ExpansionFilter::create(registry);
    filter->connect(&downstream);
  }

  // Configures with the reduction mode, prepares and expands the initial state, delayed as the
  // search stores it.
  bool run(int32_t mode, bool traceStore) {
    filter->setProperty(pipeline::kPropertySystem, net.system.get());
    filter->setProperty(pipeline::kPropertyColorStateSet, css.get());
    filter->setProperty(pipeline::kPropertySpaceOpt, &mode);
    filter->setProperty(pipeline::kPropertyTraceStore, traceStore ? store.get() : nullptr);
    filter->prepare();
    OwnedState initial = net.system->makeInitialState(nullptr);
    initial->applyClockRates();
    const bool answer = filter->put(initial.release());
    filter->cleanup();
    return answer;
  }

  CompiledNetwork& net;
  ObjectRef<CSS> css;
  ObjectRef<TraceStore> store{new MemoryTraceStore};
  FilterConfiguration registry;
  int expanded = 0;
  int numbered = 0;
  std::vector<const char*> probeKeys;
  Recorder downstream;
  std::unique_ptr<ExpansionFilter> filter;
};

TEST(ExpansionFilter, ReplaysExactlyTheSuccessorsTheReductionDrops) {
  struct Case {
    const char* name;
    const char* model;
    int32_t mode;
    std::vector<std::string> seen;
    int expanded;
  };
  const Case cases[] = {
      {"mode 0 explores nothing", kChain, 0, {}, 0},
      {"mode 1 explores nothing in a model without committed locations", kChain, 1, {}, 0},
      {"mode 2: l1 is replayed, l2 at a loop entry is not", kChain, 2, {"l1+"}, 2},
      {"mode 3 keeps nothing, so everything is replayed", kAcyclic, 3, {"c+", "d+"}, 3},
      {"mode 1 refuses c at a loop entry", kCommitted, 1, {}, 1},
      {"mode 2 refuses c at a loop entry", kCommitted, 2, {}, 1},
      {"mode 1 explores no broadcast either without committed locations", kBroadcast, 1, {}, 0},
      {"mode 2 replays both sides of the receiver's guard",
       kBroadcast,
       2,
       {"sent,wait+", "sent,got+"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledNetwork net(c.model);
    {
      Expansion expansion(net);
      EXPECT_TRUE(expansion.run(c.mode, false));
      EXPECT_EQ(expansion.downstream.seen, c.seen);
      EXPECT_EQ(expansion.expanded, c.expanded);
      EXPECT_EQ(expansion.filter->mayHaveDropped(), c.expanded > 0);
      // The inner list deleted every entry it took: a second expansion replays the same.
      expansion.downstream.seen.clear();
      EXPECT_TRUE(expansion.run(c.mode, false));
      EXPECT_EQ(expansion.downstream.seen, c.seen);
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

TEST(ExpansionFilter, NumbersTheReplayedStatesOnlyWithATraceStore) {
  CompiledNetwork net(kChain);
  {
    Expansion expansion(net);
    EXPECT_TRUE(expansion.run(2, false));
    EXPECT_EQ(expansion.numbered, 0) << "created, but out of the chain";
    expansion.downstream.seen.clear();
    EXPECT_TRUE(expansion.run(2, true));
    EXPECT_EQ(expansion.numbered, 1);
    EXPECT_EQ(expansion.downstream.seen, std::vector<std::string>{"l1+"});
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

TEST(ExpansionFilter, AStopEndsTheExplorationUnlessATraceCheckMayWithdrawIt) {
  struct Case {
    const char* name;
    const char* stopAt;
    bool checkTrace;
    std::vector<std::string> seen;
    int expanded;
  };
  // Under mode 3 the whole of l0 -> c -> d is replayed.
  const Case cases[] = {
      {"a stop on a replayed state explores no further", "c", false, {"c+"}, 1},
      {"a trace check may withdraw the stop, so all is explored", "c", true, {"c+", "d+"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledNetwork net(kAcyclic);
    {
      Expansion expansion(net);
      expansion.downstream.stopAt = c.stopAt;
      expansion.downstream.listener = expansion.filter.get();
      if (c.checkTrace) expansion.filter->setProperty(pipeline::kPropertyCheckTrace, nullptr);
      EXPECT_TRUE(expansion.run(3, false));
      EXPECT_EQ(expansion.downstream.seen, c.seen);
      EXPECT_EQ(expansion.expanded, c.expanded);
      // What the stop left in the inner list was deleted: the next state starts afresh.
      expansion.downstream.seen.clear();
      expansion.downstream.stopAt.clear();
      EXPECT_TRUE(expansion.run(3, false));
      EXPECT_EQ(expansion.downstream.seen, (std::vector<std::string>{"c+", "d+"}));
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

TEST(ExpansionFilter, StatisticsStayOutsideWhileOtherKeysReachTheInnerStages) {
  CompiledNetwork net(kChain);
  Expansion expansion(net);
  const int32_t bound = 3;
  expansion.filter->setProperty(pipeline::kPropertyStatistics, nullptr);

  expansion.filter->setProperty(pipeline::kPropertyRunBound, &bound);
  EXPECT_EQ(expansion.probeKeys, std::vector<const char*>{pipeline::kPropertyRunBound.text});
}

TEST(ExpansionFilter, InnerErrorsLeaveAfterTheGivenStateIsReturned) {
  CompiledNetwork net(R"(
int[0,2] n = 0;
process P() { state l0, l1; init l0; trans l0 -> l1 { assign n = 1 / n; }; }
system P;
)");
  {
    Expansion expansion(net);
    EXPECT_THROW(expansion.run(2, false), CannotEvaluateExpression);
    EXPECT_TRUE(expansion.downstream.seen.empty());
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);

  Expansion incomplete(net);
  incomplete.registry.remove("passed-waiting-list");
  incomplete.filter = ExpansionFilter::create(incomplete.registry);
  EXPECT_THROW(incomplete.filter->prepare(), Bug);
}

}  // namespace
