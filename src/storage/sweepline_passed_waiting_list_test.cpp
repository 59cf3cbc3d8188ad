/*
 * Tests the sweep-line lists on a small system whose progress measures are its integer cells, so
 * the numbers given to a state decide its group. The fixture builds a configured list with a
 * statistics collector and a recording sink. Most tests then put states, take them with next, and
 * compare the group vectors, the sweep line and the number of stored states after each step. The
 * cases cover forward progress, regress, discarding, incomparable vectors, waiting order, convex
 * hulls, cost pruning and use before configuration.
 */
#include "storage/sweepline_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "pipeline/property_keys.h"
#include "storage/list_test_support.h"

namespace {

using list_test::box;
using list_test::fedOf;
using list_test::RecordingSink;
using list_test::Seen;

// The value of one integer cell: a progress measure over a or b.
class Cell : public TrivialExpression {
 public:
  explicit Cell(uint32_t cellIndex) : cell(cellIndex) {}
  void accept(ExpressionVisitor&) override {}
  // Evaluates through a const view, so reading a measure cannot write to the state.
  int32_t evaluate(PublicState& state) override { return std::as_const(state).integers()[cell]; }

 private:
  uint32_t cell;
};

ObjectRef<Expression> cell(uint32_t c) { return ObjectRef<Expression>(new Cell(c)); }

// Unwraps the vectors into plain integers, so a whole list of groups can be compared with a
// literal.
std::vector<std::vector<int32_t>> vectors(const CSSSweepLinePassedWaitingList& list) {
  std::vector<std::vector<int32_t>> out;
  for (const ProgressVector& v : list.groupVectors()) out.push_back(v.values);
  return out;
}

constexpr int32_t kLow = kLowestProgress;

class SweepLineTest : public list_test::ListFixture {
 protected:
  template <class List = CSSSweepLinePassedWaitingList>
  std::unique_ptr<List> makeList(int order = 0) {
    // The measures are read when the system property is set, so a test adds them to the system
    // before it calls makeList.
    std::unique_ptr<List> list(List::create());
    list->setProperty(pipeline::kPropertyStateOrder, &order);
    list->setProperty(pipeline::kPropertySystem, net.system.get());
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->setProperty(pipeline::kPropertyStatistics, stats.get());
    list->connect(&sink);
    // Comes after the order, the system and the store, because it clones the order and sizes the
    // first group's vector by the measures.
    list->prepare();
    return list;
  }

  // Takes the next waiting state; its integers, or nothing.
  std::pair<bool, Seen> next(CSSSweepLinePassedWaitingList& list, bool discard = false) {
    SymbolicStateReference* ref;
    if (!list.get(&ref)) return {false, Seen{0, 0, dbm::fed_t(3), 0, -1}};
    SymbolicState* s = net.system->allocateState().release();
    // The state is restored before release, which may delete the entry it comes from.
    ref->getState(*s);
    ref->release(discard);
    Seen seen{s->integers()[0], s->integers()[1], s->zone, s->storeFlag, s->traceNumber};
    s->recycle();
    return {true, seen};
  }

  // Goes through the collector, where the lookup finds the first registered list; each test
  // attaches just one.
  int32_t storedStates() { return stats->find("Size")->provider->get(1); }

