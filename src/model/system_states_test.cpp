// Updates of a transition, the step back into a zone, and the clock expressions whose zone
// behaviour needs symbolic states (disjunctions, suprema and infima).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/clock_expr.h"
#include "model/clock_query_expr.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"

namespace {

using model_test::assign;
using model_test::clockGuard;
using model_test::SmallNetwork;

// weak(v) bounds a clock difference by <= v, strict(v) by < v.
dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

// Clock 0 is the reference clock and stays 0; x is clock 1 and y is clock 2, hence dimension 3
// throughout.
bool contains(const dbm::fed_t& zone, double x, double y) {
  const double point[] = {0, x, y};
  return zone.containsRealPoint(point, 3);
}

// Starts from all non-negative clock values and cuts with each constraint, where {i, j, b} bounds
// clock i minus clock j. So {0, 2, weak(-3)} means y >= 3, and an empty list leaves the whole
// quadrant.
dbm::fed_t zoneOf(const std::vector<dbm::ClockConstraint>& cs) {
  dbm::fed_t zone(3);
  zone.setInit();
  for (const dbm::ClockConstraint& c : cs) zone.constrainBound(c.i, c.j, c.bound);
  return zone;
}

// P takes idle -> busy with update `pUpdate`, Q takes q0 -> q1 with `qUpdate`.
struct TwoEdgeNetwork : SmallNetwork {
  // The edges have to be added before finish completes the network. P's edge comes first in the
  // array, so its update is the earlier one in sequential mode.
  TwoEdgeNetwork(ObjectRef<Expression> pUpdate, ObjectRef<Expression> qUpdate,
                 ObjectRef<Expression> pClockGuard = nullptr) {
    edges[0] = p->edge(0, 1, pClockGuard, pUpdate);
    edges[1] = q->edge(0, 1, nullptr, qUpdate);
    finish();
  }
  // The third entry stays null and ends the transition.
  Edge* edges[3] = {nullptr, nullptr, nullptr};
};

TEST(ApplyUpdates, SequentialAndSimultaneousAssignment) {
  // a := b on P's edge, b := a on Q's edge.
  TwoEdgeNetwork net(assign(0, 1), assign(1, 0));
  struct Case {
    bool simultaneous;
    int32_t a, b;
  };
  // Sequentially the later edge sees the earlier edge's value; simultaneously both read the old
  // values and the assignments swap.
  for (const Case& c : {Case{false, 7, 7}, Case{true, 7, 2}}) {
    SCOPED_TRACE(c.simultaneous ? "simultaneous" : "sequential");
    net.system->simultaneousAssignment = c.simultaneous;
    // release hands over the raw state, so the test itself has to return it with recycle.
    SymbolicState* s = net.system->makeInitialState(nullptr).release();
    net.system->applyUpdates(*s, net.edges);
    EXPECT_EQ(net.a->getValue(*s), c.a);
    EXPECT_EQ(net.b->getValue(*s), c.b);
    s->recycle();
  }
}

TEST(ApplyUpdates, ChainsRunAroundTheEdgeUpdatesInAppendOrder) {
  std::string log;
  // The assignments copy a variable to itself; what matters is the letter each one logs when it is
  // evaluated.
  TwoEdgeNetwork net(assign(0, 0, &log, 'p'), assign(1, 1, &log, 'q'));
  net.system->appendBeforeUpdate(assign(0, 0, &log, '1'));
  net.system->appendBeforeUpdate(assign(0, 0, &log, '2'));
  net.system->appendAfterUpdate(assign(0, 0, &log, '3'));
  for (bool simultaneous : {false, true}) {
    log.clear();
    net.system->simultaneousAssignment = simultaneous;
    SymbolicState* s = net.system->makeInitialState(nullptr).release();
    net.system->applyUpdates(*s, net.edges);
    // Both modes evaluate in the same order; simultaneous assignment changes when the writes
    // arrive, not when the expressions run.
    EXPECT_EQ(log, "12pq3");
    s->recycle();
  }
}

TEST(RecordInvariants, StepsBackOverAResetIntoTheZone) {
  // P.idle (invariant x <= 5) -> busy with the clock guard y >= 1 and the reset x := 0.
  SmallNetwork net;
  // The guard's arguments read as clock 0 minus clock 2 <= -1, which is y >= 1.
  Edge* edge = net.p->edge(0, 1, clockGuard(0, 2, -1, false),
                           ObjectRef<Expression>(new model_test::ResetClock(1, 0)));
  net.finish();
  Edge* transition[] = {edge, nullptr};
  SymbolicState* source = net.system->makeInitialState(nullptr).release();
  // The target zone: x <= 2, y in [3, 4], y - x >= 2.
  const dbm::fed_t target =
      zoneOf({{1, 0, weak(2)}, {2, 0, weak(4)}, {0, 2, weak(-3)}, {1, 2, weak(-2)}});
  dbm::fed_t zone = target;
  // No mask and a negative group select all invariants, here including P's x <= 5.
  net.system->recordInvariants(*source, transition, zone, nullptr, -1, nullptr);
  for (double x = 0; x <= 8; x += 0.5) {
    for (double y = 0; y <= 8; y += 0.5) {
      // A point lies before the transition if its image after x := 0 is in the target and the
      // invariant and guard hold. With x = 0 the target asks for y in [3, 4], so the result is x
      // <= 5 and 3 <= y <= 4: (5, 3) belongs to it, (5.5, 3) does not.
      const bool expected = contains(target, 0, y) && x <= 5 && y >= 1;
      EXPECT_EQ(contains(zone, x, y), expected) << "x=" << x << " y=" << y;
    }
  }
  // Nothing of the source state changed.
  EXPECT_EQ(source->getLocation(0), net.p->location(0));
  EXPECT_TRUE(contains(source->zone, 0, 0));
  source->recycle();
}

TEST(RecordInvariants, MaskAndGroupSelectTheInvariants) {
  SmallNetwork net;
  Edge* edge = net.q->edge(0, 1);
  net.finish();
  Edge* transition[] = {edge, nullptr};
  SymbolicState* source = net.system->makeInitialState(nullptr).release();
  // Drops process 0, which is P, and keeps Q. The point (7, 0) breaks only P's invariant x <= 5,
  // so it tells the two calls apart.
  const uint8_t noP[] = {0, 1};
  dbm::fed_t withoutP = zoneOf({});
  net.system->recordInvariants(*source, transition, withoutP, nullptr, -1, noP);
  EXPECT_TRUE(contains(withoutP, 7, 0));
  dbm::fed_t all = zoneOf({});
  net.system->recordInvariants(*source, transition, all, nullptr, -1, nullptr);
  EXPECT_FALSE(contains(all, 7, 0));
  // The extra expression is recorded like an invariant.
  dbm::fed_t extra = zoneOf({});
  ObjectRef<Expression> yAtMost1 = clockGuard(2, 0, 1, false);
  // With P masked out, y <= 1 is what remains: (7, 1) stays although x exceeds 5, and (0, 2) goes.
  net.system->recordInvariants(*source, transition, extra, yAtMost1.get(), -1, noP);
  EXPECT_FALSE(contains(extra, 0, 2));
  EXPECT_TRUE(contains(extra, 7, 1));
  source->recycle();
}

// --- Clock expressions on zones ------------------------------------------------------------------

class ZoneExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override { net.finish(); }

