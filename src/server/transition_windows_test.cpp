// The windows a concrete step lists where updates, target invariants, created processes and
// invariants without a closed form read clock values, served on small models as the command loop
// serves them. Each window is held against ends derived by hand and against the steps themselves:
// a step at and beside every end of the listed windows is taken exactly inside the admissible
// window, and refused outside it.
#include "server/transition_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "server/simulation_test_support.h"

namespace {

using server_test::childTemplate;
using server_test::escaped;
using server_test::Forms;
using server_test::label;
using server_test::line;
using server_test::load;
using server_test::readWindow;
using server_test::serve;
using server_test::stateText;
using server_test::stepModel;
using server_test::stepRequest;
using server_test::transitionLines;
using server_test::WrittenWindow;

// Delays at and beside the ends of the windows (a written end is rounded to six digits, so a
// millionth beside it lies on its side), and between them.
std::vector<double> delaysAtAndBeside(const std::vector<WrittenWindow>& windows) {
  std::vector<double> delays{0, 0.5};
  for (const WrittenWindow& window : windows) {
    for (const double end : {window.lower, window.upper}) {
      if (!std::isfinite(end)) continue;
      for (const double offset : {0.0, -1e-6, 1e-6, -0.25, 0.25}) {
        if (end + offset >= 0) delays.push_back(end + offset);
      }
    }
    if (std::isfinite(window.upper) && window.upper > window.lower) {
      delays.push_back((window.lower + window.upper) / 2);
    }
  }
  std::sort(delays.begin(), delays.end());
  delays.erase(std::unique(delays.begin(), delays.end()), delays.end());
  return delays;
}

// Steps `edge` from `location` after each delay at and beside the ends of the windows: taken
// exactly where `admissible` holds it.
void expectStepsFollow(ServerState& state, int location, int edge, const std::vector<int>& integers,
                       const std::vector<double>& clocks, const WrittenWindow& admissible,
                       const std::vector<WrittenWindow>& windows) {
  for (const double delay : delaysAtAndBeside(windows)) {
    const std::string answer =
        serve(state, "concreteGetSuccessor",
              stepRequest(stateText(location, integers, clocks, delay), edge));
    const bool taken = answer.rfind("ok\n", 0) == 0;
    EXPECT_EQ(taken, admissible.contains(delay)) << "after " << delay << ": " << answer;
  }
}

// A step from A into B (edge 1) of `forms` from the given state: its guard and admissible windows.
struct ListingCase {
  const char* name;
  Forms forms;
  std::vector<int> integers;
  std::vector<double> clocks;
  const char* guard;
  const char* admissible;
};

// Lists the transitions of A in the state of `c`: one line with its windows, and steps of the edge
// at and beside their ends are taken exactly inside the admissible one.
void expectListingFollowed(const ListingCase& c) {
  SCOPED_TRACE(c.name);
  ServerState state;
  load(state, stepModel(c.forms));
  const std::string listed = transitionLines(
      serve(state, "concreteGetSuccessor", stepRequest(stateText(2, c.integers, c.clocks, 0), 0)));
  ASSERT_EQ(listed, line(c.guard, c.admissible, "1 0 1 ; "));
  std::istringstream in(listed);
  int uncontrollable = 0;
  in >> uncontrollable;
  const WrittenWindow guard = readWindow(in);
  const WrittenWindow admissible = readWindow(in);
  expectStepsFollow(state, 0, 1, c.integers, c.clocks, admissible, {guard, admissible});
}

// Lists the transitions of A, x at `clock`, where the edge to B has the guard alone: one line whose
// guard and admissible windows are both `window`, or none for nullptr; steps of the edge at and
// beside the ends are taken exactly inside it.
void expectGuardWindow(const char* guard, double clock, const char* window) {
  SCOPED_TRACE(std::string(guard) + " from " + std::to_string(clock));
  ServerState state;
  load(state, stepModel({"clock x;", guard, "", "", ""}));
  const std::string listed = transitionLines(
      serve(state, "concreteGetSuccessor", stepRequest(stateText(2, {}, {clock}, 0), 0)));
  if (window == nullptr) {
    EXPECT_EQ(listed, "");
    expectStepsFollow(state, 0, 1, {}, {clock}, {0, true, 0, true}, {{0, false, 1, false}});
    return;
  }
  ASSERT_EQ(listed, line(window, window, "1 0 1 ; "));
  std::istringstream in(listed);
  int uncontrollable = 0;
  in >> uncontrollable;
  const WrittenWindow written = readWindow(in);
  expectStepsFollow(state, 0, 1, {}, {clock}, written, {written});
}

// ---------------------------------------------------------------------------------------------
// Updates and target invariants that read clock values, clock assignments and created processes.

TEST(AdmissibleWindows, FollowWhatUpdatesAndTargetInvariantsRead) {
  const char* kAlways = "0.000000 0 inf 1 ";
  const ListingCase cases[] = {
      {"an update that fails only where the guard does not hold",
       {"clock x; double d;", "x < 2", "d = 1.0 / (x - 2.0)", "", ""},
       {},
       {0},
       "0.000000 0 2.000000 1 ",
       "0.000000 0 2.000000 1 "},
      {"an update that leaves the range only where the guard does not hold",
       {"clock x; int[0,3] n;", "x <= 1", "n = (x * 1.0 >= 1.5) ? 5 : 0", "", ""},
       {0},
       {0},
       "0.000000 0 1.000000 0 ",
       "0.000000 0 1.000000 0 "},
      {"a value read by the update raises the target's bound from 3 to 8",
       {"clock x; int n;", "", "n = (x * 1.0 >= 2) ? 5 : 0", "x * 1.0 <= n + 3", ""},
       {0},
       {0},
       kAlways,
       "0.000000 0 8.000000 0 "},
      {"a value read by the update lowers the target's bound from 5 to 0",
       {"clock x; int n;", "", "n = (x * 1.0 >= 2) ? 0 : 5", "x * 1.0 <= n", ""},
       {0},
       {0},
       kAlways,
       "0.000000 0 2.000000 1 "},
      {"a value without a closed form raises the bound",
       {"clock x; int n;", "", "n = (sqrt(x) >= 1.5) ? 5 : 0", "x * 1.0 <= n + 3", ""},
       {0},
       {0},
       kAlways,
       "0.000000 0 8.000000 0 "},
      {"a value without a closed form lowers the bound",
       {"clock x; int n;", "", "n = (sqrt(x) >= 1.5) ? 0 : 5", "x * 1.0 <= n", ""},
       {0},
       {0},
       kAlways,
       "0.000000 0 2.250000 1 "},
      {"a double computed from a clock's value bounds the target: t + t / 2 <= 3",
       {"clock x, y; double d;", "", "d = x * 0.5", "y + d <= 3", ""},
       {},
       {0, 0},
       kAlways,
       "0.000000 0 2.000000 0 "},
      {"a clock copied from another follows it",
       {"clock x, y;", "", "x = y", "x <= 3", ""},
       {},
       {0, 1},
       kAlways,
       "0.000000 0 2.000000 0 "},
      {"a clock reset before the update reads it stands still",
       {"clock x; int n;", "", "x = 0, n = (x * 1.0 >= 1) ? 5 : 0", "n == 0", ""},
       {0},
       {0},
       kAlways,
       kAlways},
      {"a clock set from another's value is below 0 up to 0.5",
       {"clock x, y;", "", "x = y - 1.0", "", ""},
       {},
       {0, 0.5},
       kAlways,
       "0.500000 0 inf 1 "},
      {"a difference the delay leaves as it is, compared by value after a clock's value is read",
       {"clock x, y, z;", "", "y = x * 2", "z - x <= 12.5", ""},
       {},
       {25.879995, 26.579995, 38.496492},
       kAlways,
       "0.000000 1 -1.000000 0 "},
      {"a clock set below 0",
       {"clock x;", "", "x = -0.5", "", ""},
       {},
       {0},
       kAlways,
       "0.000000 1 -1.000000 0 "},
      {"a created process, the target bounded",
       {"clock x; dynamic Child();", "x >= 1", "spawn Child()", "x < 3", childTemplate("", "")},
       {},
       {0},
       "1.000000 0 inf 1 ",
       "1.000000 0 3.000000 1 "},
      {"a created process whose own invariant ends first",
       {"clock x; dynamic Child();", "x >= 1", "spawn Child()", "x < 3",
        childTemplate("", "x <= 2.5")},
       {},
       {0},
       "1.000000 0 inf 1 ",
       "1.000000 0 2.500000 0 "},
      {"a created process whose argument reads a clock's value: x <= 2, then x <= 3",
       {"clock x; dynamic Child(const int[0,1] k);", "", "spawn Child((x * 1.0 >= 2) ? 1 : 0)", "",
        childTemplate("const int[0,1] k", "x <= 2 + k")},
       {},
       {0},
       kAlways,
       "0.000000 0 3.000000 0 "},
  };
  for (const ListingCase& c : cases) expectListingFollowed(c);
}

// Code that fails whatever the delay keeps its error as the answer, and the server keeps the model.
// An invalid clock rate of the target fails every step into it, and so the step into its source.
TEST(AdmissibleWindows, CodeThatFailsAtEveryDelayIsTheAnswer) {
  struct Case {
    Forms forms;
    std::vector<int> integers;
    const char* error;
  };
  const Case cases[] = {
      {{"clock x; int n; int m;", "", "n = 5 / m", "", ""}, {0, 0}, "Division by zero."},
      {{"clock x; int[0,3] n;", "", "n = 5", "", ""}, {0}, "Assignment is out of range."},
      {{"clock x;", "", "", "x' == 2", ""}, {}, "[P..B:x] Clock rate(2) must be 0 or 1..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ServerState state;
    load(state, stepModel(c.forms));
    const std::string error = "error\n" + std::string(c.error) + "\n";
    EXPECT_EQ(
        serve(state, "concreteGetSuccessor", stepRequest(stateText(2, c.integers, {0}, 0), 0)),
        error);
    for (const double delay : {0.0, 1.5}) {
      EXPECT_EQ(serve(state, "concreteGetSuccessor",
                      stepRequest(stateText(0, c.integers, {0}, delay), 1)),
                error);
    }
    const std::string initial = serve(state, "concreteGetInitial", "");
    EXPECT_EQ(initial.rfind("ok\n1 0 ", 0), 0u) << initial;
  }
}

// Code behind a clock constraint of a guard runs only where the constraint holds, as a step runs
// it: past x = 5, sqrt(7.5 - x) and ln(5.0 - x) fail at every delay, yet the guard is false there
// before they run, so the listing answers and the steps are refused by the guard.
TEST(AdmissibleWindows, CodeBehindAClockConstraintRunsOnlyWhereItHolds) {
  struct Case {
    const char* guard;
    double clock;
    const char* listed;  // the window of guard and admissible delays both; none when empty
  };
  const Case cases[] = {
      {"x <= 5.0 && sqrt(7.5 - x) >= 1.0", 12, nullptr},
      {"x <= 5.0 && sqrt(7.5 - x) >= 1.0", 338.25, nullptr},
      {"x <= 5.0 && sqrt(7.5 - x) >= 1.0", 4, "0.000000 0 1.000000 0 "},
      {"x <= 4.75 && ln(5.0 - x) >= 0.5", 12, nullptr},
      {"x <= 4.75 && ln(5.0 - x) >= 0.5", 3, "0.000000 0 0.351279 1 "},
  };
  for (const Case& c : cases) expectGuardWindow(c.guard, c.clock, c.listed);
}

// A strict bound whose closed form the state stands within the tolerance of: at delay 0 the state
// is stepped as it stands, so its own values answer there. x + 1.7 < 2.7 is x < 1.0000000000000002
// in floating point, which x = 1.0 meets and no later delay written in six digits does; x * 3.0 >
// 0.3 is x > 0.09999999999999999, which x = 0.1 meets though x * 3 is 0.3 in exact arithmetic.
TEST(AdmissibleWindows, AStrictBoundTheStateStandsOnIsAnsweredAtDelayZeroByItsValues) {
  struct Case {
    const char* guard;
    double clock;
    const char* window;
  };
  const Case cases[] = {
      {"x + 1.7 < 2.7", 1.0, "0.000000 0 0.000000 0 "},
      {"x * 3.0 > 0.3", 0.1, "0.000000 0 inf 1 "},
  };
  for (const Case& c : cases) expectGuardWindow(c.guard, c.clock, c.window);
}

// ---------------------------------------------------------------------------------------------
// The largest delay of invariants without a closed form, which fail to evaluate past their first
// end: from x = 0 in B, x / (3.0 - x) <= 10 holds up to 30/11 (2.7272727…, so a wait of 2.727273
// is refused), the others up to 4.

TEST(LargestDelay, EndsAtTheFirstEndOfAnInvariant) {
  struct Case {
    const char* invariant;
    const char* largest;
  };
  const Case cases[] = {
      {"x / (3.0 - x) <= 10", "2.727273 1 "},
      {"sqrt(5.0 - x) >= 1", "4.000000 0 "},
      {"ln(5.0 - x) >= 0", "4.000000 0 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    ServerState state;
    // Edge 0 from C to A; edge 1 from A to B, edge 2 back.
    load(state,
         "<nta><declaration>clock x;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name>" +
             label("invariant", c.invariant) +
             "</location><location id=\"c\"><name>C</name></location><init ref=\"a\"/>"
             "<transition><source ref=\"c\"/><target ref=\"a\"/></transition>"
             "<transition><source ref=\"a\"/><target ref=\"b\"/></transition>"
             "<transition><source ref=\"b\"/><target ref=\"a\"/></transition>"
             "</template><system>system P;</system></nta>");
    const std::string answer =
        serve(state, "concreteGetSuccessor", stepRequest(stateText(0, {}, {0}, 0), 1));
    const std::string stateLine = "ok\n1 1 2 0 0 0.000000 1 " + std::string(c.largest) + "ok\n";
    ASSERT_EQ(answer.rfind(stateLine, 0), 0u) << answer;
    // Waiting in B: a state after the delay is accepted exactly up to the largest delay.
    std::istringstream in(std::string("0 0 ") + c.largest);
    const WrittenWindow allowed = readWindow(in);
    expectStepsFollow(state, 1, 2, {}, {0}, allowed, {allowed});
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clock bounds whose end meets a value read at the same delay: the end is the delay as written,
// where a client steps, and the values read there are read at that delay (for x <= 5 from x = 3
// at 2, where y * y is 4, not at a delay a hair later, where it is above 4).

TEST(AdmissibleWindows, AClockBoundEndsWhereTheValuesReadAtItsEndAreRead) {
  const ListingCase cases[] = {
      {"x <= 5 into y * y <= 4",
       {"clock x, y;", "x <= 5", "", "y * y <= 4", ""},
       {},
       {3, 0},
       "0.000000 0 2.000000 0 ",
       "0.000000 0 2.000000 0 "},
      {"x >= 5 into y * y <= 4",
       {"clock x, y;", "x >= 5", "", "y * y <= 4", ""},
       {},
       {3, 0},
       "2.000000 0 inf 1 ",
       "2.000000 0 2.000000 0 "},
      {"x <= 7.5 into y * y <= 6.25",
       {"clock x, y;", "x <= 7.5", "", "y * y <= 6.25", ""},
       {},
       {5, 0},
       "0.000000 0 2.500000 0 ",
       "0.000000 0 2.500000 0 "},
      {"x >= 7.5 into y * y <= 6.25",
       {"clock x, y;", "x >= 7.5", "", "y * y <= 6.25", ""},
       {},
       {5, 0},
       "2.500000 0 inf 1 ",
       "2.500000 0 2.500000 0 "},
      {"x <= 10 && y * y <= 25",
       {"clock x, y;", "x <= 10 && y * y <= 25", "", "", ""},
       {},
       {5, 0},
       "0.000000 0 5.000000 0 ",
       "0.000000 0 5.000000 0 "},
      {"x >= 2 while x = z - 1.0 leaves x below 0",
       {"clock x, z;", "x >= 2", "x = z - 1.0", "", ""},
       {},
       {1.5, 0.5},
       "0.500000 0 inf 1 ",
       "0.500000 0 inf 1 "},
      {"x >= 3.25 while x = z - 2.25 leaves x below 0",
       {"clock x, z;", "x >= 3.25", "x = z - 2.25", "", ""},
       {},
       {1, 0.5},
       "2.250000 0 inf 1 ",
       "2.250000 0 inf 1 "},
  };
  for (const ListingCase& c : cases) expectListingFollowed(c);
}

// The turn of a value a probe finds (sqrt(y) <= 1.0 from y = 0.639 fails first a few floating-point
// delays past 0.361, where 0.639 + d still rounds to 1) is cut at the delay as written where the
// step there answers as its side of the turn does, so that a clock bound turning at that written
// delay (x >= 1.0) cuts at the same instant: the step at 0.361 is admissible, as the invariant
// and the guard both hold there.
TEST(AdmissibleWindows, AProbedTurnBesideAWrittenDelayCutsWhereAClockBoundTurnsThere) {
  const ListingCase cases[] = {
      {"x >= 1.0 in sqrt(y) <= 1.0",
       {"clock x, y;", "x >= 1.0", "", "", "", "sqrt(y) <= 1.0"},
       {},
       {0.639, 0.639},
       "0.361000 0 0.361000 0 ",
       "0.361000 0 0.361000 0 "},
      {"x >= 1.0 in sqrt(y) <= 1.0, from 0.803",
       {"clock x, y;", "x >= 1.0", "", "", "", "sqrt(y) <= 1.0"},
       {},
       {0.803, 0.803},
       "0.197000 0 0.197000 0 ",
       "0.197000 0 0.197000 0 "},
      {"sqrt(x - 1.0) <= 0.5 after x = y - 1.0 in sqrt(y) <= 1.0",
       {"clock x, y;", "sqrt(x - 1.0) <= 0.5", "x = y - 1.0", "", "", "sqrt(y) <= 1.0"},
       {},
       {0.639, 0.639},
       "0.361000 0 0.361000 0 ",
       "0.361000 0 0.361000 0 "},
      {"x <= 1.0 in sqrt(y) <= 1.0",
       {"clock x, y;", "x <= 1.0", "", "", "", "sqrt(y) <= 1.0"},
       {},
       {0.639, 0.639},
       "0.000000 0 0.361000 0 ",
       "0.000000 0 0.361000 0 "},
  };
  for (const ListingCase& c : cases) expectListingFollowed(c);
}

// The invariant of A bounds x and y * y, which meet their bounds at one delay d; the step from H
// into A lists the largest delay d closed, the edge guarded by both bounds at [d, d], the other
// two edges up to d closed, and the gantt row, whose value reads y, with its value 1 up to d and
// no entry of 2.
TEST(ConcreteSteps, InvariantGuardsAndGanttRowsAgreeWhereAClockBoundMeetsAValueRead) {
  struct Case {
    const char* bound;   // of x
    const char* square;  // of y * y
    const char* x;       // when the step enters A; y is 0
    const char* end;     // written
  };
  const Case cases[] = {
      {"10", "25", "5", "5.000000"},
      {"3.5", "2.25", "2", "1.500000"},
      {"4", "1", "3", "1.000000"},
      {"9.5", "6.25", "7", "2.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("x <= ") + c.bound + " && y * y <= " + c.square);
    const std::string both = std::string("x <= ") + c.bound + " && y * y <= " + c.square;
    const std::string square = std::string("y * y <= ") + c.square;
    ServerState state;
    load(state,
         "<nta><declaration>clock x, y; int[0,3] m;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name>" +
             label("invariant", both) +
             "</location>"
             "<location id=\"b\"><name>B</name>" +
             label("invariant", square) +
             "</location>"
             "<location id=\"c\"><name>C</name></location><location "
             "id=\"h\"><name>H</name></location>"
             "<init ref=\"h\"/>"
             "<transition><source ref=\"a\"/><target ref=\"c\"/>" +
             label("guard", std::string("x >= ") + c.bound + " && " + square) +
             "</transition><transition><source ref=\"a\"/><target ref=\"b\"/></transition>"
             "<transition><source ref=\"a\"/><target ref=\"c\"/>" +
             label("assignment", std::string("m = (y * y > ") + c.square + ") ? 3 : 0") +
             "</transition><transition><source ref=\"h\"/><target ref=\"a\"/></transition>"
             "</template><system>system P;\ngantt {\n  G: " +
             escaped(std::string("x <= ") + c.bound + " -> (" + square + " ? 1 : 2)") +
             ";\n}</system></nta>");
    const std::string end = std::string(c.end) + " 0 ";
    const std::string answer = serve(state, "concreteGetSuccessor",
                                     "0\n1 3 4 0 0 " + std::string(c.x) + " 0\n1 0 3 0\n.\n");
    EXPECT_EQ(answer, "ok\n1 0 4 0 0 0 0 " + std::string(c.x) + ".000000 1 0.000000 1 " + end +
                          "ok\n" + line(end + end, end + end, "1 0 0 ; ") +
                          line("0.000000 0 " + end, "0.000000 0 " + end, "1 0 1 ; ") +
                          line("0.000000 0 " + end, "0.000000 0 " + end, "1 0 2 ; ") +
                          "\n.\n1 0 1 0.000000 0 " + end + "\n.\n");
    const double d = std::stod(c.end);
    for (int edge = 0; edge < 3; ++edge) {
      const std::string taken = serve(state, "concreteGetSuccessor",
                                      stepRequest(stateText(0, {0}, {std::stod(c.x), 0}, d), edge));
      EXPECT_EQ(taken.rfind("ok\n", 0), 0u) << edge << ": " << taken;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The successor of a step is the state as written, which the client steps from next: its
// invariants are asked of that state, and what follows is listed of it, exactly as when the
// client sends it back.

TEST(ConcreteSteps, TheSuccessorIsTheStateAsWritten) {
  struct Case {
    const char* update;
    const char* invariant;  // of B
    const char* from;       // x in A
    const char* written;    // x after A's loop
    const char* loop;       // the loop's admissible window from there: x stays at least 0
    bool intoB;             // whether the step into B is taken
  };
  const Case cases[] = {
      {"x = x - 0.5", "x < 0.2", "0.7", "0.200000", "0.300000 0 inf 1 ", false},
      {"x = x - 0.5", "x >= 0.2", "0.7", "0.200000", "0.300000 0 inf 1 ", true},
      {"x = x - 0.3", "x > 0.1", "0.4", "0.100000", "0.200000 0 inf 1 ", false},
      {"x = x * 3.0 - 0.2", "x > 0.1", "0.1", "0.100000", "0.000000 0 inf 1 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.update) + " from " + c.from);
    ServerState state;
    // Edges: 0 A's loop, 1 H to A, 2 A to B, each update but H's.
    load(state,
         "<nta><declaration>clock x;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"h\"><name>H</name></location>"
         "<location id=\"b\"><name>B</name>" +
             label("invariant", c.invariant) +
             "</location>"
             "<init ref=\"h\"/><transition><source ref=\"a\"/><target ref=\"a\"/>" +
             label("assignment", c.update) +
             "</transition><transition><source ref=\"h\"/><target ref=\"a\"/></transition>"
             "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
             label("assignment", c.update) +
             "</transition></template><system>system P;</system></nta>");
    const std::string stepped = serve(state, "concreteGetSuccessor",
                                      "0\n1 0 2 0 " + std::string(c.from) + "\n1 0 0 0\n.\n");
    const std::string head = "ok\n1 0 2 0 0 " + std::string(c.written) + " 1 inf 1 ok\n";
    ASSERT_EQ(stepped.rfind(head, 0), 0u) << stepped;
    const std::string loop = "0 0.000000 0 inf 1 " + std::string(c.loop) + "0 1 0 0 ; ";
    EXPECT_NE(stepped.find(loop), std::string::npos) << stepped;
    // The written state, sent alone or stepped into from H, lists the same.
    const std::string listed = stepped.substr(head.size() - 3);
    EXPECT_EQ(
        serve(state, "concreteGetSuccessor", "0\n1 0 2 0 " + std::string(c.written) + "\n0\n.\n")
            .substr(head.size() - 3),
        listed);
    EXPECT_EQ(serve(state, "concreteGetSuccessor",
                    "0\n1 1 2 0 " + std::string(c.written) + "\n1 0 1 0\n.\n")
                  .substr(head.size() - 3),
              listed);
    const std::string intoB = serve(state, "concreteGetSuccessor",
                                    "0\n1 0 2 0 " + std::string(c.from) + "\n1 0 2 0\n.\n");
    EXPECT_EQ(intoB.rfind("ok\n", 0) == 0, c.intoB) << intoB;
    if (!c.intoB) {
      EXPECT_EQ(intoB, "error\n$State_violates_invariant.\n");
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A delay at which a guard fails to evaluate is one at which its edge is not enabled; the delays
// at which it evaluates are listed as anywhere else.

TEST(GuardWindows, AGuardThatFailsToEvaluateAtSomeDelaysIsNotEnabledThere) {
  struct Case {
    const char* guard;
    double clock;
    const char* listed;
  };
  const Case cases[] = {
      {"ln(3.0 - x) > 0", 0, "0.000000 0 2.000000 1 "},
      {"sqrt(4.0 - x) > 1", 0, "0.000000 0 3.000000 1 "},
      {"1.0 / (2.0 - x) > 0", 0, "0.000000 0 2.000000 1 "},
      {"ln(x - 1.0) < 0", 0, "1.000000 1 2.000000 1 "},
      {"sqrt(1.0 - x) >= 0", 0.5, "0.000000 0 0.500000 0 "},
  };
  for (const Case& c : cases) expectGuardWindow(c.guard, c.clock, c.listed);
}

// The same in a state that cannot delay: the guard window runs as far as the guard evaluates,
// and taking the edge is admissible at 0 alone.
TEST(GuardWindows, AGuardThatFailsToEvaluateLaterIsEnabledAtOnceInAStateThatCannotDelay) {
  for (const char* kind : {"committed", "urgent"}) {
    SCOPED_TRACE(kind);
    ServerState state;
    // Edges: 0 A to B, 1 H to A.
    load(state, std::string("<nta><declaration>clock x;</declaration><template><name>P</name>"
                            "<location id=\"a\"><name>A</name><") +
                    kind +
                    "/></location><location id=\"b\"><name>B</name></location>"
                    "<location id=\"h\"><name>H</name></location><init ref=\"h\"/>"
                    "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
                    label("guard", "sqrt(1.0 - x) >= 0") +
                    "</transition><transition><source ref=\"h\"/><target ref=\"a\"/>"
                    "</transition></template><system>system P;</system></nta>");
    EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n1 2 2 0 0\n1 0 1 0\n.\n"),
              "ok\n1 0 2 0 0 0.000000 1 0.000000 0 ok\n" +
                  line("0.000000 0 1.000000 0 ", "0.000000 0 0.000000 0 ", "1 0 0 ; ") +
                  "\n.\n0 \n.\n");
    EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n1 0 2 0 0\n1 0 0 0\n.\n").rfind("ok\n", 0),
              0u);
  }
}

// ---------------------------------------------------------------------------------------------
// A turn far out is found wherever it lies within the reach of the looks, whatever the time step,
// and a window another transition's turn starts is not taken for this one's.

TEST(GuardWindows, TurnsFarOutAreFoundAtEveryTimeStep) {
  for (const double step : {0.01, 0.1, 0.25, 1.0}) {
    SCOPED_TRACE(step);
    ServerState state;
    state.options.timeStep = step;
    // Edges: 0 and 1 from A to B.
    load(state,
         "<nta><declaration>clock x;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name></location>"
         "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>" +
             label("guard", "sqrt(x) >= 50000") +
             "</transition><transition><source ref=\"a\"/><target ref=\"b\"/>" +
             label("guard", "sqrt(x) >= 66000") +
             "</transition></template>"
             "<system>system P;</system></nta>");
    const std::string listed =
        transitionLines(serve(state, "concreteGetSuccessor", "0\n1 0 2 0 0\n0\n.\n"));
    const std::string first = "2500000000.000000 0 inf 1 ";
    // The double nearest 66000 squared from below, whose square root rounds to 66000.
    const std::string second = "4355999999.999999 0 inf 1 ";
    EXPECT_EQ(listed, line(first, first, "1 0 0 ; ") + line(second, second, "1 0 1 ; "));
  }
}

// ---------------------------------------------------------------------------------------------
// Every delay a client can step at is answered as the step there answers: clocks read as written
// in six digits, a constraint met there by the values the step computes, the delays at an end of
// a piece standing for the cut that made it, and each written end flagged by whether the step at
// the end as written lies inside the window.

TEST(AdmissibleWindows, EveryWrittenDelayIsAnsweredAsTheStepThereIs) {
  const char* kEmpty = "0.000000 1 -1.000000 0 ";
  const ListingCase cases[] = {
      {"a strict guard opening where the update leaves the range",
       {"clock x, y; int[0,3] n;", "x > 3", "n = (y * y > 1) ? 5 : 0", "", ""},
       {0},
       {2.5, 0.5},
       "0.500000 1 inf 1 ",
       kEmpty},
      {"a strict guard opening where the target's invariant closes",
       {"clock x, y;", "x > 8.1", "", "y * y <= 6.25", ""},
       {},
       {5.6, 0},
       "2.500000 1 inf 1 ",
       kEmpty},
      {"a target invariant false until it fails to evaluate",
       {"clock x;", "", "", "sqrt(3.3 - x) >= 1.0", ""},
       {},
       {3.244},
       "0.000000 0 inf 1 ",
       kEmpty},
      {"x * 0.1 > 0.35 is x > 3.4999999999999996, which x = 3.5 meets",
       {"clock x;", "x * 0.1 > 0.35", "", "", ""},
       {},
       {2},
       "1.500000 0 inf 1 ",
       "1.500000 0 inf 1 "},
      {"x * 3.0 < 9.9 is x < 3.3000000000000003, which x = 3.3 meets",
       {"clock x;", "x * 3.0 < 9.9", "", "", ""},
       {},
       {0},
       "0.000000 0 3.300000 0 ",
       "0.000000 0 3.300000 0 "},
      {"a sum of two clocks, one stopped, read at the written end",
       {"clock x, y;", "y + x < 9.9", "", "", ""},
       {},
       {1.341, 1.341},
       "0.000000 0 3.609000 1 ",
       "0.000000 0 3.609000 1 "},
      {"a closed end past which the written delay lies is written open",
       {"clock x, y;", "x * y <= 2.7", "", "", ""},
       {},
       {1.0, 1.0},
       "0.000000 0 0.643168 1 ",
       "0.000000 0 0.643168 1 "},
  };
  for (const ListingCase& c : cases) expectListingFollowed(c);
}

// An update's own checks (a range, a division, an array index) read the clock values the step
// computes at the delay (x = y / 3.0 from the y a client sends there, not that value written in
// six digits), and the successor is written after them: every admissible end where such a check
// turns, a millionth or less after 0 or before the end of the guard window, is decided as the step
// at that delay as written decides it, at the clock scales 0.25, 0.3, 0.5 and 1/3. From
// y = 42.187499, x = y / 3.0 is 14.062499666666667 at 0, whose root is below 3.75, and 14.0625 a
// millionth later.
TEST(AdmissibleWindows, AnUpdatesOwnChecksTurnWhereTheStepsAtTheDelaysAsWrittenTurn) {
  struct Case {
    const char* guard;
    const char* update;
    const char* y;           // x starts at 0
    const char* admissible;  // as listed, where the case fixes it
  };
  const Case cases[] = {
      {"", "x = y / 3.0, m = (sqrt(x) >= 3.75) ? 3 : 0", "42.187499", "0.000000 0 0.000001 1 "},
      {"", "x = y / 3.0, m = (sqrt(x) > 1.2) ? 3 : 0", "4.32", "0.000000 1 -1.000000 0 "},
      {"", "x = y * 0.5, m = (x * x > 1.1) ? 3 : 0", "2.097616", "0.000000 0 0.000002 1 "},
      {"", "x = y * 0.25, m = (sqrt(x) < 5.187463) ? 3 : 0", "107.639088", nullptr},
      {"x <= 0.671664", "x = y * 0.25, m = (sqrt(x) < 5.382858) ? 3 : 0", "115.228977", nullptr},
      {"", "x = y * 0.3, m = (x * 1.0 < 11.771082) ? 3 : 0", "39.236940", nullptr},
      {"x <= 3.421697", "x = y * 0.3, n = 5 / ((x * 1.0 < 20.152617) ? 0 : 1)", "63.753695",
       nullptr},
      {"x <= 4.686909", "x = y * 0.3, m = (sqrt(x) > 7.001438) ? 3 : 0", "158.713538", nullptr},
      {"", "x = y * (1.0 / 3.0), k = (x * 1.0 < 6.83406) ? 3 : 1, m = a[k]", "20.502178", nullptr},
      {"x <= 0.318354", "x = y * (1.0 / 3.0), k = (x * 1.0 < 28.150203) ? 3 : 1, m = a[k]",
       "84.132258", nullptr},
      {"", "x = y / 3.0, n = 5 / ((x * 1.0 < 20.789259) ? 0 : 1)", "62.367775", nullptr},
      {"x <= 0.153590", "x = y * (1.0 / 3.0), m = (x * 1.0 > 28.458173) ? 3 : 0", "85.220930",
       nullptr},
      {"x <= 1.672251", "x = y * 0.5, m = (sqrt(x) > 2.178162) ? 3 : 0", "7.816529", nullptr},
      {"", "x = y * 0.5, m = (sqrt(x) < 4.81422) ? 3 : 0", "46.353429", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.update) + " from y = " + c.y);
    ServerState state;
    load(state, stepModel({"clock x, y; int[0,2] m; int n; int k; int[0,2] a[3] = {0, 1, 2};",
                           c.guard, c.update, "", ""}));
    const int64_t y = server_test::millionths(c.y);
    const auto at = [&](int64_t delay) {
      return "1 0 9 0 0 0 0 1 2 0 " + server_test::decimal(delay) + " " +
             server_test::decimal(y + delay);
    };
    const std::string listed =
        transitionLines(serve(state, "concreteGetSuccessor", "0\n" + at(0) + "\n0\n.\n"));
    std::istringstream in(listed);
    int uncontrollable = 0;
    in >> uncontrollable;
    const server_test::WrittenEnds guard = server_test::readEnds(in);
    const server_test::WrittenEnds admissible = server_test::readEnds(in);
    ASSERT_TRUE(in) << listed;
    if (c.admissible != nullptr) {
      EXPECT_EQ(listed, line("0.000000 0 inf 1 ", c.admissible, "1 0 1 ; "));
    }
    std::vector<int64_t> delays{0, 1, 2, 3};
    for (const std::optional<int64_t> end :
         {std::optional<int64_t>(admissible.lower), admissible.upper, guard.upper}) {
      for (int64_t offset = -2; end && offset <= 2; ++offset) {
        if (*end + offset >= 0) delays.push_back(*end + offset);
      }
    }
    for (const int64_t delay : delays) {
      const std::string answer =
          serve(state, "concreteGetSuccessor", "0\n" + at(delay) + "\n1 0 1 0\n.\n");
      EXPECT_EQ(answer.rfind("ok\n", 0) == 0, admissible.contains(delay))
          << "after " << server_test::decimal(delay) << " (listed " << listed << "): " << answer;
    }
  }
}

// A clock set from another at a rate below 1 (x = y * 0.3) keeps its line: the end is where the
// line meets the bound, and a step within the rounding of the written successor, spread over more
// delay than a millionth, answers as its written successor does.
TEST(AdmissibleWindows, AClockSetAtARateBelowOneEndsWhereItsLineMeetsTheBound) {
  ServerState state;
  load(state, stepModel({"clock x, y;", "", "x = y * 0.3", "x < 29.7", ""}));
  EXPECT_EQ(transitionLines(serve(state, "concreteGetSuccessor",
                                  stepRequest(stateText(2, {}, {0, 0.000004}, 0), 0))),
            line("0.000000 0 inf 1 ", "0.000000 0 98.999996 1 ", "1 0 1 ; "));
  for (const auto& [delay, taken] : {std::pair{98.999994, true}, std::pair{98.999996, false}}) {
    const std::string answer = serve(state, "concreteGetSuccessor",
                                     stepRequest(stateText(0, {}, {0, 0.000004}, delay), 1));
    EXPECT_EQ(answer.rfind("ok\n", 0) == 0, taken) << delay << ": " << answer;
  }
}

// Where another edge's guard, or the invariant, turns at the delay where an update stops leaving a
// clock below 0, the admissible window starts closed there, as the step there is taken: B's
// invariant ends at 5 (or, by a value read, where y reaches 1), the first edge's guard turns at
// 5, and x = y - 5.0 (or y - 1.0) is at least 0 from there.
TEST(AdmissibleWindows, AnUpdateThatLeavesAClockBelowZeroStartsClosedBesideOtherTurns) {
  struct Case {
    const char* invariant;
    const char* guard;
    const char* update;
    const char* state;  // of B
    std::string listed;
    const char* step;  // at the end, of the second edge
  };
  const Case cases[] = {
      {"x <= 5", "x < 5 && y * y <= 25", "x = y - 5.0", "1 1 3 0 0 0",
       line("0.000000 0 5.000000 1 ", "0.000000 0 5.000000 1 ", "1 0 0 ; ") +
           line("0.000000 0 5.000000 0 ", "5.000000 0 5.000000 0 ", "1 0 1 ; "),
       "1 1 3 0 5 5"},
      {"x * 0.1 < 0.3 && y * y <= 1.0", "x > 3.0", "x = y - 1.0", "1 1 3 0 0.000028 0.700028",
       line("0.000000 0 0.299972 0 ", "0.299972 0 0.299972 0 ", "1 0 1 ; "), "1 1 3 0 0.3 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invariant);
    ServerState state;
    // Edges: 0 from B to A under the guard, 1 from B to A with the update.
    load(state, std::string("<nta><declaration>clock x, y;</declaration><template><name>P</name>"
                            "<location id=\"a\"><name>A</name></location><location id=\"b\">"
                            "<name>B</name>") +
                    label("invariant", c.invariant) +
                    "</location><init ref=\"b\"/><transition><source ref=\"b\"/>"
                    "<target ref=\"a\"/>" +
                    label("guard", c.guard) +
                    "</transition><transition><source ref=\"b\"/><target ref=\"a\"/>" +
                    label("assignment", c.update) +
                    "</transition></template><system>system P;</system></nta>");
    EXPECT_EQ(transitionLines(
                  serve(state, "concreteGetSuccessor", "0\n" + std::string(c.state) + "\n0\n.\n")),
              c.listed);
    const std::string taken =
        serve(state, "concreteGetSuccessor", "0\n" + std::string(c.step) + "\n1 0 1 0\n.\n");
    EXPECT_EQ(taken.rfind("ok\n", 0), 0u) << taken;
  }
}

// A gantt row and a guard of the same condition answer alike at their ends, as the step does: a
// sum of two clocks, one stopped, and a product of a running clock and a stopped one.
TEST(GanttRows, ARowAndAGuardOfOneConditionEndAlike) {
  struct Case {
    const char* stopped;
    const char* condition;
    const char* state;  // of B
    const char* window;
  };
  const Case cases[] = {
      {"x' == 0", "y + x < 9.9", "1 1 3 0 1.341 1.341", "0.000000 0 7.218000 0 "},
      {"y' == 0", "x * y <= 2.7", "1 1 3 0 2.47 0.741", "0.000000 0 1.173725 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    ServerState state;
    load(state,
         "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name>" +
             label("invariant", c.stopped) +
             "</location><init ref=\"b\"/><transition><source ref=\"b\"/>"
             "<target ref=\"a\"/>" +
             label("guard", c.condition) +
             "</transition></template><system>system P;\ngantt {\n  G: " + escaped(c.condition) +
             " -> 1;\n}</system></nta>");
    const std::string answer =
        serve(state, "concreteGetSuccessor", "0\n" + std::string(c.state) + "\n0\n.\n");
    const std::string window = c.window;
    EXPECT_NE(answer.find(line(window, window, "1 0 0 ; ") + "\n.\n1 0 1 " + window + "\n.\n"),
              std::string::npos)
        << answer;
  }
}
