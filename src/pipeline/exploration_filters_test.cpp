// The copy, query, canonisation and conversion stages fed by hand, with the pool count showing
// that every state comes back exactly once.

#include "pipeline/exploration_filters.h"

#include <vector>

#include <gtest/gtest.h>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"

namespace {

using model_test::fake;
using pipeline_test::Collector;
using pipeline_test::Network;
using pipeline_test::transitionOf;

// Feeds a transition stage's protocol for one source state: one item per transition (through a
// buffer that is overwritten after every put, as the transition stage does), then the end item.
void feed(pipeline::Sink<Successor>& stage, SymbolicState* source,
          const std::vector<std::vector<Edge*>>& transitions) {
  std::vector<Edge*> scratch(4, nullptr);
  for (const std::vector<Edge*>& t : transitions) {
    std::fill(scratch.begin(), scratch.end(), nullptr);
    std::copy(t.begin(), t.end(), scratch.begin());
    Successor item{source, scratch.data(), nullptr};
    EXPECT_TRUE(stage.put(&item));
    std::fill(scratch.begin(), scratch.end(), nullptr);
  }
  Successor end{source, scratch.data(), nullptr};
  EXPECT_TRUE(stage.put(&end));
}

TEST(LazyCopyFilter, HandsTheSourceToTheLastTransition) {
  Network net;
  {
    struct Case {
      const char* name;
      std::vector<std::vector<Edge*>> transitions;
      bool downstreamAnswer;
    };
    const Case cases[] = {
        {"no transition", {}, true},
        {"one transition", {{net.eI}}, true},
        {"three transitions", {{net.eI}, {net.qI}, {net.eA, net.rA}}, true},
        {"downstream refuses", {{net.eI}, {net.qI}, {net.eA, net.rA}}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      LazyCopyFilter copy;
      Collector sink;
      sink.answer = c.downstreamAnswer;
      copy.connect(&sink);
      SymbolicState* source = net.source();
      const uint64_t pooled = net.system->pooledStateCount();
      feed(copy, source, c.transitions);
      ASSERT_EQ(sink.entries.size(), c.transitions.size());
      // One group marker unless there was nothing to hand on.
      EXPECT_EQ(sink.endMarkers, c.transitions.empty() ? 0 : 1);
      if (c.transitions.empty()) {
        EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);  // the source came back
        continue;
      }
      // n - 1 copies were taken from the pool; the last transition carries the source itself.
      EXPECT_EQ(net.system->pooledStateCount(), pooled - (c.transitions.size() - 1));
      EXPECT_EQ(sink.entries.back().state, source);
      for (size_t i = 0; i < c.transitions.size(); ++i) {
        EXPECT_EQ(sink.entries[i].edges, transitionOf(c.transitions[i]));
        EXPECT_TRUE(sink.entries[i].constraint.isNull());
        // Copies share the zone record and the discrete part of the source.
        EXPECT_EQ(sink.entries[i].state->zone.header(), source->zone.header());
        EXPECT_EQ(sink.entries[i].state->getLocation(0), source->getLocation(0));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(sink.entries[i].state, sink.entries[j].state);
      }
    }
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(LazyCopyFilter, ForwardsEachTransitionWhenTheNextArrives) {
  Network net;
  {
    LazyCopyFilter copy;
    Collector sink;
    copy.connect(&sink);
    SymbolicState* source = net.source();
    Edge* t1[] = {net.eI, nullptr};
    Edge* t2[] = {net.qI, nullptr};
    Successor first{source, t1, nullptr};
    copy.put(&first);
    EXPECT_TRUE(sink.entries.empty());  // held back until it is known whether another follows
    t1[0] = net.eB;                     // the producer reuses its buffer
    Successor second{source, t2, nullptr};
    copy.put(&second);
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].edges, transitionOf({net.eI}));
    EXPECT_NE(sink.entries[0].state, source);
    Successor end{source, noTransition(), nullptr};
    copy.put(&end);
    ASSERT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[1].state, source);
    // The next source state starts afresh.
    Successor lone{net.source(), noTransition(), nullptr};
    copy.put(&lone);
    EXPECT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.endMarkers, 1);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

// A throw while a copy is handed on ends the source state's group: its held transition is not
// carried over to the next source state, and every state is back in the pool.
TEST(LazyCopyFilter, ForgetsTheHeldTransitionWhenTheSinkThrows) {
  Network net;
  {
    LazyCopyFilter copy;
    pipeline_test::ThrowingCollector failing(1);
    copy.connect(&failing);
    SymbolicState* source = net.source();
    Edge* t1[] = {net.eI, nullptr};
    Edge* t2[] = {net.qI, nullptr};
    Successor first{source, t1, nullptr};
    copy.put(&first);
    Successor second{source, t2, nullptr};
    EXPECT_THROW(copy.put(&second), RuntimeException);
    source->recycle();  // what the transition stage does on the way out
    Collector sink;
    copy.connect(&sink);
    feed(copy, net.source(), {{net.eA, net.rA}});
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].edges, transitionOf({net.eA, net.rA}));
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

// An expression that fails to evaluate.
class Failing : public TrivialExpression {
 public:
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState&) override { throw RuntimeException("$boom"); }
};

TEST(QueryFilter, PassesWhereTheQueryHolds) {
  Network net;
  {
    struct Case {
      int32_t value;
      bool passes;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{-3, true}}) {
      SCOPED_TRACE(c.value);
      QueryFilter query;
      Collector sink;
      query.connect(&sink);
      ObjectRef<Expression> expression = fake(c.value);
      query.setProperty(pipeline::kPropertyExpression, expression.get());
      query.setProperty(pipeline::kPropertySystem, net.system.get());  // ignored
      Successor item{net.source(), noTransition(), nullptr};
      EXPECT_EQ(query.put(&item), c.passes);
      EXPECT_EQ(sink.entries.size(), c.passes ? 1u : 0u);
    }
    QueryFilter query;
    Collector sink;
    query.connect(&sink);
    ObjectRef<Expression> failing(new Failing);
    query.setProperty(pipeline::kPropertyExpression, failing.get());
    Successor item{net.source(), noTransition(), nullptr};
    EXPECT_THROW(query.put(&item), RuntimeException);
    EXPECT_TRUE(sink.entries.empty());
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

class StateSink : public pipeline::Sink<SymbolicState> {
 public:
  bool put(SymbolicState* state) override {
    received = state;
    return false;
  }
  SymbolicState* received = nullptr;
};

TEST(ExplorationFilters, CanonisationAndConversionPassItemsOn) {
  Network net;
  {
    CanonizeZoneFilter canonize;
    Collector sink;
    sink.answer = false;
    canonize.connect(&sink);
    SymbolicState* s = net.source();
    const dbm::FedHeader* zone = s->zone.header();
    Successor item{s, noTransition(), nullptr};
    EXPECT_FALSE(canonize.put(&item));
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].state, s);
    EXPECT_EQ(s->zone.header(), zone);

    SuccessorToSymbolicStateFilter convert;
    StateSink states;
    convert.connect(&states);
    Successor other{s, noTransition(), nullptr};
    EXPECT_FALSE(convert.put(&other));
    EXPECT_EQ(states.received, s);  // the same object, not a copy
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

}  // namespace
