// The priority filter on a two-process network fed by hand: which transitions survive under
// channel and process priorities, with and without clocks, pairwise and ranked, and that every
// state comes back to the pool exactly once.

#include "pipeline/priority_filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "zones/bound.h"

namespace {

using model_test::clockGuard;
using model_test::ProcessBuilder;
using pipeline_test::Collector;
using pipeline_test::ThrowingCollector;
using pipeline_test::transitionOf;

// Channels a, b (binary) and c (broadcast); clock x unless `clocks` is false.
//   P (level pLevel): pa a! (x >= 2), pb b!, pc c! , pI internal (x <= 5)
//   Q (level qLevel): qa a?, qb b?, qc c? (x <= 3), qI internal
struct PriorityNetwork {
  PriorityNetwork(bool clocks, int32_t pLevel, int32_t qLevel) : system(new System) {
    clearChannels();
    a = addChannel(false, false, "a");
    b = addChannel(false, false, "b");
    c = addChannel(false, true, "c");
    system->addClock("t(0)", false, 0.0);
    if (clocks) system->addClock("x", false, 0.0);
    system->reserveLocations(2);
    ProcessBuilder p(*system, "P", {"p0"}, false, "", 0);
    ProcessBuilder q(*system, "Q", {"q0"}, false, "", 1);
    p.process->priority = pLevel;
    q.process->priority = qLevel;
    const auto guard = [&](uint32_t i, uint32_t j, int32_t v) {
      return clocks ? clockGuard(i, j, v, false) : nullptr;
    };
    pa = p.edge(0, 0, guard(0, 1, -2), nullptr, {a});
    pb = p.edge(0, 0, nullptr, nullptr, {b});
    pc = p.edge(0, 0, nullptr, nullptr, {c});
    pI = p.edge(0, 0, guard(1, 0, 5));
    qa = q.edge(0, 0, nullptr, nullptr, {-a});
    qb = q.edge(0, 0, nullptr, nullptr, {-b});
    qc = q.edge(0, 0, guard(1, 0, 3), nullptr, {-c});
    qI = q.edge(0, 0);
    p.finish();
    q.finish();
    system->finalizeProcesses();
    P = p.process.get();
    // A warm pool: afterwards its count shows that every state came back exactly once.
    std::vector<SymbolicState*> warm;
    for (uint64_t i = 0; i < kPoolSize; ++i) warm.push_back(system->allocateState().release());
    for (SymbolicState* s : warm) s->recycle();
  }
  ~PriorityNetwork() { clearChannels(); }

  // Channel a above `lower`; true when the order came out total.
  bool prioritise(const std::vector<int32_t>& lower) {
    system->hasPriorities = true;
    system->setPriorities({a}, lower);
    std::string message;
    EXPECT_TRUE(system->checkChannelPriorities(message)) << message;
    return system->priorityOrderTotal;
  }

  // The initial state with lo <= x <= hi (no constraint without clocks).
  SymbolicState* state(int32_t lo = 0, int32_t hi = 10) {
    SymbolicState* s = system->makeInitialState(nullptr).release();
    if (s->zone.getDimension() > 1) {
      s->zone.delay();
      s->zone.constrainBound(1, 0, dbm_boundFromValue(hi, true));
      s->zone.constrainBound(0, 1, dbm_boundFromValue(-lo, true));
    }
    return s;
  }

