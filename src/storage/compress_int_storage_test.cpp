/*
 * Pins the encoding down to the bit: the tests store a vector, look at the handle or the block's
 * info word to see which form was chosen, and read the values back. Many cases sit right at the
 * limit of a form, so moving a limit in the encoder shows up as another form or width. Integer
 * vectors come first, then pointer arrays, then masked vectors, where values outside the mask
 * influence the form.
 */
#include "storage/compress_int_storage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/storage_test_support.h"

namespace {

using storage::CompressIntStorage;
using storage::Handle;
using storage_test::FakeLocationTable;
using storage_test::hashOf;

// The low two bits of a handle, and for packed handles the field width exponent and the count.
uint32_t form(Handle h) { return static_cast<uint32_t>(h) & 3; }
uint32_t packedWidth(Handle h) { return (static_cast<uint32_t>(h) >> 2) & 3; }
// Gives 0 for the single-value form, whose count bits are clear.
uint32_t packedCount(Handle h) {
  const uint32_t b = packedWidth(h);
  return (static_cast<uint32_t>(h) >> 4) & ((1u << (5 - b)) - 1);
}
// The width code of a block handle.
uint32_t blockWidth(Handle h) { return *reinterpret_cast<const uint32_t*>(h) & 7; }

class CompressIntStorageTest : public ::testing::Test {
 protected:
  Handle storeInts(const std::vector<int32_t>& v) {
    return store->storeInts(v.data(), static_cast<uint32_t>(v.size()), hashOf(v));
  }
  // The buffer is sized from the handle, so a wrong stored count also fails the comparison with
  // the original vector.
  std::vector<int32_t> readInts(Handle h) {
    std::vector<int32_t> back(store->size(h));
    store->readInts(back.data(), h);
    return back;
  }

