#include "checker/trace_generation.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "checker/search_test_support.h"
#include "model/edge.h"
#include "pipeline/delay_filter.h"
#include "pipeline/successor_filter.h"
#include "pipeline/trace_store.h"

namespace {

using search_test::CompiledNetwork;
using search_test::ReachabilitySearch;
using search_test::SearchOptions;
using search_test::Traces;

// The transition of process 0 along its edge from `source` to `target`.
Transition edgeOf(CompiledNetwork& net, uint64_t process, const std::string& source,
                  const std::string& target) {
  for (const ObjectRef<Edge>& edge : net.system->getProcess(process)->getEdges()) {
    if (edge->source->getName() == source && edge->target->getName() == target) {
      Edge* const edges[] = {edge.get(), nullptr};
      return internEdgeVector(edges);
    }
  }
  ADD_FAILURE() << "no edge " << source << " -> " << target;
  return noTransition();
}

ObjectRef<Trace> traceOf(const std::vector<Transition>& steps) {
  ObjectRef<MTSTrace> trace(new MTSTrace);
  for (Transition step : steps) trace->pushBack(step);
  return trace;
}

// Every point (x, y) of the half-integer grid [0, 8]^2 lies in the zone exactly when `expected`
// holds; clocks x and y are 1 and 2.
void expectZone(const dbm::fed_t& zone, const std::function<bool(double, double)>& expected) {
  for (int i = 0; i <= 16; ++i) {
    for (int j = 0; j <= 16; ++j) {
      const double point[3] = {0.0, i / 2.0, j / 2.0};
      ASSERT_EQ(zone.containsRealPoint(point, 3), expected(point[1], point[2]))
          << "x=" << point[1] << " y=" << point[2];
    }
  }
}

struct Replayed {
  ObjectRef<Path> last;
  PathList beforeLast;  // the paths the last step was taken from
};

// Replays from the model's initial state; the paths the last step is taken from are those a replay
// of every step but the last reaches.
Replayed replay(CompiledNetwork& net, FilterConfiguration& registry,
                const std::vector<Transition>& steps, const char* query) {
  Replayed result;
  OwnedState initial(net.system->makeInitialState(nullptr));
  ObjectRef<Expression> expression = query == nullptr ? nullptr : net.expression(query);
  result.last = generateTrace(registry, *initial, *traceOf(steps), expression.get());
  if (!steps.empty()) {
    const std::vector<Transition> allButLast(steps.begin(), steps.end() - 1);
    result.beforeLast = replayTrace(registry, *initial, *traceOf(allButLast));
  }
  return result;
}

// Guards are convex, so a federation of several DBMs comes from priorities: P's step s -> t is
// beaten by the synchronisations on c while x is in (1,2) or (3,4), so it is taken where x is in
// [0,1], [2,3] or [4,inf); y is reset, and t holds three disjoint stripes of x - y. Once done is
// set nothing beats P any more. From t: u resets y (every stripe lands inside the first one's
// successor), v resets both (three equal successors), w resets nothing (three stripes again).
const char* const kStripes = R"(
clock x, y;
int[0,1] done = 0;
chan c;
chan priority default < c;
process P() { state s, t, u, v, w; init s;
  trans s -> t { assign y = 0, done = 1; },
        t -> u { assign y = 0; },
        t -> v { assign x = 0, y = 0; },
        t -> w { }; }
process Q() { state q; init q;
  trans q -> q { guard done == 0 && x > 1 && x < 2; sync c!; },
        q -> q { guard done == 0 && x > 3 && x < 4; sync c!; }; }
process R() { state r; init r; trans r -> r { sync c?; }; }
system P, Q, R;
)";

// The registry as the model checker adapts it to a model with priorities.
struct PriorityRegistry : FilterConfiguration {
  PriorityRegistry() { alias("copy-filter", "priority-filter"); }
};

