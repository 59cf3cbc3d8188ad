/*
 * Tests the intrusive hash table through its public interface: sizing, growth, removal, iteration
 * and detaching buckets. Entries live in vectors or local variables that outlast their use,
 * because the table stores only their addresses. Hashes are either drawn from a seeded generator
 * or written by hand so that their top bits choose a known bucket. Chain order is checked too,
 * since insertion at the head and relinking during growth make it predictable.
 */
#include "base/intrusive_hash_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

struct Entry : IntrusiveHashTable::Element {
  int id = 0;
};

// The vector gets its full size at once, so element addresses stay valid after insertion. The
// fixed seed repeats the same hashes on every run, and ids equal the indexes.
std::vector<Entry> makeEntries(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Entry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    entries[i].hash = random();
    entries[i].id = static_cast<int>(i);
  }
  return entries;
}

// Compares addresses, not hashes, so another entry with an equal hash does not count as a match.
bool isInItsBucket(const IntrusiveHashTable& table, const Entry& entry) {
  for (auto* e = table.bucket(table.bucketOf(entry.hash)); e != nullptr; e = e->next) {
    if (e == &entry) return true;
  }
  return false;
}

// A multiset keeps repeats, so an element visited twice would show up as a count of 2.
std::multiset<int> visitAll(const IntrusiveHashTable& table) {
  std::multiset<int> seen;
  IntrusiveHashTable::Iterator it(table);
  IntrusiveHashTable::Element* e = nullptr;
  while (it.next(e)) seen.insert(static_cast<Entry*>(e)->id);
  return seen;
}

TEST(IntrusiveHashTable, Construction) {
  IntrusiveHashTable table;
  EXPECT_EQ(table.bucketCount(), 4096U);
  // With 12 bits the shift is 32 - 12 = 20, and the grow limit is twice the 4096 buckets.
  EXPECT_EQ(table.shift(), 20);
  EXPECT_EQ(table.growLimit(), 8192U);
  EXPECT_EQ(table.size(), 0U);
  IntrusiveHashTable small(3);
  EXPECT_EQ(small.bucketCount(), 8U);
  EXPECT_EQ(small.shift(), 29);
  EXPECT_EQ(small.growLimit(), 16U);
  // The largest hash must land in the last bucket: 0xFFFFFFFF >> 29 = 7.
  EXPECT_EQ(small.bucketOf(0xFFFFFFFFU), 7U);
}

TEST(IntrusiveHashTable, DoublesOnTheInsertPastTheLimit) {
  std::vector<Entry> entries = makeEntries(8193, 1);
  IntrusiveHashTable table;
  for (size_t i = 0; i < 8192; ++i) table.insert(&entries[i]);
  EXPECT_EQ(table.bucketCount(), 4096U);
  // The 8192 elements so far only equal the limit; growth needs the count to exceed it, which this
  // one does.
  table.insert(&entries[8192]);
  EXPECT_EQ(table.size(), 8193U);
  EXPECT_EQ(table.bucketCount(), 8192U);
  EXPECT_EQ(table.shift(), 19);
  EXPECT_EQ(table.growLimit(), 16384U);
  for (const Entry& entry : entries) {
    ASSERT_EQ(table.bucketOf(entry.hash), entry.hash >> 19);
    ASSERT_TRUE(isInItsBucket(table, entry)) << entry.id;
  }
}

TEST(IntrusiveHashTable, IterationVisitsEveryElementOnceAfterGrowth) {
  std::vector<Entry> entries = makeEntries(5000, 2);
  IntrusiveHashTable table(4);  // 16 buckets: grows eight times
  for (Entry& entry : entries) table.insert(&entry);
  // With 2048 buckets the limit is 4096, which 5000 elements pass; with 4096 it is 8192, so
  // doubling stops there.
  EXPECT_EQ(table.bucketCount(), 4096U);
  EXPECT_EQ(table.shift(), 20);
  std::multiset<int> seen = visitAll(table);
  ASSERT_EQ(seen.size(), entries.size());
  for (const Entry& entry : entries) {
    EXPECT_EQ(seen.count(entry.id), 1U);
    EXPECT_TRUE(isInItsBucket(table, entry));
  }
}