  static constexpr uint64_t kPoolSize = 8;
  ObjectRef<System> system;
  int32_t a, b, c;
  Process* P;
  Edge *pa, *pb, *pc, *pI, *qa, *qb, *qc, *qI;
};

// Runs one source state through a prepared filter: its transitions, then the end item.
void run(PriorityFilter& filter, SymbolicState* source,
         const std::vector<std::vector<Edge*>>& transitions) {
  for (const std::vector<Edge*>& t : transitions) {
    std::vector<Edge*> edges = t;
    edges.push_back(nullptr);
    Successor item{source, edges.data(), nullptr};
    EXPECT_TRUE(filter.put(&item));
  }
  Successor end{source, noTransition(), nullptr};
  EXPECT_TRUE(filter.put(&end));
}

std::vector<Edge* const*> handedOn(const Collector& sink) {
  std::vector<Edge* const*> out;
  for (const Collector::Entry& e : sink.entries) out.push_back(e.edges);
  return out;
}

TEST(PriorityFilter, DiscreteSurvivors) {
  struct Case {
    const char* name;
    int32_t pLevel, qLevel;
    bool channelOrder;  // a above b only: a pairwise order
    std::vector<std::vector<Edge*>> (*transitions)(PriorityNetwork&);
    std::vector<std::vector<Edge*>> (*survivors)(PriorityNetwork&);
  };
  using T = std::vector<std::vector<Edge*>>;
  const Case cases[] = {
      {"channel a beats b, unordered internal kept", 0, 0, true,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.pa, n.qa}, {n.pb, n.qb}};
       },
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.pa, n.qa}};
       }},
      {"higher process level wins", 0, 1, false,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.qI}};
       },
       [](PriorityNetwork& n) { return T{{n.qI}}; }},
      {"a binary transition takes the higher level of both", 0, 1, false,
       [](PriorityNetwork& n) {
         return T{{n.pa, n.qa}, {n.qI}, {n.pI}};
       },
       [](PriorityNetwork& n) {
         return T{{n.pa, n.qa}, {n.qI}};
       }},
      {"a broadcast is ranked by its sender", 0, 1, false,
       [](PriorityNetwork& n) {
         return T{{n.pc, n.qc}, {n.qI}};
       },
       [](PriorityNetwork& n) { return T{{n.qI}}; }},
      {"a process made at run time ranks above declared ones", -1, 3, false,
       [](PriorityNetwork& n) {
         return T{{n.qI}, {n.pI}};
       },
       [](PriorityNetwork& n) { return T{{n.pI}}; }},
      {"no transition", 0, 0, true, [](PriorityNetwork&) { return T{}; },
       [](PriorityNetwork&) { return T{}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriorityNetwork net(false, c.pLevel, c.qLevel);
    {
      if (c.channelOrder) {
        EXPECT_FALSE(net.prioritise({net.b}));
      }
      PriorityFilter filter;
      Collector sink;
      filter.connect(&sink);
      filter.setProperty(pipeline::kPropertySystem, net.system.get());
      SymbolicState* source = net.state();
      run(filter, source, c.transitions(net));
      std::vector<Edge* const*> expected;
      for (const auto& t : c.survivors(net)) expected.push_back(transitionOf(t));
      EXPECT_EQ(handedOn(sink), expected);
      EXPECT_EQ(sink.endMarkers, 1);  // also after an empty buffer
      // Pairwise: the last survivor carries the source itself.
      if (!expected.empty()) {
        EXPECT_EQ(sink.entries.back().state, source);
      }
    }
    EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
  }
}

TEST(PriorityFilter, RankedDiscreteHandsOnTheFirstGroupOnly) {
  PriorityNetwork net(false, 0, 0);
  {
    EXPECT_TRUE(net.prioritise({0, net.b, net.c}));
    PriorityFilter filter;
    Collector sink;
    filter.connect(&sink);
    filter.setProperty(pipeline::kPropertySystem, net.system.get());
    SymbolicState* source = net.state();
    run(filter, source, {{net.pb, net.qb}, {net.pI}, {net.pa, net.qa}});
    EXPECT_EQ(handedOn(sink), (std::vector<Edge* const*>{transitionOf({net.pa, net.qa})}));
    EXPECT_NE(sink.entries[0].state, source);  // ranked variants always copy
  }
  EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
}

TEST(PriorityFilter, PairwiseWithClocksCutsTheBeatenZone) {
  for (int32_t lo : {0, 3}) {
    SCOPED_TRACE(lo);
    PriorityNetwork net(true, 0, 0);
    {
      EXPECT_FALSE(net.prioritise({net.b}));
      PriorityFilter filter;
      Collector sink;
      filter.connect(&sink);
      filter.setProperty(pipeline::kPropertySystem, net.system.get());
      run(filter, net.state(lo, 10), {{net.pb, net.qb}, {net.pa, net.qa}});
      // pa (x >= 2) beats pb: pb survives only where x < 2, so not at all from x >= 3.
      ASSERT_EQ(sink.entries.size(), lo == 0 ? 2u : 1u);
      const Collector::Entry& winner = sink.entries.back();
      EXPECT_EQ(winner.edges, transitionOf({net.pa, net.qa}));
      EXPECT_TRUE(winner.constraint.isNull());
      EXPECT_FALSE(winner.state->zone.isEmpty());
      if (lo == 0) {
        const Collector::Entry& beaten = sink.entries.front();
        EXPECT_EQ(beaten.edges, transitionOf({net.pb, net.qb}));
        EXPECT_FALSE(beaten.constraint.isNull());
        for (int i = 0; i <= 24; ++i) {
          const double point[2] = {0.0, i / 2.0};
          EXPECT_EQ(beaten.state->zone.containsRealPoint(point, 2), point[1] < 2) << point[1];
        }
      }
    }
    EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
  }
}

TEST(PriorityFilter, RankedWithClocksStopsWhenNothingIsLeft) {
  for (int32_t lo : {0, 2}) {
    SCOPED_TRACE(lo);
    PriorityNetwork net(true, 0, 0);
    {
      EXPECT_TRUE(net.prioritise({0, net.b, net.c}));
      PriorityFilter filter;
      Collector sink;
      filter.connect(&sink);
      filter.setProperty(pipeline::kPropertySystem, net.system.get());
      run(filter, net.state(lo, 10), {{net.pb, net.qb}, {net.pI}, {net.pa, net.qa}});
      // Group 1: pa alone, no constraint; group 2 (pb, pI) in the part where x < 2 with that
      // condition attached; nothing of it from x >= 2.
      ASSERT_EQ(sink.entries.size(), lo == 0 ? 3u : 1u);
      EXPECT_EQ(sink.entries[0].edges, transitionOf({net.pa, net.qa}));
      EXPECT_TRUE(sink.entries[0].constraint.isNull());
      for (size_t k = 1; k < sink.entries.size(); ++k) {
        EXPECT_FALSE(sink.entries[k].constraint.isNull());
        for (int i = 0; i <= 24; ++i) {
          const double point[2] = {0.0, i / 2.0};
          EXPECT_EQ(sink.entries[k].state->zone.containsRealPoint(point, 2), point[1] < 2);
        }
      }
    }
    EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
  }
}

