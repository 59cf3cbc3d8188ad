#include "smc/cs_decorator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace
