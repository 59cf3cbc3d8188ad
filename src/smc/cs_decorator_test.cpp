#include "smc/cs_decorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <memory>
#include <vector>

#include "model/concrete_state.h"
#include "model/small_network_test_support.h"

namespace {

using model_test::SmallNetwork;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kX = 1;
constexpr uint32_t kY = 2;

dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

// The small network in its initial state (P in idle, whose invariant is x <= 5).
struct Fixture {
  Fixture() : owned((net.finish(), net.system->makeInitialConcreteState())), state(*owned) {}
  SmallNetwork net;
  std::unique_ptr<ConcreteState> owned;
  ConcreteState& state;
};

TEST(CSDecorator, DelayBoundsOfSingleConstraints) {
  struct Case {
    const char* name;
    dbm::ClockConstraint constraint;
    double x, y, rateX, rateY;
    bool holds;
    double lower, upper;
    bool boundary;
  };
  const Case cases[] = {
      {"x<=5, x=3, rate 1", {1, 0, weak(5)}, 3, 0, 1, 0, true, -1, 2, false},
      {"x<5, x=3, rate 1", {1, 0, strict(5)}, 3, 0, 1, 0, true, -1, 2 - 1e-9, false},
      {"x<=5 just below 5", {1, 0, weak(5)}, 5 - 1e-15, 0, 1, 0, true, -1, kInf, true},
      {"x<=5, x=7, rate 0", {1, 0, weak(5)}, 7, 0, 0, 0, false, -1, kInf, false},
      {"x<=5, x=3, rate 0", {1, 0, weak(5)}, 3, 0, 0, 0, true, -1, kInf, false},
      {"x<5, x=5, rate 1", {1, 0, strict(5)}, 5, 0, 1, 0, false, -1, kInf, false},
      {"x>=4, x=1, rate 2", {0, 1, weak(-4)}, 1, 0, 2, 0, false, 1.5, kInf, false},
      {"x>4, x=1, rate 2", {0, 1, strict(-4)}, 1, 0, 2, 0, false, 1.5 + 1e-9, kInf, false},
      {"x>=4, x=6, rate 2", {0, 1, weak(-4)}, 6, 0, 2, 0, true, -1, kInf, false},
      {"x>=4, x=6, rate -1", {0, 1, weak(-4)}, 6, 0, -1, 0, true, -1, 2, false},
      {"x>4, x=6, rate -1", {0, 1, strict(-4)}, 6, 0, -1, 0, true, -1, 2 - 1e-9, false},
      {"x>=4, x=4, rate -1", {0, 1, weak(-4)}, 4, 0, -1, 0, true, -1, kInf, true},
      {"x>=4, x=3, rate 0", {0, 1, weak(-4)}, 3, 0, 0, 0, false, -1, kInf, false},
      {"x<=5 falling from 7", {1, 0, weak(5)}, 7, 0, -1, 0, false, 2, kInf, false},
      {"x<5 falling from 7", {1, 0, strict(5)}, 7, 0, -1, 0, false, 2 + 1e-9, kInf, false},
      {"x<=5 falling from 3", {1, 0, weak(5)}, 3, 0, -1, 0, true, -1, kInf, false},
      {"x<=5 just below 5, falling", {1, 0, weak(5)}, 5 - 1e-15, 0, -1, 0, false, 0, kInf, true},
      {"x-y<=1 violated, growing", {1, 2, weak(1)}, 3, 1, 1, 0, false, -1, kInf, false},
      {"x-y<=1 violated, shrinking", {1, 2, weak(1)}, 3, 1, 0, 1, false, 1, kInf, false},
      {"x-y<=1 holding, growing", {1, 2, weak(1)}, 1, 1, 1, 0, true, -1, 1, false},
      {"x-y<=1 on its bound, growing", {1, 2, weak(1)}, 2, 1, 1, 0, true, -1, kInf, true},
      {"x-y<=1 just below, growing", {1, 2, weak(1)}, 2 - 1e-15, 1, 1, 0, true, -1, kInf, true},
      {"x-y<=1 just above, growing", {1, 2, weak(1)}, 2 + 4e-16, 1, 1, 0, true, -1, kInf, true},
      {"x-y<=1 on its bound, shrinking", {1, 2, weak(1)}, 2, 1, 0, 1, true, -1, kInf, false},
      {"x-y<1 holding, growing", {1, 2, strict(1)}, 1, 1, 1, 0, true, -1, 1 - 1e-9, false},
      {"x-y<1 on the edge, equal rates", {1, 2, strict(1)}, 2, 1, 1, 1, false, -1, kInf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.state.clockValues()[kX] = c.x;
    f.state.clockValues()[kY] = c.y;
    const double rates[] = {0, c.rateX, c.rateY};
    CSDecorator d(f.state, rates);
    EXPECT_EQ(d.constrainAll(&c.constraint, 1), c.holds);
    EXPECT_DOUBLE_EQ(d.getLowerBound(), c.lower);
    EXPECT_DOUBLE_EQ(d.getUpperBound(), c.upper);
    EXPECT_EQ(d.isOnBoundary(), c.boundary);
    // The clocks themselves are never touched.
    EXPECT_EQ(f.state.clockValues()[kX], c.x);
    EXPECT_EQ(f.state.clockValues()[kY], c.y);
  }
}

TEST(CSDecorator, EveryRecordOfAListContributes) {
  Fixture f;
  f.state.clockValues()[kX] = 1;
  f.state.clockValues()[kY] = 2;
  const double rates[] = {0, 1, 1};
  CSDecorator d(f.state, rates);
  // x >= 3 fails now (lower bound 2), y <= 6 holds (upper bound 4), x <= 10 holds (9, not smaller).
  const dbm::ClockConstraint records[] = {{0, 1, weak(-3)}, {2, 0, weak(6)}, {1, 0, weak(10)}};
  EXPECT_FALSE(d.constrainAll(records, 3));
  EXPECT_EQ(d.getLowerBound(), 2);
  EXPECT_EQ(d.getUpperBound(), 4);
  EXPECT_TRUE(d.constrainAll(records, 0));
  // "No bound" holds and bounds nothing, in either direction and for difference constraints.
  const dbm::ClockConstraint unbounded[] = {
      {1, 0, RAW_INFINITY}, {0, 2, RAW_INFINITY}, {1, 2, RAW_INFINITY}};
  CSDecorator free(f.state, rates);
  EXPECT_TRUE(free.constrainAll(unbounded, 3));
  EXPECT_EQ(free.getLowerBound(), -1);
  EXPECT_EQ(free.getUpperBound(), kInf);
  EXPECT_FALSE(free.isOnBoundary());
  // Single tests record nothing.
  EXPECT_TRUE(d.constrain(1, 0, weak(-100)));
  EXPECT_EQ(d.getLowerBound(), 2);
}

TEST(CSDecorator, CompiledGuardsReportTheirWindow) {
  Fixture f;
  f.state.clockValues()[kX] = 1.5;
  const double rates[] = {0, 1, 1};
  // x > 2 and x <= 5 as one clock expression: the window opens after 0.5 + delta.
  ObjectRef<Expression> lowerGuard = model_test::clockGuard(0, kX, -2, true);
  ObjectRef<Expression> upperGuard = model_test::clockGuard(kX, 0, 5, false);
  CSDecorator d(f.state, rates);
  EXPECT_EQ(lowerGuard->evaluate(d), 0);
  EXPECT_NE(upperGuard->evaluate(d), 0);
  EXPECT_DOUBLE_EQ(d.getLowerBound(), 0.5 + 1e-9);
  EXPECT_DOUBLE_EQ(d.getUpperBound(), 3.5);
  // The invariant of P.idle (x <= 5) evaluated the same way bounds the stay.
  CSDecorator inv(f.state, rates);
  EXPECT_TRUE(f.net.system->checkInvariants(inv, nullptr));
  EXPECT_DOUBLE_EQ(inv.getUpperBound(), 3.5);
}

TEST(CSDecorator, WatchedCompiledConstraintsAnswerAndTurnAtTheChangeDelay) {
  // Property: a watched constraint answers as the state does; delayed by the change delay it
  // answers otherwise, and at any shorter delay (or at any delay, when there is no change delay)
  // it answers as now. Integer bounds come as raw bounds, the others as doubles; an integer bound
  // given as a double answers and turns as its raw bound does.
  Fixture f;
  const dbm::ClockConstraint shapes[] = {{kX, 0, 0}, {0, kX, 0}, {kX, kY, 0}};
  for (const dbm::ClockConstraint& shape : shapes) {
    for (int x10 = 0; x10 <= 60; x10 += 7) {
      for (double bound : {-3.0, -1.5, -1.0, 0.0, 0.7, 1.0, 2.0, 3.3, 4.0, 5.0}) {
        for (bool isStrict : {false, true}) {
          for (double rate : {-1.0, 0.0, 0.5, 2.0}) {
            const double x = x10 / 10.0;
            const double y = 1.0;
            const double rates[] = {1, rate, 1};  // the reference clock's entry is never read
            const bool integral = bound == std::floor(bound);
            const auto whole = static_cast<int32_t>(bound);
            const dbm::raw_bound_t raw = isStrict ? strict(whole) : weak(whole);
            SCOPED_TRACE(testing::Message()
                         << "x_" << shape.i << " - x_" << shape.j << (isStrict ? " < " : " <= ")
                         << bound << ", x=" << x << " rate " << rate);
            auto answerAfter = [&](double delay) {
              f.state.clockValues()[kX] = x + rate * delay;
              f.state.clockValues()[kY] = y + delay;
              const bool answer = f.state.constrainDouble(shape.i, shape.j, isStrict, bound);
              if (integral) {
                EXPECT_EQ(f.state.constrain(shape.i, shape.j, raw), answer);
              }
              f.state.clockValues()[kX] = x;
              f.state.clockValues()[kY] = y;
              return answer;
            };
            f.state.clockValues()[kX] = x;
            f.state.clockValues()[kY] = y;
            CSDecorator d(f.state, rates);
            d.watchCompiledCode(0);
            const bool now = d.constrainDouble(shape.i, shape.j, isStrict, bound);
            EXPECT_EQ(now, answerAfter(0));
            const double change = d.getChangeDelay();
            if (integral) {
              CSDecorator byRaw(f.state, rates);
              byRaw.watchCompiledCode(0);
              EXPECT_EQ(byRaw.constrain(shape.i, shape.j, raw), now);
              EXPECT_EQ(byRaw.getChangeDelay(), change);
            }
            if (change == kInf) {
              for (double delay : {0.5, 3.0, 100.0}) EXPECT_EQ(answerAfter(delay), now);
              continue;
            }
            ASSERT_GT(change, 0);
            // A hair past the change delay: unlike the delay stage, the test does not round the
            // delayed clocks, so a boundary may be missed by the last bit.
            EXPECT_NE(answerAfter(change + 1e-12), now);
            // A constraint on its boundary turns at once; the change delay is then the margin
            // 1e-9 that puts the delayed clocks clearly on the new side.
            if (change > 1e-6) {
              EXPECT_EQ(answerAfter(change / 2), now);
              EXPECT_EQ(answerAfter(change - 1e-6), now);
            } else {
              EXPECT_EQ(change, 1e-9);
            }
            // Not watched, the same constraint holds and notes nothing.
            CSDecorator plain(f.state, rates);
            EXPECT_TRUE(plain.constrainDouble(shape.i, shape.j, isStrict, bound));
            if (integral) {
              EXPECT_TRUE(plain.constrain(shape.i, shape.j, raw));
            }
            EXPECT_EQ(plain.getChangeDelay(), kInf);
          }
        }
      }
    }
  }
}

TEST(CSDecorator, WatchedReadsOfMovingClocksLimitTheChangeDelayToTheStep) {
  Fixture f;
  f.state.clockValues()[kX] = 2;
  const double rates[] = {1, 1, 0};
  struct Case {
    const char* name;
    bool watched;
    double step;
    uint32_t clock;
    double change;
    bool read;  // the answer may turn at any instant before the change delay
  };
  const Case cases[] = {
      {"moving clock", true, 0.01, kX, 0.01, true},
      {"stopped clock", true, 0.01, kY, kInf, false},
      {"no step", true, 0, kX, kInf, false},
      {"not watched", false, 0.01, kX, kInf, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSDecorator d(f.state, rates);
    if (c.watched) d.watchCompiledCode(c.step);
    double value = -1;
    d.getClock(c.clock, value);
    EXPECT_EQ(value, f.state.clockValues()[c.clock]);
    EXPECT_EQ(d.getChangeDelay(), c.change);
    EXPECT_EQ(d.readsMovingClock(), c.read);
    // A constraint turning later leaves the step; one turning sooner replaces it. Either way the
    // read was made.
    d.constrain(0, kX, weak(-5));
    EXPECT_DOUBLE_EQ(d.getChangeDelay(), c.watched ? std::min(c.change, 3.0) : kInf);
    EXPECT_EQ(d.readsMovingClock(), c.read);
  }
}

TEST(CSDecorator, BoundsAgreeWithDelayingTheClocks) {
  // Property: after delaying by the reported bounds the constraint's truth matches what the bound
  // promises (a lower bound makes it hold, an upper bound is the last moment it holds).
  Fixture f;
  for (int x10 = 0; x10 <= 80; x10 += 7) {
    for (int bound = 0; bound <= 8; ++bound) {
      for (bool isStrict : {false, true}) {
        for (double rate : {0.5, 1.0, 2.0}) {
          const double x = x10 / 10.0;
          const double rates[] = {0, rate, 0};
          const dbm::raw_bound_t raw = isStrict ? strict(-bound) : weak(-bound);
          const dbm::raw_bound_t rawUp = isStrict ? strict(bound) : weak(bound);
          const dbm::ClockConstraint atLeast{0, 1, raw};
          const dbm::ClockConstraint atMost{1, 0, rawUp};
          SCOPED_TRACE(testing::Message() << "x=" << x << " bound " << bound << " strict "
                                          << isStrict << " rate " << rate);
          f.state.clockValues()[kX] = x;
          CSDecorator low(f.state, rates);
          if (!low.constrainAll(&atLeast, 1)) {
            ASSERT_GT(low.getLowerBound(), 0);
            f.state.clockValues()[kX] = x + rate * low.getLowerBound();
            EXPECT_TRUE(f.state.constrainAll(&atLeast, 1));
            f.state.clockValues()[kX] = x;
          }
          CSDecorator up(f.state, rates);
          if (up.constrainAll(&atMost, 1) && !up.isOnBoundary()) {
            ASSERT_LT(up.getUpperBound(), kInf);
            f.state.clockValues()[kX] = x + rate * up.getUpperBound();
            EXPECT_TRUE(f.state.constrainAll(&atMost, 1));
            f.state.clockValues()[kX] = x + rate * (up.getUpperBound() + 1e-6);
            EXPECT_FALSE(f.state.constrainAll(&atMost, 1));
          }
        }
      }
    }
  }
}

TEST(CSDecorator, AClockWithinAStrictBoundsMarginStandsAtItsBoundary) {
  // The state holds its strict bound, but no delay moves the clock on within the margin that the
  // bound keeps (or within the bound at all, where the clock's doubles are coarse): it must be left
  // now. Where the clock can still move, the bound holds with a positive delay left.
  struct Case {
    const char* name;
    double x, rate, bound;
    bool falling;  // x > bound with a falling clock, else x < bound with a rising one
    bool boundary;
  };
  const Case cases[] = {
      {"x<1 at 1 - 1e-9", 1 - 1e-9, 1, 1, false, true},
      {"x<1 at 1 - 0.9e-9", 1 - 0.9e-9, 1, 1, false, true},
      {"x<1 at 1 - 2e-9", 1 - 2e-9, 1, 1, false, false},
      {"x<0.25 at 0.25 - 1e-9", 0.25 - 1e-9, 1, 0.25, false, true},
      {"x<0.3 at 0.3 - 1e-9", 0.3 - 1e-9, 1, 0.3, false, true},
      {"x<1 at 1 - 1e-9, rate 2", 1 - 1e-9, 2, 1, false, true},
      {"x<1 at 1 - 1e-9, rate 0.5", 1 - 1e-9, 0.5, 1, false, false},
      {"x<2^24 one double below", std::nextafter(16777216.0, 0.0), 1, 16777216, false, true},
      {"x<2^24 two doubles below", 16777216 - 2 * 0x1p-29, 1, 16777216, false, false},
      {"x<1e16 at 1e16 - 2", 1e16 - 2, 1, 1e16, false, true},
      {"x<1e16 at 1e16 - 4", 1e16 - 4, 1, 1e16, false, false},
      {"x>1 falling at 1 + 1e-9", 1 + 1e-9, -1, 1, true, true},
      {"x>1 falling at 1 + 2e-9", 1 + 2e-9, -1, 1, true, false},
      {"x>2^40 falling one double above", 0x1p40 + 0x1p-12, -1, 0x1p40, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.state.clockValues()[kX] = c.x;
    const double rates[] = {0, c.rate, 0};
    CSDecorator d(f.state, rates);
    const bool holds =
        c.falling ? d.tightenDouble(0, kX, true, -c.bound) : d.tightenDouble(kX, 0, true, c.bound);
    EXPECT_TRUE(holds);
    EXPECT_EQ(d.isOnBoundary(), c.boundary);
    if (!c.boundary) {
      EXPECT_GT(d.getUpperBound(), 0);
      EXPECT_NE(movedClockValue(c.x, c.rate, d.getUpperBound()), c.x);
    }
  }
}

TEST(CSDecorator, ADifferenceIsBoundedAsOneClockIs) {
  // x - y with y at 0 and standing still against x alone: the same answer, bounds and boundary
  // flag, strict or not, on the bound, within the tolerance of a non-strict bound on either side,
  // within a strict bound's margin and farther off, however large the bound.
  const double bounds[] = {0.3, 1, 4.73, 16777216};
  const double gaps[] = {-4e-15, 0, 1e-15, 5e-15, 1e-12, 1e-9, 2e-9, 0.5};
  Fixture f;
  for (double bound : bounds) {
    for (double gap : gaps) {
      for (bool isStrict : {true, false}) {
        for (double rate : {0.5, 1.0, 2.0}) {
          const double x = bound - gap * std::max(bound, 1.0);
          SCOPED_TRACE(testing::Message() << std::setprecision(17) << "x=" << x << " bound "
                                          << bound << " strict " << isStrict << " rate " << rate);
          f.state.clockValues()[kX] = x;
          f.state.clockValues()[kY] = 0;
          const double rates[] = {0, rate, 0};
          CSDecorator difference(f.state, rates);
          CSDecorator single(f.state, rates);
          EXPECT_EQ(difference.tightenDouble(kX, kY, isStrict, bound),
                    single.tightenDouble(kX, 0, isStrict, bound));
          EXPECT_EQ(difference.getLowerBound(), single.getLowerBound());
          EXPECT_EQ(difference.getUpperBound(), single.getUpperBound());
          EXPECT_EQ(difference.isOnBoundary(), single.isOnBoundary());
        }
      }
    }
  }
}

// x < bound (x <= bound) for a rising clock, x > bound (x >= bound) for a falling one: the bound
// the clock comes towards; or the other way round, the bound it is short of from the other side.
bool constrainTowards(PublicState& state, bool rising, bool isStrict, double bound) {
  return rising ? state.tightenDouble(kX, 0, isStrict, bound)
                : state.tightenDouble(0, kX, isStrict, -bound);
}
bool constrainBeyond(PublicState& state, bool rising, bool isStrict, double bound) {
  return rising ? state.tightenDouble(0, kX, isStrict, -bound)
                : state.tightenDouble(kX, 0, isStrict, bound);
}

TEST(CSDecorator, BoundsHoldWhereADelayMovesTheClockAtEveryMagnitude) {
  // Property: moved as a run moves it (rounded, and snapped onto an integer within 1e-10) by the
  // delay an upper bound leaves, the clock still satisfies the bound it comes towards, short of a
  // strict one; moved by the delay a lower bound asks for, it satisfies the bound it was short
  // of, past a strict one at least by the next double. Clocks start short of bounds from 0.01 up
  // to 3e16 by gaps from nothing to half the bound, rising and falling, at rates down to ones
  // that a step of 1e-9 moves by less than the snap.
  const double bounds[] = {0.01, 0.25, 0.3, 1, 3, 10, 16777215, 16777216, 0x1p40, 1e16, 3e16};
  const double speeds[] = {1, 2, 0.3, 0.05, 1e-3};
  const double gaps[] = {0, 1e-15, 1e-12, 1e-9, 3e-9, 1e-6, 0.5};
  Fixture f;
  for (double bound : bounds) {
    for (double speed : speeds) {
      for (double gap : gaps) {
        for (bool isStrict : {true, false}) {
          for (bool rising : {true, false}) {
            const double rate = rising ? speed : -speed;
            const double x = bound - rate * gap * std::max(bound, 1.0);
            SCOPED_TRACE(testing::Message() << std::setprecision(17) << "x=" << x << " bound "
                                            << bound << " strict " << isStrict << " rate " << rate);
            const double rateList[] = {0, rate, 0};
            f.state.clockValues()[kX] = x;
            CSDecorator up(f.state, rateList);
            if (constrainTowards(up, rising, isStrict, bound) && !up.isOnBoundary()) {
              ASSERT_GT(up.getUpperBound(), 0);
              f.state.clockValues()[kX] = movedClockValue(x, rate, up.getUpperBound());
              EXPECT_TRUE(constrainTowards(f.state, rising, isStrict, bound))
                  << "upper bound " << up.getUpperBound() << " moves it to "
                  << f.state.clockValues()[kX];
              f.state.clockValues()[kX] = x;
            }
            CSDecorator low(f.state, rateList);
            if (!constrainBeyond(low, rising, isStrict, bound) && low.getLowerBound() > 0) {
              f.state.clockValues()[kX] = movedClockValue(x, rate, low.getLowerBound());
              EXPECT_TRUE(constrainBeyond(f.state, rising, isStrict, bound))
                  << "lower bound " << low.getLowerBound() << " moves it to "
                  << f.state.clockValues()[kX];
            }
          }
        }
      }
    }
  }
}

}  // namespace
