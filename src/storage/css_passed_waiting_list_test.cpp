/*
 * Runs the passed/waiting list against a real CSS and checks which successors are stored,
 * forwarded, handed out and deleted. makeList wires a list to the fixture's store, system and
 * sink; the sink records what put forwards, and drain takes out what is waiting. Expected zones
 * are compared as sets, by checking that differences are empty, because the same set can be split
 * into members in more than one way.
 */
#include "storage/css_passed_waiting_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "storage/list_test_support.h"
#include "zones/zone_test_support.h"

namespace {

using list_test::box;
using list_test::fedOf;
using list_test::RecordingSink;
using list_test::Seen;

// A global, because the cost is handed over as a plain function that cannot carry test data. A
// test sets it to 0 before counting.
int costCalls = 0;
// The cost of a state is its integer a.
int32_t costOfA(SymbolicState* s) {
  ++costCalls;
  return s->integers()[0];
}

// Takes its first argument by value, so the caller's federation stays whole.
dbm::fed_t subtract(dbm::fed_t a, const dbm::fed_t& b) {
  a.subtractFed(b);
  return a;
}

class CSSPassedWaitingListTest : public list_test::ListFixture {
 protected:
  // Lists made in one test share the store and the sink, but each takes its own pair of owner ids,
  // so one list's entries do not cover another's successors.
  std::unique_ptr<CSSPassedWaitingList> makeList(int order = 0) {
    std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
    list->setProperty(pipeline::kPropertyStateOrder, &order);
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->setProperty(pipeline::kPropertySystem, net.system.get());
    list->connect(&sink);
    list->prepare();
    return list;
  }

  RecordingSink sink;
};

// Random successors over three discrete parts: every put keeps exactly the new part of its zone.
// What goes on is inside the successor, together with what was stored before it covers the whole
// successor, and draining the list gives back, per discrete part, the union of all zones put.
TEST_F(CSSPassedWaitingListTest, StoresOnlyTheNewPartOfRandomZones) {
  auto list = makeList();
  zone_test::RandomZones random(5);
  // The reference result: per value of a, the union of all zones put so far, kept apart from the
  // list.
  std::map<int32_t, dbm::fed_t> reached;
  for (int i = 0; i < 400; ++i) {
    // Three values over 400 rounds make the puts meet the same discrete part again and again, so
    // that covering and deleting really occur.
    const int32_t a = random.uniform(0, 2);
    dbm::fed_t zone(3);
    const int members = random.uniform(1, 3);
    for (int m = 0; m < members; ++m) {
      zone.addDbm(dbm::dbm_t(zone_test::Matrix(random.zone(3, 6)).data(), 3));
    }
    auto [it, fresh] = reached.emplace(a, dbm::fed_t(3));
    // Copied before the put, to tell what was known then from what this successor adds.
    const dbm::fed_t before = it->second;
    const size_t seenBefore = sink.seen.size();
    const bool accepted = put(*list, state(a, zone));
    if (!accepted) {
      EXPECT_EQ(sink.seen.size(), seenBefore);
      // The test holds in one direction only: a zone covered by several stored members together,
      // but by none alone, is still accepted.
      EXPECT_TRUE(zone.isSubsetOf(before)) << "a dropped successor must be covered";
    } else {
      ASSERT_EQ(sink.seen.size(), seenBefore + 1);
      const dbm::fed_t& passed = sink.seen.back().zone;
      EXPECT_TRUE(passed.isSubsetOf(zone));
      // Old knowledge plus what went on must contain the whole zone, so a member may be dropped
      // only when it was known already.
      dbm::fed_t known = before;
      known.unionWith(passed);
      EXPECT_TRUE(subtract(zone, known).isEmpty()) << "part of the successor was lost";
      // Nothing that goes on lies within one stored zone member of an earlier put.
      EXPECT_FALSE(passed.isEmpty());
    }
    it->second.unionWith(zone);
  }
  // Nothing has been taken out yet, so all stored entries are waiting.
  EXPECT_EQ(list->size(), list->storedCount());
  std::map<int32_t, dbm::fed_t> drained;
  for (const Seen& s : drain(*list)) {
    auto [it, fresh] = drained.emplace(s.a, dbm::fed_t(3));
    it->second.unionWith(s.zone);
    // Entries hold one member each, so a successor with three new members comes back as three
    // states.
    EXPECT_EQ(s.zone.size(), 1u);
  }
  EXPECT_EQ(list->size(), 0u);
  for (auto& [a, zone] : reached) {
    SCOPED_TRACE(a);
    // Both differences being empty proves equality: nothing reached was lost, and nothing was
    // handed out that was never put.
    EXPECT_TRUE(subtract(zone, drained[a]).isEmpty());
    EXPECT_TRUE(subtract(drained[a], zone).isEmpty());
  }
}

TEST_F(CSSPassedWaitingListTest, CoveredSuccessorIsDroppedAndRecycled) {
  auto list = makeList();
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 5)}))));
  SymbolicState* covered = state(1, fedOf({box(1, 2), box(3, 4)}));
  // Read after the state was allocated, so the increase by one is the state that put gives back.
  const uint64_t pooled = net.system->pooledStateCount();
  // box(1, 2) and box(3, 4) each lie within the stored box(0, 5), so no member is left.
  EXPECT_FALSE(put(*list, covered));
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
  EXPECT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(list->size(), 1u);
}

