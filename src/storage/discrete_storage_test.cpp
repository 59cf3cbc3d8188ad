// Round trips through both discrete stores: whatever is stored reads back equal, equal values
// under equal hashes share one handle, and the equality tests tell stored values apart.

#include "storage/discrete_storage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "storage/storage_test_support.h"

namespace storage {

// Test names show a store type by its number.
void PrintTo(DiscreteStorageType type, std::ostream* out) { *out << static_cast<int32_t>(type); }

}  // namespace storage

namespace {

using storage::DiscreteStorage;
using storage::Handle;
using storage_test::FakeLocationTable;
using storage_test::hashOf;
using storage_test::RandomVectors;

// Runs each TEST_P below once per store type, with a fresh allocator and an empty store every
// time, so no test sees values another one stored.
class DiscreteStorageTest : public ::testing::TestWithParam<storage::DiscreteStorageType> {
 protected:
  DiscreteStorageTest()
      : allocator(new base::DataAllocator),
        store(DiscreteStorage::create(allocator.get(), 0, GetParam())) {}

  // Declared before the store because members are initialised in declaration order and the store
  // is created from allocator.get().
  ObjectRef<base::DataAllocator> allocator;
  ObjectRef<DiscreteStorage> store;
};

// Lengths around every threshold of the forms (packed below 24, count in the info word up to
// 2047) and value widths from one bit to a whole word.
const uint32_t kLengths[] = {1, 2, 3, 5, 6, 7, 12, 13, 23, 24, 25, 100, 2047, 2048, 3000};
// Paired with the 15 lengths, these 11 widths give 165 vectors per store.
const uint32_t kBits[] = {1, 2, 3, 4, 8, 9, 16, 17, 26, 27, 32};

TEST_P(DiscreteStorageTest, IntegerVectorsReadBackEqual) {
  RandomVectors random(1);
  for (uint32_t length : kLengths) {
    for (uint32_t bits : kBits) {
      SCOPED_TRACE("length " + std::to_string(length) + ", bits " + std::to_string(bits));
      const std::vector<int32_t> v = random.integers(length, bits);
      const Handle h = store->storeInts(v.data(), length, hashOf(v));
      // Every length here is at least 1, and 0 is reserved for the empty vector.
      ASSERT_NE(h, 0u);
      // One element more than is stored, filled with a marker, so that a write past the count
      // shows up as a changed last element.
      std::vector<int32_t> back(length + 1, 12345);
      EXPECT_EQ(store->readInts(back.data(), h), length);
      EXPECT_EQ(std::vector<int32_t>(back.begin(), back.begin() + length), v);
      EXPECT_EQ(back[length], 12345) << "read past the stored count";
      EXPECT_EQ(store->size(h), length);
      EXPECT_TRUE(store->equalsInts(v.data(), length, h));
      // The shorter vector is a prefix of the stored one, so only the count can tell them apart.
      // At length 1 this compares an empty vector with a non-null handle.
      EXPECT_FALSE(store->equalsInts(v.data(), length - 1, h));
      std::vector<int32_t> changed = v;
      // Flips the lowest bit of the middle element, the smallest possible difference: index 2 for
      // length 5, index 0 for length 1.
      changed[length / 2] ^= 1;
      EXPECT_FALSE(store->equalsInts(changed.data(), length, h));
      EXPECT_EQ(store->storeInts(v.data(), length, hashOf(v)), h);
    }
  }
}

TEST_P(DiscreteStorageTest, DistinctVectorsGetDistinctHandles) {
  RandomVectors random(2);
  std::vector<std::vector<int32_t>> vectors;
  std::vector<Handle> handles;
  // Short vectors of narrow values make repeats likely, so the comparison below meets equal pairs
  // as well as different ones.
  for (int round = 0; round < 400; ++round) {
    const uint32_t length = random.uniform(1, 30);
    std::vector<int32_t> v = random.integers(length, random.uniform(1, 12));
    // Storing and hashing must come before the move below, after which the contents of v can no
    // longer be relied on.
    handles.push_back(store->storeInts(v.data(), length, hashOf(v)));
    vectors.push_back(std::move(v));
  }
  for (size_t i = 0; i < vectors.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      // Checks both directions at once: equal vectors must share a handle and different vectors
      // must not. With 400 vectors and j < i, each of the 79800 pairs is compared once.
      EXPECT_EQ(handles[i] == handles[j], vectors[i] == vectors[j]) << i << " " << j;
    }
  }
}