TEST(TraceGeneration, TraceOfNoStepsEndsInTheDelayedInitialState) {
  const char* const model = R"(
clock x, y;
process P() { state s { x <= 5 }; init s; }
system P;
)";
  struct Case {
    const char* query;
    bool found;
  };
  const Case cases[] = {{nullptr, true}, {"x >= 3", true}, {"x > 5", false}};
  CompiledNetwork net(model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query == nullptr ? "no expression" : c.query);
    FilterConfiguration registry;
    {
      Replayed r = replay(net, registry, {}, c.query);
      ASSERT_EQ(r.last.isNull(), !c.found);
      if (c.found) {
        EXPECT_EQ(r.last->getParent(), nullptr);
        EXPECT_EQ(r.last->getTransition()[0], nullptr);
        // The whole delayed zone, not the part where the expression holds.
        expectZone(r.last->getState().zone, [](double x, double y) { return x == y && x <= 5; });
      }
      EXPECT_TRUE(r.beforeLast.empty());
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

// Each member of a successor federation becomes its own path, and each is expanded at the next
// step: every stripe can be the end of the trace.
TEST(TraceGeneration, EachMemberOfASuccessorFederationIsAPath) {
  CompiledNetwork net(kStripes);
  const Transition st = edgeOf(net, 0, "s", "t");
  const Transition tw = edgeOf(net, 0, "t", "w");
  struct Case {
    const char* query;
    std::function<bool(double)> stripe;  // of x - y; empty: no path
  };
  const Case cases[] = {
      {"x - y <= 1", [](double d) { return d <= 1; }},
      {"x - y >= 2 && x - y <= 3", [](double d) { return d >= 2 && d <= 3; }},
      {"x - y > 4", [](double d) { return d >= 4; }},
      {"x - y > 1 && x - y < 2", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    PriorityRegistry registry;
    {
      Replayed r = replay(net, registry, {st, tw}, c.query);
      ASSERT_EQ(r.beforeLast.size(), 3u) << "the three stripes at t";
      for (const ObjectRef<Path>& p : r.beforeLast) {
        EXPECT_EQ(p->getState().zone.size(), 1u);
        EXPECT_EQ(p->getTransition(), st);
      }
      ASSERT_EQ(r.last.isNull(), !c.stripe);
      if (!c.stripe) continue;
      EXPECT_EQ(CompiledNetwork::location(r.last->getState()), "w");
      EXPECT_EQ(r.last->getTransition(), tw);
      expectZone(r.last->getState().zone,
                 [&](double x, double y) { return y <= x && c.stripe(x - y); });
      expectZone(r.last->getParent()->getState().zone,
                 [&](double x, double y) { return y <= x && c.stripe(x - y); });
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

// After a step the frontier keeps only states no other includes: the larger of two nested ones,
// and of equal ones the earliest in frontier order.
TEST(TraceGeneration, PruningKeepsTheLargerAndTheEarlierOfEqualStates) {
  CompiledNetwork net(kStripes);
  const Transition st = edgeOf(net, 0, "s", "t");
  PriorityRegistry registry;
  {
    Replayed nested = replay(net, registry, {st, edgeOf(net, 0, "t", "u")}, "x - y > 4");
    ASSERT_FALSE(nested.last.isNull());
    // Only the successor of the first stripe survives; it includes the part where x - y > 4.
    expectZone(nested.last->getState().zone, [](double x, double y) { return y <= x; });
    expectZone(nested.last->getParent()->getState().zone,
               [](double x, double y) { return y <= x && x - y <= 1; });

    Replayed equal = replay(net, registry, {st, edgeOf(net, 0, "t", "v")}, nullptr);
    ASSERT_FALSE(equal.last.isNull());
    ASSERT_EQ(equal.beforeLast.size(), 3u);
    // The successor of the stripe first in frontier order, the earliest of three equal ones.
    EXPECT_EQ(equal.last->getParent()->getState().relation(equal.beforeLast.front()->getState()),
              3);
    expectZone(equal.last->getState().zone, [](double x, double y) { return x == y; });
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

// With priorities the successor by a transition depends on the transitions that beat it: the
// replay computes every transition of the source with priorities applied and keeps only the
// step's. P's internal step is beaten by the synchronisation on c from x >= 2, so it is taken only
// while x < 2, which y = 0 keeps visible as x - y < 2.
TEST(TraceGeneration, PriorityModeKeepsOnlyTheSuccessorByTheStep) {
  const char* const model = R"(
clock x, y;
chan c;
chan priority default < c;
process P() { state s, a; init s; trans s -> a { assign y = 0; }; }
process Q() { state q, r; init q; trans q -> r { guard x >= 2; sync c!; }; }
process R() { state w, z; init w; trans w -> z { sync c?; }; }
system P, Q, R;
)";
  CompiledNetwork net(model);
  ASSERT_TRUE(net.system->hasPriorities);
  const Transition step = edgeOf(net, 0, "s", "a");
  struct Case {
    const char* name;
    bool prioritiesApplied;
    std::function<bool(double, double)> zone;
  };
  const Case cases[] = {
      {"priority copy stage", true, [](double x, double y) { return y <= x && x - y < 2; }},
      {"plain copy stage", false, [](double x, double y) { return y <= x; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterConfiguration registry;
    if (c.prioritiesApplied) registry.alias("copy-filter", "priority-filter");
    {
      Replayed r = replay(net, registry, {step}, nullptr);
      ASSERT_FALSE(r.last.isNull());
      EXPECT_EQ(r.last->getTransition(), step);
      SymbolicState& reached = r.last->getState();
      EXPECT_EQ(reached.getLocation(0)->getName(), "a");
      EXPECT_EQ(reached.getLocation(1)->getName(), "q");
      EXPECT_EQ(reached.getLocation(2)->getName(), "w");
      expectZone(reached.zone, c.zone);
      EXPECT_TRUE(replay(net, registry, {step}, "Q.r").last.isNull())
          << "the synchronisation's successor is no path";
    }
    EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
  }
}

// a -> b and a -> c need x > 5 where a's invariant allows only x <= 5. From every clock value,
// a -> b can be taken and b -> a returns with x reset, while c's invariant contradicts the guard.
const char* const kBlocked = R"(
clock x, y;
process P() { state a { x <= 5 }, b, c { x <= 1 }; init a;
  trans a -> b { guard x > 5; }, a -> c { guard x > 5; }, b -> a { assign x = 0; }; }
system P;
)";

// A step without successor ends the replay: no exact run takes the trace, which is a refusal (no
// path), not a fault.
TEST(TraceGeneration, StepWithoutSuccessorIsRefused) {
  CompiledNetwork net(kBlocked);
  const Transition ab = edgeOf(net, 0, "a", "b");
  const Transition ba = edgeOf(net, 0, "b", "a");
  const Transition ac = edgeOf(net, 0, "a", "c");
  FilterConfiguration registry;
  {
    OwnedState initial(net.system->makeInitialState(nullptr));
    for (const ObjectRef<Trace>& trace : {traceOf({ab, ba}), traceOf({ac})}) {
      EXPECT_TRUE(generateTrace(registry, *initial, *trace, nullptr).isNull());
      EXPECT_TRUE(replayTrace(registry, *initial, *trace).empty());
    }
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

// Every exact search option, and convex hulls in both orders.
const std::vector<SearchOptions> kEveryOption = [] {
  std::vector<SearchOptions> options(std::begin(search_test::kEveryExactOption),
                                     std::end(search_test::kEveryExactOption));
  options.push_back({"convex hulls, breadth first", Representation::kOverApproximation,
                     SearchOrder::kBreadthFirst});
  options.push_back(
      {"convex hulls, depth first", Representation::kOverApproximation, SearchOrder::kDepthFirst});
  return options;
}();

// The successor of `state` by `step` from the successor and delay stages alone; empty when the
// step cannot be taken.
dbm::fed_t successorZone(SymbolicState& state, Transition step) {
  SuccessorFilter successor;
  DelayFilter delay;
  std::vector<Successor> reached;
  CollectSuccessorSink collect(reached);
  successor.connect(&delay);
  delay.connect(&collect);
  Successor item{state.clone().release(), step, nullptr};
  successor.put(&item);
  dbm::fed_t zone(state.zone.getDimension());
  for (Successor& s : reached) {
    zone = s.state->zone;
    s.state->recycle();
  }
  return zone;
}

// Two clocks and a counter: b is entered from a at x in [1,3] and left back to a from y >= 2, and
// c needs x - y >= 2 after two visits of b.
const char* const kShuttle = R"(
clock x, y;
int[0,3] n = 0;
process P() { state a { x <= 3 }, b { y <= 4 }, c; init a;
  trans a -> b { guard x >= 1 && n < 3; assign y = 0, n = n + 1; },
        b -> a { guard y >= 2; assign x = 0; },
        b -> c { guard x - y >= 2 && n >= 2; }; }
system P;
)";

// For every reached target the trace from the root replays: it ends in a state satisfying the
// query, and each step's state lies within the successor of the state before it by the step's
// transition. Convex hulls are searched with check trace, so every target they report is real.
TEST(TraceGeneration, TracesOfReachedStatesReplayUnderEverySearchOption) {
  const char* const queries[] = {"P.c", "P.b && n == 3", "P.b && x > 6", "P.a && y > 6"};
  for (const SearchOptions& options : kEveryOption) {
    for (const char* query : queries) {
      SCOPED_TRACE(std::string(options.name) + ": " + query);
      CompiledNetwork net(kShuttle);
      {
        ReachabilitySearch search(net, options, PropertyKind::kReach,
                                  options.representation == Representation::kOverApproximation
                                      ? Traces::kChecked
                                      : Traces::kStored);
        ASSERT_TRUE(search.run(query));
        ObjectRef<Trace> trace =
            search.store->createTraceFromRoot(search.stop->getState()->traceNumber);
        ObjectRef<Expression> expression = net.expression(query);
        OwnedState initial(net.system->makeInitialState(nullptr));
        ObjectRef<Path> last = generateTrace(search.registry, *initial, *trace, expression.get());
        ASSERT_FALSE(last.isNull());
        OwnedState end(last->getState().clone());
        EXPECT_NE(expression->evaluate(*end), 0);

        Path* path = Path::linkBackwards(last.get());
        EXPECT_EQ(path->getTransition()[0], nullptr);
        uint32_t steps = 0;
        for (trace->reset(); !trace->atEnd(); trace->next(), ++steps) {
          SCOPED_TRACE(steps);
          Path* following = path->getNext();
          ASSERT_NE(following, nullptr);
          ASSERT_EQ(following->getTransition(), trace->current());
          EXPECT_EQ(following->getState().zone.size(), 1u);
          OwnedState expected(following->getState().cloneDiscrete());
          expected->zone = successorZone(path->getState(), trace->current());
          const int32_t relation = following->getState().relation(*expected);
          EXPECT_TRUE(relation == 2 || relation == 3) << relation;
          path = following;
        }
        EXPECT_EQ(path, last.get());
        EXPECT_EQ(steps, trace->length());
      }
      EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
    }
  }
}

// L is entered with x = y (both reset) or with y = x + 2 (x reset when x = 2). Their convex hull
// holds x = 1, y = 2, where T's guard holds, though neither zone does: convex hulls reach T only
// spuriously, and checking the trace withdraws it and searches on. A target in the zone whose
// trace the hull carries (the second one to arrive) is confirmed.
TEST(ReachabilityFilter, CheckedTracesWithdrawSpuriousTargetsOfConvexHulls) {
  const char* const model = R"(
clock x, y;
process P() { state S { x <= 2 }, L, T; init S;
  trans S -> L { assign x = 0, y = 0; },
        S -> L { guard x == 2; assign x = 0; },
        L -> T { guard x == 1 && y == 2; }; }
system P;
)";
  struct Case {
    const char* query;
    bool hulls;
    bool checkTrace;
    bool reached;
  };
  const Case cases[] = {
      {"P.T", false, false, false},
      {"P.T", true, false, true},
      {"P.T", true, true, false},
      {"P.L && x == 1 && y == 3", true, true, true},
  };
  for (const Case& c : cases) {
    for (SearchOrder order : {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst}) {
      SCOPED_TRACE(std::string(c.query) + (c.hulls ? ", convex hulls" : ", DBM") +
                   (c.checkTrace ? " with" : " without") + " check trace, order " +
                   std::to_string(static_cast<int32_t>(order)));
      CompiledNetwork net(model);
      {
        SearchOptions options{
            "", c.hulls ? Representation::kOverApproximation : Representation::kDbm, order};
        ReachabilitySearch search(net, options, PropertyKind::kReach,
                                  c.checkTrace ? Traces::kChecked : Traces::kStored);
        EXPECT_EQ(search.run(c.query), c.reached);
      }
      EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
    }
  }
}

TEST(Path, LinkBackwardsOnASinglePathReturnsIt) {
  CompiledNetwork net(kStripes);
  {
    ObjectRef<Path> only(new Path(nullptr, noTransition(), net.system->makeInitialState(nullptr)));
    EXPECT_EQ(Path::linkBackwards(only.get()), only.get());
    EXPECT_EQ(only->getNext(), nullptr);
    EXPECT_EQ(only->getParent(), nullptr);
  }
  EXPECT_EQ(net.system->pooledStateCount(), CompiledNetwork::kPoolSize);
}

}  // namespace
