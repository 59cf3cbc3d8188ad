#include "server/taken_transition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "model/concrete_state.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "server/model_loading.h"
#include "server/simulation_test_support.h"
#include "server/transition_windows.h"

namespace {

using model_test::SmallNetwork;
using server_test::childTemplate;
using server_test::Forms;
using server_test::load;
using server_test::stepModel;

// Clocks x (1) and y (2) of a concrete state, on the line where x runs from 0.5 and y from 2.
class ClocksAlongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.finish();
    state = net.system->makeInitialConcreteState();
  }

  SmallNetwork net;
  std::unique_ptr<ConcreteState> state;
  DelayLine line{{0, 0.5, 2}, {0, 1, 1}};
};

TEST_F(ClocksAlongTest, TheStatesClocksFollowItsLine) {
  line.moveTo(1);
  ClocksAlong along(*state, line);
  EXPECT_EQ(state->clockValues()[1], 1.5);
  EXPECT_EQ(state->clockValues()[2], 3.0);
  EXPECT_TRUE(along.compareClocks(1, 0, false, 3));  // x <= 3 up to 2.5
  ASSERT_EQ(line.turns().size(), 1u);
  EXPECT_DOUBLE_EQ(line.turns()[0].delay, 2.5);
  EXPECT_FALSE(line.readMovingClock());
  double y = 0;
  along.getClock(2, y);
  EXPECT_EQ(y, 3.0);
  EXPECT_TRUE(line.readMovingClock());
}

// What an update writes gives the clock its line in the delay: x <= 3 asked after the write, at
// delays 0.5 and 1.5, each with a state made at that delay, as a step takes the transition there.
TEST_F(ClocksAlongTest, WritesGiveTheClockItsLine) {
  struct Case {
    const char* name;
    void (*write)(ClocksAlong&, double);
    bool early;
    bool late;
    std::optional<double> turn;
  };
  const Case cases[] = {
      {"x reset to 0", [](ClocksAlong& a, double) { a.resetClock(1, 0); }, true, true,
       std::nullopt},
      {"x set to 2.5", [](ClocksAlong& a, double) { a.setClock(1, 2.5); }, true, true,
       std::nullopt},
      {"x set to 3.5", [](ClocksAlong& a, double) { a.setClock(1, 3.5); }, false, false,
       std::nullopt},
      {"x set to y + 0.5, at 2.5 + t",
       [](ClocksAlong& a, double delay) {
         a.writeClock(1, {2.5 + delay, {2.5, 1}, true});
       },
       true, false, 0.5},
      {"x copied from y, at 2 + t", [](ClocksAlong& a, double) { a.copyClock(1, 2); }, true, false,
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [delay, holds] : {std::pair{0.5, c.early}, std::pair{1.5, c.late}}) {
      line.moveTo(delay);
      ClocksAlong along(*state, line);
      c.write(along, delay);
      line.forget();
      EXPECT_EQ(along.compareClocks(1, 0, false, 3), holds) << delay;
      if (c.turn) {
        ASSERT_EQ(line.turns().size(), 1u);
        EXPECT_DOUBLE_EQ(line.turns()[0].delay, *c.turn);
      } else {
        EXPECT_TRUE(line.turns().empty());
      }
    }
  }
}

// A clock set from a value that moves along no line (y * y) holds that value: constraints on it
// are compared by value, with a moving read noted so that the caller looks along the delay.
TEST_F(ClocksAlongTest, AClockSetFromAValueOnNoLineIsComparedByValue) {
  line.moveTo(1);
  ClocksAlong along(*state, line);
  along.writeClock(1, MovingValue::crooked(9));
  line.forget();
  EXPECT_FALSE(along.compareClocks(1, 0, false, 3));
  EXPECT_TRUE(line.readMovingClock());
  EXPECT_TRUE(line.turns().empty());
  EXPECT_FALSE(along.clockLines()[1].has_value());
  along.writeClock(1, MovingValue::crooked(-3));
  EXPECT_FALSE(along.clocksAtLeastZero());
}

// A clock set from a value on a line (x = y - 1.0) follows it, and reading clocks notes nothing:
// x <= 3 turns exactly where y reaches 4, and x < 0 where y is still below 1.
TEST_F(ClocksAlongTest, AClockSetFromAValueOnALineFollowsIt) {
  line.moveTo(1);
  ClocksAlong along(*state, line);
  const MovingValue y = along.clockValue(2);
  EXPECT_EQ(y.value, 3.0);
  along.writeClock(1, movingDifference(y, MovingValue::fixed(1.0), y.value - 1.0));
  along.settle();
  line.forget();
  EXPECT_TRUE(along.compareClocks(1, 0, false, 3));
  EXPECT_FALSE(line.readMovingClock());
  ASSERT_EQ(line.turns().size(), 1u);
  EXPECT_DOUBLE_EQ(line.turns()[0].delay, 2.0);
  line.moveTo(2.5);
  EXPECT_FALSE(along.compareClocks(1, 0, false, 3));
  EXPECT_TRUE(along.clocksAtLeastZero());
}

TEST_F(ClocksAlongTest, AClockSetBelowZeroStaysThere) {
  ClocksAlong along(*state, line);
  EXPECT_TRUE(along.clocksAtLeastZero());
  along.setClock(1, -0.5);
  EXPECT_FALSE(along.clocksAtLeastZero());
  line.moveTo(100);
  EXPECT_FALSE(along.clocksAtLeastZero());
}

// ---------------------------------------------------------------------------------------------
// Processes created by the transitions listed: compiled into the System once where the arguments
// of their creation cannot differ from one delay to another, and the state's own records left as
// they are.

TEST(TakenTransition, CreatesAProcessOnceWhereItsArgumentsCannotDiffer) {
  struct Case {
    const char* name;
    const char* declarations;
    const char* update;
    std::string child;
  };
  const Case cases[] = {
      {"no arguments", "clock x; int n; dynamic Child();", "spawn Child()",
       childTemplate("", "x <= 2.5")},
      {"no arguments, created after a value read from a clock", "clock x; int n; dynamic Child();",
       "n = (x * 1.0 >= 2) ? 1 : 0, spawn Child()", childTemplate("", "x <= 2.5")},
      {"an argument from an integer", "clock x; int[0,1] n; dynamic Child(const int[0,1] k);",
       "spawn Child(n)", childTemplate("const int[0,1] k", "x <= 2.5 + k")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState server;
    load(server, stepModel(Forms{c.declarations, "x >= 1", c.update, "x < 3", c.child}));
    ensureModelChecker(server);
    ObjectRef<System> system = server.modelChecker->getSystem();
    std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
    const std::vector<TransitionWindow> windows =
        transitionWindows(server.modelChecker->getFilterConfiguration(), *system, *state, 0.01);
    ASSERT_EQ(windows.size(), 1u);
    ASSERT_TRUE(windows[0].admissible);
    EXPECT_EQ(windows[0].admissible->lower, 1.0);
    EXPECT_FALSE(windows[0].admissible->lowerStrict);
    EXPECT_NEAR(windows[0].admissible->upper, 2.5, 1e-12);
    EXPECT_FALSE(windows[0].admissible->upperStrict);
    EXPECT_EQ(system->getDynamicProcesses().size(), 1u);
    EXPECT_EQ(state->instances(), nullptr);
  }
}

}  // namespace
