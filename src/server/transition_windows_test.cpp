// The windows a concrete step lists where updates, target invariants, created processes and
// invariants without a closed form read clock values, served on small models as the command loop
// serves them. Each window is held against ends derived by hand and against the steps themselves:
// a step at and beside every end of the listed windows is taken exactly inside the admissible
// window, and refused outside it.
#include "server/transition_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "server/simulation_test_support.h"

namespace {

using server_test::childTemplate;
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
  struct Case {
    const char* name;
    Forms forms;
    std::vector<int> integers;
    std::vector<double> clocks;
    const char* guard;
    const char* admissible;
  };
  const char* kAlways = "0.000000 0 inf 1 ";
  const Case cases[] = {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    load(state, stepModel(c.forms));
    const std::string listed = transitionLines(serve(
        state, "concreteGetSuccessor", stepRequest(stateText(2, c.integers, c.clocks, 0), 0)));
    ASSERT_EQ(listed, line(c.guard, c.admissible, "1 0 1 ; "));
    std::istringstream in(listed);
    int uncontrollable = 0;
    in >> uncontrollable;
    const WrittenWindow guard = readWindow(in);
    const WrittenWindow admissible = readWindow(in);
    expectStepsFollow(state, 0, 1, c.integers, c.clocks, admissible, {guard, admissible});
  }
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
