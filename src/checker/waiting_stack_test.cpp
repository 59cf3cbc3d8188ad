/*
 * Checks the stack from both sides: as a buffer, by pushing and popping hand-built successors, and
 * as a statistics provider, by reading its load through a collector. States and edge vectors are
 * compared by pointer, so the tests depend on interning giving equal edge lists the same address.
 */
#include "checker/waiting_stack.h"

#include <gtest/gtest.h>

#include "model/exceptions.h"
#include "model/trivial_expressions.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"

namespace {

TEST(WaitingStack, NewestFirstWithTheirConstraints) {
  pipeline_test::Network net;
  WaitingStack waiting;
  SymbolicState* a = net.source();
  // Clones give three distinct addresses, so the pointer comparisons below can tell which entry
  // was popped.
  SymbolicState* b = a->clone().release();
  SymbolicState* c = a->clone().release();
  Edge* ta[] = {net.eA, net.rA, nullptr};  // a local array: the stack must keep an interned copy
  Edge* const* tb = pipeline_test::transitionOf({net.eI});
  Edge* const* tc = pipeline_test::transitionOf({net.qI});

  ObjectRef<Expression> condition(new Constant(1));
  Successor in{a, ta, condition};
  EXPECT_TRUE(waiting.put(&in));
  Successor edgeless{b, noTransition(), nullptr};
  EXPECT_TRUE(waiting.put(&edgeless));
  EXPECT_EQ(waiting.size(), 1u) << "a successor without a transition is not stored";
  EXPECT_TRUE(waiting.put(nullptr));
  EXPECT_EQ(waiting.size(), 1u) << "nor is the null item that ends a group";
  in = Successor{b, tb, nullptr};
  waiting.put(&in);
  in = Successor{c, tc, nullptr};
  waiting.put(&in);
  EXPECT_EQ(waiting.size(), 3u);

  // Starts with a constraint of its own because the first entry popped has none: get must
  // overwrite the old reference with null.
  Successor out{nullptr, nullptr, ObjectRef<Expression>(new Constant(2))};
  // Pushed as a, b, c, so expected as c, b, a. The last edge vector is interned here from the same
  // edges as ta and must match the stored pointer.
  const Successor expected[] = {{c, tc, nullptr},
                                {b, tb, nullptr},
                                {a, pipeline_test::transitionOf({net.eA, net.rA}), condition}};
  for (const Successor& e : expected) {
    ASSERT_TRUE(waiting.get(&out));
    EXPECT_EQ(out.state, e.state);
    EXPECT_EQ(out.edges, e.edges);
    EXPECT_EQ(out.constraint.get(), e.constraint.get())
        << "the entry's constraint replaces the old";
  }
  out.constraint = new Constant(3);
  EXPECT_FALSE(waiting.get(&out));
  EXPECT_EQ(out.state, a) << "an empty stack leaves the out-parameter alone";
  EXPECT_FALSE(out.constraint.isNull());
  // The stack only borrowed the states, so the test recycles them itself, once no entry refers to
  // them.
  for (SymbolicState* s : {a, b, c}) s->recycle();
}

TEST(WaitingStack, PublishesItsSizeAsLoad) {
  pipeline_test::Network net;
  ObjectRef<DefaultStatisticsCollector> first(new DefaultStatisticsCollector);
  ObjectRef<DefaultStatisticsCollector> second(new DefaultStatisticsCollector);
  SymbolicState* s = net.source();
  {
    // The inner scope destroys the stack while both collectors are still alive, so the withdrawal
    // can be checked afterwards.
    WaitingStack waiting;
    waiting.setProperty(pipeline::kPropertySystem, net.system.get());
    EXPECT_EQ(first->find("Load"), nullptr) << "other keys are ignored";
    waiting.setProperty(pipeline::kPropertyStatistics, first.get());
    const StatisticsDescriptor* load = first->find("Load");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->id, 2);
    EXPECT_EQ(load->group, "Waiting stack");
    EXPECT_EQ(load->unit, "states");
    Successor in{s, pipeline_test::transitionOf({net.eI}), nullptr};
    waiting.put(&in);
    // The same successor again: duplicates are not merged, so the load read next is 2.
    waiting.put(&in);
    EXPECT_EQ(load->provider->get(load->id), 2);
    EXPECT_EQ(waiting.get(2), static_cast<int32_t>(waiting.size()));
    try {
      waiting.get(1);
      ADD_FAILURE() << "no Bug";
    } catch (const Bug& e) {
      EXPECT_STREQ(e.what(), "Unknown statistics ID");
    }

    waiting.setProperty(pipeline::kPropertyStatistics, second.get());
    EXPECT_EQ(first->find("Load"), nullptr) << "the statistic moved";
    ASSERT_NE(second->find("Load"), nullptr);
    waiting.clear();
    // Reading through the provider after clear gives 0, as the count is taken from the deque at
    // each read.
    EXPECT_EQ(second->find("Load")->provider->get(2), 0);
  }
  EXPECT_EQ(second->find("Load"), nullptr) << "withdrawn when the stack dies";
  s->recycle();
}

}  // namespace
