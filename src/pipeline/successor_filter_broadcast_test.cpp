// The broadcast successor filter behind the real transition and copy stages, on a network whose
// receiver has several receiving edges: a process that can receive somewhere in the zone must take
// part there, by one of its edges, and is left out only where none of them can.

#include "pipeline/successor_filter_broadcast.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/channel_table.h"
#include "model/small_network_test_support.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/exploration_filters.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/transition_filter.h"

namespace {

using model_test::clockGuard;
using model_test::ProcessBuilder;
using pipeline_test::Collector;
using pipeline_test::diagonal;
using pipeline_test::expectZone;
using pipeline_test::transitionOf;

// Clocks x (1) and y (2), broadcast channel b.
//   S: s0 -> s1  b!
//   R: r0 -> r1  b?  x >= 3        (rGe3)
//      r0 -> r1  b?  x < 1         (rLt1)
//      r0 -> r1  b?  integer guard false, clock guard x >= 0 (never enabled)
//   T: t0 -> t1  b?  x <= 2        (tLe2)
// So R can receive where x < 1 or x >= 3, T where x <= 2.
struct ReceiverNetwork {
  ReceiverNetwork() : system(new System) {
    clearChannels();
    b = addChannel(false, true, "b");
    system->addClock("t(0)", false, 0.0);
    system->addClock("x", false, 0.0);
    system->addClock("y", false, 0.0);
    system->reserveLocations(6);
    ProcessBuilder s(*system, "S", {"s0", "s1"}, false, "", 0);
    ProcessBuilder r(*system, "R", {"r0", "r1"}, false, "", 1);
    ProcessBuilder t(*system, "T", {"t0", "t1"}, false, "", 2);
    send = s.edge(0, 1, nullptr, nullptr, {b});
    rGe3 = r.edge(0, 1, clockGuard(0, 1, -3, false), nullptr, {-b});
    rLt1 = r.edge(0, 1, clockGuard(1, 0, 1, true), nullptr, {-b});
    Edge* disabled = r.edge(0, 1, nullptr, nullptr, {-b});
    disabled->setGuard(model_test::constant(0), clockGuard(0, 1, 0, false), "false");
    tLe2 = t.edge(0, 1, clockGuard(1, 0, 2, false), nullptr, {-b});
    s.finish();
    r.finish();
    t.finish();
    system->finalizeProcesses();
    R = r.process.get();
    std::vector<SymbolicState*> warm;
    for (int i = 0; i < kPoolSize; ++i) warm.push_back(system->allocateState().release());
    for (SymbolicState* st : warm) st->recycle();
  }
  ~ReceiverNetwork() { clearChannels(); }

  // The initial locations with the zone lo <= x == y <= hi.
  SymbolicState* stateAt(int32_t lo, int32_t hi) {
    SymbolicState* st = system->makeInitialState(nullptr).release();
    st->zone.delay();
    st->zone.constrainBound(1, 0, dbm_boundFromValue(hi, true));
    st->zone.constrainBound(0, 1, dbm_boundFromValue(-lo, true));
    return st;
  }

  static constexpr int kPoolSize = 16;
  ObjectRef<System> system;
  int32_t b;
  Process* R;
  Edge *send, *rGe3, *rLt1, *tLe2;
};

struct Expected {
  std::vector<Edge*> edges;
  std::function<bool(double)> onDiagonal;  // the record's zone: the points x == y it holds
};

// Every successor of the source, found by its transition; and each one's zone is the source cut by
// its constraint and its edges' clock guards, which is how the liveness search re-creates it from
// the source.
void expectRecords(ReceiverNetwork& net, int32_t lo, int32_t hi, const Collector& sink,
                   const std::vector<Expected>& expected) {
  ASSERT_EQ(sink.entries.size(), expected.size());
  for (const Expected& want : expected) {
    SCOPED_TRACE(std::to_string(want.edges.size()) + " edges");
    const Collector::Entry* found = nullptr;
    for (const Collector::Entry& e : sink.entries) {
      if (e.edges == transitionOf(want.edges)) found = &e;
    }
    ASSERT_NE(found, nullptr);
    const auto zone = [&want](double x, double y) { return x == y && want.onDiagonal(x); };
    expectZone(found->state->zone, zone);
    const bool rReceives = std::any_of(want.edges.begin(), want.edges.end(),
                                       [&net](Edge* e) { return e->getProcess() == net.R; });
    EXPECT_EQ(found->state->getLocation(1), net.R->getLocations()[rReceives ? 1 : 0]);
    SymbolicState* probe = net.stateAt(lo, hi);
    bool left = !found->constraint || found->constraint->evaluate(*probe) != 0;
    for (Edge* e : want.edges) left = left && e->evaluateClockGuard(*probe);
    EXPECT_TRUE(left);
    expectZone(probe->zone, zone);
    probe->recycle();
  }
}

TEST(SuccessorFilterBroadcast, ReceiverIsLeftOutOnlyWhereNoneOfItsEdgesCanReceive) {
  struct Case {
    const char* name;
    int32_t lo, hi;
    std::vector<Expected> (*expected)(ReceiverNetwork&);
  };
  const Case cases[] = {
      {"R by either edge, T in part", 0, 6,
       [](ReceiverNetwork& n) -> std::vector<Expected> {
         return {
             {{n.send, n.rGe3}, [](double x) { return 3 <= x && x <= 6; }},
             {{n.send, n.rLt1, n.tLe2}, [](double x) { return 0 <= x && x < 1; }},
             {{n.send, n.tLe2}, [](double x) { return 1 <= x && x <= 2; }},
             // Neither process can receive: the sender alone.
             {{n.send}, [](double x) { return 2 < x && x < 3; }},
         };
       }},
      {"R everywhere by one edge", 3, 6,
       [](ReceiverNetwork& n) -> std::vector<Expected> {
         return {{{n.send, n.rGe3}, [](double x) { return 3 <= x && x <= 6; }}};
       }},
      {"R nowhere: both transitions give the same record", 1, 2,
       [](ReceiverNetwork& n) -> std::vector<Expected> {
         return {{{n.send, n.tLe2}, [](double x) { return 1 <= x && x <= 2; }}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceiverNetwork net;
    {
      pipeline::ConnectableCollection stages;
      Collector sink;
      TransitionFilter* transitions = stages.add(TransitionFilter::create());
      LazyCopyFilter* copy = stages.add(LazyCopyFilter::create());
      SuccessorFilterBroadcast* successors = stages.add(SuccessorFilterBroadcast::create());
      transitions->connect(copy);
      copy->connect(successors);
      successors->connect(&sink);
      stages.setProperty(pipeline::kPropertySystem, net.system.get());
      stages.prepare();
      transitions->put(net.stateAt(c.lo, c.hi));
      expectRecords(net, c.lo, c.hi, sink, c.expected(net));
    }
    EXPECT_EQ(net.system->pooledStateCount(), ReceiverNetwork::kPoolSize);
  }
}

}  // namespace
