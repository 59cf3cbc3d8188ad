#include "server/concrete_transitions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/filter_configuration.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "server/simulation_test_support.h"

namespace {

using model_test::clockGuard;
using model_test::constant;
using model_test::SmallNetwork;
using server_test::escaped;
using server_test::label;
using server_test::load;
using server_test::serve;

TEST(WriteBound, ValuesFlagsAndInfinities) {
  struct Case {
    double value;
    bool strict;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "0.000000 0 "},         {2.5, true, "2.500000 1 "},  {-1, false, "-1.000000 0 "},
      {DBL_MIN, false, "-inf 1 "},       {DBL_MAX, false, "inf 1 "},  {INFINITY, true, "inf 1 "},
      {1.0 / 3.0, false, "0.333333 0 "}, {-0.0, true, "0.000000 1 "},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    writeBound(out, c.value, c.strict);
    EXPECT_EQ(out.str(), c.text);
  }
}

// P: idle (x <= 5) -> busy when x >= 2 (uncontrollable), busy -> idle always (controllable);
// Q: q0 -> q1 when y <= 1 (controllable), q0 -> q0 when x >= 7 (never within idle's invariant).
class ConcreteTransitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    idleToBusy = net.p->edge(0, 1, clockGuard(0, 1, -2, false));
    busyToIdle = net.p->edge(1, 0);
    busyToIdle->controllable = true;
    qStep = net.q->edge(0, 1, clockGuard(2, 0, 1, false));
    qStep->controllable = true;
    qNever = net.q->edge(0, 0, clockGuard(0, 1, -7, false));
    idleToBusy->addId(3, {});
    busyToIdle->addId(4, {});
    qStep->addId(5, {1});
    qNever->addId(6, {});
    net.finish();
    concrete = system().makeInitialConcreteState();
    setClocks(1.0, 0.5);
  }

  System& system() { return *net.system; }

  void setClocks(double x, double y) {
    concrete->clockValues()[1] = x;
    concrete->clockValues()[2] = y;
  }

  // The transition lines of the concrete state, from the registry's default stages.
  std::string run() {
    std::ostringstream out;
    writeTransitionLines(out, transitionWindows(registry, system(), *concrete, 0.01),
                         stateCanDelay(system(), *concrete));
    return out.str();
  }

  SmallNetwork net;
  FilterConfiguration registry;
  Edge* idleToBusy = nullptr;
  Edge* busyToIdle = nullptr;
  Edge* qStep = nullptr;
  Edge* qNever = nullptr;
  std::unique_ptr<ConcreteState> concrete;
};

TEST_F(ConcreteTransitionsTest, GuardAndAdmissibleWindows) {
  EXPECT_EQ(run(),
            // x = 1: x >= 2 after 1, idle's invariant x <= 5 until 4.
            "1 1.000000 0 4.000000 0 1.000000 0 4.000000 0 0 1 0 3 ; \n.\n "
            // y = 0.5: y <= 1 for half a unit; x >= 7 never within the invariant.
            "0 0.000000 0 0.500000 0 0.000000 0 0.500000 0 0 1 1 5 1 ; \n.\n ");
}

TEST_F(ConcreteTransitionsTest, TransitionsThatCannotHappenWriteNothing) {
  setClocks(1.0, 3.0);  // y > 1 already: the clocks have left q0's guard
  EXPECT_EQ(run(), "1 1.000000 0 4.000000 0 1.000000 0 4.000000 0 0 1 0 3 ; \n.\n ");
  // Every state the stages took went back to the pool.
  const uint64_t pooled = system().pooledStateCount();
  run();
  EXPECT_EQ(system().pooledStateCount(), pooled);
}

TEST_F(ConcreteTransitionsTest, TargetInvariantRulingOutEveryDelayGivesTheEmptyWindow) {
  concrete->setLocation(0, net.p->location(1));  // busy, no invariant
  setClocks(6.0, 0.0);                           // beyond idle's x <= 5
  EXPECT_EQ(run(),
            "0 0.000000 0 inf 1 0.000000 1 -1.000000 0 0 1 0 4 ; \n.\n "
            "0 0.000000 0 1.000000 0 0.000000 0 1.000000 0 0 1 1 5 1 ; \n.\n "
            // Out of idle, x >= 7 comes within reach.
            "1 1.000000 0 inf 1 1.000000 0 inf 1 0 1 1 6 ; \n.\n ");
}

