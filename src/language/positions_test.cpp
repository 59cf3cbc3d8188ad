/*
 * Exercises the position table twice: directly through Positions, and through a
 * TimedAutomataSystem whose errors and warnings are printed as text. Each system test registers
 * its positions before it reports a diagnostic, because the records of both ends are looked up
 * when the diagnostic is added. The expected columns are the offset minus the position of the
 * record found for it.
 */
#include "language/positions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "language/system.h"

namespace QELT {
namespace {

TEST(Positions, FindTakesTheLastRecordAtOrBefore) {
  Positions table;
  table.add(0, 0, 1, "");
  table.add(100, 0, 1, "P1");
  // Two records share position 100. The search moves its lower bound onto a record equal to the
  // key, so the later one, P2, wins.
  table.add(100, 0, 1, "P2");
  table.add(250, 30, 7, "P3");
  struct Case {
    uint32_t position;
    const char* path;
  };
  const Case cases[] = {{0, ""},     {99, ""},    {100, "P2"},
                        {199, "P2"}, {250, "P3"}, {4000000000u, "P3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(table.find(c.position).path, c.path);
  }
  EXPECT_EQ(table.find(260).line, 7u);
  // The end bound is exclusive: with [0, 2) the search stops at index 1, the first record at 100,
  // although 260 lies past later records.
  EXPECT_EQ(table.lookup(260, 0, 2).path, "P1");
}

TEST(Positions, BeforeTheFirstRecordFindsTheFirst) {
  Positions table;
  table.add(10, 0, 1, "first");
  table.add(20, 10, 2, "first");
  EXPECT_EQ(table.find(3).path, "first");
  EXPECT_EQ(table.find(3).line, 1u);
}

TEST(Positions, AddsMustNotGoBack) {
  Positions table;
  table.add(60, 0, 1, "");
  try {
    table.add(50, 0, 2, "");
    ADD_FAILURE() << "accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Positions must be monotonically increasing");
  }
  EXPECT_EQ(table.size(), 1u);
  // An equal position is accepted; only a strictly smaller one is refused.
  table.add(60, 0, 2, "");
  EXPECT_EQ(table.size(), 2u);
}

TEST(Positions, EmptyTableRefusesLookups) {
  Positions table;
  try {
    table.find(0);
    ADD_FAILURE() << "found";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "No positions have been added");
  }
  TimedAutomataSystem system;
  // The failed lookup must leave no half-made error behind, hence the check that follows.
  EXPECT_THROW(system.addError(position_t(1, 2), "$x"), std::logic_error);
  EXPECT_FALSE(system.hasErrors());
}

TEST(Diagnostics, ErrorsCarryBothEndsAndPrint) {
  TimedAutomataSystem system;
  system.addPosition(0, 0, 1, "");
  system.addPosition(10, 0, 1, "/nta/declaration");
  system.addPosition(30, 20, 2, "/nta/declaration");
  system.addPosition(50, 0, 1, "/nta/template[1]/name");
  system.addError(position_t(12, 34), "$syntax_error");
  system.addWarning(position_t(52, 55), "$Unused");
  ASSERT_TRUE(system.hasErrors());
  ASSERT_TRUE(system.hasWarnings());
  const error_t& error = system.getErrors()[0];
  EXPECT_EQ(error.start.line, 1u);
  EXPECT_EQ(error.end.line, 2u);
  std::ostringstream text;
  text << error;
  EXPECT_EQ(text.str(), "$syntax_error in /nta/declaration at line 1 column 2 to line 2 column 4");
  std::ostringstream warning;
  warning << system.getWarnings()[0];
  EXPECT_EQ(warning.str(),
            "$Unused in /nta/template[1]/name at line 1 column 2 to line 1 column 5");

  // An empty start path leaves " in " out, whatever the end path.
  system.addError(position_t(5, 12), "$mixed");
  std::ostringstream mixed;
  mixed << system.getErrors()[1];
  EXPECT_EQ(mixed.str(), "$mixed at line 1 column 5 to line 1 column 2");

  // The unset range spans from the first record to the last.
  system.addError(position_t(), "$whole");
  EXPECT_EQ(system.getErrors()[2].start.path, "");
  EXPECT_EQ(system.getErrors()[2].end.path, "/nta/template[1]/name");

  system.clearErrors();
  system.clearWarnings();
  EXPECT_FALSE(system.hasErrors());
  EXPECT_FALSE(system.hasWarnings());
}

TEST(Diagnostics, ColumnBeforeTheFirstRecordIsZero) {
  TimedAutomataSystem system;
  system.addPosition(10, 0, 1, "p");
  // Offset 0 lies 10 before the only record, so its column is raised from -10 to 0.
  system.addError(position_t(0, 12), "$e");
  std::ostringstream text;
  text << system.getErrors()[0];
  EXPECT_EQ(text.str(), "$e in p at line 1 column 0 to line 1 column 2");
}

}  // namespace
}  // namespace QELT
