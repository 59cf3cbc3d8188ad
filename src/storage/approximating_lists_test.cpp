// The over- and under-approximating passed/waiting lists: convex hulls and bit-state hashing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "storage/bitstate_passed_waiting_list.h"
#include "storage/ch_passed_waiting_list.h"
#include "storage/list_test_support.h"

namespace {

using list_test::box;
using list_test::fedOf;
using list_test::RecordingSink;
using list_test::sameZone;
using list_test::Seen;

class ApproximatingListTest : public list_test::ListFixture {
 protected:
  template <class List>
  std::unique_ptr<List> makeList() {
    std::unique_ptr<List> list(List::create());
    const int queue = 0;
    // The bit-state hash covers location pointers, which differ from run to run: a roomy table
    // keeps the few states of a test from colliding by chance.
    const uint32_t exponent = 20;
    list->setProperty(pipeline::kPropertyStateOrder, &queue);
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->setProperty(pipeline::kPropertySystem, net.system.get());
    list->setProperty(pipeline::kPropertyPassedSize, &exponent);
    list->connect(&sink);
    list->prepare();
    return list;
  }

  RecordingSink sink;
};

TEST_F(ApproximatingListTest, ConvexHullMergesZonesOfOneDiscreteState) {
  auto list = makeList<CHPassedWaitingList>();
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
  EXPECT_TRUE(put(*list, state(1, fedOf({box(2, 3)}))));
  EXPECT_FALSE(put(*list, state(1, fedOf({box(1, 2)}))));
  EXPECT_EQ(list->storedCount(), 1u);
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(0, 3)})));
  // A two-member successor is stored as its hull.
  EXPECT_TRUE(put(*list, state(2, fedOf({box(0, 1), box(4, 5)}))));
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(0, 5)})));
  const std::vector<Seen> out = drain(*list);  // the deleted [0,1] entry is skipped
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(sameZone(out[0].zone, fedOf({box(0, 3)})));
  EXPECT_TRUE(sameZone(out[1].zone, fedOf({box(0, 5)})));
}

TEST_F(ApproximatingListTest, ConvexHullWideningAPassedStateMakesItWaitAgain) {
  auto list = makeList<CHPassedWaitingList>();
  put(*list, state(1, fedOf({box(0, 1)})));
  ASSERT_EQ(drain(*list).size(), 1u);
  EXPECT_EQ(list->size(), 0u);
  EXPECT_TRUE(put(*list, state(1, fedOf({box(2, 3)}))));
  EXPECT_EQ(list->size(), 1u);
  const std::vector<Seen> out = drain(*list);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(sameZone(out[0].zone, fedOf({box(0, 3)})));
}

TEST_F(ApproximatingListTest, BitStateDropsStatesWhoseBitIsSet) {
  auto list = makeList<CSSBitStateHashingPassedWaitingList>();
  put(*list, state(1, fedOf({box(0, 1)})));
  put(*list, state(2, fedOf({box(0, 1)})));
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  ref->release(false);  // a = 1 passed: only its bit remains
  ASSERT_TRUE(list->get(&ref));
  ref->release(true);  // a = 2 discarded: no bit
  EXPECT_EQ(list->size(), 0u);
  EXPECT_EQ(css->size(), 0u);
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));  // stored and queued again
  EXPECT_TRUE(put(*list, state(2, fedOf({box(0, 1)}))));
  EXPECT_EQ(list->size(), 2u);
  const std::vector<Seen> out = drain(*list);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].a, 2);
  // The skipped state's entry stays: it still counts and still covers successors.
  EXPECT_EQ(list->size(), 1u);
  EXPECT_FALSE(put(*list, state(1, fedOf({box(0, 1)}))));
  list->clear();
  EXPECT_EQ(list->size(), 0u);
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
  EXPECT_EQ(drain(*list).size(), 1u);  // clear zeroed the bits
}

TEST_F(ApproximatingListTest, BitStateKeepsTheKeepFlagNotTheTraceNumber) {
  auto list = makeList<CSSBitStateHashingPassedWaitingList>();
  SymbolicState* s = state(1, fedOf({box(0, 1), box(3, 4)}));
  s->storeFlag = 1;
  s->traceNumber = 12;
  put(*list, s);
  EXPECT_EQ(list->size(), 2u);
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  SymbolicState* out = net.system->allocateState().release();
  out->traceNumber = -5;
  ref->getState(*out);
  EXPECT_EQ(out->storeFlag, 1);
  EXPECT_EQ(out->traceNumber, -5);
  ref->release(false);
  out->recycle();
}

TEST_F(ApproximatingListTest, BitStateStatisticsAndMisuse) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  auto list = makeList<CSSBitStateHashingPassedWaitingList>();
  list->setProperty(pipeline::kPropertyStatistics, stats.get());
  ASSERT_EQ(stats->descriptors().size(), 1u);
  const StatisticsDescriptor* load = stats->find("Load");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->id, 1);
  put(*list, state(1, fedOf({box(0, 1)})));
  EXPECT_EQ(load->provider->get(1), 1);
  EXPECT_THROW(list->get(2), Bug);
  EXPECT_EQ(list->enumerate(), nullptr);
  EXPECT_EQ(list->storedCount(), 0u);
  // A new size frees the table: get needs prepare again. The size grows, so that the bit index
  // the waiting state was queued with still lies in the new table.
  const uint32_t exponent = 21;
  list->setProperty(pipeline::kPropertyPassedSize, &exponent);
  SymbolicStateReference* ref;
  EXPECT_THROW(list->get(&ref), Bug);
  list->prepare();
  EXPECT_TRUE(list->get(&ref));
  ref->release(false);
}

TEST_F(ApproximatingListTest, ConvexHullStatistics) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  auto list = makeList<CHPassedWaitingList>();
  list->setProperty(pipeline::kPropertyStatistics, stats.get());
  put(*list, state(1, fedOf({box(0, 1)})));
  put(*list, state(2, fedOf({box(0, 1)})));
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  ref->release(false);
  EXPECT_EQ(stats->find("Size")->provider->get(1), 2);
  EXPECT_EQ(stats->find("Load")->provider->get(2), 1);
}

}  // namespace