TEST_P(DiscreteStorageTest, PointerArraysReadBackEqual) {
  RandomVectors random(3);
  FakeLocationTable table;
  // The first six limits are the largest numbers of 1, 2, 4, 8, 16 and 22 bits; 1u << 22 is the
  // first one that needs 23 bits.
  const uint32_t kLimits[] = {1, 3, 15, 255, 65535, (1u << 22) - 1, 1u << 22, 50000000};
  for (uint32_t length : kLengths) {
    for (uint32_t limit : kLimits) {
      for (bool stepwise : {false, true}) {
        SCOPED_TRACE("length " + std::to_string(length) + ", limit " + std::to_string(limit) +
                     (stepwise ? ", stepwise" : ""));
        const std::vector<Location*> p = table.pointers(random.indices(length, limit, stepwise));
        // The same base must go to every later call with this handle, because the store keeps
        // record indices and rebuilds the pointers from it.
        const Handle h = store->storePointers(p.data(), length, hashOf(p), table.base());
        std::vector<Location*> back(length);
        EXPECT_EQ(store->readPointers(back.data(), h, table.base()), length);
        EXPECT_EQ(back, p);
        EXPECT_TRUE(store->equalsPointers(p.data(), length, table.base(), h));
        std::vector<Location*> changed = p;
        // Picks record 1 when the array already starts with record 0, and record 0 otherwise, so
        // the changed array differs from p whatever index was drawn.
        changed[0] = changed[0] == table.at(0) ? table.at(1) : table.at(0);
        EXPECT_FALSE(store->equalsPointers(changed.data(), length, table.base(), h));
        EXPECT_EQ(store->storePointers(p.data(), length, hashOf(p), table.base()), h);
      }
    }
  }
}

TEST_P(DiscreteStorageTest, MaskedVectorsReadBackAtTheSelectedPositions) {
  RandomVectors random(4);
  for (uint32_t n : {1u, 5u, 31u, 32u, 33u, 70u, 200u}) {
    for (uint32_t percent : {0u, 5u, 50u, 100u}) {
      for (uint32_t bits : {1u, 2u, 4u, 8u, 20u, 32u}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", percent " + std::to_string(percent) + ", bits " +
                     std::to_string(bits));
        const std::vector<int32_t> dense = random.integers(n, bits);
        const std::vector<uint32_t> mask = random.mask(n, percent);
        const auto words = static_cast<uint32_t>(mask.size());
        uint32_t selected = 0;
        // Worked out here bit by bit, independently of the store: position 33, for example, is bit
        // 1 of mask word 1. Unselected positions stay 0, as readMasked must write them.
        std::vector<int32_t> expected(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
          if ((mask[i / 32] >> (i % 32)) & 1) {
            expected[i] = dense[i];
            ++selected;
          }
        }
        const Handle h = store->storeMasked(dense.data(), n, mask.data(), words, hashOf(dense));
        // Handle 0 must appear exactly when the mask selects nothing; selected values that all
        // happen to be 0 still need a real handle.
        EXPECT_EQ(h == 0, selected == 0);
        // The filler 777 shows whether readMasked really writes 0 at unselected positions instead
        // of leaving them alone.
        std::vector<int32_t> back(n, 777);
        EXPECT_EQ(store->readMasked(back.data(), n, h, mask.data()), selected);
        EXPECT_EQ(back, expected);
        EXPECT_EQ(store->size(h), selected);
        EXPECT_TRUE(store->equalsMasked(dense.data(), n, h, mask.data(), words));
        // With nothing selected there is no position to change, the copy would equal the original
        // and the EXPECT_FALSE below would fail.
        if (selected > 0) {
          std::vector<int32_t> changed = dense;
          for (uint32_t i = 0; i < n; ++i) {
            if ((mask[i / 32] >> (i % 32)) & 1) {
              // Changes the first selected position only, turning 0 into 1 and anything else into
              // 0, so the new value is sure to differ.
              changed[i] = changed[i] == 0 ? 1 : 0;
              break;
            }
          }
          EXPECT_FALSE(store->equalsMasked(changed.data(), n, h, mask.data(), words));
        }
      }
    }
  }
}

