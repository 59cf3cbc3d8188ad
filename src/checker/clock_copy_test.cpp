// Models that copy one clock into another, asked under every search setting of the exact
// representations: stepping back over a transition (the deadlock predicate, loops of liveness
// searches) must undo the copy as it undoes a reset, even where extrapolation has dropped the
// equality the copy made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/oracle_test_support.h"
#include "checker/query_session_test_support.h"

namespace {

// l0's self-loop copies y into x and is always enabled: no state is deadlocked. Neither clock is
// compared with anything, so every extrapolation drops what it knows of both.
const char* const kEndlessCopy = R"(
clock x, y;
process P() { state l0; init l0; trans l0 -> l0 { assign x = y; }; }
system P;
)";

// Every 3 time units y is copied into x and reset: x runs from 3 to 6 while y runs from 0 to 3,
// and the loop is always taken in time.
const char* const kCopyThenReset = R"(
clock x, y;
process P() { state l0 { y <= 3 }; init l0;
  trans l0 -> l0 { guard y == 3; assign x = y, y = 0; }; }
system P;
)";

// l1 is entered with x copied from y, 2 above y's value once reset; it can be left only while x is
// at most 3, so a run that waits there past it deadlocks, and one that leaves in time loops back.
const char* const kCopyIntoGuard = R"(
clock x, y;
process P() { state l0 { y <= 2 }, l1; init l0;
  trans l0 -> l1 { guard y == 2; assign x = y, y = 0; },
        l1 -> l0 { guard x <= 3; assign y = 0; }; }
system P;
)";

struct CopyCase {
  const char* model;
  const char* name;
  const char* query;
  char answer;
};

TEST(ClockCopies, EverySettingOfTheExactRepresentationsAnswersAsTheCopiesDo) {
  const std::vector<CopyCase> cases = {
      {kEndlessCopy, "endless copy", "E<> deadlock", 'F'},
      {kEndlessCopy, "endless copy", "A[] not deadlock", 'T'},
      {kEndlessCopy, "endless copy", "E[] P.l0", 'T'},
      {kCopyThenReset, "copy then reset", "E<> deadlock", 'F'},
      {kCopyThenReset, "copy then reset", "E<> x > 6", 'F'},
      {kCopyThenReset, "copy then reset", "E<> x == 6 && y == 3", 'T'},
      {kCopyThenReset, "copy then reset", "A<> x >= 5", 'T'},
      {kCopyThenReset, "copy then reset", "E[] x < 5", 'F'},
      {kCopyIntoGuard, "copy into a guard", "E<> deadlock", 'T'},
      {kCopyIntoGuard, "copy into a guard", "E<> P.l1 && x > 3 && deadlock", 'T'},
      {kCopyIntoGuard, "copy into a guard", "E<> P.l1 && x <= 3 && deadlock", 'F'},
      {kCopyIntoGuard, "copy into a guard", "E[] P.l0 || P.l1", 'T'},
      {kCopyIntoGuard, "copy into a guard", "A<> P.l0 && x > 3", 'F'},
  };
  for (oracle_test::SearchConfig config : oracle_test::everyConfig()) {
    // Each query has a session of its own, and how explored states are kept does not bear on
    // stepping back.
    if (config.representation > 1 || config.reduction != 0 || config.reuse) continue;
    for (const int32_t trace : {0, 1}) {
      config.trace = trace;
      for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.query + ", " + oracle_test::describe(config));
        query_test::Session session(c.model, oracle_test::optionsFor(config));
        const oracle_test::Answer answer = oracle_test::ask(*session.checker, c.query, 100000);
        // Extrapolation by lower and upper bounds only simulates the zone graph: what rests on
        // deadlocks or on infinite runs may come as the maybe of the answer.
        const bool simulation = config.extrapolation == 4;
        const char maybe = c.answer == 'T' ? 'M' : 'N';
        EXPECT_TRUE(answer.letter == c.answer || (simulation && answer.letter == maybe))
            << answer.letter << " " << answer.refusal;
        EXPECT_TRUE(!answer.hasTrace || answer.traceReplays);
      }
    }
  }
}

}  // namespace
