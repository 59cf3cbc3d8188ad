#include "storage/passed_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/exceptions.h"
#include "pipeline/property_keys.h"
#include "storage/list_test_support.h"

namespace {

using list_test::box;
using list_test::fedOf;
using list_test::RecordingSink;
using list_test::sameZone;

class PassedListTest : public list_test::ListFixture {
 protected:
  template <class List>
  std::unique_ptr<List> makeList() {
    std::unique_ptr<List> list(List::create());
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->connect(&sink);
    list->prepare();
    return list;
  }

  // Adds a state and gives it back to the pool, as the robust-reachability stack does.
  template <class List>
  void add(List& list, SymbolicState* s) {
    list.add(s);
    s->recycle();
  }

  RecordingSink sink;
};

TEST_F(PassedListTest, CSSListForwardsOnlyWhatItDoesNotHold) {
  auto list = makeList<CSSPassedList>();
  // put never records.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 5)}))));
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 5)}))));
  EXPECT_EQ(css->size(), 0u);
  add(*list, state(1, fedOf({box(0, 5)})));
  SymbolicState* covered = state(1, fedOf({box(1, 2)}));
  const uint64_t pooled = net.system->pooledStateCount();
  EXPECT_FALSE(put(*list, covered));
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
  EXPECT_TRUE(put(*list, state(1, fedOf({box(1, 2), box(7, 8)}))));
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(7, 8)})));
  // put deletes nothing, even what the successor covers.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 9)}))));
  EXPECT_EQ(css->size(), 1u);
}

TEST_F(PassedListTest, CSSListAdd) {
  auto list = makeList<CSSPassedList>();
  add(*list, state(1, fedOf({box(1, 2), box(4, 5)})));
  EXPECT_EQ(css->size(), 2u);
  add(*list, state(1, fedOf({box(1, 2)})));  // covered: nothing stored
  EXPECT_EQ(css->size(), 2u);
  add(*list, state(1, fedOf({box(0, 6)})));  // covers both: they go
  EXPECT_EQ(css->size(), 1u);
  list->clear();
  EXPECT_EQ(css->size(), 0u);
  add(*list, state(2, fedOf({box(0, 6)})));
  // A new store brings a new owner; the old store's entries go.
  ObjectRef<CSS> other(new CSS(*net.system, false));
  list->setProperty(pipeline::kPropertyColorStateSet, other.get());
  EXPECT_EQ(css->size(), 0u);
  add(*list, state(2, fedOf({box(0, 6)})));
  EXPECT_EQ(other->size(), 1u);
  list.reset();
  EXPECT_EQ(other->size(), 0u);
}

TEST_F(PassedListTest, ConvexHullListKeepsOneHullPerDiscreteState) {
  auto list = makeList<CHPassedList>();
  add(*list, state(1, fedOf({box(0, 1)})));
  add(*list, state(1, fedOf({box(2, 3)})));
  EXPECT_EQ(css->size(), 1u);
  EXPECT_FALSE(put(*list, state(1, fedOf({box(1, 2)}))));
  // Neither covers: the successor goes on widened to the hull with the entry.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(5, 6)}))));
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(0, 6)})));
  // Covering the entry: goes on unchanged, the entry stays.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 4)}))));
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(0, 4)})));
  EXPECT_EQ(css->size(), 1u);
  // add of a covered state stores nothing and leaves the state with its hull.
  SymbolicState* covered = state(1, fedOf({box(1, 1), box(2, 2)}));
  list->add(covered);
  EXPECT_TRUE(sameZone(covered->zone, fedOf({box(1, 2)})));
  covered->recycle();
  EXPECT_EQ(css->size(), 1u);
}

TEST_F(PassedListTest, BitStateListSizeAndMembers) {
  std::unique_ptr<BitStatePassedList> list(BitStatePassedList::create());
  EXPECT_EQ(list->bits().exponent(), 27u);
  struct Case {
    uint32_t from;
    uint32_t value;
    uint32_t exponent;
    bool keepsTable;
  };
  const Case cases[] = {
      {27, 3, 5, false}, {5, 5, 5, true}, {5, 3, 5, false}, {5, 9, 9, false}, {9, 9, 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    list->setProperty(pipeline::kPropertyPassedSize, &c.from);
    list->prepare();
    list->setProperty(pipeline::kPropertyPassedSize, &c.value);
    EXPECT_EQ(list->bits().exponent(), c.exponent);
    EXPECT_EQ(list->bits().allocated(), c.keepsTable);
  }
  // A state's hash covers its location pointers, which differ from run to run: the members below
  // must not collide by chance, as they would one run in a few hundred in a table of 2^9 bits.
  const uint32_t roomy = 24;
  list->setProperty(pipeline::kPropertyPassedSize, &roomy);
  list->prepare();
  list->connect(&sink);
  SymbolicState* a = state(1, fedOf({box(0, 1), box(3, 4)}));
  list->add(a);
  a->recycle();
  EXPECT_FALSE(put(*list, state(1, fedOf({box(0, 1), box(3, 4)}))));
  ASSERT_TRUE(put(*list, state(1, fedOf({box(0, 1), box(6, 7)}))));
  EXPECT_TRUE(sameZone(sink.seen.back().zone, fedOf({box(6, 7)})));
  // put never sets bits.
  EXPECT_TRUE(put(*list, state(1, fedOf({box(6, 7)}))));
  list->clear();
  EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
}

TEST_F(PassedListTest, ListsRefuseUseBeforeConfiguration) {
  std::unique_ptr<CSSPassedList> cssList(CSSPassedList::create());
  std::unique_ptr<BitStatePassedList> bits(BitStatePassedList::create());
  for (pipeline::Sink<Successor>* list : {static_cast<pipeline::Sink<Successor>*>(cssList.get()),
                                          static_cast<pipeline::Sink<Successor>*>(bits.get())}) {
    SymbolicState* s = state(1, fedOf({box(0, 1)}));
    const uint64_t pooled = net.system->pooledStateCount();
    EXPECT_THROW(put(*list, s), Bug);
    EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);  // the state went back
  }
}

template <class List>
std::unique_ptr<PassedList> createList() {
  return List::create();
}

// A passed list that would pass a successor on needs a sink to take it: without one put throws
// instead of losing the successor, and the state goes back to the pool.
TEST_F(PassedListTest, ListsRefuseToPassOnWithoutASink) {
  struct Case {
    const char* name;
    std::unique_ptr<PassedList> (*create)();
  };
  const Case cases[] = {
      {"exact", createList<CSSPassedList>},
      {"convex hull", createList<CHPassedList>},
      {"bit state", createList<BitStatePassedList>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PassedList> list(c.create());
    list->setProperty(pipeline::kPropertyColorStateSet, css.get());
    list->prepare();
    SymbolicState* s = state(1, fedOf({box(0, 1)}));
    const uint64_t pooled = net.system->pooledStateCount();
    try {
      put(*list, s);
      ADD_FAILURE() << "put passed a successor on with no sink to take it";
    } catch (const Bug& e) {
      EXPECT_EQ(std::string(e.what()), "Passed list used before it is connected");
    }
    EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
    list->connect(&sink);
    EXPECT_TRUE(put(*list, state(1, fedOf({box(0, 1)}))));
    EXPECT_EQ(sink.seen.size(), 1u);
    sink.seen.clear();
  }
}

}  // namespace