TEST_F(ConcreteTransitionsTest, GanttRows) {
  std::ostringstream none;
  writeGanttRows(none, system(), *concrete, 0.01);
  EXPECT_EQ(none.str(), "0 \n.\n");

  // Row 0: x <= 3 shows 42, and a condition that never holds; row 1: y > 2 shows 7, from then
  // on (the rows follow the clocks, not the invariants).
  system().addGanttChart(
      {"r0",
       0,
       {{clockGuard(1, 0, 3, false), constant(42)}, {clockGuard(0, 0, -1, false), constant(1)}}});
  system().addGanttChart({"r1", 1, {{clockGuard(0, 2, -2, true), constant(7)}}});
  std::ostringstream out;
  writeGanttRows(out, system(), *concrete, 0.01);
  EXPECT_EQ(out.str(), "2 0 42 0.000000 0 2.000000 0 1 7 1.500000 1 inf 1 \n.\n");
}

// One process R whose only location is committed, with a self loop when x >= 1 and a gantt row
// x <= 3 showing 9: no time may pass.
TEST(ConcreteTransitionsCommitted, NoDelayGivesZeroWindowsAndEntries) {
  ObjectRef<System> system(new System);
  system->addClock("t(0)", false, 0.0);
  system->addClock("x", false, 0.0);
  system->reserveLocations(1);
  model_test::ProcessBuilder r(*system, "R", {"c0"}, false, "c");
  Edge* loop = r.edge(0, 0, clockGuard(0, 1, -1, false));
  loop->controllable = true;
  loop->addId(2, {});
  r.finish();
  system->finalizeProcesses();
  system->addGanttChart({"row", 0, {{clockGuard(1, 0, 3, false), constant(9)}}});
  std::unique_ptr<ConcreteState> concrete = system->makeInitialConcreteState();
  concrete->clockValues()[1] = 1.0;

  FilterConfiguration registry;
  std::ostringstream out;
  writeTransitionLines(out, transitionWindows(registry, *system, *concrete, 0.01),
                       stateCanDelay(*system, *concrete));
  EXPECT_EQ(out.str(), "0 0.000000 0 inf 1 0.000000 0 0.000000 0 0 1 0 2 ; \n.\n ");

  std::ostringstream gantt;
  writeGanttRows(gantt, *system, *concrete, 0.01);
  EXPECT_EQ(gantt.str(), "1 0 9 0.000000 0 0.000000 0 \n.\n");
}

