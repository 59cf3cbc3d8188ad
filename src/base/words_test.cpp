/*
 * Checks the word routines against the standard library, plain loops and hand-worked values. Array
 * lengths run past two blocks of eight words, so the head loop and the block loop meet each
 * remainder. Guard words and marked table entries reveal writes outside the intended places. The
 * random inputs come from fixed seeds, so a failure can be repeated.
 */
#include "base/words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

TEST(Words, CopyAndFillEveryLength) {
  // Lengths around the eight-word step exercise the head and the block loop.
  for (size_t n = 0; n <= 20; ++n) {
    SCOPED_TRACE(n);
    // The copy starts at index 1, which leaves one guard word on each side of the n words.
    std::vector<uint32_t> src(n + 2), dst(n + 2, 0xAAAAAAAAU);
    // The odd multiplier gives a different word for each i, so a copy shifted by one place is
    // noticed.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint32_t>(i * 2654435761U);
    base_copyWords(dst.data() + 1, src.data() + 1, n);
    EXPECT_EQ(dst[0], 0xAAAAAAAAU);
    EXPECT_EQ(dst[n + 1], 0xAAAAAAAAU);
    EXPECT_TRUE(std::equal(dst.begin() + 1, dst.begin() + 1 + n, src.begin() + 1));

    std::vector<uint32_t> fill(n + 1, 7);
    EXPECT_EQ(base_fillWords(fill.data(), n, 9U), fill.data() + n);
    EXPECT_EQ(std::count(fill.begin(), fill.end(), 9U), static_cast<long>(n));
    // The word after the range must keep its 7; a block loop that ran too far would overwrite it.
    EXPECT_EQ(fill[n], 7U);
  }
}

TEST(Words, SignedOverloadsUseTheSameBits) {
  int32_t bounds[10];
  EXPECT_EQ(base_fillWords(bounds, 10, -1), bounds + 10);
  int32_t copy[10];
  base_copyWords(copy, bounds, 10);
  EXPECT_TRUE(base_equalWords(copy, bounds, 10));
  EXPECT_EQ(base_differsFromValue(copy, 10, -1), 0U);
  copy[9] = 1;
  EXPECT_FALSE(base_equalWords(copy, bounds, 10));
  // The nine equal words add nothing to the OR; the last gives 1 XOR 0xFFFFFFFF = 0xFFFFFFFE.
  EXPECT_EQ(base_differsFromValue(copy, 10, -1), 0xFFFFFFFEU);
}

TEST(Words, EqualWordsPointerRules) {
  uint32_t a[3] = {1, 2, 3};
  uint32_t b[3] = {1, 2, 3};
  struct Case {
    const char* name;
    const uint32_t* x;
    const uint32_t* y;
    size_t n;
    bool equal;
  };
  // The pointer rules come before the length: two nulls are equal even for n = 3, as no word is
  // read, while an array and a null differ even for n = 0. The empty ranges start at different
  // values, 1 and 2, which must not matter.
  const Case cases[] = {
      {"two nulls", nullptr, nullptr, 3, true}, {"null and array", nullptr, a, 3, false},
      {"array and null", a, nullptr, 0, false}, {"empty ranges", a, b + 1, 0, true},
      {"same pointer", a, a, 3, true},          {"equal contents", a, b, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base_equalWords(c.x, c.y, c.n), c.equal);
  }
}

TEST(Words, EqualWordsFindsEveryDifference) {
  for (size_t n = 1; n <= 19; ++n) {
    // A single differing word at each position in turn shows that no word is skipped. At n = 19
    // the value comparison takes 3 head words and two blocks.
    for (size_t at = 0; at < n; ++at) {
      std::vector<uint32_t> a(n, 5), b(n, 5);
      b[at] = 6;
      ASSERT_FALSE(base_equalWords(a.data(), b.data(), n)) << n << " " << at;
      ASSERT_NE(base_differsFromValue(b.data(), n, 5), 0U) << n << " " << at;
    }
  }
}

TEST(Words, DiffersFromValue) {
  EXPECT_EQ(base_differsFromValue(nullptr, 0, 42), 0U);
  const uint32_t words[] = {0xF0, 0xF0, 0xF3};
  EXPECT_EQ(base_differsFromValue(words, 2, 0xF0), 0U);
  EXPECT_EQ(base_differsFromValue(words, 3, 0xF0), 0x3U);
}

