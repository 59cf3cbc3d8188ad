/*
 * Checks the store through its calls and, by way of the handle, the raw words of its entries.
 * Several tests hand in hashes of their own choosing to steer where entries land. The growth tests
 * store distinct vectors and watch the bucket mask just before and after each doubling.
 */
#include "storage/copy_int_storage.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/storage_test_support.h"

namespace {

using storage::CopyIntStorage;
using storage::Handle;
using storage_test::hashOf;

class CopyIntStorageTest : public ::testing::Test {
 protected:
  ObjectRef<base::DataAllocator> allocator{new base::DataAllocator};
  ObjectRef<CopyIntStorage> store{new CopyIntStorage(allocator.get(), 0)};
};

TEST_F(CopyIntStorageTest, EntryLayoutKeepsCountAndUpperHashInTheInfoWord) {
  const std::vector<int32_t> v = {4, -5, 6};
  const Handle h = store->storeInts(v.data(), 3, 0xABCD1234u);
  const auto* info = reinterpret_cast<const uint32_t*>(h);
  // The upper hash half 0xABCD joins count 3; the low half 0x1234 only picks the bucket.
  EXPECT_EQ(info[0], 0xABCD0003u);
  EXPECT_EQ(static_cast<int32_t>(info[1]), 4);
  EXPECT_EQ(static_cast<int32_t>(info[3]), 6);
}

TEST_F(CopyIntStorageTest, CountsAbove0x7FFFGetTheirOwnWord) {
  // 0x8005 values are too many for the 15-bit count, and enough for readInts to take the memcpy
  // path.
  std::vector<int32_t> v(0x8000 + 5);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(i * 7919);
  const auto n = static_cast<uint32_t>(v.size());
  const Handle h = store->storeInts(v.data(), n, 0x12340000u);
  const auto* info = reinterpret_cast<const uint32_t*>(h);
  EXPECT_EQ(info[0], 0x12348000u);
  EXPECT_EQ(info[1], n);
  std::vector<int32_t> back(n);
  EXPECT_EQ(store->readInts(back.data(), h), n);
  EXPECT_EQ(back, v);
  EXPECT_EQ(store->storeInts(v.data(), n, 0x12340000u), h);
  // A vector of the same length that differs only in its last value is another entry.
  v.back() += 1;
  // Hash, info word and count all match here, so only comparing the values up to the last one
  // tells the two apart.
  EXPECT_NE(store->storeInts(v.data(), n, 0x12340000u), h);
}

TEST_F(CopyIntStorageTest, AStoreIsClearedAndFilledBeforeAndAfterItsFirstEntry) {
  const std::vector<int32_t> v = {7, 8};
  store->clear();  // no table yet
  const Handle h = store->storeInts(v.data(), 2, 0x00050000u);
  EXPECT_EQ(store->storeInts(v.data(), 2, 0x00050000u), h);
  store->clear();
  EXPECT_EQ(store->entryCount(), 0u);
  EXPECT_TRUE(store->equalsInts(v.data(), 2, store->storeInts(v.data(), 2, 0x00050000u)));
  EXPECT_EQ(store->entryCount(), 1u);
}

TEST_F(CopyIntStorageTest, TheSameVectorUnderAnotherHashIsStoredAgain) {
  const std::vector<int32_t> v = {1, 2, 3};
  // Both hashes end in 0x0000 and fall into bucket 0, so the info words alone keep the entries
  // apart.
  const Handle a = store->storeInts(v.data(), 3, 0x00010000u);
  const Handle b = store->storeInts(v.data(), 3, 0x00020000u);
  EXPECT_NE(a, b);
  EXPECT_EQ(store->entryCount(), 2u);
  EXPECT_EQ(store->storeInts(v.data(), 3, 0x00020000u), b);
}

TEST_F(CopyIntStorageTest, TableDoublesOnThe65536thEntryAndKeepsEveryEntry) {
  std::vector<Handle> handles;
  for (int32_t i = 0; i < 65536; ++i) {
    // The table holds 65535 entries at this point, which is not yet more than the mask 0xFFFF.
    if (i == 65535) {
      EXPECT_EQ(store->bucketMask(), 0xFFFFu);
    }
    const std::vector<int32_t> v = {i, i * 3};
    handles.push_back(store->storeInts(v.data(), 2, hashOf(v)));
  }
  EXPECT_EQ(store->bucketMask(), 0x1FFFFu);
  EXPECT_EQ(store->entryCount(), 65536u);
  // Storing again must find the old entries in their split chains and return the same handles.
  for (int32_t i = 0; i < 65536; i += 97) {
    const std::vector<int32_t> v = {i, i * 3};
    EXPECT_EQ(store->storeInts(v.data(), 2, hashOf(v)), handles[i]);
  }
}

TEST_F(CopyIntStorageTest, AGrowthShiftDoublesAtAFractionOfTheBucketCount) {
  // Shift 4: the table doubles once its entries outnumber a sixteenth of its buckets.
  ObjectRef<CopyIntStorage> sparse(new CopyIntStorage(allocator.get(), 4));
  for (int32_t i = 0; i < 8192; ++i) {
    // The checks run before value i is stored. 0xFFFF >> 4 is 4095, so the 4096th entry doubles
    // the table; 0x1FFFF >> 4 is 8191, so the 8192nd doubles it again.
    if (i == 4095) {
      EXPECT_EQ(sparse->bucketMask(), 0xFFFFu);
    }
    if (i == 4096) {
      EXPECT_EQ(sparse->bucketMask(), 0x1FFFFu);
    }
    if (i == 8191) {
      EXPECT_EQ(sparse->bucketMask(), 0x1FFFFu);
    }
    sparse->storeInts(&i, 1, static_cast<uint32_t>(i) * 0x9E3779B9u);
  }
  EXPECT_EQ(sparse->bucketMask(), 0x3FFFFu);
}

}  // namespace