TEST_P(DiscreteStorageTest, MaskBitsBeyondTheLengthAreIgnored) {
  const std::vector<int32_t> dense = {5, 6, 7};
  const uint32_t mask[2] = {0xFFFFFFF9u, 0xFFFFFFFFu};  // positions 0, 3, 4, ... selected
  const Handle h = store->storeMasked(dense.data(), 3, mask, 2, hashOf(dense));
  // Of the 62 set mask bits only bit 0 lies below n = 3, since bits 1 and 2 are clear. The whole
  // second word is out of range although maskWords counts it.
  EXPECT_EQ(store->size(h), 1u);
  int32_t back[3] = {9, 9, 9};
  EXPECT_EQ(store->readMasked(back, 3, h, mask), 1u);
  EXPECT_EQ(back[0], 5);
  EXPECT_EQ(back[1], 0);
  EXPECT_EQ(back[2], 0);
  EXPECT_TRUE(store->equalsMasked(dense.data(), 3, h, mask, 2));
}

TEST_P(DiscreteStorageTest, EmptyValuesAreTheNullHandle) {
  const uint32_t noBit[1] = {0};
  const int32_t dense[4] = {1, 2, 3, 4};
  EXPECT_EQ(store->storeInts(dense, 0, 0), 0u);
  // Null pointers are acceptable here because a count of 0 leaves nothing to read through them.
  EXPECT_EQ(store->storePointers(nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(store->storeMasked(dense, 4, noBit, 1, 0), 0u);
  EXPECT_EQ(store->size(0), 0u);
  EXPECT_TRUE(store->equalsInts(dense, 0, 0));
  EXPECT_FALSE(store->equalsInts(dense, 1, 0));
  EXPECT_TRUE(store->equalsPointers(nullptr, 0, nullptr, 0));
  EXPECT_TRUE(store->equalsMasked(dense, 4, 0, noBit, 1));
  int32_t back[4] = {9, 9, 9, 9};
  // The two reads treat handle 0 differently: readInts writes nothing, so the 9 survives, while
  // readMasked still fills all n positions with 0.
  EXPECT_EQ(store->readInts(back, 0), 0u);
  EXPECT_EQ(back[0], 9);
  EXPECT_EQ(store->readMasked(back, 4, 0, noBit), 0u);
  EXPECT_EQ(back[3], 0);
}

TEST_P(DiscreteStorageTest, ReadChainsEntersEveryRecordOfTheStoredChains) {
  // Records 0..5; chains 1 -> 4 -> 5 and 2 -> 3; record 0 alone.
  storage::ChainRecord records[6];
  // Ids start at 10 so that they differ from the record indices; entering a record under its index
  // instead of its id would be noticed.
  for (uint32_t i = 0; i < 6; ++i) records[i] = {10 + i, nullptr};
  records[1].next = &records[4];
  records[4].next = &records[5];
  records[2].next = &records[3];
  FakeLocationTable locations;
  // The starts {1, 2} must enter ids 11, 14, 15, 12 and 13 but not 10. The last case repeats
  // record 0 thirty times, so the same chain is walked again and again.
  for (const std::vector<uint32_t>& starts :
       std::vector<std::vector<uint32_t>>{{1, 2}, {0}, {2, 0, 1}, std::vector<uint32_t>(30, 0)}) {
    // The locations serve only to get the indices into the store; readChains then applies those
    // indices to the separate records array.
    const std::vector<Location*> p = locations.pointers(starts);
    const Handle h = store->storePointers(p.data(), static_cast<uint32_t>(p.size()), hashOf(p),
                                          locations.base());
    std::vector<storage::ChainRecord*> table(16, nullptr);
    store->readChains(table.data(), records, h);
    std::vector<bool> expected(16, false);
    for (uint32_t s : starts) {
      for (storage::ChainRecord* r = &records[s]; r != nullptr; r = r->next) expected[r->id] = true;
    }
    // Covers the whole table, so a record entered under an id that no stored chain reaches fails
    // as well.
    for (uint32_t id = 0; id < 16; ++id) {
      EXPECT_EQ(table[id] != nullptr, expected[id]) << id;
      if (table[id] != nullptr) {
        EXPECT_EQ(table[id]->id, id);
      }
    }
  }
}

TEST_P(DiscreteStorageTest, ClearForgetsTheStoredValues) {
  RandomVectors random(5);
  // Forty full-width values are too many to be packed into the handle. A packed vector would give
  // the same handle again after clear, and the inequality below would not hold.
  const std::vector<int32_t> v = random.integers(40, 32);
  const Handle before = store->storeInts(v.data(), 40, hashOf(v));
  store->clear();
  const Handle after = store->storeInts(v.data(), 40, hashOf(v));
  EXPECT_NE(after, before) << "the old entry should no longer be found";
  std::vector<int32_t> back(40);
  store->readInts(back.data(), after);
  EXPECT_EQ(back, v);
}

TEST_P(DiscreteStorageTest, ReleaseKeepsTheValue) {
  const std::vector<int32_t> v = {100000, -3, 7,  1 << 30, 5,  6,  7,  8,  9,  10, 11, 12, 13,
                                  14,     15, 16, 17,      18, 19, 20, 21, 22, 23, 24, 25};
  const auto n = static_cast<uint32_t>(v.size());
  const Handle h = store->storeInts(v.data(), n, hashOf(v));
  // Released twice although stored once: surplus releases must not disturb the value or keep a
  // later store call from finding it.
  store->release(h);
  store->release(h);
  EXPECT_TRUE(store->equalsInts(v.data(), n, h));
  EXPECT_EQ(store->storeInts(v.data(), n, hashOf(v)), h);
}

TEST(DiscreteStorageFactory, TypesAndNames) {
  ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
  struct Case {
    int32_t type;
    const char* name;
    bool compress;
  };
  const Case cases[] = {{0, "Copy integers", false},
                        {1, "Compress integers", true},
                        {2, "Copy integers", false},
                        {-1, "Copy integers", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The cast is valid for 2 and -1 too, because the enumeration has a fixed underlying type of
    // int32_t.
    const auto type = static_cast<storage::DiscreteStorageType>(c.type);
    EXPECT_STREQ(DiscreteStorage::typeName(type), c.name);
    ObjectRef<DiscreteStorage> store(DiscreteStorage::create(allocator.get(), 0, type));
    const int32_t zeros[3] = {0, 0, 0};
    // Only the compressing store packs a uniform vector into the handle.
    EXPECT_EQ(store->storeInts(zeros, 3, 0) == 3 * 4 + 1, c.compress);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothStores, DiscreteStorageTest,
    ::testing::Values(storage::DiscreteStorageType::kCopy, storage::DiscreteStorageType::kCompress),
    [](const ::testing::TestParamInfo<storage::DiscreteStorageType>& paramInfo) {
      // Names the instances by store; without this function gtest would number them 0 and 1.
      return std::string(paramInfo.param == storage::DiscreteStorageType::kCompress ? "Compress"
                                                                                    : "Copy");
    });

}  // namespace