  ObjectRef<DefaultStatisticsCollector> stats{new DefaultStatisticsCollector};
  RecordingSink sink;
};

TEST_F(SweepLineTest, ProgressExpressionsAndVectors) {
  net.system->addProgressMeasure(nullptr, cell(0));
  net.system->addProgressMeasure(model_test::constant(0), cell(1));
  const std::vector<ObjectRef<Expression>> measures = progressExpressions(*net.system);
  ASSERT_EQ(measures.size(), 2u);
  SymbolicState* s = state(4, fedOf({box(0, 1)}), 9);
  ProgressVector v;
  v.evaluate(measures, *s);
  // The second measure was added with a constant 0 as its first argument, so its component is the
  // lowest value and not the 9 held in the cell.
  EXPECT_EQ(v.values, (std::vector<int32_t>{4, kLow}));
  EXPECT_EQ(kLow, static_cast<int32_t>(0xC0000001u));
  // Neither of (1, 2) and (2, 1) is greater or equal, since each leads in one component. The equal
  // pair a and c passes greaterEqual and fails notEqual.
  const ProgressVector a{{1, 2}}, b{{2, 1}}, c{{1, 2}};
  EXPECT_FALSE(a.greaterEqual(b));
  EXPECT_FALSE(b.greaterEqual(a));
  EXPECT_TRUE(a.greaterEqual(c));
  EXPECT_FALSE(a.notEqual(c));
  EXPECT_TRUE(a.notEqual(b));
  EXPECT_TRUE(a.greaterEqual(ProgressVector::makeLowest(2)));
  s->recycle();
}

// Progress grows along every step: each group's passed states go once the search has moved on.
TEST_F(SweepLineTest, TransientStatesGoBehindTheSweepLine) {
  net.system->addProgressMeasure(nullptr, cell(0));
  auto list = makeList();
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow}}));
  put(*list, state(0, fedOf({box(0, 1)})));
  for (int32_t a = 0; a < 5; ++a) {
    SCOPED_TRACE(a);
    auto [got, seen] = next(*list);
    ASSERT_TRUE(got);
    EXPECT_EQ(seen.a, a);
    EXPECT_EQ(storedStates(), 1);  // the state being explored; its predecessors are gone
    EXPECT_EQ(list->sweepLine().values, std::vector<int32_t>{a});
    // The successor lies one step ahead, in a group of its own. The explored state still counts
    // until the following get finds its group's order empty, hence two stored states but one
    // waiting.
    put(*list, state(a + 1, fedOf({box(0, 1)})));
    EXPECT_EQ(storedStates(), 2);
    EXPECT_EQ(list->size(), 1u);
  }
  // The first group stays though it never held a state.
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow}, {4}, {5}}));
  EXPECT_TRUE(next(*list).first);
  // Group (5) is empty and goes, the search wraps to the first group, finds nothing there either
  // and reaches the end a second time.
  EXPECT_FALSE(next(*list).first);
  EXPECT_EQ(storedStates(), 0);
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow}}));
}

TEST_F(SweepLineTest, RegressStatesArePersistentAndFoundAfterTheRestart) {
  net.system->addProgressMeasure(nullptr, cell(0));
  auto list = makeList();
  put(*list, state(3, fedOf({box(0, 1)})));
  ASSERT_EQ(next(*list).second.a, 3);
  put(*list, state(1, fedOf({box(1, 2)})));  // behind the sweep line at (3)
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow}, {1}, {3}}));
  // Group (3) is dry and has no persistent entry, so it is erased. The search then restarts,
  // passes the empty first group and reaches (1).
  auto [got, seen] = next(*list, true);  // after the end, from the first group again
  ASSERT_TRUE(got);
  EXPECT_EQ(seen.a, 1);
  // Discarding a persistent state keeps it; its group stays while it holds it.
  EXPECT_EQ(storedStates(), 1);
  EXPECT_FALSE(next(*list).first);
  EXPECT_EQ(storedStates(), 1);
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow}, {1}}));
  // It still covers successors.
  EXPECT_FALSE(put(*list, state(1, fedOf({box(1, 2)}))));
  // A successor that covers a persistent entry becomes persistent itself: discarding keeps it.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 5)}))));
  // Still 1: the wider zone replaced the old entry instead of joining it. The list stood at its
  // end, so the state was not behind a sweep line and took its persistence from the entry it
  // covered.
  EXPECT_EQ(storedStates(), 1);
  ASSERT_TRUE(next(*list, true).first);
  EXPECT_EQ(storedStates(), 1);
}

TEST_F(SweepLineTest, DiscardingATransientStateDeletesIt) {
  net.system->addProgressMeasure(nullptr, cell(0));
  auto list = makeList();
  put(*list, state(2, fedOf({box(0, 1)})));
  // Same progress but another value of b, so it shares the group without being compared with the
  // first state.
  put(*list, state(2, fedOf({box(5, 6)}), 8));
  ASSERT_TRUE(next(*list, true).first);
  EXPECT_EQ(storedStates(), 1);
  ASSERT_TRUE(next(*list, false).first);
  // Released without discarding, the second state remains as a passed state, because no later get
  // has moved the sweep line on.
  EXPECT_EQ(storedStates(), 1);
}