  // The zone is replaced after the invariants were checked, so it may reach beyond P's x <= 5. The
  // caller recycles the state.
  SymbolicState* stateWithZone(const dbm::fed_t& zone) {
    SymbolicState* s = net.system->makeInitialState(nullptr).release();
    s->zone = zone;
    return s;
  }

  SmallNetwork net;
};

TEST_F(ZoneExpressionTest, DisjunctionIsTheUnion) {
  ObjectRef<Expression> xAtMost2 = clockGuard(1, 0, 2, false);
  ObjectRef<Expression> xAtLeast5 = clockGuard(0, 1, -5, false);
  ObjectRef<Expression> yBelowX = clockGuard(2, 1, 0, true);
  ObjectRef<Expression> yAbove3 = clockGuard(0, 2, -3, true);
  struct Case {
    const char* name;
    ObjectRef<Expression> left, right;
    // The disjunction as a predicate on points.
    bool (*holds)(double x, double y);
    std::vector<dbm::ClockConstraint> start;
  };
  // The second case has no solution: on 3 <= x <= 4 both operands fail, so the zone must become
  // empty and the result 0. The last two use a constraint between two clocks, where the union need
  // not be convex.
  const Case cases[] = {
      {"x<=2 or x>=5 on 0<=x<=10",
       xAtMost2,
       xAtLeast5,
       [](double x, double) { return x <= 2 || x >= 5; },
       {{1, 0, weak(10)}}},
      {"x<=2 or x>=5 on 3<=x<=4",
       xAtMost2,
       xAtLeast5,
       [](double x, double) { return x <= 2 || x >= 5; },
       {{1, 0, weak(4)}, {0, 1, weak(-3)}}},
      {"y<x or y>3 on x<=4, y<=6",
       yBelowX,
       yAbove3,
       [](double x, double y) { return y < x || y > 3; },
       {{1, 0, weak(4)}, {2, 0, weak(6)}}},
      {"x>=5 or y<x on the whole quadrant",
       xAtLeast5,
       yBelowX,
       [](double x, double y) { return x >= 5 || y < x; },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dbm::fed_t start = zoneOf(c.start);
    SymbolicState* s = stateWithZone(start);
    ObjectRef<Expression> disjunction(new OrExpr(c.left, c.right));
    const int32_t result = disjunction->evaluate(*s);
    bool any = false;
    // Half steps hit each integer bound up to 8 and a point on either side of it, which separates
    // strict from weak bounds.
    for (double x = 0; x <= 8; x += 0.5) {
      for (double y = 0; y <= 8; y += 0.5) {
        const bool expected = contains(start, x, y) && c.holds(x, y);
        any = any || expected;
        EXPECT_EQ(contains(s->zone, x, y), expected) << "x=" << x << " y=" << y;
      }
    }
    EXPECT_EQ(result, any ? 1 : 0);
    s->recycle();
  }
}

TEST_F(ZoneExpressionTest, TrivialTrueOperandLeavesTheZone) {
  const dbm::fed_t start = zoneOf({{1, 0, weak(10)}});
  SymbolicState* s = stateWithZone(start);
  // The left operand alone would cut the zone to x <= 2; the constant 1 on the right has to keep
  // (8, 0) in.
  ObjectRef<Expression> e(new OrExpr(clockGuard(1, 0, 2, false), model_test::constant(1)));
  EXPECT_EQ(e->evaluate(*s), 1);
  EXPECT_TRUE(contains(s->zone, 8, 0));
  s->recycle();
}

TEST_F(ZoneExpressionTest, SupremumAndInfimumOfAClock) {
  ObjectRef<Expression> x = model_test::constant(1);
  ClockSupExpr sup(x, {1});
  ClockInfExpr inf(x, {1});
  struct Case {
    const char* name;
    std::vector<std::vector<dbm::ClockConstraint>> members;
    int32_t sup, inf;
  };
  // Results are raw bounds: twice the value, plus one if the bound is attained. For x in [2, 5)
  // the supremum is 2*5 = 10 and the infimum 2*2 + 1 = 5. In the union, 7 is attained in the
  // second member, giving 15, and 0 in the first, giving 1.
  const Case cases[] = {
      {"x > 3", {{{0, 1, strict(-3)}}}, RAW_INFINITY, 6},
      {"x >= 3", {{{0, 1, weak(-3)}}}, RAW_INFINITY, 7},
      {"x in [2, 5)", {{{0, 1, weak(-2)}, {1, 0, strict(5)}}}, 10, 5},
      {"x <= 5 or 4 < x <= 7", {{{1, 0, weak(5)}}, {{0, 1, strict(-4)}, {1, 0, weak(7)}}}, 15, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The federation starts empty, so after the loop it holds just the listed members.
    dbm::fed_t zone(3);
    for (const auto& cs : c.members) zone.unionWith(zoneOf(cs));
    SymbolicState* s = stateWithZone(zone);
    EXPECT_EQ(sup.evaluate(*s), c.sup);
    EXPECT_EQ(inf.evaluate(*s), c.inf);
    s->recycle();
  }
}

}  // namespace