  // Must stay before store, whose initializer uses it: members are built in declaration order and
  // destroyed in reverse.
  ObjectRef<base::DataAllocator> allocator{new base::DataAllocator};
  ObjectRef<CompressIntStorage> store{new CompressIntStorage(allocator.get(), 0)};
};

TEST_F(CompressIntStorageTest, UniformVectorsAreConstantHandles) {
  // Measured once the store exists, so a later difference can come only from the calls below.
  const size_t rest = allocator->currentPoolRest();
  EXPECT_EQ(storeInts(std::vector<int32_t>(1000, 0)), 4001u);
  EXPECT_EQ(storeInts(std::vector<int32_t>(1000, -1)), 0x80000000u | 4001u);
  EXPECT_EQ(readInts(0x80000000u | 4001u), std::vector<int32_t>(1000, -1));
  EXPECT_EQ(store->entryCount(), 0u);
  EXPECT_EQ(allocator->currentPoolRest(), rest) << "constant handles take no memory";
}

TEST_F(CompressIntStorageTest, SingleValues) {
  const Handle h = storeInts({-5});
  EXPECT_EQ(h, static_cast<Handle>(static_cast<intptr_t>((-5 * 64) | 0x0E)));
  EXPECT_EQ(readInts(h), std::vector<int32_t>{-5});
  const int32_t minusFive = -5;
  EXPECT_TRUE(store->equalsInts(&minusFive, 1, h));
  const int32_t five = 5;
  EXPECT_FALSE(store->equalsInts(&five, 1, h));
  // The largest magnitudes of the single-value form, and the first that does not fit.
  EXPECT_EQ(form(storeInts({(1 << 25) - 1})), 2u);
  EXPECT_EQ(form(storeInts({-(1 << 25)})), 2u);
  const Handle big = storeInts({1 << 25});
  EXPECT_EQ(form(big), 0u);
  // 2^25 exceeds 0x7FFF, so its block needs 32-bit fields. The negative -(2^25) above still fits a
  // handle because its magnitude counts as 2^25 - 1.
  EXPECT_EQ(blockWidth(big), 5u);
  EXPECT_EQ(readInts(big), std::vector<int32_t>{1 << 25});
}

TEST_F(CompressIntStorageTest, PackedIntegerForms) {
  struct Case {
    std::vector<int32_t> values;
    uint32_t width;  // exponent b: fields of 2^b bits
  };
  // The first four vectors are short; the last four fill their width to the largest count, with
  // 23, 12, 6 and 3 fields.
  const Case cases[] = {
      {{0, -1, 0}, 0},
      {{1, -2}, 1},
      {{7, -8, 3}, 2},
      {{100, -100}, 3},
      {{0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0}, 0},
      {{1, -2, 1, 0, 1, -2, 1, 0, 1, -2, 1, 0}, 1},
      {{7, -8, 3, 7, -8, 3}, 2},
      {{127, -128, 0}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    const Handle h = storeInts(c.values);
    EXPECT_EQ(form(h), 2u);
    EXPECT_EQ(packedWidth(h), c.width);
    EXPECT_EQ(packedCount(h), c.values.size());
    // Packed handles are built in an unsigned 32-bit word, so the upper half stays clear even with
    // negative fields.
    EXPECT_EQ(h >> 32, 0u);
    EXPECT_EQ(readInts(h), c.values);
  }
  EXPECT_EQ(store->entryCount(), 0u);
}

TEST_F(CompressIntStorageTest, BlocksTakeTheNarrowestWidth) {
  struct Case {
    std::vector<int32_t> values;
    uint32_t code;  // fields of 2^code bits
  };
  // 24 values are one more than one-bit packing takes, and the mix of 0 and -1 rules out the
  // constant form.
  std::vector<int32_t> alternating(24);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 == 0 ? 0 : -1;
  // The signed ranges are uneven: -128 fits 8 bits while 128 needs 16, and -32768 fits 16 bits
  // while 32768 needs 32.
  const Case cases[] = {
      {alternating, 1},
      {std::vector<int32_t>(13, 1), 1},  // too long for 2-bit packing
      {{7, -8, 3, 1, 2, 3, 4}, 2},       // too long for 4-bit packing
      {{127, -128, 0, 5}, 3},
      {{128, 0}, 4},
      {{-32768, 32767, 3}, 4},
      {{32768, 0}, 5},
      {{INT32_MIN, INT32_MAX}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    const Handle h = storeInts(c.values);
    ASSERT_EQ(form(h), 0u);
    EXPECT_EQ(blockWidth(h), c.code);
    EXPECT_EQ(readInts(h), c.values);
  }
}

TEST_F(CompressIntStorageTest, BlockCountsAbove2047GetTheirOwnWord) {
  std::vector<int32_t> v(3000);
  // The values run from -2 to 2 and their magnitudes OR to 3, hence 4-bit fields.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(i % 5) - 2;
  const Handle h = storeInts(v);
  const auto* info = reinterpret_cast<const uint32_t*>(h);
  // Only the low 16 bits are compared, since the upper half comes from the hash.
  EXPECT_EQ(info[0] & 0xFFFF, 8u | 2u) << "own count word, 4-bit fields, count bits clear";
  EXPECT_EQ(info[1], 3000u);
  EXPECT_EQ(readInts(h), v);
  // 2047 is the largest count the info word itself can hold.
  std::vector<int32_t> shorter(2047, 3);
  shorter[0] = 2;
  const Handle s = storeInts(shorter);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(s) & 0xFFFF, (2047u << 5) | 2u);
}

TEST_F(CompressIntStorageTest, PointerArraysChooseDifferencesWhenNarrower) {
  FakeLocationTable table;
  struct Case {
    std::vector<uint32_t> indices;
    uint32_t form;
    uint32_t width;
  };
  // For {2, 0} the step is 0 - 2, which wraps to 0xFFFFFFFE and loses against the plain OR of 2.
  // The width 3 expected for {5} is no field width but the b that the single-value tag carries.
  const Case cases[] = {
      {{0, 1, 2}, 3, 0},         // differences 0, 1, 1
      {{2, 0}, 2, 1},            // differences wrap: plain indices
      {{5}, 2, 3},               // single index
      {{10, 11, 13, 14}, 3, 2},  // differences 10, 1, 2, 1: D = 11 < P = 15
      {{1, 0, 1, 1}, 2, 0},      // P = 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.indices));
    const std::vector<Location*> p = table.pointers(c.indices);
    const auto n = static_cast<uint32_t>(p.size());
    const Handle h = store->storePointers(p.data(), n, hashOf(p), table.base());
    EXPECT_EQ(form(h), c.form);
    EXPECT_EQ(packedWidth(h), c.width);
    std::vector<Location*> back(n);
    EXPECT_EQ(store->readPointers(back.data(), h, table.base()), n);
    EXPECT_EQ(back, p);
  }
  // The last index that fits the single-value form; one more goes to a block. The hash can be 0
  // because this form ignores it.
  const std::vector<Location*> single = table.pointers({(1u << 22) - 1});
  EXPECT_EQ(store->storePointers(single.data(), 1, 0, table.base()),
            (((1u << 22) - 1) << 6) | 0x0Eu);
  const std::vector<Location*> large = table.pointers({1u << 22});
  EXPECT_EQ(form(store->storePointers(large.data(), 1, 0, table.base())), 0u);
}

TEST_F(CompressIntStorageTest, PointerBlocksStoreDifferencesBelowTheirWidth) {
  FakeLocationTable table;
  struct Case {
    const char* name;
    std::vector<uint32_t> indices;
    uint32_t infoBits;  // bits 0-4: difference flag and width code
  };
  std::vector<uint32_t> stepwise(40), wide(40), scattered(40);
  for (uint32_t i = 0; i < 40; ++i) {
    stepwise[i] = 1000 + 3 * i;  // D = 1000 | 3 < P: differences in 16-bit fields
    wide[i] = i * 70001;         // D = 70001 < P, too wide for 16 bits: plain 32-bit indices
    scattered[i] = (i * 7919) % 200000;  // steps wrap: plain indices in 32-bit fields
  }
  // Forty indices are too many to pack. The wide case expects the difference flag together with
  // code 5, so reading it back correctly shows that the flag is ignored at full width. In
  // scattered the index drops from 197975 to 5894 at i = 26, which gives the wrapped step.
  const Case cases[] = {
      {"stepwise", stepwise, 16 | 4}, {"wide steps", wide, 16 | 5}, {"scattered", scattered, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Location*> p = table.pointers(c.indices);
    const Handle h = store->storePointers(p.data(), 40, hashOf(p), table.base());
    ASSERT_EQ(form(h), 0u);
    // Bits 5 and up hold the count and part of the hash, so they are masked off.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(h) & 0x1F, c.infoBits);
    std::vector<Location*> back(40);
    store->readPointers(back.data(), h, table.base());
    EXPECT_EQ(back, p);
    EXPECT_TRUE(store->equalsPointers(p.data(), 40, table.base(), h));
  }
}

TEST_F(CompressIntStorageTest, MaskedConstantFormComparesEveryDenseValue) {
  const uint32_t mask[1] = {0b0101};
  const std::vector<int32_t> zeros = {0, 0, 0, 0};
  const Handle h = store->storeMasked(zeros.data(), 4, mask, 1, hashOf(zeros));
  // Mask 0b0101 selects places 0 and 2, so the count is 2 and the handle is 9.
  EXPECT_EQ(h, 2u * 4 + 1);
  EXPECT_TRUE(store->equalsMasked(zeros.data(), 4, h, mask, 1));
  // Storing {0, 9, 0, 0} under this mask would not give the constant form.
  const std::vector<int32_t> other = {0, 9, 0, 0};
  EXPECT_FALSE(store->equalsMasked(other.data(), 4, h, mask, 1));
  // The unselected 9 raises the magnitude to 9, so the two selected zeros are packed in 8-bit
  // fields: 2 + 12 + 32 = 46 instead of 9.
  EXPECT_NE(store->storeMasked(other.data(), 4, mask, 1, hashOf(other)), h);

  const std::vector<int32_t> minusOnes = {-1, -1, -1, -1};
  const Handle m = store->storeMasked(minusOnes.data(), 4, mask, 1, hashOf(minusOnes));
  // Filled with 5 so that the zeros expected at unselected places must come from readMasked.
  std::vector<int32_t> back(4, 5);
  EXPECT_EQ(store->readMasked(back.data(), 4, m, mask), 2u);
  EXPECT_EQ(back, (std::vector<int32_t>{-1, 0, -1, 0}));
}

TEST_F(CompressIntStorageTest, MaskedSingleValueSitsAtTheSelectedPosition) {
  const uint32_t mask[1] = {0b1000};
  const std::vector<int32_t> dense = {50, 60, 70, -80, 90};
  const Handle h = store->storeMasked(dense.data(), 5, mask, 1, hashOf(dense));
  // The count that matters is that of the selected values, here one; the dense magnitudes OR to
  // 127, well below the single-value limit.
  EXPECT_EQ(form(h), 2u);
  EXPECT_EQ(packedCount(h), 0u);
  std::vector<int32_t> back(5, 1);
  EXPECT_EQ(store->readMasked(back.data(), 5, h, mask), 1u);
  EXPECT_EQ(back, (std::vector<int32_t>{0, 0, 0, -80, 0}));
  EXPECT_TRUE(store->equalsMasked(dense.data(), 5, h, mask, 1));
}

}  // namespace