TEST_F(CSSPassedWaitingListTest, PartlyCoveredSuccessorGoesOnReduced) {
  auto list = makeList();
  put(*list, state(1, fedOf({box(0, 5)})));
  EXPECT_TRUE(put(*list, state(1, fedOf({box(1, 2), box(10, 12)}))));
  ASSERT_EQ(sink.seen.size(), 2u);
  // box(1, 2) is covered by box(0, 5) and dropped from the successor itself, so the sink sees
  // box(10, 12) alone.
  EXPECT_EQ(sink.seen[1].zone.size(), 1u);
  EXPECT_TRUE(subtract(sink.seen[1].zone, fedOf({box(10, 12)})).isEmpty());
  EXPECT_EQ(list->size(), 2u);
  EXPECT_EQ(list->storedCount(), 2u);
}

TEST_F(CSSPassedWaitingListTest, DeletedWaitingEntryIsSkipped) {
  auto list = makeList();
  put(*list, state(1, fedOf({box(1, 2)})));
  put(*list, state(1, fedOf({box(0, 5)})));  // covers the first: its entry is deleted
  EXPECT_EQ(list->size(), 1u);
  // The order still holds two pointers. The first entry now has owner 0, so get frees it and goes
  // on to the second.
  const std::vector<Seen> out = drain(*list);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(subtract(out[0].zone, fedOf({box(0, 5)})).isEmpty());
}

TEST_F(CSSPassedWaitingListTest, ReleaseMakesPassedOrDeletes) {
  auto list = makeList();
  put(*list, state(1, fedOf({box(0, 1)})));
  put(*list, state(2, fedOf({box(0, 1)})));
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  ref->release(false);
  // Released without discard, the entry changes from waiting to passed: still 2 stored, but 1
  // waiting.
  EXPECT_EQ(list->storedCount(), 2u);
  EXPECT_EQ(list->size(), 1u);
  ASSERT_TRUE(list->get(&ref));
  ref->release(true);
  // Discarding deletes the entry of a = 2, leaving the passed one of a = 1.
  EXPECT_EQ(list->storedCount(), 1u);
  EXPECT_EQ(list->size(), 0u);
  // A passed state still covers successors.
  EXPECT_FALSE(put(*list, state(1, fedOf({box(0, 1)}))));
  // Nothing remembers the discarded state, so the same zone is new again.
  EXPECT_TRUE(put(*list, state(2, fedOf({box(0, 1)}))));
}

TEST_F(CSSPassedWaitingListTest, EntryDeletedWhileExploredIsFreedOnRelease) {
  auto list = makeList();
  put(*list, state(1, fedOf({box(1, 2)})));
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  put(*list, state(1, fedOf({box(0, 5)})));  // covers the state being explored
  // The entry lost its owner during the put, but its held bit kept the memory. release must free
  // it without making it passed, so the one entry counted below is box(0, 5).
  ref->release(false);
  EXPECT_EQ(list->storedCount(), 1u);
  EXPECT_EQ(list->size(), 1u);
}

