/*
 * Checks the debug printers, the path shortener and the bit-vector helpers against expected
 * results. Stream printers write into a string stream whose text is compared, colour escapes
 * included, while FILE output goes to a temporary file that is read back. The bit helpers run on
 * vectors of one or two words, where the outcome can be worked out by hand.
 */
#include "base/debug_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

template <typename Print>
std::string printed(Print print) {
  std::ostringstream out;
  print(out);
  return out.str();
}

// Rewinding comes first because the writes left the position at the end, and C requires a
// reposition between writing and reading. The int c keeps EOF distinct from every byte value.
std::string fileText(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

}  // namespace

TEST(DebugPrint, ArraysAndBitSets) {
  const int32_t values[3] = {1, 2, 3};
  EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArray(o, values, 3); }), "(3)[ 1 2 3 ]");
  EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArray(o, values, 0); }), "(0)[ ]");
  const uint32_t bits = 0b100001;
  EXPECT_EQ(printed([&](std::ostream& o) { base_printBitSet(o, &bits, 1); }), "(1){ 0 5 }");
  const int32_t other[3] = {1, 5, 3};
  EXPECT_EQ(printed([&](std::ostream& o) { base_printIntArraysDiff(o, values, other, 3); }),
            "[ 1\033[1;31m 2\033[0;0m 3 ]\n[ 1\033[1;31m 5\033[0;0m 3 ]\n");
  const uint32_t matrix = 0b1001;  // 2 x 2 identity
  EXPECT_EQ(printed([&](std::ostream& o) { base_printBitMatrix(o, &matrix, 2); }), "1 0 \n0 1 \n");
}

TEST(DebugPrint, BitStrings) {
  const std::string word = printed([](std::ostream& o) { base_printWordBits(o, 0x3); });
  EXPECT_EQ(word,
            "\033[0;0m1100\033[0;34m0000\033[0;0m0000\033[0;34m0000"
            "\033[0;0m0000\033[0;34m0000\033[0;0m0000\033[0;34m0000\033[0;0m");
  const uint32_t two[2] = {0x3, 0x3};
  EXPECT_EQ(printed([&](std::ostream& o) { base_printBitString(o, two, 2); }), word + " " + word);
  EXPECT_EQ(printed([&](std::ostream& o) { base_printBitString(o, two, 0); }), "");
  const std::string diff = printed([](std::ostream& o) { base_printWordDiff(o, 0x1, 0x3); });
  // Bit 0 is set in both words and prints plain; bit 1 is clear in 0x1 but set in 0x3, so its 0 is
  // red. The 22 characters are escapes of 6, 7 and 6 plus three digits.
  EXPECT_EQ(diff.substr(0, 22), "\033[0;0m1\033[0;31m0\033[0;0m0");
}

TEST(DebugPrint, MemorySizes) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // 1023999 / 1024 is 999.999, truncated to 999.9kB. One byte more makes 1000 kB, which moves to
  // the next unit: 1024000 / 1048576 = 0.976, so 0.9MB.
  const Case cases[] = {{999, "999B"},
                        {1024, "1.0kB"},
                        {1536, "1.5kB"},
                        {1048576, "1.0MB"},
                        {1023999, "999.9kB"},
                        {1024000, "0.9MB"},
                        {uint64_t{5} << 40, "5.0TB"}};
  for (const Case& c : cases) {
    EXPECT_EQ(printed([&](std::ostream& o) { base_printMemorySize(o, c.bytes); }), c.text);
  }
  std::ostringstream huge;
  // This is 1000 * 2^50 bytes, one unit past the terabytes.
  base_printMemorySize(huge, uint64_t{1024000} << 40);
  EXPECT_TRUE(huge.bad());
  EXPECT_EQ(huge.str(), "1000.0");
}

TEST(DebugPrint, FileVariantsAndSpinner) {
  std::FILE* file = std::tmpfile();
  base_printMemorySizeToFile(file, 1024);
  progressSpinner(file);  // not a terminal: nothing
  EXPECT_EQ(fileText(file), "1.0kB");
  std::fclose(file);
}

TEST(DebugPrint, PathSuffix) {
  struct Case {
    const char* path;
    const char* prefix;
    const char* suffix;
  };
  // The directory src begins with s, so a third component is kept. The empty component in a//c.x
  // counts as one, which leaves /c.x.
  const Case cases[] = {
      {"a/b/c.x", "s", "b/c.x"},
      {"a/src/c.x", "s", "a/src/c.x"},
      {"c.x", "s", "c.x"},
      {"x/y/src/c.x", "s", "y/src/c.x"},
      {"", "s", ""},
      {"a/c.x", "s", "a/c.x"},
      {"a//c.x", "s", "/c.x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(base_pathSuffix(c.path, c.prefix), c.suffix);
  }
}

TEST(DebugPrint, BitGenerators) {
  for (uint32_t k : {0u, 1u, 17u, 64u, 70u}) {
    uint32_t words[2];
    base_randomBitsWithCount(words, 2, k, 0);
    EXPECT_EQ(static_cast<uint32_t>(__builtin_popcount(words[0]) + __builtin_popcount(words[1])),
              std::min(k, 64u));
  }
  uint32_t words[2] = {0xf0000000u, 0x1u};  // bits 28-31 and 32
  EXPECT_EQ(base_moveBitsBelow(words, 2, 30), 0u);
  EXPECT_EQ(words[0], 0x3e000000u);  // 28 and 29 kept; 30, 31 and 32 moved to 27, 26, 25
  EXPECT_EQ(words[1], 0u);
  uint32_t full = 0xffffffffu;
  // No bit below 30 is clear, so bits 30 and 31 find no place. The 2 of the next call has another
  // origin: position 64 lies beyond the single word, and 64 / 32 = 2.
  EXPECT_EQ(base_moveBitsBelow(&full, 1, 30), 2u);
  EXPECT_EQ(base_moveBitsBelow(&full, 1, 64), 2u);

  const uint32_t bits = 0b1010;
  // The table is indexed by bit position: set bits 1 and 3 must carry the numbers 0 and 1.
  uint32_t table[32] = {};
  table[1] = 0;
  table[3] = 1;
  EXPECT_TRUE(base_checkIndexTable(&bits, 1, table, 2));
  EXPECT_FALSE(base_checkIndexTable(&bits, 1, table, 3));
  table[3] = 2;
  EXPECT_FALSE(base_checkIndexTable(&bits, 1, table, 2));
}