TEST_F(SweepLineTest, IncomparableVectorGetsItsGroupBeforeTheSweepLine) {
  net.system->addProgressMeasure(nullptr, cell(0));
  net.system->addProgressMeasure(nullptr, cell(1));
  auto list = makeList();
  put(*list, state(1, fedOf({box(0, 1)}), 2));
  ASSERT_EQ(next(*list).second.a, 1);
  EXPECT_EQ(list->sweepLine().values, (std::vector<int32_t>{1, 2}));
  put(*list, state(2, fedOf({box(0, 1)}), 1));
  // The vector (2, 1) leads in a but trails in b, so it is not at or ahead of (1, 2) and its group
  // is placed before that one.
  EXPECT_EQ(vectors(*list), (std::vector<std::vector<int32_t>>{{kLow, kLow}, {2, 1}, {1, 2}}));
  auto [got, seen] = next(*list);
  ASSERT_TRUE(got);
  EXPECT_EQ(seen.a, 2);
  EXPECT_EQ(seen.b, 1);
  // Group (1, 2) ran dry and was erased, and the restart passed the lowest group to arrive here.
  EXPECT_EQ(list->sweepLine().values, (std::vector<int32_t>{2, 1}));
}

TEST_F(SweepLineTest, GroupsOrderByTheSameWaitingOrder) {
  // A constant measure gives every state the same vector, so a single group holds them all and
  // only the waiting order decides.
  net.system->addProgressMeasure(nullptr, model_test::constant(0));
  auto list = makeList(2);
  auto priority = +[](SymbolicState* s) { return -s->integers()[0]; };
  // Set after prepare, when the group of these states does not exist yet. Its order is cloned at
  // the first put, so the function must reach it through the prototype.
  list->setProperty(pipeline::kPropertyPriorityFunction, priority);
  for (int32_t a : {1, 3, 2}) put(*list, state(a, fedOf({box(0, 1)})));
  std::vector<int32_t> order;
  for (auto r = next(*list); r.first; r = next(*list)) order.push_back(r.second.a);
  // The smallest priority value comes first: the states 3, 2 and 1 have priorities -3, -2 and -1.
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SweepLineTest, ConvexHullVariantMergesWithinAGroup) {
  net.system->addProgressMeasure(nullptr, cell(0));
  auto list = makeList<CHSweepLinePassedWaitingList>();
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
  EXPECT_TRUE(put(*list, state(1, fedOf({box(2, 3)}))));
  // The first two zones were merged into the hull from 0 to 3, which already covers 1 to 2, so the
  // put is refused.
  EXPECT_FALSE(put(*list, state(1, fedOf({box(1, 2)}))));
  EXPECT_EQ(storedStates(), 1);
  auto [got, seen] = next(*list);
  ASSERT_TRUE(got);
  dbm::fed_t hull = fedOf({box(0, 3)});
  EXPECT_EQ(seen.zone.relation(hull), dbm::Equal);
  // The entry replaced by the hull was still queued; get drops it instead of handing it out.
  EXPECT_FALSE(next(*list).first);
}

TEST_F(SweepLineTest, CostPruningStatisticsAndMisuse) {
  net.system->addProgressMeasure(nullptr, cell(0));
  auto list = makeList();
  auto cost = +[](SymbolicState* s) { return s->integers()[1]; };
  list->setProperty(pipeline::kPropertyPruning, cost);
  const int best = 5;
  list->setProperty(pipeline::kPropertyMinCost, &best);
  // The cost is b, here 5, which equals the best cost and is therefore pruned.
  SymbolicState* tooDear = state(1, fedOf({box(0, 1)}), 5);
  uint64_t pooled = net.system->pooledStateCount();
  EXPECT_FALSE(put(*list, tooDear));
  // Put takes the state even when it refuses it, and returns it to the pool.
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}), 4)));
  EXPECT_EQ(stats->find("Load")->provider->get(2), 1);
  EXPECT_THROW(list->get(3), Bug);
  EXPECT_EQ(list->enumerate(), nullptr);
  list.reset();
  EXPECT_TRUE(stats->descriptors().empty());
  // Destroying the list also removed its entries from the shared store, which the fixture still
  // holds.
  EXPECT_EQ(css->size(), 0u);
  std::unique_ptr<CSSSweepLinePassedWaitingList> bare(CSSSweepLinePassedWaitingList::create());
  SymbolicState* s = state(1, fedOf({box(0, 1)}));
  pooled = net.system->pooledStateCount();
  EXPECT_THROW(put(*bare, s), Bug);
  // The state was taken over before the configuration check threw, so unwinding returned it to the
  // pool.
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
}

}  // namespace
