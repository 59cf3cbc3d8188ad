// Clock rates, the invariant test and the time clock of a System.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "model/trivial_expressions.h"

namespace {

using model_test::constant;
using model_test::SmallNetwork;

// Takes a double, so a test can hand in rates no integer constant could hold, such as 0.5 or NaN.
ObjectRef<Expression> rate(double r) { return ObjectRef<Expression>(new DoubleConstant(r)); }

// Returns the message of the RuntimeException that computeClockRates throws on the network's
// initial state. The fixed text for the quiet path makes a missing exception fail the caller's
// comparison.
std::string rateError(SmallNetwork& net) {
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  // One word per set covers up to 32 clocks: the stopped set comes first, the rated set after it.
  // The words may start uninitialised, since computeClockRates clears them before it tests or sets
  // a bit.
  uint32_t bits[2];
  try {
    net.system->computeClockRates(*s, bits);
  } catch (const RuntimeException& e) {
    return e.what();
  }
  return "no error";
}

TEST(ClockRates, NoRateRecordLeavesTheWordsAlone) {
  SmallNetwork net;
  net.finish();
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  // The words are cleared when the first rate record is met, so with no record these patterns must
  // survive. A caller that gets false therefore can't assume that the words were written.
  uint32_t bits[2] = {0xaaaaaaaau, 0x55555555u};
  EXPECT_FALSE(net.system->computeClockRates(*s, bits));
  EXPECT_EQ(bits[0], 0xaaaaaaaau);
  EXPECT_EQ(bits[1], 0x55555555u);
}

TEST(ClockRates, StoppedAndRunningClocks) {
  SmallNetwork net;
  net.p->location(0)->addClockRate(constant(1), rate(0.0), false);  // x' == 0
  net.q->location(0)->addClockRate(constant(2), rate(1.0), false);  // y' == 1
  // A repeated zero passes because the conflict test for 0 wants a clock that is rated but not
  // stopped, and x is already both.
  net.q->location(0)->addClockRate(constant(1), rate(0.0), false);  // x' == 0 again: accepted
  net.finish();
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  // Starting from all ones shows that stale bits are cleared before the rates are entered.
  uint32_t bits[2] = {0xffffffffu, 0xffffffffu};
  EXPECT_TRUE(net.system->computeClockRates(*s, bits));
  // Bit k stands for clock k, so x (clock 1) gives 0x2 and y (clock 2) gives 0x4.
  EXPECT_EQ(bits[0], 0x2u);         // x stopped
  EXPECT_EQ(bits[1], 0x2u | 0x4u);  // x and y have a rate
}

TEST(ClockRates, InvalidAndConflictingRates) {
  struct Case {
    const char* name;
    double pRate, qRate;
    const char* message;
  };
  // P is visited before Q, so a conflict is reported at Q, whose record comes second. The 0-or-1
  // test runs first, and its message truncates the rate: 0.5 reads as 0. NaN differs from both 0
  // and 1, so it is rejected too, and is shown as 0.
  const Case cases[] = {
      {"stopped, then running", 0.0, 1.0, "[Q.q0] Conflicting x'==1"},
      {"running, then stopped", 1.0, 0.0, "[Q.q0] Conflicting x'==0"},
      {"half speed", 0.5, 1.0, "[P.idle:x] Clock rate(0) must be 0 or 1."},
      {"twice the speed", 1.0, 2.0, "[Q.q0:x] Clock rate(2) must be 0 or 1."},
      {"not a number", std::nan(""), 1.0, "[P.idle:x] Clock rate(0) must be 0 or 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallNetwork net;
    net.p->location(0)->addClockRate(constant(1), rate(c.pRate), false);
    net.q->location(0)->addClockRate(constant(1), rate(c.qRate), false);
    net.finish();
    EXPECT_EQ(rateError(net), c.message);
  }
}

TEST(CheckInvariants, MaskSelectsTheProcesses) {
  SmallNetwork net;
  net.finish();
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  s->clockValues()[1] = 6;  // violates P.idle's x <= 5
  EXPECT_FALSE(net.system->checkInvariants(*s, nullptr));
  // One byte per process, where 0 skips it. With both skipped no invariant is evaluated, so the
  // result is true although x is still 6.
  const uint8_t none[] = {0, 0};
  EXPECT_TRUE(net.system->checkInvariants(*s, none));
  s->clockValues()[1] = 5;
  EXPECT_TRUE(net.system->checkInvariants(*s, nullptr));
}

TEST(TimeClock, AddThenRemove) {
  SmallNetwork net;
  net.finish();
  const uint64_t variables = net.system->getVariables().size();
  const uint64_t clocks = net.system->getClockVariableIndices().size();
  // removeTimeClock pops the last entry of both tables, so the time clock must still be the newest
  // variable when it is removed.
  Variable* time = net.system->addTimeClock();
  EXPECT_EQ(time->getName(), "#time");
  EXPECT_EQ(net.system->getTimeClock(), 3);
  EXPECT_EQ(net.system->clockCount(), clocks + 1);
  net.system->removeTimeClock();
  EXPECT_EQ(net.system->getVariables().size(), variables);
  EXPECT_EQ(net.system->getClockVariableIndices().size(), clocks);
  EXPECT_EQ(net.system->getTimeClock(), -1);
  // A second removal must return early on -1; otherwise it would pop an ordinary variable and its
  // clock index.
  net.system->removeTimeClock();
  EXPECT_EQ(net.system->getVariables().size(), variables);
}

}  // namespace