TEST(Words, BitsToIndexTable) {
  // Bits 1 and 3 are set, so they get the ranks 0 and 1.
  const uint32_t single = 0b1010;
  uint32_t table[32];
  std::fill(std::begin(table), std::end(table), 99U);
  EXPECT_EQ(base_bitsToIndexTable(&single, 1, table), 2U);
  EXPECT_EQ(table[1], 0U);
  EXPECT_EQ(table[3], 1U);
  EXPECT_EQ(table[0], 99U);  // clear bits are not written
  EXPECT_EQ(table[2], 99U);

  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    std::vector<uint32_t> bits(3);
    // The AND of two draws leaves about a quarter of the bits set, which gives many gaps between
    // the ranks.
    for (auto& w : bits) w = random() & random();
    // A rank is at most 95 here, so 1000 marks an entry that was not written.
    std::vector<uint32_t> table2(96, 1000);
    const uint32_t count = base_bitsToIndexTable(bits.data(), bits.size(), table2.data());
    uint32_t rank = 0;
    for (size_t b = 0; b < 96; ++b) {
      if ((bits[b / 32] >> (b % 32)) & 1U) {
        ASSERT_EQ(table2[b], rank++) << b;
      } else {
        ASSERT_EQ(table2[b], 1000U) << b;
      }
    }
    ASSERT_EQ(count, rank);
  }
}

TEST(Words, SortWordsUnsignedOrder) {
  // In signed order 0xFFFFFFFF would be -1 and come first; it has to come last.
  uint32_t words[] = {0xFFFFFFFFU, 3, 0x7FFFFFFFU, 0, 3};
  base_sortWords(words, 5);
  const uint32_t expected[] = {0, 3, 3, 0x7FFFFFFFU, 0xFFFFFFFFU};
  EXPECT_TRUE(std::equal(std::begin(words), std::end(words), std::begin(expected)));
  base_sortWords(nullptr, 0);
  uint32_t one = 5;
  base_sortWords(&one, 1);
  EXPECT_EQ(one, 5U);
}

TEST(Words, SortWordsMatchesStdSort) {
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    const size_t n = random() % 70;
    const uint32_t range = round % 2 == 0 ? 4 : 0xFFFFFFFFU;  // many duplicates, or few
    std::vector<uint32_t> words(n);
    // With range 4 the words are 0 to 3, so the partition loop often meets words equal to the
    // pivot.
    for (auto& w : words) w = range == 0xFFFFFFFFU ? random() : random() % range;
    if (round % 10 == 0) std::sort(words.begin(), words.end());    // sorted input
    // Sorting through reverse iterators leaves the words in descending order.
    if (round % 10 == 1) std::sort(words.rbegin(), words.rend());  // reversed input
    std::vector<uint32_t> expected = words;
    std::sort(expected.begin(), expected.end());
    base_sortWords(words.data(), words.size());
    ASSERT_EQ(words, expected) << "round " << round;
  }
}

TEST(Words, NextDoubleSteps) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1.0 + s rounds above 1.0 once s exceeds half an ulp (2^-53).
  const double up = base_nextDoubleUp(1.0, 1e-20);
  EXPECT_GT(up, 1.0);
  // Repeats the doubling on its own to find the step that the routine must have used. The last
  // step that failed was at most 2^-53, so s ends above 2^-53 and at most at 2^-52.
  double s = 1e-20;
  while (!(1.0 + s > 1.0)) s *= 2;
  EXPECT_EQ(up, 1.0 + s);
  EXPECT_GT(s, std::ldexp(1.0, -53));
  EXPECT_LE(s, std::ldexp(1.0, -52));

  const double down = base_nextDoubleDown(1.0, 1e-20);
  EXPECT_LT(down, 1.0);
  EXPECT_EQ(base_nextDoubleUp(5.0, 0.25), 5.25);  // the first step already moves
  EXPECT_EQ(base_nextDoubleDown(5.0, 0.25), 4.75);
  // Infinities come back unchanged; no step could move them, and the doubling loop would not end.
  EXPECT_EQ(base_nextDoubleUp(inf, 2e-6), inf);
  EXPECT_EQ(base_nextDoubleUp(-inf, 2e-6), -inf);
  EXPECT_EQ(base_nextDoubleDown(inf, 2e-6), inf);
  EXPECT_EQ(base_nextDoubleDown(-inf, 2e-6), -inf);
  EXPECT_TRUE(std::isnan(base_nextDoubleUp(std::nan(""), 2e-6)));
  // Large values need many doublings of a tiny step.
  EXPECT_GT(base_nextDoubleUp(1e300, 2e-15), 1e300);
  EXPECT_LT(base_nextDoubleDown(-1e300, 2e-15), -1e300);
  // The largest finite value can only step to infinity.
  EXPECT_EQ(base_nextDoubleUp(std::numeric_limits<double>::max(), 1.0), inf);
}

TEST(Words, NextDoubleRejectsNonPositiveStep) {
  EXPECT_THROW(base_nextDoubleUp(1.0, 0.0), std::invalid_argument);
  EXPECT_THROW(base_nextDoubleDown(1.0, -1.0), std::invalid_argument);
  // Each ordered comparison with NaN is false, so the check has to be written as !(step > 0); step
  // <= 0 would let NaN through.
  EXPECT_THROW(base_nextDoubleUp(1.0, std::nan("")), std::invalid_argument);
}

}  // namespace
