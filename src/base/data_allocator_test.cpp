/*
 * Checks the allocator through its public counters and the addresses it returns. Most tests
 * allocate a known pattern, give some blocks back and compare the rest of the pool or the
 * free-list counts with hand-computed values in 64-bit words. A small extra allocation often
 * follows the block under test, because the newest block would rewind the bump pointer instead of
 * reaching a free list. A randomised test and an exact comparison of the statistics text complete
 * the set.
 */
#include "base/data_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using base::DataAllocator;

// Views a block in 64-bit words, the unit in which pools are laid out, so that address differences
// count pool words.
uint64_t* words(uint32_t* block) { return reinterpret_cast<uint64_t*>(block); }

TEST(DataAllocator, Construction) {
  DataAllocator allocator;
  EXPECT_EQ(allocator.refCount(), 0);
  EXPECT_EQ(allocator.poolCount(), 1U);
  EXPECT_EQ(allocator.freeListLength(), 145U);
  EXPECT_EQ(allocator.currentPoolRest(), DataAllocator::kFirstPoolWords);
  EXPECT_EQ(allocator.poolWords(), DataAllocator::kFirstPoolWords);
}

TEST(DataAllocator, SizesRoundToWholeSixtyFourBitWords) {
  DataAllocator allocator;
  EXPECT_EQ(allocator.allocate(0), nullptr);
  uint32_t* a = allocator.allocate(1);
  uint32_t* b = allocator.allocate(2);
  uint32_t* c = allocator.allocate(3);
  uint32_t* d = allocator.allocate(1);
  EXPECT_EQ(words(b), words(a) + 1);
  EXPECT_EQ(words(c), words(b) + 1);
  // c asked for 3 32-bit words and took 2 64-bit ones, so d starts two words later.
  EXPECT_EQ(words(d), words(c) + 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0U);
  // The four blocks take 1 + 1 + 2 + 1 = 5 words; the request for 0 takes none.
  EXPECT_EQ(allocator.currentPoolRest(), DataAllocator::kFirstPoolWords - 5);
}

TEST(DataAllocator, GivingBackTheNewestBlockRewindsTheBump) {
  DataAllocator allocator;
  allocator.allocate(4);
  const size_t rest = allocator.currentPoolRest();
  uint32_t* block = allocator.allocate(7);
  allocator.deallocate(block, 7);
  EXPECT_EQ(allocator.currentPoolRest(), rest);
  // 7 rounds to 4 words, so list 4 is where the block would be if it had not been rewound.
  EXPECT_EQ(allocator.freeBlocks(4), 0U);
  EXPECT_EQ(allocator.allocate(7), block);
  allocator.deallocate(nullptr, 0);  // nothing
}

TEST(DataAllocator, FreedBlocksAreReusedBySizeClassOnly) {
  DataAllocator allocator;
  uint32_t* small = allocator.allocate(6);   // 3 words
  uint32_t* other = allocator.allocate(10);  // 5 words
  allocator.allocate(2);                     // keeps the others off the bump end
  allocator.deallocate(small, 6);
  allocator.deallocate(other, 10);
  EXPECT_EQ(allocator.freeBlocks(3), 1U);
  EXPECT_EQ(allocator.freeBlocks(5), 1U);
  // Another size class (4 words) does not take either block.
  uint32_t* four = allocator.allocate(8);
  EXPECT_NE(four, small);
  EXPECT_NE(four, other);
  // 5 and 6 words both round to 3 64-bit words: the freed 6-word block serves a 5-word request.
  EXPECT_EQ(allocator.allocate(5), small);
  EXPECT_EQ(allocator.allocate(9), other);
  EXPECT_EQ(allocator.freeBlocks(3), 0U);
  EXPECT_EQ(allocator.freeBlocks(5), 0U);
}

TEST(DataAllocator, FreeListArrayGrowsForLargeBlocks) {
  DataAllocator allocator;
  uint32_t* large = allocator.allocate(600);  // 300 words: beyond the 145 lists
  // Keeps the large block away from the bump end, so that giving it back needs list 300.
  allocator.allocate(1);
  allocator.deallocate(large, 600);
  // The array grows to k + 8 = 300 + 8 entries.
  EXPECT_EQ(allocator.freeListLength(), 308U);
  EXPECT_EQ(allocator.freeBlocks(300), 1U);
  // 599 also rounds to 300 words, so it pops the same block.
  EXPECT_EQ(allocator.allocate(599), large);
}