// A sink that throws on any of its puts: every state the filter took (the source, the copies not
// yet handed on) is back in the pool, none twice, and the filter starts the next state afresh.
TEST(PriorityFilter, ReturnsEveryStateWhenTheSinkThrows) {
  struct Case {
    const char* name;
    bool clocks;
    std::vector<int32_t> (*lower)(PriorityNetwork&);  // channels below a
    bool total;
    std::vector<std::vector<Edge*>> (*transitions)(PriorityNetwork&);
  };
  using T = std::vector<std::vector<Edge*>>;
  const Case cases[] = {
      {"pairwise discrete", false, [](PriorityNetwork& n) { return std::vector<int32_t>{n.b}; },
       false,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.qI}, {n.pb, n.qb}, {n.pa, n.qa}};
       }},
      {"pairwise with clocks", true, [](PriorityNetwork& n) { return std::vector<int32_t>{n.b}; },
       false,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.qI}, {n.pb, n.qb}, {n.pa, n.qa}};
       }},
      {"ranked discrete", false,
       [](PriorityNetwork& n) {
         return std::vector<int32_t>{0, n.b, n.c};
       },
       true,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.qI}, {n.pb, n.qb}};
       }},
      {"ranked with clocks", true,
       [](PriorityNetwork& n) {
         return std::vector<int32_t>{0, n.b, n.c};
       },
       true,
       [](PriorityNetwork& n) {
         return T{{n.pI}, {n.pa, n.qa}, {n.qI}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriorityNetwork net(c.clocks, 0, 0);
    EXPECT_EQ(net.prioritise(c.lower(net)), c.total);
    const auto runOnce = [&](pipeline::Sink<Successor>& sink) {
      PriorityFilter filter;
      filter.connect(&sink);
      filter.setProperty(pipeline::kPropertySystem, net.system.get());
      run(filter, net.state(), c.transitions(net));
    };
    int puts;
    {
      Collector sink;
      runOnce(sink);
      puts = static_cast<int>(sink.entries.size()) + sink.endMarkers;
    }
    ASSERT_GE(puts, 4);  // at least three states handed on, then the end marker
    for (int throwAt = 1; throwAt <= puts; ++throwAt) {
      SCOPED_TRACE(throwAt);
      {
        ThrowingCollector sink(throwAt);
        EXPECT_THROW(runOnce(sink), RuntimeException);
        EXPECT_EQ(sink.puts, throwAt);
      }
      EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
    }
  }
}

TEST(PriorityFilter, StartsAfreshAfterTheSinkThrew) {
  PriorityNetwork net(false, 0, 0);
  {
    EXPECT_FALSE(net.prioritise({net.b}));
    PriorityFilter filter;
    filter.setProperty(pipeline::kPropertySystem, net.system.get());
    ThrowingCollector failing(1);
    filter.connect(&failing);
    EXPECT_THROW(run(filter, net.state(), {{net.pI}, {net.qI}}), RuntimeException);
    Collector sink;
    filter.connect(&sink);
    run(filter, net.state(), {{net.pb, net.qb}});
    EXPECT_EQ(handedOn(sink), (std::vector<Edge* const*>{transitionOf({net.pb, net.qb})}));
  }
  EXPECT_EQ(net.system->pooledStateCount(), PriorityNetwork::kPoolSize);
}

TEST(PriorityFilter, BroadcastDisablingConditionUsesTheSenderOnly) {
  PriorityNetwork net(true, 0, 0);
  SymbolicState* s = net.state(0, 10);
  Edge* broadcast[] = {net.pc, net.qc, nullptr};
  Edge* binary[] = {net.pa, net.qc, nullptr};
  // The sender pc has no clock guard: the broadcast can be taken everywhere.
  SymbolicState* copy = s->clone().release();
  EXPECT_EQ(PriorityFilter::disablingCondition(broadcast, *s)->evaluate(*copy), 0);
  copy->recycle();
  // Not a broadcast: not (x >= 2) or not (x <= 3).
  copy = s->clone().release();
  EXPECT_NE(PriorityFilter::disablingCondition(binary, *s)->evaluate(*copy), 0);
  for (int i = 0; i <= 20; ++i) {
    const double point[2] = {0.0, i / 2.0};
    EXPECT_EQ(copy->zone.containsRealPoint(point, 2), point[1] < 2 || point[1] > 3) << point[1];
  }
  copy->recycle();
  s->recycle();
}

}  // namespace
