#include "checker/robust_waiting_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "pipeline/pipeline_test_support.h"

namespace {

// Two expanded states: s with three transitions (budget 4, matched) and t with none. The batch of
// s comes back last transition first, each record counting the records of its batch from itself
// to the last one pushed; t's empty batch pushes nothing and resets the budget and flag.
TEST(RWaitingStack, BatchesComeBackReversedWithTheirSiblingCounts) {
  pipeline_test::Network net;
  SymbolicState* s = net.source();
  SymbolicState* t = s->clone().release();
  Edge* first[] = {net.eA, net.rA, nullptr};  // a local array: the stack keeps an interned copy
  Edge* const* second = pipeline_test::transitionOf({net.eI});
  Edge* const* third = pipeline_test::transitionOf({net.qI});
  RWaitingStack waiting;

  waiting.setPending(4, true);
  for (Edge* const* edges : {static_cast<Edge* const*>(first), second, third}) {
    Successor item{s, edges, nullptr};
    EXPECT_TRUE(waiting.put(&item));
  }
  EXPECT_EQ(waiting.size(), 0u) << "a batch waits for its end marker";
  Successor end{s, noTransition(), nullptr};
  EXPECT_TRUE(waiting.put(&end));
  EXPECT_EQ(waiting.size(), 3u);
  Successor none{t, noTransition(), nullptr};
  waiting.put(&none);
  EXPECT_EQ(waiting.size(), 3u) << "a state without transitions leaves nothing";
  waiting.pushRestart(t, nullptr);

  struct Expected {
    SymbolicState* state;
    Edge* const* edges;
    uint64_t siblings, counter;
    uint8_t matched;
  };
  const Expected expected[] = {
      {t, noTransition(), 1, 1, 0},
      {s, third, 1, 4, 1},
      {s, second, 2, 4, 1},
      {s, pipeline_test::transitionOf({net.eA, net.rA}), 3, 4, 1},
  };
  RSuccessor record;
  for (const Expected& e : expected) {
    ASSERT_TRUE(waiting.get(&record));
    EXPECT_EQ(record.state, e.state);
    EXPECT_EQ(record.edges, e.edges);
    EXPECT_EQ(record.siblings, e.siblings);
    EXPECT_EQ(record.counter, e.counter);
    EXPECT_EQ(record.matched, e.matched);
  }
  EXPECT_FALSE(waiting.get(&record));

  // After a flush the next batch starts from budget 1, unmatched.
  Successor again{s, second, nullptr};
  waiting.put(&again);
  waiting.put(&end);
  ASSERT_TRUE(waiting.get(&record));
  EXPECT_EQ(record.counter, 1u);
  EXPECT_EQ(record.matched, 0);
  t->recycle();
  s->recycle();
}

}  // namespace
