/*
 * Checks the deadlock predicate, its negation and the helper beneath them on a network of one
 * process, where each location poses a case of its own. The states start from the same segment 0
 * <= x == y <= 5, so an expected result can be written as a condition on x and y and compared with
 * the narrowed zone. Two tests also compare the System's count of pooled states before and after,
 * which reveals a state that an evaluation failed to give back, on the normal path and after an
 * error.
 */
#include "checker/deadlock_expr.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "zones/bound.h"

namespace {

using model_test::clockGuard;
using model_test::ProcessBuilder;
using pipeline_test::expectZone;

// A clock guard whose evaluation fails, as a division by zero would.
class Failing : public TrivialExpression {
 public:
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState&) override {
    throw CannotEvaluateExpression("Division by zero", QELT::position_t());
  }
};

// One process P over clocks x (1) and y (2):
//   l0 (x <= 5)    l0 -> l1  y <= 2
//   l1             no edge
//   l2 (committed) l2 -> l1  x >= 3
//   l3             l3 -> l4  x >= 3      (the target invariant x <= 1 cannot hold)
//   l4 (x <= 1)
//   l5             l5 -> l4  x >= 3,  l5 -> l1  (no clock guard)
//   l6             l6 -> l1  x >= 3
//   l7             l7 -> l1  x >= 3,  l7 -> l1  a clock guard that fails to evaluate
//   l8 (x stopped) l8 -> l1  x >= 3
struct DeadlockNetwork {
  DeadlockNetwork() : system(new System) {
    // The channel table is shared by all networks of the program, so it is cleared here and again
    // in the destructor; no network then sees the channels of another.
    clearChannels();
    // The reference clock has to come first: it takes index 0, which leaves 1 and 2 for x and y in
    // the guards below.
    system->addClock("t(0)", false, 0.0);
    system->addClock("x", false, 0.0);
    system->addClock("y", false, 0.0);
    system->reserveLocations(9);
    ProcessBuilder p(*system, "P", {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"}, false,
                     "  c", 0);
    p.location(0)->setInvariant(clockGuard(1, 0, 5, false), "x <= 5");
    p.location(4)->setInvariant(clockGuard(1, 0, 1, false), "x <= 1");
    p.edge(0, 1, clockGuard(2, 0, 2, false));
    // The arguments bound the difference of two clocks, first minus second. With the reference
    // clock first, 0 - x <= -3 means x >= 3.
    p.edge(2, 1, clockGuard(0, 1, -3, false));
    p.edge(3, 4, clockGuard(0, 1, -3, false));
    p.edge(5, 4, clockGuard(0, 1, -3, false));
    p.edge(5, 1);
    p.edge(6, 1, clockGuard(0, 1, -3, false));
    p.edge(7, 1, clockGuard(0, 1, -3, false));
    p.edge(7, 1, ObjectRef<Expression>(new Failing));
    p.edge(8, 1, clockGuard(0, 1, -3, false));
    p.location(8)->addClockRate(model_test::constant(1),
                                ObjectRef<Expression>(new DoubleConstant(0.0)), false);
    p.finish();
    system->finalizeProcesses();
    P = p.process.get();
  }
  ~DeadlockNetwork() { clearChannels(); }

  // P in `location`, zone 0 <= x == y <= 5.
  SymbolicState* state(int location) {
    // The state leaves its owner here, so every caller has to recycle it.
    SymbolicState* s = system->makeInitialState(nullptr).release();
    s->setLocation(0, P->getLocations()[location]);
    // The clocks start equal and advance together, so the delay yields the diagonal and the bound
    // cuts it at 5. The zone is built the same way for each location, even for the committed l2,
    // where no time could pass.
    s->zone.delay();
    s->zone.constrainBound(1, 0, dbm_boundFromValue(5, true));
    return s;
  }

  ObjectRef<System> system;
  FilterConfiguration registry;
  Process* P;
};

bool diagonal(double x, double y, double lo, double hi) { return x == y && lo <= x && x <= hi; }

// Under both copy stages: the lazy copy, and the priority stage that replaces it in models with
// priorities.
TEST(DeadlockExpr, KeepsTheDeadlockedPart) {
  for (bool priorities : {false, true}) {
    SCOPED_TRACE(priorities ? "priority stage" : "lazy copy stage");
    // Declared before the expressions so that it is destroyed after them; they keep a pointer to
    // its registry.
    DeadlockNetwork net;
    // Must precede the construction of the expressions, whose constructors already take their
    // stages from the registry.
    if (priorities) net.registry.alias("copy-filter", "priority-filter");
    ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
    ObjectRef<Expression> live(new NotDeadlockExpr(net.registry, net.system));
    struct Case {
      const char* name;
      int location;
      std::function<bool(double, double)> deadlocked;
    };
    // l2 and l6 have the same guard x >= 3 and differ only in delay. At x = 1 in l6 time can pass
    // until x reaches 3, so nothing is deadlocked; in the committed l2 the same point is stuck.
    const Case cases[] = {
        {"delay until y <= 2 is impossible past 2", 0,
         [](double x, double y) { return diagonal(x, y, 0, 5) && x > 2; }},
        {"no edge", 1, [](double x, double y) { return diagonal(x, y, 0, 5); }},
        {"committed: no delay before x >= 3", 2,
         [](double x, double y) { return diagonal(x, y, 0, 5) && x < 3; }},
        {"target invariant never holds", 3,
         [](double x, double y) { return diagonal(x, y, 0, 5); }},
        {"a clock-free edge", 5, [](double, double) { return false; }},
        {"x >= 3 after a delay", 6, [](double, double) { return false; }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SymbolicState* s = net.state(c.location);
      // Copied before the first evaluation, which narrows the zone of s.
      SymbolicState* t = s->clone().release();
      const int32_t stuck = deadlock->evaluate(*s);
      EXPECT_EQ(stuck, s->zone.isEmpty() ? 0 : 1);
      expectZone(s->zone, c.deadlocked);
      const int32_t enabled = live->evaluate(*t);
      EXPECT_EQ(enabled, t->zone.isEmpty() ? 0 : 1);
      // The two predicates split the original zone: what one keeps, the other drops.
      expectZone(t->zone,
                 [&](double x, double y) { return diagonal(x, y, 0, 5) && !c.deadlocked(x, y); });
      EXPECT_EQ(s->getLocation(0), net.P->getLocations()[c.location]) << "locations unchanged";
      s->recycle();
      t->recycle();
    }
  }
}

// The same object evaluated twice, and the object reached by negating twice, must agree on copies
// of one state. A remainder left in `working` by the first run would show in the second.
TEST(DeadlockExpr, EvaluationsAreIndependentAndNegationBuildsNewObjects) {
  DeadlockNetwork net;
  ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
  EXPECT_FALSE(deadlock->isTrivial());
  EXPECT_FALSE(deadlock->isConvex());
  ObjectRef<Expression> live = deadlock->negate();
  ASSERT_NE(dynamic_cast<NotDeadlockExpr*>(live.get()), nullptr);
  ObjectRef<Expression> again = live->negate();
  ASSERT_NE(dynamic_cast<DeadlockExpr*>(again.get()), nullptr);
  EXPECT_NE(again.get(), deadlock.get());

  for (int location : {0, 2, 5}) {
    SCOPED_TRACE(location);
    SymbolicState* a = net.state(location);
    SymbolicState* b = a->clone().release();
    SymbolicState* c = a->clone().release();
    const int32_t first = deadlock->evaluate(*a);
    EXPECT_EQ(deadlock->evaluate(*b), first);
    EXPECT_EQ(again->evaluate(*c), first);
    // Inclusion in both directions means that the zones are equal.
    EXPECT_TRUE(a->zone.isSubsetOf(b->zone) && b->zone.isSubsetOf(a->zone));
    EXPECT_TRUE(a->zone.isSubsetOf(c->zone) && c->zone.isSubsetOf(a->zone));
    for (SymbolicState* s : {a, b, c}) s->recycle();
  }
}

TEST(DeadlockExpr, LeavesNoStateBehind) {
  DeadlockNetwork net;
  // Eight states are taken together and then returned, so the pool has a stock before the count is
  // read. Later allocations can draw on it, and a state that is not returned leaves the count
  // lower.
  SymbolicState* warm[8];
  for (SymbolicState*& s : warm) s = net.system->allocateState().release();
  for (SymbolicState* s : warm) s->recycle();
  const uint64_t pooled = net.system->pooledStateCount();
  {
    ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
    ObjectRef<Expression> live = deadlock->negate();
    // Ends before l7, whose failing guard is the subject of the next test.
    for (int location = 0; location < 7; ++location) {
      if (location == 4) continue;
      SymbolicState* s = net.state(location);
      deadlock->evaluate(*s);
      s->recycle();
      s = net.state(location);
      live->evaluate(*s);
      s->recycle();
    }
  }
  // Read after the inner scope has destroyed both expressions and their stages, so whatever these
  // still held should be back too.
  EXPECT_EQ(net.system->pooledStateCount(), pooled);
}

TEST(DeadlockExpr, AnEvaluationErrorLeavesTheZoneAndTheNextEvaluationClean) {
  for (bool priorities : {false, true}) {
    SCOPED_TRACE(priorities ? "priority stage" : "lazy copy stage");
    DeadlockNetwork net;
    if (priorities) net.registry.alias("copy-filter", "priority-filter");
    ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
    ObjectRef<Expression> live = deadlock->negate();
    SymbolicState* warm[8];
    for (SymbolicState*& w : warm) w = net.system->allocateState().release();
    for (SymbolicState* w : warm) w->recycle();
    for (Expression* e : {deadlock.get(), live.get()}) {
      SymbolicState* s = net.state(7);
      // Counted while s is in use, and compared before s is recycled, so s itself does not affect
      // the result.
      const uint64_t pooled = net.system->pooledStateCount();
      EXPECT_THROW(e->evaluate(*s), CannotEvaluateExpression);
      expectZone(s->zone, [](double x, double y) { return diagonal(x, y, 0, 5); });
      EXPECT_EQ(net.system->pooledStateCount(), pooled) << "no state lost on the way out";
      s->recycle();

      // Nothing of the failed run (such as a transition held back by the copy stage) may leak
      // into the next evaluation.
      s = net.state(2);
      e->evaluate(*s);
      // In l2 the guard x >= 3 must hold at once. The deadlock expression should keep x < 3 and
      // its negation x >= 3, which the comparison of the two truth values expresses for either
      // one.
      expectZone(s->zone, [&](double x, double y) {
        return diagonal(x, y, 0, 5) && ((x < 3) == (e == deadlock.get()));
      });
      s->recycle();
    }
  }
}

// Drives the helper directly, with a sink that counts the zones and answers with `accept`, which
// each case sets before its run.
TEST(DeadlockHelper, EmitsOneZonePerEnabledTransitionAndReportsARefusal) {
  DeadlockNetwork net;
  DeadlockHelper helper(net.registry);
  int zones = 0;
  bool accept = true;
  helper.connect([&](dbm::fed_t*) {
    ++zones;
    return accept;
  });
  helper.setProperty(pipeline::kPropertySystem, net.system.get());
  helper.prepare();
  struct Case {
    int location;
    bool accept;
    int zones;
    bool result;
  };
  // l5 has two transitions but yields one zone, because the invariant x <= 1 of l4 cannot hold
  // after x >= 3. A refusal counts only when a zone was offered: l1 offers none, so put answers
  // true even with a refusing sink.
  const Case cases[] = {{1, true, 0, true},   {1, false, 0, true}, {5, true, 1, true},
                        {5, false, 1, false}, {3, true, 0, true},  {0, false, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "l" << c.location << (c.accept ? " accepted" : " refused"));
    SymbolicState* s = net.state(c.location);
    zones = 0;
    accept = c.accept;
    EXPECT_EQ(helper.put(s), c.result);
    EXPECT_EQ(zones, c.zones);
    // The helper works on clones, so the caller's zone has to come back whole.
    expectZone(s->zone, [](double x, double y) { return diagonal(x, y, 0, 5); });
    s->recycle();
  }
  helper.cleanup();
}

// The zero rate of x in l8 is present in both rounds but is consulted only when hasStopWatches is
// set. Without it, x = 1 counts as able to wait until 3, so nothing is deadlocked; with it, x
// stays at 1 and the point is stuck.
TEST(DeadlockExpr, PastKeepsStoppedClocksStill) {
  DeadlockNetwork net;
  ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
  for (bool stopwatches : {false, true}) {
    SCOPED_TRACE(stopwatches ? "stopwatches" : "no stopwatches");
    net.system->hasStopWatches = stopwatches;
    SymbolicState* s = net.state(8);
    deadlock->evaluate(*s);
    // With x stopped no delay reaches x >= 3 from below it.
    expectZone(s->zone,
               [&](double x, double y) { return stopwatches && diagonal(x, y, 0, 5) && x < 3; });
    s->recycle();
  }
}

// Counts the visits of the two deadlock classes.
class DeadlockVisitor : public ExpressionVisitor {
 public:
  void visitDeadlockExpr(DeadlockExpr&) override { ++deadlocks; }
  void visitNotDeadlockExpr(NotDeadlockExpr&) override { ++notDeadlocks; }
  int deadlocks = 0;
  int notDeadlocks = 0;
};

// Each accept must reach the visit method of its own class and no other, so both counters end at
// exactly 1.
TEST(DeadlockExpr, VisitsItsOwnClass) {
  DeadlockNetwork net;
  ObjectRef<Expression> deadlock(new DeadlockExpr(net.registry, net.system));
  DeadlockVisitor visitor;
  deadlock->accept(visitor);
  deadlock->negate()->accept(visitor);
  EXPECT_EQ(visitor.deadlocks, 1);
  EXPECT_EQ(visitor.notDeadlocks, 1);
}

}  // namespace