TEST(DataAllocator, OwnsHandedOutBlocksThatAreNotFree) {
  DataAllocator allocator;
  uint32_t* a = allocator.allocate(4);
  uint32_t* b = allocator.allocate(4);
  // Without this third block, b would be the newest one. The three blocks fill words 0 to 5 of the
  // pool.
  allocator.allocate(4);
  EXPECT_TRUE(allocator.owns(a, 2));
  EXPECT_TRUE(allocator.owns(b, 2));
  allocator.deallocate(a, 4);
  EXPECT_FALSE(allocator.owns(a, 2));
  EXPECT_TRUE(allocator.owns(a, 3));       // only list k is consulted
  EXPECT_TRUE(allocator.owns(a, 100000));  // beyond the array: not on a list
  int local = 0;
  EXPECT_FALSE(allocator.owns(&local, 2));
  // Past next free in the current pool is not handed out.
  EXPECT_FALSE(allocator.owns(words(b) + 4, 2));
}

TEST(DataAllocator, RequestThatDoesNotFitStartsANewPool) {
  DataAllocator allocator;
  // Leaves exactly 10 of the 4096 words, a rest that is easy to recognise on free list 10.
  const size_t kWords = DataAllocator::kFirstPoolWords - 10;
  uint32_t* big = allocator.allocate(2 * kWords);
  EXPECT_EQ(allocator.currentPoolRest(), 10U);
  uint32_t* next = allocator.allocate(2 * 20);  // 20 words do not fit into the rest of 10
  EXPECT_EQ(allocator.poolCount(), 2U);
  // The new pool has 8192 words, of which the 20-word block takes the first.
  EXPECT_EQ(allocator.currentPoolRest(), 2 * DataAllocator::kFirstPoolWords - 20);
  EXPECT_EQ(allocator.freeBlocks(10), 1U);
  EXPECT_TRUE(allocator.owns(big, kWords));
  EXPECT_TRUE(allocator.owns(next, 20));
  // The old rest serves a request of exactly its size, not a smaller one.
  uint32_t* nine = allocator.allocate(2 * 9);
  // List 9 is empty, and blocks are not split, so the 9 words come from the new pool.
  EXPECT_NE(words(nine), words(big) + kWords);
  EXPECT_EQ(words(allocator.allocate(2 * 10)), words(big) + kWords);
}

// Each pool that fills starts one twice its size, up to the largest; a request larger than that
// size gets a pool of exactly its size, and the doubling goes on from there.
TEST(DataAllocator, PoolsDoubleUpToTheLargestSizeOrTakeTheRequestsSize) {
  DataAllocator allocator;
  std::vector<size_t> sizes;
  for (int pool = 0; pool < 13; ++pool) {
    allocator.allocate(2 * allocator.currentPoolRest());  // fills the pool exactly
    const size_t before = allocator.poolWords();
    // The pool is full, so one more word forces the next pool; the growth of poolWords() is that
    // pool's size. No rest is left to go on a list.
    allocator.allocate(2);
    sizes.push_back(allocator.poolWords() - before);
  }
  std::vector<size_t> expected;
  // Ten doublings lead from 8192 to 4194304 words, and the last three pools stay at that size.
  for (size_t words = 2 * DataAllocator::kFirstPoolWords; expected.size() < 13; words *= 2) {
    expected.push_back(std::min(words, DataAllocator::kPoolWords));
  }
  EXPECT_EQ(sizes, expected);

  DataAllocator other;
  const size_t large = 5 * DataAllocator::kFirstPoolWords;
  uint32_t* block = other.allocate(2 * large);
  // 20480 words exceed the doubled size of 8192, so the pool is made to fit and the block fills
  // it.
  EXPECT_EQ(other.poolWords(), DataAllocator::kFirstPoolWords + large);
  EXPECT_EQ(other.currentPoolRest(), 0U);
  EXPECT_TRUE(other.owns(block, large));
  other.allocate(2);
  // The next pool doubles the 20480 words to 40960, which makes three times large beyond the first
  // pool.
  EXPECT_EQ(other.poolWords(), DataAllocator::kFirstPoolWords + 3 * large);
}

TEST(DataAllocator, ResetKeepsOnlyTheNewestPool) {
  DataAllocator allocator;
  allocator.allocate(2 * (DataAllocator::kFirstPoolWords - 3));
  uint32_t* second = allocator.allocate(2 * 8);  // new pool; rest 3 goes to list 3
  uint32_t* freed = allocator.allocate(4);
  // Keeps freed off the bump end, so reset() has a block on list 2 to forget, besides the old rest
  // on list 3.
  allocator.allocate(4);
  allocator.deallocate(freed, 4);
  ASSERT_EQ(allocator.poolCount(), 2U);
  allocator.reset();
  EXPECT_EQ(allocator.poolCount(), 1U);
  EXPECT_EQ(allocator.freeListLength(), 145U);
  for (size_t k = 0; k < allocator.freeListLength(); ++k) ASSERT_EQ(allocator.freeBlocks(k), 0U);
  // The second pool was created with 8192 words, and all of them are available again.
  EXPECT_EQ(allocator.currentPoolRest(), 2 * DataAllocator::kFirstPoolWords);
  EXPECT_EQ(allocator.allocate(4), second);  // the newest pool's first word
}

