/*
 * Pins the exact text of the zone printers, down to tabs, row endings and colour codes. Most cases
 * capture a stream printer through a string stream and compare it with a literal. The FILE
 * variants go through a temporary file and are checked against the stream output or a literal.
 */
#include "zones/zone_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "zones/dbm.h"

using dbm::raw_bound_t;

namespace {

template <typename Print>
std::string printed(Print print) {
  std::ostringstream out;
  print(out);
  return out.str();
}

// What a FILE printer wrote, read back from a temporary file.
template <typename Print>
std::string printedToFile(Print print) {
  std::FILE* file = std::tmpfile();
  print(file);
  // A stream open for update has to be repositioned between writing and reading.
  std::rewind(file);
  std::string text;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

}  // namespace

TEST(ZonePrint, RawBoundsAndValues) {
  struct Case {
    raw_bound_t raw;
    const char* text;
  };
  // Finite raws are twice the value, plus one when weak: 11 = 2 * 5 + 1 gives "<=5".
  const Case cases[] = {
      {RAW_INFINITY, "<INF"}, {1, "<=0"}, {INT32_MIN, "<illegal"}, {11, "<=5"}, {-4, "<-2"},
      {-0x7ffffffe, "<-INF"}};
  for (const Case& c : cases) {
    EXPECT_EQ(printed([&](std::ostream& o) { dbm_printRawBound(o, c.raw); }), c.text);
  }
  EXPECT_EQ(printed([](std::ostream& o) { dbm_printBoundValue(o, VALUE_INFINITY); }), "INF");
  EXPECT_EQ(printed([](std::ostream& o) { dbm_printBoundValue(o, VALUE_MINUS_INFINITY); }), "-INF");
  EXPECT_EQ(printed([](std::ostream& o) { dbm_printBoundValue(o, 0x40000000); }), "illegal");
  EXPECT_EQ(printed([](std::ostream& o) { dbm_printConstraint(o, 1, 2, 11); }), "x1-x2<=5");
}

TEST(ZonePrint, MatricesArraysAndLists) {
  raw_bound_t d[4];
  dbm_init(d, 2);
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printMatrix(o, d, 2); }),
            "<=0\t<=0\t\\\n<INF\t<=0\t\\\n");
  dbm_setLinePrefix("# ");
  // With n = 1 only d[0] is read, which leaves a single prefixed row.
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printMatrix(o, d, 1); }), "# <=0\t\\\n");
  // The prefix is process-wide, so leaving it set would change the matrices printed by later
  // tests.
  dbm_setLinePrefix(nullptr);
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printMatrix(o, nullptr, 2); }), "");
  const raw_bound_t values[2] = {1, RAW_INFINITY};
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printRawBoundArray(o, values, 2); }), "[<=0 <INF]");
  const int32_t bounds[2] = {3, VALUE_MINUS_INFINITY};
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printBoundValueArray(o, bounds, 2); }), "[3 -INF]");
  const dbm::ClockConstraint cs[2] = {{1, 0, 7}, {0, 2, -4}};
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printConstraintList(o, cs, 2); }),
            "(1)-(0)<=3 (0)-(2)<-2");
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printConstraintList(o, cs, 0); }), "");
}

TEST(ZonePrint, DiffsHighlightDifferences) {
  raw_bound_t a[4], b[4];
  dbm_init(a, 2);
  dbm_init(b, 2);
  // Index 2 is row 1, column 0, where dbm_init left "<INF"; raw 11 makes it "<=5".
  b[2] = 11;
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printDiff(o, a, b, 2); }),
            "DBM diff 2x2:\n<=0\t<=0\n\033[1;31m<INF\033[0;0m\t<=0\n\n"
            "<=0\t<=0\n\033[1;31m<=5\033[0;0m\t<=0\n\n");
  EXPECT_EQ(printed([&](std::ostream& o) { dbm_printDiff(o, a, b, 0); }), "DBM diff 0x0:\n\n");
  // Closure adds -2 and 1 around the cycle, giving a diagonal of "<=-1", which is negative and
  // triggers the warning.
  raw_bound_t empty[4] = {1, -3, 3, 1};  // x >= 2 and x <= 1
  const std::string text = printed([&](std::ostream& o) { dbm_printClosureDiff(o, empty, 2); });
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // matrices open.
  EXPECT_EQ(text.rfind("\033[1;31mWarning: empty DBM!\033[0;0m DBM diff 2x2:\n", 0), 0u);
}

TEST(ZonePrint, FileVariantsWriteTheSameText) {
  raw_bound_t d[4];
  dbm_init(d, 2);
  EXPECT_EQ(printedToFile([&](std::FILE* f) { dbm_printMatrixToFile(f, d, 2); }),
            printed([&](std::ostream& o) { dbm_printMatrix(o, d, 2); }));
  EXPECT_EQ(printedToFile([](std::FILE* f) { dbm_printRawBoundToFile(f, RAW_INFINITY); }), "<INF");
  // matrix() points just past the record, so entry has to follow it directly to serve as the 1 x 1
  // matrix.
  struct Chain {
    DbmMatrixRecord record;
    raw_bound_t entry;
  } second{{nullptr}, 1}, first{{&second.record}, 1};
  EXPECT_EQ(printedToFile([&](std::FILE* f) { dbm_printMatrixChainToFile(f, &first.record, 1); }),
            "{\n<=0\t\\\n\n<=0\t\\\n}\n");
}
