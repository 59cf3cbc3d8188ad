// The sorting filters: successors held back until the flush, then handed on in random order (the
// shuffle replayed from the same lrand48 seed) or by (cost, tie), the largest first.

#include "pipeline/sorting_filter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"

namespace {

using pipeline_test::Collector;
using pipeline_test::Network;
using pipeline_test::ThrowingCollector;

// The cost of a state in these tests: its keep flag, which the tests set freely.
int32_t keepFlagCost(SymbolicState* state) { return state->storeFlag; }

// Puts one successor per cost, each with its own state tagged by the cost.
std::vector<SymbolicState*> putAll(SortingFilter& filter, Network& net,
                                   const std::vector<int32_t>& costs) {
  std::vector<SymbolicState*> states;
  for (int32_t cost : costs) {
    SymbolicState* s = net.source();
    s->storeFlag = cost;
    Successor item{s, noTransition(), nullptr};
    EXPECT_TRUE(filter.put(&item));
    states.push_back(s);
  }
  return states;
}

std::vector<SymbolicState*> received(const Collector& sink) {
  std::vector<SymbolicState*> out;
  for (const Collector::Entry& e : sink.entries) out.push_back(e.state);
  return out;
}

TEST(RandomSortingFilter, ShufflesWithTheProcessWideSequence) {
  Network net;
  {
    RandomSortingFilter filter;
    Collector sink;
    filter.connect(&sink);
    srand48(11);
    std::vector<SymbolicState*> states = putAll(filter, net, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(sink.entries.empty());  // nothing before the flush
    srand48(11);
    for (size_t i = 1; i < states.size(); ++i) {
      const size_t j = static_cast<size_t>(lrand48()) % (i + 1);
      if (j != i) std::swap(states[i], states[j]);
    }
    srand48(11);
    EXPECT_TRUE(filter.after(false));  // true whatever the answer was
    EXPECT_EQ(received(sink), states);
    // A single successor: handed on unchanged, no number drawn.
    std::vector<SymbolicState*> one = putAll(filter, net, {7});
    srand48(5);
    const long expectedNext = lrand48();
    srand48(5);
    filter.flush(true);
    EXPECT_EQ(lrand48(), expectedNext);
    EXPECT_EQ(sink.entries.back().state, one[0]);
    // An empty flush hands nothing on.
    EXPECT_TRUE(filter.flush(false));
    EXPECT_EQ(sink.entries.size(), 7u);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

TEST(CostSortingFilter, HandsTheCheapestOnLast) {
  Network net;
  {
    CostSortingFilter filter;
    Collector sink;
    filter.connect(&sink);
    filter.setProperty(pipeline::kPropertyPruning, &keepFlagCost);
    srand48(3);
    std::vector<SymbolicState*> states = putAll(filter, net, {5, 1, 5, 9, 1, 5});
    // Replay the ties: one draw per put, before the cost.
    srand48(3);
    std::vector<std::pair<std::pair<int32_t, long>, SymbolicState*>> order;
    for (SymbolicState* s : states) order.push_back({{s->storeFlag, lrand48()}, s});
    std::sort(order.begin(), order.end());
    std::vector<SymbolicState*> expected;
    for (auto it = order.rbegin(); it != order.rend(); ++it) expected.push_back(it->second);
    EXPECT_FALSE(filter.after(false));  // the answer unchanged
    EXPECT_EQ(received(sink), expected);
    EXPECT_EQ(sink.entries.front().state->storeFlag, 9);
    EXPECT_EQ(sink.entries.back().state->storeFlag, 1);
    // A second expansion never mixes with the first.
    putAll(filter, net, {4});
    EXPECT_TRUE(filter.flush(true));
    EXPECT_EQ(sink.entries.size(), 7u);
    EXPECT_EQ(sink.entries.back().state->storeFlag, 4);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

// A flush whose sink throws on any of its puts leaves no state outside the pool (none in it twice)
// and an empty buffer behind.
TEST(SortingFilter, FlushReturnsTheRestWhenTheSinkThrows) {
  const std::vector<int32_t> costs = {3, 1, 4, 1, 5};
  for (bool byCost : {false, true}) {
    SCOPED_TRACE(byCost ? "cost" : "random");
    Network net;
    for (int throwAt = 1; throwAt <= static_cast<int>(costs.size()); ++throwAt) {
      SCOPED_TRACE(throwAt);
      {
        std::unique_ptr<SortingFilter> filter;
        if (byCost) {
          filter = CostSortingFilter::create();
          filter->setProperty(pipeline::kPropertyPruning, &keepFlagCost);
        } else {
          filter = RandomSortingFilter::create();
        }
        ThrowingCollector sink(throwAt);
        filter->connect(&sink);
        putAll(*filter, net, costs);
        EXPECT_THROW(filter->flush(true), RuntimeException);
        EXPECT_EQ(sink.puts, throwAt);
        filter->flush(true);  // nothing left to hand on
        EXPECT_EQ(sink.puts, throwAt);
      }
      EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
    }
  }
}

TEST(SortingFilter, FlushesAfterTheObservedExpansion) {
  Network net;
  {
    // Stands in for the expansion of one waiting state: three successors.
    class Expansion : public pipeline::Sink<SymbolicState> {
     public:
      Expansion(Network& network, SortingFilter& sortingFilter)
          : net(network), sorter(sortingFilter) {}
      bool put(SymbolicState* state) override {
        for (int32_t cost : {2, 0, 1}) {
          SymbolicState* s = state->clone().release();
          s->storeFlag = cost;
          Successor item{s, noTransition(), nullptr};
          sorter.put(&item);
        }
        state->recycle();
        return true;
      }
      Network& net;
      SortingFilter& sorter;
    };
    CostSortingFilter sorter;
    Collector sink;
    sorter.connect(&sink);
    sorter.setProperty(pipeline::kPropertyPruning, &keepFlagCost);
    Expansion expansion(net, sorter);
    pipeline::ObservableFilter<SymbolicState> head(&sorter);
    head.connect(&expansion);
    EXPECT_TRUE(head.put(net.source()));
    ASSERT_EQ(sink.entries.size(), 3u);
    EXPECT_EQ(sink.entries[0].state->storeFlag, 2);
    EXPECT_EQ(sink.entries[2].state->storeFlag, 0);
  }
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
}

}  // namespace