TEST(DataAllocator, OversizedRequestThrows) {
  DataAllocator allocator;
  EXPECT_THROW(allocator.allocate(DataAllocator::kMaxRequestWords + 1), std::bad_alloc);
  uint32_t* whole = allocator.allocate(DataAllocator::kMaxRequestWords);
  EXPECT_NE(whole, nullptr);
  EXPECT_EQ(allocator.currentPoolRest(), 0U);
  // The block ends where nextFree now stands, and its size lies beyond the free-list array, so no
  // list is searched.
  EXPECT_TRUE(allocator.owns(whole, DataAllocator::kPoolWords));
}

TEST(DataAllocator, CallbacksForwardToTheAllocator) {
  ObjectRef<DataAllocator> allocator(new DataAllocator);
  uint32_t* block = DataAllocator::allocateCallback(6, allocator.get());
  DataAllocator::allocateCallback(2, allocator.get());
  DataAllocator::deallocateCallback(block, 6, allocator.get());
  EXPECT_EQ(allocator->freeBlocks(3), 1U);
  EXPECT_EQ(allocator->allocate(6), block);
}

// Random allocation and release against a shadow of the live blocks: live blocks never overlap
// and keep their contents.
TEST(DataAllocator, LiveBlocksNeverOverlapUnderRandomUse) {
  DataAllocator allocator;
  // The fixed seed repeats the same sequence on every run.
  std::mt19937 random(5);
  struct Live {
    uint32_t* block;
    size_t n;
    uint32_t stamp;
  };
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    // Allocates in about two steps of three, so the live set grows. Testing for an empty set first
    // also keeps the modulus below from being zero.
    if (live.empty() || random() % 3 != 0) {
      const size_t n = 1 + random() % 40;
      uint32_t* block = allocator.allocate(n);
      const uint32_t stamp = random();
      for (size_t i = 0; i < n; ++i) block[i] = stamp;
      live.push_back({block, n, stamp});
    } else {
      const size_t at = random() % live.size();
      // A copy, because the slot is overwritten by the last entry when the victim is removed.
      const Live victim = live[at];
      for (size_t i = 0; i < victim.n; ++i) ASSERT_EQ(victim.block[i], victim.stamp);
      allocator.deallocate(victim.block, victim.n);
      live[at] = live.back();
      live.pop_back();
    }
  }
  std::map<uintptr_t, uintptr_t> ranges;
  for (const Live& l : live) {
    for (size_t i = 0; i < l.n; ++i) ASSERT_EQ(l.block[i], l.stamp);
    const auto start = reinterpret_cast<uintptr_t>(l.block);
    // Uses the rounded size, so an overlap with the padding counts too: n = 5 occupies 24 bytes,
    // not 20.
    ranges[start] = start + 8 * ((l.n + 1) / 2);
    EXPECT_TRUE(allocator.owns(l.block, (l.n + 1) / 2));
  }
  uintptr_t previousEnd = 0;
  for (const auto& [start, end] : ranges) {
    // The map is sorted by start address, so comparing each range with the one before it finds any
    // overlap.
    ASSERT_GE(start, previousEnd);
    previousEnd = end;
  }
}

}  // namespace

TEST(DataAllocator, StatisticsCountPoolsRestAndFreeLists) {
  DataAllocator allocator;
  uint32_t* blocks[4];
  for (uint32_t*& block : blocks) block = allocator.allocate(4);
  allocator.deallocate(blocks[0], 4);
  // The last two blocks stay live, so neither freed block touches the bump end and both reach list
  // 2. Four blocks of 16 bytes leave 32768 - 64 = 32704 bytes of rest.
  allocator.deallocate(blocks[1], 4);

  std::ostringstream out;
  allocator.printStats(out);
  EXPECT_EQ(out.str(),
            "DataAllocator stats: 1 pools allocated\n"
            "Total memory             : 32768B\t= 32.0kB\n"
            "Memory allocated         : 32B\n"
            "Available in current pool: 32704B\t= 31.9kB\n"
            "Deallocated available    : 32B\n"
            "Details of deallocated memory: [2]=32B\n");

  char* text = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  DataAllocator::printStatsToFile(allocator, file);
  // Closing the stream brings text and size up to date; the buffer then belongs to the caller, who
  // must free it.
  std::fclose(file);
  EXPECT_EQ(std::string(text, size), out.str());
  std::free(text);
}
