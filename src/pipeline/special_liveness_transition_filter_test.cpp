// The liveness transition stage on the test network: the items leave carrying the source state
// itself, the enabled transitions and, for broadcasts, the condition under which receivers take
// part; the inner copies all return to the pool.

#include "pipeline/special_liveness_transition_filter.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/transition_filter.h"

namespace {

using pipeline_test::Network;
using pipeline_test::transitionOf;

// Records the items without owning their states (they all carry the caller's source state).
class Recorder : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    if (item == nullptr) {
      ++endMarkers;
      return true;
    }
    states.insert(item->state);
    items.push_back({internEdgeVector(item->edges), !item->constraint.isNull()});
    return true;
  }
  std::set<SymbolicState*> states;
  std::vector<std::pair<Edge* const*, bool>> items;
  int endMarkers = 0;
};

TEST(SpecialLivenessTransitionFilter, ItemsCarryTheSourceState) {
  struct Case {
    const char* name;
    bool priority, broadcast;
    int endMarkers;
  };
  const Case cases[] = {
      {"broadcast", false, true, 0},
      {"priority", true, false, 1},
      {"priority and broadcast", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Network net;
    {
      std::unique_ptr<SpecialLivenessTransitionFilter> stage(
          SpecialLivenessTransitionFilter::create(c.priority, c.broadcast,
                                                  TransitionFilter::create()));
      Recorder sink;
      stage->connect(&sink);
      const int reduction = 1;
      stage->setProperty(pipeline::kPropertySystem, net.system.get());
      stage->setProperty(pipeline::kPropertySpaceOpt, &reduction);
      stage->prepare();
      SymbolicState* source = net.source();
      stage->put(source);
      EXPECT_EQ(sink.states, (std::set<SymbolicState*>{source}));
      EXPECT_EQ(sink.endMarkers, c.endMarkers);
      std::vector<std::pair<Edge* const*, bool>> expected = {
          {transitionOf({net.eI}), false},
          {transitionOf({net.qI}), false},
          {transitionOf({net.eA, net.rA}), false},
      };
      if (c.broadcast) {
        // Split by the receiver's guard x >= 1: the sender alone where Q cannot receive.
        expected.push_back({transitionOf({net.eB}), true});
        expected.push_back({transitionOf({net.eB, net.rB}), false});
      } else {
        expected.push_back({transitionOf({net.eB, net.rB}), false});
      }
      EXPECT_EQ(sink.items, expected);
      source->recycle();
    }
    EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
  }
}

TEST(SpecialLivenessTransitionFilter, WithoutATransitionStageNothingLeaves) {
  Network net;
  std::unique_ptr<SpecialLivenessTransitionFilter> stage(
      SpecialLivenessTransitionFilter::create(true, false, nullptr));
  Recorder sink;
  stage->connect(&sink);
  stage->setProperty(pipeline::kPropertySystem, net.system.get());
  stage->prepare();
  SymbolicState* source = net.source();
  EXPECT_FALSE(stage->put(source));
  EXPECT_TRUE(sink.items.empty());
  source->recycle();
}

}  // namespace
