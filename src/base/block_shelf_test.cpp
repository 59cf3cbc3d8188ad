#include "base/block_shelf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Each test has a shelf of its own (its own element type or block size), so that no other test's
// blocks are on it.
struct DirtyHeads {};
struct KeptHeads {};

TEST(BucketShelf, AnArrayGivenBackComesBackWithEveryHeadNull) {
  using Shelf = base::BucketShelf<DirtyHeads*, 1024>;
  DirtyHeads marker;
  DirtyHeads** first = Shelf::take();
  ASSERT_TRUE(std::all_of(first, first + 1024, [](DirtyHeads* h) { return h == nullptr; }));
  std::fill(first, first + 1024, &marker);
  Shelf::giveBack(first, 1024);
  DirtyHeads** second = Shelf::take();
  EXPECT_EQ(second, first) << "the kept array is handed out again";
  EXPECT_TRUE(std::all_of(second, second + 1024, [](DirtyHeads* h) { return h == nullptr; }));
  Shelf::giveBack(second, 1024);
  Shelf::giveBack(nullptr, 1024);  // a store that never held an entry has no array
}

// A few arrays wait on the shelf; the ones given back beyond them are freed, and so is an array
// of another size (a grown table), which the next take never hands out.
TEST(BucketShelf, KeepsAFewArraysOfItsSizeOnly) {
  using Shelf = base::BucketShelf<KeptHeads*, 256>;
  std::vector<KeptHeads**> given;
  for (int i = 0; i < 6; ++i) given.push_back(Shelf::take());
  for (KeptHeads** array : given) Shelf::giveBack(array, 256);
  Shelf::giveBack(new KeptHeads*[512](), 512);
  std::set<KeptHeads**> taken;
  for (int i = 0; i < 4; ++i) taken.insert(Shelf::take());
  EXPECT_EQ(taken.size(), 4u);
  for (KeptHeads** array : taken) {
    EXPECT_NE(std::find(given.begin(), given.end(), array), given.end());
  }
  for (KeptHeads** array : taken) Shelf::giveBack(array, 256);
}

TEST(MallocShelf, ABlockOfItsSizeIsKeptAndOneOfAnotherIsFreed) {
  using Shelf = base::MallocShelf<4104>;
  void* block = Shelf::take();
  std::memset(block, 0x5A, 4104);
  Shelf::giveBack(block, 4104);
  EXPECT_EQ(Shelf::take(), block);
  // The block grows as an arena grows; the grown block is freed, not shelved.
  void* grown = std::realloc(block, 8192);
  ASSERT_NE(grown, nullptr);
  Shelf::giveBack(grown, 8192);
  Shelf::giveBack(nullptr, 0);
}

}  // namespace
