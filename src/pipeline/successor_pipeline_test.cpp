// The successors of a state through the chain transition -> copy -> successor -> delay, as the
// transition listing and the symbolic search build it, compared with hand-computed transitions and
// zones.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/property_keys.h"
#include "pipeline/delay_filter.h"
#include "pipeline/exploration_filters.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "pipeline/transition_filter.h"

namespace {

using pipeline_test::Collector;
using pipeline_test::diagonal;
using pipeline_test::expectZone;
using pipeline_test::Network;
using pipeline_test::transitionOf;

struct Expected {
  std::vector<Edge*> edges;
  int p, q;  // target location numbers
  bool constrained;
  std::function<bool(double, double)> zone;
};

// The stages of one chain, owned by a collection, configured as the driver does.
struct Chain {
  Chain(Network& net, bool broadcast) {
    transitions = stages.add(TransitionFilter::create());
    LazyCopyFilter* copy = stages.add(LazyCopyFilter::create());
    SuccessorFilter* successors = broadcast ? stages.add(SuccessorFilterBroadcast::create())
                                            : stages.add(SuccessorFilter::create());
    DelayFilter* delay = stages.add(DelayFilter::create());
    transitions->connect(copy);
    copy->connect(successors);
    successors->connect(delay);
    delay->connect(&sink);
    const int reduction = 1;
    stages.setProperty(pipeline::kPropertySystem, net.system.get());
    stages.setProperty(pipeline::kPropertySpaceOpt, &reduction);
    // Keys nobody reads reach every stage and change nothing.
    static const int junk = 12345;
    for (const base::PropertyKey<const void*>& key :

         {pipeline::kPropertyRunBound, pipeline::kPropertyExtrapolatorFilter,
          pipeline::kPropertyEdgeSelector, pipeline::kPropertyPruneSatisfyingStates,
          pipeline::kPropertyRemaining, base::kPropertySize, base::kPropertyFlag}) {
      stages.setProperty(key, &junk);
    }
    stages.prepare();
  }

  void check(Network& net, const std::vector<Expected>& expected) {
    ASSERT_EQ(sink.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("successor " + std::to_string(i));
      const Collector::Entry& e = sink.entries[i];
      EXPECT_EQ(e.edges, transitionOf(expected[i].edges));
      EXPECT_EQ(e.state->getLocation(0), net.P->getLocations()[expected[i].p]);
      EXPECT_EQ(e.state->getLocation(1), net.Q->getLocations()[expected[i].q]);
      EXPECT_EQ(!e.constraint.isNull(), expected[i].constrained);
      expectZone(e.state->zone, expected[i].zone);
      for (size_t j = 0; j < i; ++j) EXPECT_NE(e.state, sink.entries[j].state);
    }
  }

  pipeline::ConnectableCollection stages;  // destroyed after the sink has recycled its states
  Collector sink;
  TransitionFilter* transitions;
};

TEST(SuccessorPipeline, SuccessorsOfTheInitialState) {
  Network net;
  {
    Chain chain(net, true);
    chain.transitions->put(net.source());
    EXPECT_EQ(chain.sink.endMarkers, 0);  // the broadcast filter consumes the end marker
    chain.check(
        net, {
                 // x <= 3 into committed p2: not delayed.
                 {{net.eI}, 2, 0, false, [](double x, double y) { return diagonal(x, y, 0, 3); }},
                 // Q moves to q3: delayed, bounded by p0's invariant.
                 {{net.qI}, 0, 3, false, [](double x, double y) { return diagonal(x, y, 0, 10); }},
                 // x >= 2, y <= 5, x := 0; the urgent channel u is then enabled: no delay.
                 {{net.eA, net.rA},
                  1,
                  1,
                  false,
                  [](double x, double y) { return x == 0 && 2 <= y && y <= 5; }},
                 // Broadcast b, flushed at the end of the group. Where x < 1 Q cannot receive: P
                 // moves alone, time passes up to p1's invariant.
                 {{net.eB}, 1, 0, true, [](double x, double y) { return diagonal(x, y, 0, 4); }},
                 // Where x >= 1 Q receives into urgent q2: no delay, p1's invariant x <= 4.
                 {{net.eB, net.rB},
                  1,
                  2,
                  false,
                  [](double x, double y) { return diagonal(x, y, 1, 4); }},
             });
    EXPECT_EQ(chain.sink.entries[0].state->storeFlag, 0);  // committed, no loop entry
    EXPECT_EQ(chain.sink.entries[1].state->storeFlag, 1);
  }
  // Every state went back to the pool: none was lost, none returned twice.
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(SuccessorPipeline, PlainSuccessorFilterTakesTheBroadcastWhole) {
  Network net;
  {
    Chain chain(net, false);
    chain.transitions->put(net.source());
    EXPECT_EQ(chain.sink.endMarkers, 0);  // the successor filter answers the marker itself
    ASSERT_EQ(chain.sink.entries.size(), 4u);
    EXPECT_EQ(chain.sink.entries[3].edges, transitionOf({net.eB, net.rB}));
    expectZone(chain.sink.entries[3].state->zone,
               [](double x, double y) { return diagonal(x, y, 1, 4); });
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(SuccessorPipeline, CommittedStateAndASecondRun) {
  Network net;
  {
    Chain chain(net, true);
    // From committed p2 only P's edge back to p0 is taken (Q's internal edge waits).
    chain.transitions->put(net.stateAt(2, 0, 0, 3));
    chain.check(
        net, {{{net.eR}, 0, 0, false, [](double x, double y) { return diagonal(x, y, 0, 10); }}});
    // Prepared again for another run, the stages give the same result.
    chain.stages.cleanup();
    chain.stages.prepare();
    chain.transitions->put(net.stateAt(2, 0, 0, 3));
    ASSERT_EQ(chain.sink.entries.size(), 2u);
    EXPECT_EQ(chain.sink.entries[1].edges, transitionOf({net.eR}));
    // A source zone in which no guard of P holds: the dropped successors come back to the pool.
    chain.transitions->put(net.stateAt(0, 0, 11, 12));
    ASSERT_EQ(chain.sink.entries.size(), 2u);
    chain.stages.cleanup();
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

}  // namespace
