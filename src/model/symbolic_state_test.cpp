#include "model/symbolic_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "model/trivial_expressions.h"

namespace {

using model_test::clockGuard;
using model_test::SmallNetwork;

dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

// Every point (0, x, y) of a grid with step `step` over [0, limit]^2.
std::vector<std::vector<double>> grid(double limit, double step) {
  std::vector<std::vector<double>> points;
  for (double x = 0; x <= limit; x += step) {
    for (double y = 0; y <= limit; y += step) points.push_back({0.0, x, y});
  }
  return points;
}

// A state of the network in the initial locations whose zone is the initial zone narrowed by the
// given constraints.
SymbolicState* stateWithZone(System& system, const std::vector<dbm::ClockConstraint>& cs) {
  SymbolicState* s = system.makeInitialState(nullptr).release();
  s->zone.setInit();
  for (const dbm::ClockConstraint& c : cs) s->zone.constrainBound(c.i, c.j, c.bound);
  return s;
}

class SymbolicStateTest : public ::testing::Test {
 protected:
  void SetUp() override { net.finish(); }
  void TearDown() override {
    setStateCriterion(nullptr);
    setExcludedClock(-1);
  }

  System& system() { return *net.system; }

  SmallNetwork net;
};

TEST_F(SymbolicStateTest, InitialStateOfASmallNetwork) {
  SymbolicState* s = system().makeInitialState(nullptr).release();
  EXPECT_EQ(s->getLocation(0), net.p->location(0));
  EXPECT_EQ(s->getLocation(1), net.q->location(0));
  EXPECT_EQ(net.a->getValue(*s), 2);
  EXPECT_EQ(net.b->getValue(*s), 7);
  EXPECT_EQ(net.m->getValue(*s), 1);
  EXPECT_EQ(s->storeFlag, 0);
  EXPECT_EQ(s->traceNumber, -1);
  EXPECT_EQ(s->zone.getDimension(), 3u);
  ASSERT_EQ(s->zone.size(), 1u);
  const double origin[] = {0, 0, 0};
  const double off[] = {0, 0.5, 0.5};
  EXPECT_TRUE(s->zone.containsRealPoint(origin, 3));
  EXPECT_FALSE(s->zone.containsRealPoint(off, 3));  // no delay in the initial state
  s->recycle();
}

TEST_F(SymbolicStateTest, InitialValuesOutsideTheirRangeStayZero) {
  SmallNetwork other;
  Variable* c = other.system->addVariable("c", 0, 10, 20, false);
  other.finish();
  SymbolicState* s = other.system->makeInitialState(nullptr).release();
  EXPECT_EQ(c->getValue(*s), 0);
  s->recycle();
}

TEST_F(SymbolicStateTest, UndefinedInitialStateGoesBackToThePool) {
  SmallNetwork other;
  // Q starts in q0 with the invariant x >= 1, which the initial zone (x = 0) violates.
  other.q->location(0)->setInvariant(clockGuard(0, 1, -1, false), "x >= 1");
  other.finish();
  EXPECT_THROW(other.system->makeInitialState(nullptr), InitialStateUndefinedException);
  EXPECT_EQ(other.system->pooledStateCount(), 1u);
  // Q left out by the mask: accepted.
  const uint8_t onlyP[] = {1, 0};
  SymbolicState* s = other.system->makeInitialState(onlyP).release();
  EXPECT_EQ(other.system->pooledStateCount(), 0u);
  s->recycle();
}

TEST_F(SymbolicStateTest, PoolHandsOutTheLastRecycledFirst) {
  SymbolicState* s1 = system().allocateState().release();
  SymbolicState* s2 = system().allocateState().release();
  EXPECT_NE(s1, s2);
  s1->recycle();
  s2->recycle();
  EXPECT_EQ(system().pooledStateCount(), 2u);
  EXPECT_EQ(system().allocateState().release(), s2);
  EXPECT_EQ(system().allocateState().release(), s1);
  EXPECT_EQ(system().pooledStateCount(), 0u);
  s1->recycle();
  s2->recycle();
}

TEST_F(SymbolicStateTest, PooledStatesFitVariablesAddedLater) {
  system().allocateState();
  system().addDepthVariable();  // a third meta cell, after the state was pooled
  SymbolicState* s = system().makeInitialState(nullptr).release();
  EXPECT_EQ(system().pooledStateCount(), 0u);
  ASSERT_EQ(s->metaVector().count, 3u);
  Variable* depth = system().findVariable("#depth");
  EXPECT_EQ(depth->getValue(*s), 0);
  system().applyUpdates(*s, std::vector<Edge*>{nullptr}.data());
  EXPECT_EQ(depth->getValue(*s), 1);
  std::ostringstream out;
  s->writeProtocol(out, true);
  EXPECT_EQ(out.str().substr(out.str().size() - 9), "2 7 1 \n.\n");  // no "#" variables
  s->recycle();
}

TEST_F(SymbolicStateTest, SteadyUseReusesStates) {
  SymbolicState* root = system().makeInitialState(nullptr).release();
  std::set<SymbolicState*> seen;
  for (int k = 0; k < 1000; ++k) {
    SymbolicState* a = root->clone().release();
    SymbolicState* b = a->cloneDiscrete().release();
    seen.insert(a);
    seen.insert(b);
    b->recycle();
    a->recycle();
  }
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(system().pooledStateCount(), 2u);
  root->recycle();
}

TEST_F(SymbolicStateTest, ClonesAreIndependent) {
  SymbolicState* s = system().makeInitialState(nullptr).release();
  s->storeFlag = 4;
  s->traceNumber = 9;
  for (SymbolicState* c : {s->clone().release(), s->cloneWithZone().release()}) {
    EXPECT_EQ(c->zone.header(), s->zone.header());  // shared until one changes
    EXPECT_EQ(c->storeFlag, 4);
    EXPECT_EQ(c->traceNumber, 9);
    EXPECT_EQ(c->relation(*s), 3);
    c->applyClockRates();
    c->integers()[0] = 9;
    c->setLocation(0, net.p->location(1));
    const double later[] = {0, 2, 2};
    EXPECT_TRUE(c->zone.containsRealPoint(later, 3));
    EXPECT_FALSE(s->zone.containsRealPoint(later, 3));
    EXPECT_EQ(s->integers()[0], 2);
    EXPECT_EQ(s->getLocation(0), net.p->location(0));
    c->recycle();
  }
  s->recycle();
}

// A zone answers a clock's value where it pins the clock, in every member, and nowhere else.
TEST_F(SymbolicStateTest, ClockValuesWhereTheZonePinsThem) {
  const auto value = [](SymbolicState& s, uint32_t clock) {
    double v = -1;
    s.getClock(clock, v);
    return v;
  };
  SymbolicState* s = system().makeInitialState(nullptr).release();
  EXPECT_EQ(value(*s, 1), 0.0);
  EXPECT_EQ(value(*s, 2), 0.0);
  s->zone.delay();
  EXPECT_THROW(value(*s, 1), SystemException);
  s->zone.assignValue(1, 3);  // x = 3, y free
  EXPECT_EQ(value(*s, 1), 3.0);
  EXPECT_THROW(value(*s, 2), SystemException);
  dbm::fed_t other(3);
  other.setInit();
  other.assignValue(1, 3);
  other.constrainBound(2, 0, weak(1));
  s->zone.unionWith(other);  // a second member, x = 3 there too
  EXPECT_EQ(value(*s, 1), 3.0);
  other.assignValue(1, 4);
  s->zone.unionWith(other);  // and a member with x = 4
  EXPECT_THROW(value(*s, 1), SystemException);
  EXPECT_THROW(value(*s, 3), Bug);
  s->recycle();
}

// Symbolic states carry no floating-point values from one use to the next: whatever a state held
// when it went back to the pool, the next state handed out starts from the declared value, and the
// copies made within one use take the values along.
TEST(SymbolicStateDoubles, NoValueOutlivesAUse) {
  SmallNetwork net;
  Variable* d = net.system->addFPVariable("d", false, 0.5);
  net.finish();
  System& system = *net.system;
  struct Case {
    const char* name;
    std::function<OwnedState(SymbolicState& used)> make;
    double expected;
  };
  const Case cases[] = {
      {"allocateState", [&](SymbolicState&) { return system.allocateState(); }, 0.5},
      {"makeInitialState", [&](SymbolicState&) { return system.makeInitialState(nullptr); }, 0.5},
      {"clone", [](SymbolicState& used) { return used.clone(); }, 2.25},
      {"cloneDiscrete", [](SymbolicState& used) { return used.cloneDiscrete(); }, 2.25},
      {"cloneWithZone", [](SymbolicState& used) { return used.cloneWithZone(); }, 2.25},
      {"copyDiscreteResetZone",
       [&](SymbolicState&) {
         ConcreteState concrete(system);
         d->setDouble(concrete, 2.25);
         OwnedState view = system.allocateState();
         SymbolicState::copyDiscreteResetZone(concrete, *view);
         return view;
       },
       2.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A state left in the pool with another value, to be handed out next.
    OwnedState stale = system.allocateState();
    d->setDouble(*stale, 9.0);
    stale.reset();
    OwnedState used = system.makeInitialState(nullptr);
    d->setDouble(*used, 2.25);
    stale = system.allocateState();
    d->setDouble(*stale, 7.0);
    stale.reset();
    const OwnedState made = c.make(*used);
    EXPECT_EQ(d->getDouble(*made), c.expected);
  }
}

// With a probe installed, every clock question is the probe's and no zone changes; without it,
// the zone answers again.
TEST_F(SymbolicStateTest, ClockProbeAnswersInsteadOfTheZone) {
  struct AtTwo : ClockProbe {
    // Every clock is at 2; the constraints asked are kept.
    bool holds(uint32_t i, uint32_t j, bool strict, double bound) override {
      asked.push_back(bound);
      const double difference = (i == 0 ? 0 : 2) - (j == 0 ? 0 : 2);
      return strict ? difference < bound : difference <= bound;
    }
    double value(uint32_t) override { return 2; }
    std::vector<double> asked;
  } probe;
  SymbolicState* s = system().makeInitialState(nullptr).release();
  s->zone.delay();
  const dbm::fed_t zone = s->zone;
  const dbm::ClockConstraint upTo1{1, 0, weak(1)};
  const dbm::ClockConstraint records[] = {{1, 0, weak(3)}, {0, 2, strict(-1)}};
  {
    ASSERT_EQ(setClockProbe(&probe), nullptr);
    EXPECT_FALSE(s->constrainAll(&upTo1, 1));
    EXPECT_TRUE(s->constrainAll(records, 2));
    EXPECT_FALSE(s->tightenDouble(1, 0, false, 1.5));
    EXPECT_TRUE(s->constrainDouble(1, 0, true, 2.5));
    EXPECT_FALSE(s->constrain(1, 0, strict(2)));
    double value = 0;
    s->getClock(1, value);  // the zone pins no value
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(probe.asked, (std::vector<double>{1, 3, -1, 1.5, 2.5, 2}));
    EXPECT_EQ(s->zone.relation(zone), dbm::Equal);
    EXPECT_EQ(setClockProbe(nullptr), &probe);
  }
  EXPECT_TRUE(s->tightenDouble(1, 0, false, 1.5));
  EXPECT_TRUE(s->constrainAll(&upTo1, 1));
  EXPECT_NE(s->zone.relation(zone), dbm::Equal);
  s->recycle();
}

TEST_F(SymbolicStateTest, CopyDiscreteResetZoneGivesTheInitialZone) {
  SymbolicState* source = system().makeInitialState(nullptr).release();
  source->integers()[1] = 3;
  SymbolicState* target = system().allocateState().release();
  SymbolicState::copyDiscreteResetZone(*source, *target);
  EXPECT_TRUE(target->equalDiscrete(*source));
  const double far[] = {0, 100, 3};
  EXPECT_TRUE(target->zone.containsRealPoint(far, 3));
  source->recycle();
  target->recycle();
}

TEST_F(SymbolicStateTest, RelationWithAndWithoutCriterion) {
  // Zones: big is x <= 4, small is x <= 2, other is x >= 3 (incomparable with small).
  SymbolicState* big = stateWithZone(system(), {{1, 0, weak(4)}});
  SymbolicState* small = stateWithZone(system(), {{1, 0, weak(2)}});
  SymbolicState* big2 = stateWithZone(system(), {{1, 0, weak(4)}});
  SymbolicState* other = stateWithZone(system(), {{0, 1, weak(-3)}});
  EXPECT_EQ(big->relation(*small), 1);
  EXPECT_EQ(small->relation(*big), 2);
  EXPECT_EQ(big->relation(*big2), 3);
  EXPECT_EQ(small->relation(*other), 0);

  // Meta variables are not compared; integers and locations are.
  big2->metas()[0] = 5;
  EXPECT_EQ(big->relation(*big2), 3);
  big2->integers()[0] = 5;
  EXPECT_EQ(big->relation(*big2), 0);
  big2->integers()[0] = big->integers()[0];
  big2->setLocation(1, net.q->location(1));
  EXPECT_EQ(big->relation(*big2), 0);
  big2->setLocation(1, big->getLocation(1));

  // The criterion is the meta variable m: lower is better.
  setStateCriterion([](SymbolicState& s) { return s.metas()[0]; });
  struct Case {
    const char* name;
    SymbolicState* self;
    SymbolicState* other;
    int32_t c, c2;
    int32_t expected;
  };
  const Case cases[] = {
      {"equal zones, 5 against 7", big, big2, 5, 7, 1},
      {"equal zones, 7 against 5", big, big2, 7, 5, 2},
      {"equal zones, equal criteria", big, big2, 5, 5, 3},
      {"superset with a larger criterion", big, small, 7, 5, 0},
      {"superset with a smaller criterion", big, small, 5, 7, 1},
      {"subset with a larger criterion", small, big, 7, 5, 2},
      {"subset with a smaller criterion", small, big, 5, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.self->metas()[0] = c.c;
    c.other->metas()[0] = c.c2;
    EXPECT_EQ(c.self->relation(*c.other), c.expected);
  }
  for (SymbolicState* s : {big, small, big2, other}) s->recycle();
}

TEST_F(SymbolicStateTest, RelationComparesZonesMemberWise) {
  // split is {0 <= x <= 2} or {2 <= x <= 4}, whole is {0 <= x <= 4}: the same points, but no single
  // member of split includes whole, so only split <= whole is seen. Covering is decided member by
  // member, never by subtracting federations.
  SymbolicState* split = stateWithZone(system(), {{1, 0, weak(2)}});
  SymbolicState* upper = stateWithZone(system(), {{1, 0, weak(4)}, {0, 1, weak(-2)}});
  split->zone.addDbm(upper->zone.first()->dbm);
  ASSERT_EQ(split->zone.size(), 2u);
  SymbolicState* whole = stateWithZone(system(), {{1, 0, weak(4)}});
  EXPECT_EQ(split->relation(*whole), 2);
  EXPECT_EQ(whole->relation(*split), 1);

  // With a criterion the member-wise answer decides which direction may cover: split is better
  // than whole, yet it is not seen to include whole, so it does not cover it; whole includes split
  // but is worse, so it does not cover split either.
  setStateCriterion([](SymbolicState& s) { return s.metas()[0]; });
  split->metas()[0] = 1;
  whole->metas()[0] = 2;
  EXPECT_EQ(split->relation(*whole), 0);
  EXPECT_EQ(whole->relation(*split), 0);
  // Better and including: whole covers split.
  split->metas()[0] = 2;
  whole->metas()[0] = 1;
  EXPECT_EQ(split->relation(*whole), 2);
  EXPECT_EQ(whole->relation(*split), 1);
  for (SymbolicState* s : {split, upper, whole}) s->recycle();
}

TEST_F(SymbolicStateTest, DelayKeepsStoppedClocksStill) {
  // In P.idle the clock x is stopped.
  SmallNetwork stopped;
  stopped.p->location(0)->addClockRate(model_test::constant(1),
                                       ObjectRef<Expression>(new DoubleConstant(0.0)), false);
  stopped.p->location(0)->setInvariant(nullptr, "");
  stopped.finish();
  const std::vector<dbm::ClockConstraint> start = {
      {1, 0, weak(2)}, {0, 1, weak(-1)}, {2, 0, weak(1)}, {2, 1, strict(0)}};
  for (bool stopwatches : {false, true}) {
    SCOPED_TRACE(stopwatches ? "stopwatches" : "no stopwatches");
    stopped.system->hasStopWatches = stopwatches;
    SymbolicState* before = stateWithZone(*stopped.system, start);
    SymbolicState* after = before->clone().release();
    after->applyClockRates();
    EXPECT_EQ(stopped.system->stopwatchUsed, stopwatches);
    for (const std::vector<double>& p : grid(6, 0.5)) {
      bool reachable = false;
      for (double d = 0; d <= 8 && !reachable; d += 0.25) {
        const double source[] = {0, stopwatches ? p[1] : p[1] - d, p[2] - d};
        reachable = before->zone.containsRealPoint(source, 3);
      }
      EXPECT_EQ(after->zone.containsRealPoint(p.data(), 3), reachable)
          << "x=" << p[1] << " y=" << p[2];
    }
    before->recycle();
    after->recycle();
  }
}

TEST_F(SymbolicStateTest, DelayUnderAnInvariant) {
  SymbolicState* s = system().makeInitialState(nullptr).release();
  s->applyClockRates();
  EXPECT_TRUE(system().checkInvariants(*s, nullptr));  // P.idle: x <= 5
  for (const std::vector<double>& p : grid(8, 0.5)) {
    EXPECT_EQ(s->zone.containsRealPoint(p.data(), 3), p[1] == p[2] && p[1] <= 5)
        << "x=" << p[1] << " y=" << p[2];
  }
  s->recycle();
}

// A client can ask for a symbolic step over an update that sets a clock to a computed value: it
// is refused as a query on such a model is, not taken for an internal fault.
TEST_F(SymbolicStateTest, ClockValuesCannotBeSetInAZone) {
  SymbolicState* s = system().makeInitialState(nullptr).release();
  try {
    s->setClock(1, 2.0);
    ADD_FAILURE() << "a computed clock value was taken into a zone";
  } catch (const SystemException& e) {
    EXPECT_STREQ(e.what(), "$Property_cannot_be_checked_on_this_system");
  }
  EXPECT_TRUE(s->tightenDouble(1, 0, true, -5.0));
  s->recycle();
}

TEST_F(SymbolicStateTest, ConstrainTestsWithoutNarrowing) {
  SymbolicState* s = stateWithZone(system(), {{1, 0, weak(3)}, {0, 1, weak(-1)}});
  EXPECT_TRUE(s->constrain(1, 0, weak(2)));     // some valuation has x <= 2
  EXPECT_FALSE(s->constrain(1, 0, strict(1)));  // none has x < 1
  EXPECT_TRUE(s->constrain(1, 0, weak(1)));
  const double three[] = {0, 3, 0};
  EXPECT_TRUE(s->zone.containsRealPoint(three, 3));
  EXPECT_FALSE(s->constrainAll(std::vector<dbm::ClockConstraint>{{1, 0, strict(1)}}.data(), 1));
  EXPECT_TRUE(s->zone.isEmpty());
  s->recycle();
}

// x in [1, 3], y free.
const std::vector<dbm::ClockConstraint> kXBetween1And3 = {{1, 0, weak(3)}, {0, 1, weak(-1)}};

TEST_F(SymbolicStateTest, WriteProtocolInBothZoneFormats) {
  SymbolicState* s = stateWithZone(system(), kXBetween1And3);
  net.m->setValue(*s, 3);
  std::ostringstream full;
  s->writeProtocol(full, false);
  EXPECT_EQ(full.str(),
            "0 0 \n.\n"
            "0 0 0\n.\n0 1 -2\n.\n0 2 0\n.\n1 0 6\n.\n1 1 0\n.\n1 2 6\n.\n2 2 0\n.\n.\n"
            "2 7 3 \n.\n");
  std::ostringstream minimal;
  s->writeProtocol(minimal, true);
  EXPECT_EQ(minimal.str(),
            "0 0 \n.\n"
            "0 1 -2\n.\n0 2 0\n.\n1 0 6\n.\n.\n"
            "2 7 3 \n.\n");

  // A strict bound is written as twice its value plus one.
  SymbolicState* t = stateWithZone(system(), {{1, 0, strict(3)}});
  std::ostringstream strictText;
  t->writeProtocol(strictText, true);
  EXPECT_NE(strictText.str().find("1 0 7\n.\n"), std::string::npos) << strictText.str();
  s->recycle();
  t->recycle();
}

TEST_F(SymbolicStateTest, WriteProtocolLeavesOutTheExcludedClock) {
  SymbolicState* s = stateWithZone(system(), {{1, 0, weak(3)}, {2, 1, weak(1)}});
  setExcludedClock(2);
  for (bool minimal : {false, true}) {
    SCOPED_TRACE(minimal ? "minimal" : "full");
    std::ostringstream out;
    s->writeProtocol(out, minimal);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // locations
    std::getline(lines, line);
    while (std::getline(lines, line) && line != ".") {
      int i = -1, j = -1, b = 0;
      std::istringstream(line) >> i >> j >> b;
      EXPECT_NE(i, 2) << line;
      EXPECT_NE(j, 2) << line;
      std::getline(lines, line);  // the "." after each entry
    }
  }
  // The state's own zone keeps its constraint on y.
  const double outside[] = {0, 0, 2};
  EXPECT_FALSE(s->zone.containsRealPoint(outside, 3));
  s->recycle();
}

TEST_F(SymbolicStateTest, EmptyZoneCannotBeWritten) {
  SymbolicState* s = stateWithZone(system(), {{1, 0, strict(0)}});
  std::ostringstream out;
  EXPECT_THROW(s->writeProtocol(out, false), Bug);
  s->recycle();
}

TEST_F(SymbolicStateTest, PrintConstraintsReadably) {
  struct Case {
    const char* name;
    std::vector<std::vector<dbm::ClockConstraint>> members;
    const char* text;
  };
  const Case cases[] = {
      {"x between 1 and 3", {kXBetween1And3}, "x>=1, x<=3, x-y<=3"},
      {"strict zero lower bound", {{{0, 1, strict(0)}, {1, 0, weak(2)}}}, "x>0, x<=2, x-y<=2"},
      {"nothing but x, y >= 0", {{}}, ""},
      {"two members",
       {{{1, 0, strict(1)}}, {{0, 1, weak(-5)}, {1, 0, weak(5)}}},
       "(x>=5, x<=5, x-y<=5) or (x<1, x-y<1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolicState* s = system().allocateState().release();
    s->zone = dbm::fed_t(3);
    for (const auto& cs : c.members) {
      dbm::fed_t member(3);
      member.setInit();
      for (const dbm::ClockConstraint& k : cs) member.constrainBound(k.i, k.j, k.bound);
      s->zone.unionWith(member);
    }
    std::ostringstream out;
    s->printConstraints(out);
    EXPECT_EQ(out.str(), c.text);
    s->recycle();
  }
}

TEST_F(SymbolicStateTest, PrintWritesLocationsZoneAndVariables) {
  SymbolicState* s = stateWithZone(system(), kXBetween1And3);
  std::ostringstream out;
  s->print(out, nullptr);
  EXPECT_EQ(out.str(), "\n( P.idle Q.q0 )\nx>=1, x<=3, x-y<=3 a=2 b=7 m=1 #hidden=4 \n");
  s->recycle();
}

}  // namespace