TEST_F(CSSPassedWaitingListTest, GetStateRestoresTheStateAndItsFields) {
  auto list = makeList();
  SymbolicState* s = state(3, fedOf({box(2, 4)}), 9, 1);
  s->storeFlag = 1;
  s->traceNumber = 42;
  put(*list, s);
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  // Taken out of its owning pointer, so the test has to recycle it at the end.
  SymbolicState* out = net.system->allocateState().release();
  // Locations, integers and zone come from the store, the flag and trace number from the entry's
  // own fields. This has to happen before release, which ends the access to the entry.
  ref->getState(*out);
  EXPECT_EQ(out->getLocation(0), net.p->location(1));
  EXPECT_EQ(out->integers()[0], 3);
  EXPECT_EQ(out->integers()[1], 9);
  EXPECT_EQ(out->storeFlag, 1);
  EXPECT_EQ(out->traceNumber, 42);
  EXPECT_TRUE(subtract(out->zone, fedOf({box(2, 4)})).isEmpty());
  ref->release(false);
  out->recycle();
}

TEST_F(CSSPassedWaitingListTest, WaitingOrders) {
  struct Case {
    int order;
    std::vector<int32_t> expected;
  };
  // Order 0 gives the states back as they were put and 1 in reverse. Order 2 takes the smallest
  // priority first: a = 2, 3 and 1 have priorities 2, 3 and 9.
  const Case cases[] = {{0, {1, 2, 3}}, {1, {3, 2, 1}}, {2, {2, 3, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    auto list = makeList(c.order);
    // Priority: a = 1 last (priority 9), then the others by a.
    auto priority = +[](SymbolicState* s) { return s->integers()[0] == 1 ? 9 : s->integers()[0]; };
    // The list does not handle this key itself; it reaches the order through the base class's
    // setProperty.
    list->setProperty(pipeline::kPropertyPriorityFunction, priority);
    for (int32_t a : {1, 2, 3}) put(*list, state(a, fedOf({box(0, 1)})));
    std::vector<int32_t> got;
    for (const Seen& s : drain(*list)) got.push_back(s.a);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(CSSPassedWaitingListTest, NewOrderOrStoreEmptiesTheList) {
  auto list = makeList();
  put(*list, state(1, fedOf({box(0, 1)})));
  put(*list, state(2, fedOf({box(0, 1)})));
  const int stack = 1;
  list->setProperty(pipeline::kPropertyStateOrder, &stack);
  EXPECT_EQ(list->size(), 0u);
  EXPECT_EQ(list->storedCount(), 0u);
  // The entries must leave the shared store too, not just the list's own counts.
  EXPECT_EQ(css->size(), 0u);
  put(*list, state(1, fedOf({box(0, 1)})));
  ObjectRef<CSS> other(new CSS(*net.system, true));
  list->setProperty(pipeline::kPropertyColorStateSet, other.get());
  // The switch has to clean up in the old store before the list lets go of it.
  EXPECT_EQ(css->size(), 0u);
  // The new store knows nothing of a = 1, so the same state is accepted again.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
  EXPECT_EQ(other->size(), 1u);
  list.reset();  // before its store
}

TEST_F(CSSPassedWaitingListTest, CostPruning) {
  auto list = makeList();
  list->setProperty(pipeline::kPropertyPruning, &costOfA);
  costCalls = 0;
  EXPECT_TRUE(put(*list, state(9, fedOf({box(0, 1)}))));
  EXPECT_EQ(costCalls, 0);  // no best cost yet
  const int best = 5;
  list->setProperty(pipeline::kPropertyMinCost, &best);
  // Cost 5 does not beat best 5 and is dropped; cost 4 below does and goes in.
  EXPECT_FALSE(put(*list, state(5, fedOf({box(0, 1)}))));
  EXPECT_TRUE(put(*list, state(4, fedOf({box(0, 1)}))));
  // The state of cost 9 was stored before there was a best cost. put does not look back at it;
  // that is left to the sweep.
  EXPECT_EQ(list->size(), 2u);
}

// After a new best cost the 1001st get sweeps the whole store, every list's entries included.
TEST_F(CSSPassedWaitingListTest, CostSweepAfterAThousandGets) {
  auto list = makeList();
  auto other = makeList();
  // The loop index is the second integer, which makes 1005 different discrete parts, so no state
  // covers another.
  for (int32_t i = 0; i < 1005; ++i) put(*list, state(3, fedOf({box(0, 1)}), i));
  for (int32_t i = 0; i < 3; ++i) put(*list, state(8, fedOf({box(0, 1)}), i));
  put(*other, state(9, fedOf({box(0, 1)})));
  put(*other, state(2, fedOf({box(0, 1)})));
  // Set after the puts; otherwise put itself would refuse the states of cost 8 and 9 that the
  // sweep is meant to find.
  list->setProperty(pipeline::kPropertyPruning, &costOfA);
  const int none = 0x3fffffff;
  list->setProperty(pipeline::kPropertyMinCost, &none);  // does not arm the sweep
  const int best = 7;
  list->setProperty(pipeline::kPropertyMinCost, &best);
  SymbolicStateReference* ref;
  // These gets use up the countdown from 1000 to 0 without sweeping. They take the first 1000
  // states of cost 3, in the order they were put.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(list->get(&ref));
    ref->release(false);
  }
  // Still complete: 1000 passed and 8 waiting.
  EXPECT_EQ(list->storedCount(), 1008u);
  EXPECT_EQ(other->storedCount(), 2u);
  std::vector<Seen> rest = drain(*list);  // the first get sweeps
  // Of the 8 waiting, the three of cost 8 are swept and 1005 - 1000 = 5 of cost 3 remain.
  EXPECT_EQ(rest.size(), 5u);
  for (const Seen& s : rest) EXPECT_EQ(s.a, 3);
  // The 1000 passed entries cost 3 and survive; the 5 drained ones join them.
  EXPECT_EQ(list->storedCount(), 1005u);
  // The other list loses its state of cost 9 and keeps the one of cost 2, though its own best cost
  // was never set.
  EXPECT_EQ(other->storedCount(), 1u);
}

TEST_F(CSSPassedWaitingListTest, StatisticsAndEnumeration) {
  ObjectRef<DefaultStatisticsCollector> stats(new DefaultStatisticsCollector);
  auto list = makeList();
  list->setProperty(pipeline::kPropertyStatistics, stats.get());
  // Set twice on purpose: the same collector must still end up with two descriptors, not four.
  list->setProperty(pipeline::kPropertyStatistics, stats.get());
  ASSERT_EQ(stats->descriptors().size(), 2u);
  put(*list, state(1, fedOf({box(0, 1)})));
  put(*list, state(2, fedOf({box(0, 1), box(5, 6)})));
  SymbolicStateReference* ref;
  ASSERT_TRUE(list->get(&ref));
  ref->release(false);
  const StatisticsDescriptor* size = &stats->descriptors().front();
  const StatisticsDescriptor* load = stats->find("Load");
  EXPECT_EQ(size->name, "Size");
  EXPECT_EQ(size->group, "Passed/Waiting set");
  // Counts entries, not successors: one for a = 1 and two for the two boxes of a = 2.
  EXPECT_EQ(size->provider->get(size->id), 3);
  EXPECT_EQ(load->provider->get(load->id), 2);
  EXPECT_THROW(list->get(3), Bug);

  // The values of every entry a source hands out, in increasing order.
  const auto valuesOf = [&](std::unique_ptr<pipeline::Source<SymbolicStateReference*>> source) {
    std::vector<int32_t> values;
    SymbolicStateReference* entry;
    // A list without a store returns a null source, which gives an empty result here.
    while (source != nullptr && source->get(&entry)) {
      OwnedState s = net.system->allocateState();
      entry->getState(*s);
      entry->release(true);  // does nothing
      values.push_back(s->integers()[0]);
    }
    std::sort(values.begin(), values.end());
    return values;
  };
  // a = 2 appears twice, once per stored member; the passed entry of a = 1 is included.
  EXPECT_EQ(valuesOf(list->enumerate()), (std::vector<int32_t>{1, 2, 2}));
  // The one entry taken out and released is the only explored one.
  EXPECT_EQ(valuesOf(list->enumerateExplored()), std::vector<int32_t>{1});
  EXPECT_EQ(list->storedCount(), 3u);
  // Destroying the list must withdraw its statistics from the collector and its entries from the
  // store, both of which live on.
  list.reset();
  EXPECT_TRUE(stats->descriptors().empty());
  EXPECT_EQ(css->size(), 0u);
}

TEST_F(CSSPassedWaitingListTest, UnconfiguredListRefuses) {
  std::unique_ptr<CSSPassedWaitingList> list(CSSPassedWaitingList::create());
  SymbolicState* s = state(1, fedOf({box(0, 1)}));
  const uint64_t pooled = net.system->pooledStateCount();
  EXPECT_THROW(put(*list, s), Bug);
  // put owns the state before it checks the configuration, so the exception does not leak it.
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);  // the state went back to the pool
  SymbolicStateReference* ref;
  EXPECT_THROW(list->get(&ref), Bug);
  EXPECT_EQ(list->enumerate(), nullptr);
  EXPECT_EQ(list->enumerateExplored(), nullptr);
}

}  // namespace
