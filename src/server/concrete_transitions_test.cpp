#include "server/concrete_transitions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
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

}  // namespace
