/*
 * Drives the polyhedral state through a small network: build the initial state, let time pass,
 * then narrow it with `constrainAll` and probe it with `constrain`. Clock 1 is x, clock 2 is y and
 * index 0 is the reference clock. `constrain` tests entailment, so false means that some point
 * breaks the bound, not that no point meets it. Each test must call `finish` on its network before
 * it asks the System for a state.
 */
#include "model/polyhedra_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "model/trivial_expressions.h"

namespace {

using model_test::clockGuard;
using model_test::constant;
using model_test::SmallNetwork;

dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

TEST(PolyhedraState, InitialStateDelaysWithAStoppedClock) {
  SmallNetwork net;
  // x' == 0 in P.idle; the System's stopwatch flag stays clear: the rates are computed anyway.
  net.p->location(0)->addClockRate(constant(1), ObjectRef<Expression>(new DoubleConstant(0.0)),
                                   false);
  net.finish();
  std::unique_ptr<PolyhedraState> s = net.system->makeInitialPolyhedraState();
  EXPECT_EQ(s->getLocation(0), net.p->location(0));
  EXPECT_EQ(net.a->getValue(*s), 2);
  EXPECT_TRUE(s->constrain(2, 0, weak(0)));  // y = 0 before the delay
  s->applyClockRates();
  EXPECT_TRUE(s->constrain(1, 0, weak(0)));   // x stays 0
  EXPECT_FALSE(s->constrain(2, 0, weak(5)));  // y grows past 5
  // A lower bound puts the reference clock first and negates the value: 0 - y <= -7 is y >= 7.
  const dbm::ClockConstraint yAtLeast7{0, 2, weak(-7)};
  EXPECT_TRUE(s->constrainAll(&yAtLeast7, 1));
  EXPECT_TRUE(s->constrain(1, 0, weak(0)));
}

TEST(PolyhedraState, PlainDelayRunsAlongTheDiagonal) {
  SmallNetwork net;
  net.finish();
  std::unique_ptr<PolyhedraState> s = net.system->makeInitialPolyhedraState();
  s->applyClockRates();
  // x - y <= 0 here and y - x <= 0 next together force x = y, since both clocks left 0 at the same
  // rate.
  EXPECT_TRUE(s->constrain(1, 2, weak(0)));
  EXPECT_TRUE(s->constrain(2, 1, weak(0)));
  // Strict against weak: the invariant x <= 5 of the location is not applied by the delay.
  const dbm::ClockConstraint atMost5{1, 0, weak(5)};
  EXPECT_TRUE(s->constrainAll(&atMost5, 1));
  EXPECT_FALSE(s->constrain(1, 0, strict(5)));
  EXPECT_TRUE(s->constrain(1, 0, weak(5)));
}

TEST(PolyhedraState, ResetsCopiesAndRefusals) {
  SmallNetwork net;
  net.finish();
  std::unique_ptr<PolyhedraState> s = net.system->makeInitialPolyhedraState();
  s->applyClockRates();
  s->resetClock(1, 3);
  EXPECT_TRUE(s->constrain(1, 0, weak(3)));
  // With x <= 3 above, 0 - x <= -3 pins x to exactly 3, so the reset dropped all values the delay
  // had reached.
  EXPECT_TRUE(s->constrain(0, 1, weak(-3)));
  s->copyClock(2, 1);
  EXPECT_TRUE(s->constrain(2, 0, weak(3)));
  double value = 42.0;
  s->getClock(1, value);
  EXPECT_EQ(value, 42.0);
  s->setClock(1, 7.0);
  EXPECT_TRUE(s->constrain(1, 0, weak(3)));
  EXPECT_THROW(s->tightenDouble(1, 0, true, 1.0), Bug);
  // x is 3 here, so x <= 2 already empties the polyhedron and the second record is not applied.
  const dbm::ClockConstraint contradiction[] = {{1, 0, weak(2)}, {0, 1, weak(-3)}};
  EXPECT_FALSE(s->constrainAll(contradiction, 2));
  EXPECT_TRUE(s->getPolyhedron().isEmpty());
}

TEST(PolyhedraState, UndefinedInitialState) {
  SmallNetwork net;
  // The clocks start at 0, so x >= 1 excludes the only initial point.
  net.q->location(0)->setInvariant(clockGuard(0, 1, -1, false), "x >= 1");
  net.finish();
  EXPECT_THROW(net.system->makeInitialPolyhedraState(), InitialStateUndefinedException);
}

}  // namespace
