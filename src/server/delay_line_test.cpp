#include "server/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "model/exceptions.h"

namespace {

// Clock 1 (x) runs from 0.3, clock 2 (y) is stopped at 2.
DelayLine line() { return DelayLine({0, 0.3, 2}, {0, 1, 0}); }

TEST(DelayLine, ConstraintsTurnWhereTheirDifferenceReachesTheBound) {
  struct Case {
    const char* name;
    uint32_t i, j;
    bool strict;
    double bound;
    double delay;
    bool holds;
    std::optional<double> turn;
  };
  // Beyond the tolerance of non-strict bounds.
  const double before = 1.7 - 1e-12;
  const double after = 1.7 + 1e-12;
  const Case cases[] = {
      {"x <= 2 at its turn", 1, 0, false, 2, 1.7, true, 1.7},
      {"x <= 2 just after", 1, 0, false, 2, after, false, 1.7},
      {"x < 2 at its turn", 1, 0, true, 2, 1.7, false, 1.7},
      {"x < 2 just before", 1, 0, true, 2, before, true, 1.7},
      {"x >= 2 at its turn", 0, 1, false, -2, 1.7, true, 1.7},
      {"x >= 2 just before", 0, 1, false, -2, before, false, 1.7},
      {"x > 2 at its turn", 0, 1, true, -2, 1.7, false, 1.7},
      {"x <= 1.5", 1, 0, false, 1.5, 1.2, true, 1.2},
      {"x - y <= 0, y stopped", 1, 2, false, 0, 1.7, true, 1.7},
      {"y - x <= -1: x >= y + 1", 2, 1, false, -1, 2.7, true, 2.7},
      {"y - x <= -1 before", 2, 1, false, -1, 2.5, false, 2.7},
      {"y <= 2, stopped", 2, 0, false, 2, 100, true, std::nullopt},
      {"y < 2, stopped", 2, 0, true, 2, 0, false, std::nullopt},
      {"NaN bound", 1, 0, false, std::nan(""), 0, false, std::nullopt},
      {"infinite bound", 1, 0, false, std::numeric_limits<double>::infinity(), 5, true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelayLine l = line();
    l.moveTo(c.delay);
    EXPECT_EQ(l.holds(c.i, c.j, c.strict, c.bound), c.holds);
    if (c.turn) {
      ASSERT_EQ(l.turns().size(), 1u);
      EXPECT_NEAR(l.turns()[0].delay, *c.turn, 1e-13);
    } else {
      EXPECT_TRUE(l.turns().empty());
    }
  }
}

// Clocks apart by a whole number reach their whole numbers at one delay, which the differences of
// their floating-point forms miss by a unit of the last place or so.
TEST(DelayLine, TurnsOfClocksApartByAWholeNumberCoincide) {
  // 15 - 0.001 and 21 - 6.001 are two neighbouring doubles.
  DelayLine l({0, 0.001, 6.001}, {0, 1, 1});
  ASSERT_NE(15 - 0.001, 21 - 6.001);
  for (const double delay : {15 - 0.001, 21 - 6.001}) {
    SCOPED_TRACE(delay);
    l.moveTo(delay);
    EXPECT_TRUE(l.holds(0, 1, false, -15));  // x >= 15
    EXPECT_FALSE(l.holds(0, 1, true, -15));  // x > 15
    EXPECT_TRUE(l.holds(2, 0, false, 21));   // y <= 21
    EXPECT_FALSE(l.holds(2, 0, true, 21));   // y < 21
  }
}

// Near 1e9 a clock moves in steps of about 1.2e-7; the turns of other clocks keep their own
// places.
TEST(DelayLine, LargeValuesDoNotSwallowOtherTurns) {
  DelayLine l({0, 1e9, 1.000003}, {0, 1, 1});
  l.moveTo(0.999998);
  EXPECT_FALSE(l.holds(2, 0, false, 2));  // y <= 2 ends at 0.999997
  EXPECT_TRUE(l.holds(1, 0, false, 1000000001));
  l.moveTo(0.999997);
  EXPECT_TRUE(l.holds(2, 0, false, 2));
  // y >= 2 from 1.999997 - 0.999997 on, x <= 1000000001 until about 1: never both.
  DelayLine m({0, 1e9, 0.999997}, {0, 1, 1});
  m.moveTo(1.000003);
  EXPECT_TRUE(m.holds(0, 2, false, -2));
  EXPECT_FALSE(m.holds(1, 0, false, 1000000001));
}

TEST(DelayLine, ValuesAndWhatIsNoted) {
  DelayLine l = line();
  l.moveTo(1.7);
  EXPECT_EQ(l.value(2), 2.0);
  EXPECT_FALSE(l.readMovingClock());
  EXPECT_EQ(l.value(1), 0.3 + 1.7);
  EXPECT_TRUE(l.readMovingClock());
  l.holds(1, 0, false, 3);
  EXPECT_EQ(l.turns().size(), 1u);
  l.forget();
  EXPECT_FALSE(l.readMovingClock());
  EXPECT_TRUE(l.turns().empty());
  EXPECT_THROW(l.value(3), Bug);
  EXPECT_THROW(l.holds(0, 3, false, 1), Bug);
}

// Values that are lines in the delay without being clocks of the line (a successor's clocks)
// turn where they meet their bounds, and what is noted is counted past `forget`.
TEST(DelayLine, LinesOfOtherValuesAndTheTally) {
  DelayLine l = line();
  l.moveTo(1);
  const ClockLine copied{2, 1};  // 2 + t
  const ClockLine reset{0, 0};
  EXPECT_TRUE(l.holdsOn(copied, reset, false, 3));  // up to 1
  EXPECT_FALSE(l.holdsOn(copied, reset, true, 3));
  ASSERT_EQ(l.turns().size(), 2u);
  EXPECT_DOUBLE_EQ(l.turns()[0].delay, 1);
  EXPECT_TRUE(l.holdsOn(reset, ClockLine{}, false, 0));  // no turn between values at rest
  EXPECT_EQ(l.valueOn(reset), 0);
  EXPECT_FALSE(l.readMovingClock());
  EXPECT_EQ(l.valueOn(copied), 3);
  l.noteMovingRead();
  const DelayLine::Tally tally = l.tally();
  EXPECT_EQ(tally.turns, 2u);
  EXPECT_EQ(tally.movingReads, 2u);
  l.forget();
  EXPECT_EQ(l.tally(), tally);
}

// An evaluation error counts as the answer at a delay only where the code depended on the delay.
TEST(DelayLine, ErrorsThatDependOnTheDelay) {
  DelayLine l = line();
  const auto fails = [](auto&& before) {
    return [before]() -> bool {
      before();
      throw CannotEvaluateExpression("Division by zero", QELT::position_t());
    };
  };
  EXPECT_THROW(unlessDelayDependentError(l, false, fails([] {})), CannotEvaluateExpression);
  EXPECT_TRUE(unlessDelayDependentError(l, true, fails([&] { l.value(1); })));
  EXPECT_TRUE(unlessDelayDependentError(l, true, fails([&] { l.holds(1, 0, false, 5); })));
  EXPECT_TRUE(unlessDelayDependentError(l, true, fails([] {}), true));
  // A read of a stopped clock depends on nothing; an internal error always passes.
  EXPECT_THROW(unlessDelayDependentError(l, false, fails([&] { l.value(2); })),
               CannotEvaluateExpression);
  EXPECT_THROW(unlessDelayDependentError(l, false,
                                         [&]() -> bool {
                                           l.value(1);
                                           throw Bug("impossible");
                                         }),
               Bug);
}

}  // namespace