TEST(IntrusiveHashTable, GrowthReversesEachSplitChain) {
  IntrusiveHashTable table(1);  // two buckets, grow limit 4
  std::vector<Entry> entries(5);
  // All in bucket 0 (top bit clear); bit 30 sends ids 0, 2, 4 to the new bucket 0.
  const uint32_t hashes[] = {0x00000000U, 0x40000000U, 0x00000001U, 0x40000001U, 0x00000002U};
  for (int i = 0; i < 5; ++i) {
    entries[i].hash = hashes[i];
    entries[i].id = i;
    // The fifth insertion exceeds the limit of 4 and splits the chain, with that element already
    // at its head.
    table.insert(&entries[i]);
  }
  ASSERT_EQ(table.bucketCount(), 4U);
  // The old chain was 4 3 2 1 0; each new chain gets its elements pushed in that order.
  std::vector<int> bucket0, bucket1;
  for (auto* e = table.bucket(0); e; e = e->next) bucket0.push_back(static_cast<Entry*>(e)->id);
  for (auto* e = table.bucket(1); e; e = e->next) bucket1.push_back(static_cast<Entry*>(e)->id);
  EXPECT_EQ(bucket0, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(bucket1, (std::vector<int>{1, 3}));
  // New buckets 2 and 3 come from old bucket 1, which was empty.
  EXPECT_EQ(table.bucket(2), nullptr);
}

TEST(IntrusiveHashTable, Remove) {
  IntrusiveHashTable table;
  Entry lone, first, second, third;
  lone.hash = 0x00100000U;                              // bucket 1
  first.hash = second.hash = third.hash = 0x00200000U;  // bucket 2
  for (Entry* e : {&lone, &first, &second, &third}) table.insert(e);

  table.remove(&lone);
  EXPECT_EQ(table.bucket(1), nullptr);
  EXPECT_EQ(lone.next, nullptr);
  EXPECT_EQ(table.size(), 3U);

  // Insertion at the head put the last one inserted first. Removing from the middle must join
  // third directly to first.
  table.remove(&second);  // middle of the chain third -> second -> first
  EXPECT_EQ(table.bucket(2), &third);
  EXPECT_EQ(third.next, &first);
  EXPECT_EQ(second.next, nullptr);
  EXPECT_EQ(table.size(), 2U);
}

TEST(IntrusiveHashTable, IteratorOrderAndEmptyTable) {
  IntrusiveHashTable table;
  IntrusiveHashTable::Element* out = nullptr;
  IntrusiveHashTable::Iterator empty(table);
  EXPECT_FALSE(empty.next(out));

  Entry a, b, c;
  a.hash = 0xFFF00000U;  // bucket 4095
  b.hash = 0x00000001U;  // bucket 0
  c.hash = 0x00000002U;  // bucket 0
  a.id = 1;
  b.id = 2;
  c.id = 3;
  for (Entry* e : {&a, &b, &c}) table.insert(e);
  IntrusiveHashTable::Iterator it(table);
  std::vector<int> order;
  while (it.next(out)) order.push_back(static_cast<Entry*>(out)->id);
  // Buckets are visited in ascending order, so a comes last although it was inserted first. Within
  // bucket 0, c precedes b because it was pushed later.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_FALSE(it.next(out));
}

TEST(IntrusiveHashTable, IteratorToleratesRemovingTheHandedOutElement) {
  std::vector<Entry> entries = makeEntries(3000, 3);
  IntrusiveHashTable table(8);
  for (Entry& entry : entries) table.insert(&entry);
  IntrusiveHashTable::Iterator it(table);
  IntrusiveHashTable::Element* out = nullptr;
  size_t visited = 0;
  while (it.next(out)) {
    // The iterator already holds the successor, so clearing the link of this element does not cut
    // the walk short.
    table.remove(out);
    out->next = reinterpret_cast<IntrusiveHashTable::Element*>(0x1);  // poison: must not be read
    ++visited;
  }
  EXPECT_EQ(visited, entries.size());
  EXPECT_EQ(table.size(), 0U);
}

TEST(IntrusiveHashTable, TakeBucketAndClear) {
  IntrusiveHashTable table;
  Entry a, b, c;
  a.hash = b.hash = 0x00300000U;  // bucket 3
  c.hash = 0x00400000U;           // bucket 4
  for (Entry* e : {&a, &b, &c}) table.insert(e);

  // Taking an empty bucket yields null and leaves the count alone.
  EXPECT_EQ(table.takeBucket(7), nullptr);
  EXPECT_EQ(table.size(), 3U);
  IntrusiveHashTable::Element* chain = table.takeBucket(3);
  // The detached chain keeps its links, b then a, and the count falls by its two elements from 3
  // to 1.
  EXPECT_EQ(chain, &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(table.size(), 1U);
  EXPECT_EQ(table.bucket(3), nullptr);

  table.clear();
  EXPECT_EQ(table.size(), 0U);
  EXPECT_EQ(table.bucket(4), nullptr);
  EXPECT_EQ(c.hash, 0x00400000U);  // elements untouched
}

}  // namespace