// Rows of compiled models whose conditions and values read clock values, from x = 0 in A: a value
// follows the delay as a condition does, each value its own entry, and code that fails only past
// where a row holds (sqrt(5.0 - x) past 5) shows nothing there. Code that fails at every delay is
// the answer.
TEST(GanttRows, ValuesFollowTheDelay) {
  struct Case {
    const char* invariant;  // of A
    const char* rows;
    const char* answer;  // the gantt line, or the whole answer
  };
  const Case cases[] = {
      {"", "G: x <= 10 -> (x * 1.0 >= 2 ? 1 : 2);",
       "2 0 2 0.000000 0 2.000000 1 0 1 2.000000 0 10.000000 0 "},
      {"", "G: x <= 10 -> (sqrt(x) >= 1.5 ? 1 : 2);",
       "2 0 2 0.000000 0 2.250000 1 0 1 2.250000 0 10.000000 0 "},
      {"", "G: x <= 4 -> 1, x >= 1 -> (x * 1.0 >= 2 ? 3 : 3);",
       "2 0 1 0.000000 0 4.000000 0 0 3 1.000000 0 inf 1 "},
      {"x <= 4", "G: sqrt(5.0 - x) >= 1 -> 1;", "1 0 1 0.000000 0 4.000000 0 "},
      {"", "G: x <= 10 -> 1 / m;", "error\nDivision by zero.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ServerState state;
    load(state,
         "<nta><declaration>clock x; int m;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name>" +
             label("invariant", c.invariant) +
             "</location><init ref=\"a\"/>"
             "<transition><source ref=\"a\"/><target ref=\"a\"/></transition>"
             "</template><system>" +
             escaped(std::string("system P;\ngantt {\n") + c.rows + "\n}") + "</system></nta>");
    const std::string answer = serve(state, "concreteGetSuccessor", "0\n1 0 3 0 0 0\n1 0 0 0\n.\n");
    const size_t last = answer.rfind("\n.\n", answer.size() - 4);
    const std::string gantt = answer.rfind("error\n", 0) == 0 || last == std::string::npos
                                  ? answer
                                  : answer.substr(last + 3, answer.size() - last - 3 - 3);
    EXPECT_EQ(gantt, c.answer) << answer;
  }
}

// A row whose value turns between the looks that cut its condition lists every value it shows
// while the condition holds, at every time step: with the looks one time unit apart,
// sqrt(z) <= 2.2 holds at 4 and fails at 5, and the value turns from 1 to 2 at 4 before the
// condition ends at 4.84. At and beside every listed end, and between them, the entry holding
// the delay shows the value the row shows at the clock values a client sends there (each clock
// its written value plus the delay, added in decimal); none holds it where the condition fails.
TEST(GanttRows, AValueTurningBetweenTheLooksOfItsConditionIsListed) {
  struct Case {
    const char* row;
    const char* clocks;  // x, y and z
    // The value shown at the clock values, 0 where the condition fails or fails to evaluate.
    int (*shown)(double x, double y, double z);
    const char* entries;
  };
  const Case cases[] = {
      {"sqrt(z) <= 2.2 -> (sqrt(y) <= 2.0 ? 1 : 2)", "0 0 0",
       [](double, double y, double z) {
         return std::sqrt(z) <= 2.2 ? std::sqrt(y) <= 2.0 ? 1 : 2 : 0;
       },
       "2 0 1 0.000000 0 4.000000 0 0 2 4.000000 1 4.840000 0 "},
      {"ln(1.1 - y) < 0.0 -> (y * z < 0.1 ? 1 : 2)", "0 0 0",
       [](double, double y, double z) {
         return y < 1.1 && std::log(1.1 - y) < 0.0 ? y * z < 0.1 ? 1 : 2 : 0;
       },
       "2 0 1 0.100000 1 0.316228 1 0 2 0.316228 0 1.100000 1 "},
      {"x * y > 3.0 -> (x * x > 1.6900000000000002 ? 1 : 2)", "0.362695 3.062695 0",
       [](double x, double y, double) {
         return x * y > 3.0 ? x * x > 1.6900000000000002 ? 1 : 2 : 0;
       },
       "2 0 2 0.483324 1 0.937305 0 0 1 0.937305 1 inf 1 "},
      {"sqrt(x) >= 1.85 -> (exp(y) > 30.661261 ? 1 : 2)", "0 0 0",
       [](double x, double y, double) {
         return std::sqrt(x) >= 1.85 ? std::exp(y) > 30.661261 ? 1 : 2 : 0;
       },
       "2 0 2 3.422500 1 3.423000 0 0 1 3.423000 1 inf 1 "},
  };
  for (const double step : {1.0, 0.1, 0.01}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.row) + " at the time step " + std::to_string(step));
      ServerState state;
      state.options.timeStep = step;
      load(state,
           "<nta><declaration>clock x, y, z;</declaration><template><name>P</name>"
           "<location id=\"a\"><name>A</name></location><init ref=\"a\"/></template><system>" +
               escaped(std::string("system P;\ngantt {\n  R: ") + c.row + ";\n}") +
               "</system></nta>");
      std::istringstream starts(c.clocks);
      std::vector<int64_t> clocks;
      for (std::string clock; starts >> clock;) clocks.push_back(server_test::millionths(clock));
      const std::string answer =
          serve(state, "concreteGetSuccessor", "0\n1 0 4 0 " + std::string(c.clocks) + "\n0\n.\n");
      const size_t last = answer.rfind("\n.\n", answer.size() - 4);
      ASSERT_NE(last, std::string::npos) << answer;
      const std::string gantt = answer.substr(last + 3, answer.size() - last - 3 - 3);
      EXPECT_EQ(gantt, c.entries);
      std::istringstream in(gantt);
      size_t count = 0;
      in >> count;
      std::vector<std::pair<int, server_test::WrittenEnds>> entries;
      std::vector<int64_t> delays;
      for (size_t k = 0; k < count; ++k) {
        int row = 0;
        int value = 0;
        in >> row >> value;
        entries.emplace_back(value, server_test::readEnds(in));
        const server_test::WrittenEnds& ends = entries.back().second;
        for (const int64_t offset : {-1, 0, 1}) {
          delays.push_back(ends.lower + offset);
          if (ends.upper) delays.push_back(*ends.upper + offset);
        }
        if (ends.upper) delays.push_back((ends.lower + *ends.upper) / 2);
      }
      for (const int64_t delay : delays) {
        if (delay < 0) continue;
        const auto at = [&](size_t k) {
          return std::stod(server_test::decimal(clocks[k] + delay));
        };
        const int value = c.shown(at(0), at(1), at(2));
        int listed = 0;
        for (const auto& [shown, ends] : entries) {
          if (ends.contains(delay)) listed = shown;
        }
        EXPECT_EQ(listed, value) << "after " << server_test::decimal(delay);
      }
    }
  }
}

}  // namespace
