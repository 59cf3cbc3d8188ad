/*
 * Checks which bounds and difference records end up in an ExtrapolationInfo after visiting
 * expressions, locations and edges, and after raising, merging, transferring and comparing. Small
 * helpers build normalised terms and flatten the record set into a vector, so that a whole result
 * can be compared with a literal. Expected bounds include the entry {0, 0}, which is there from
 * construction. The third number of an expected record is a raw bound, twice the value plus 1 when
 * weak.
 */
#include "model/extrapolation_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/clock_expr.h"
#include "model/clock_query_expr.h"
#include "model/edge.h"
#include "model/location.h"
#include "model/trivial_expressions.h"

namespace {

using Bounds = ExtrapolationInfo::BoundMap;
using Records = std::vector<dbm::ClockConstraint>;

ObjectRef<Expression> constant(int32_t v) { return ObjectRef<Expression>(new Constant(v)); }

// A term as the compiler normalises it: x_i - x_j < b or <= b with the bound range [low, high].
ClockConstraintTerm term(ClockConstraintTerm::ClockSet clocksI,
                         ClockConstraintTerm::ClockSet clocksJ, int32_t low, int32_t high,
                         bool strict) {
  ClockConstraintTerm t;
  // An empty set stands for the reference clock, hence the constant 0. These expressions matter
  // little here: visitClockExpr reads the clock sets, the range and `strict`, not `clockI`,
  // `clockJ` or `bound`.
  t.clockI = constant(clocksI.empty() ? 0 : static_cast<int32_t>(*clocksI.begin()));
  t.clockJ = constant(clocksJ.empty() ? 0 : static_cast<int32_t>(*clocksJ.begin()));
  t.bound = constant(low);
  t.strict = strict;
  t.clocksI = clocksI;
  t.clocksJ = clocksJ;
  t.boundLow = low;
  t.boundHigh = high;
  return t;
}

ObjectRef<Expression> clock(const ClockConstraintTerm& t) {
  return ObjectRef<Expression>(new ClockExpr(t));
}

// Keeps the set's order, so expected lists must be written sorted by i, then j, then raw bound.
Records records(const ExtrapolationInfo& info) {
  return Records(info.getDifferences().begin(), info.getDifferences().end());
}

TEST(ExtrapolationInfo, StartsWithTheReferenceClock) {
  ExtrapolationInfo info;
  EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}}));
  EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}}));
  EXPECT_TRUE(info.getDifferences().empty());
}

TEST(ExtrapolationInfo, BoundsOfSingleClockExpressions) {
  struct Case {
    const char* name;
    ClockConstraintTerm term;
    Bounds lower, upper;
    Records differences;
  };
  // Two rows to trace: x1 - x2 < 3 has a positive bound, so clock 1 alone is raised and the record
  // is 3 * 2 = 6. x1 - x2 <= 0 gives (0, weak) = 1 for {1, 2} and the complement x2 - x1 < 0, raw
  // 0, for {2, 1}. The cases around 0 pin down where strictness decides whether a bound is
  // recorded.
  const Case cases[] = {
      {"x1 <= 5", term({1}, {}, 5, 5, false), {{0, 0}}, {{0, 0}, {1, 5}}, {}},
      {"x1 >= 3", term({}, {1}, -3, -3, false), {{0, 0}, {1, 3}}, {{0, 0}}, {}},
      {"x1 > 0", term({}, {1}, 0, 0, true), {{0, 0}, {1, 0}}, {{0, 0}}, {}},
      {"x1 >= 0", term({}, {1}, 0, 0, false), {{0, 0}}, {{0, 0}}, {}},
      {"x1 - x2 < 3", term({1}, {2}, 3, 3, true), {{0, 0}, {1, 3}}, {{0, 0}, {1, 3}}, {{1, 2, 6}}},
      {"x1 - x2 <= 0",
       term({1}, {2}, 0, 0, false),
       {{0, 0}, {1, 0}},
       {{0, 0}, {1, 0}},
       {{1, 2, 1}, {2, 1, 0}}},
      {"x1 - x2 < 0",
       term({1}, {2}, 0, 0, true),
       {{0, 0}, {1, 0}, {2, 0}},
       {{0, 0}, {1, 0}, {2, 0}},
       {{1, 2, 0}, {2, 1, 1}}},
      {"x1 - x2 <= -2",
       term({1}, {2}, -2, -2, false),
       {{0, 0}, {2, 2}},
       {{0, 0}, {2, 2}},
       {{2, 1, 4}}},
      {"x[i] <= n, i over {1, 2}, n over [1, 3]",
       term({1, 2}, {}, 1, 3, false),
       {{0, 0}},
       {{0, 0}, {1, 3}, {2, 3}},
       {}},
      {"x1 - x2 <= n, n over [-1, 1]",
       term({1}, {2}, -1, 1, false),
       {{0, 0}, {1, 1}, {2, 1}},
       {{0, 0}, {1, 1}, {2, 1}},
       {{1, 2, -1}, {1, 2, 1}, {1, 2, 3}, {2, 1, -2}, {2, 1, 0}, {2, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object per case, since bounds left by an earlier case would hide a missing raise.
    ExtrapolationInfo info;
    clock(c.term)->accept(info);
    EXPECT_EQ(info.getLowerBounds(), c.lower);
    EXPECT_EQ(info.getUpperBounds(), c.upper);
    EXPECT_EQ(records(info), c.differences);
  }
}

// Both sides of the disjunction must count, because either one may hold in a state.
TEST(ExtrapolationInfo, CollectsTheMaximalBoundsOfASetOfConstraints) {
  // (x1 <= 4 and x2 >= 7) or (x1 <= 9 and x1 - x2 < 2), with x2 > 5 as a raw constraint and a sum
  // that holds another guard.
  ObjectRef<Expression> left =
      ClockExpr::conjoin(clock(term({1}, {}, 4, 4, false)), clock(term({}, {2}, -7, -7, false)));
  ObjectRef<Expression> right =
      ClockExpr::conjoin(clock(term({1}, {}, 9, 9, false)), clock(term({1}, {2}, 2, 2, true)));
  ObjectRef<Expression> either(new OrExpr(left, right));
  // False makes the bound strict, so this is 0 - x2 < -5, that is x2 > 5.
  ObjectRef<Expression> raw(new SimpleConstraintExpr({0, 2, dbm_boundFromValue(-5, false)}));
  ObjectRef<SumExpr> sum(new SumExpr);
  sum->addOperand(clock(term({3}, {}, 1, 1, true)));
  ObjectRef<Expression> all(new AndExpr(ObjectRef<Expression>(new AndExpr(either, raw)), sum));

  ExtrapolationInfo info;
  all->accept(info);
  // Clock 1 gets max(4, 9) = 9; the 2 that x1 - x2 < 2 also raises is smaller and has no effect.
  // Clock 3 shows that the operands of the sum are visited.
  EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {1, 9}, {3, 1}}));
  // Clock 1 gets its 2 from the difference alone, and clock 2 gets max(7, 5) = 7. The record's raw
  // bound 4 is (2, strict).
  EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {1, 2}, {2, 7}}));
  EXPECT_EQ(records(info), (Records{{1, 2, 4}}));
}

TEST(ExtrapolationInfo, RawConstraints) {
  struct Case {
    const char* name;
    dbm::ClockConstraint record;
    Bounds lower, upper;
    Records differences;
  };
  // Unlike the normalised terms above, a raw difference yields a single record, the one given: x1
  // - x2 < 0 expects {1, 2, 0} with no mirrored {2, 1, 1}. Its bounds still follow the sign, so <=
  // -3 raises clock 2 to 3 and leaves clock 1 without an entry.
  const Case cases[] = {
      {"0 - x2 <= -4", {0, 2, dbm_boundFromValue(-4, true)}, {{0, 0}, {2, 4}}, {{0, 0}}, {}},
      {"0 - x2 <= 0", {0, 2, dbm_boundFromValue(0, true)}, {{0, 0}}, {{0, 0}}, {}},
      {"0 - x2 < 0", {0, 2, dbm_boundFromValue(0, false)}, {{0, 0}, {2, 0}}, {{0, 0}}, {}},
      {"x1 <= 6", {1, 0, dbm_boundFromValue(6, true)}, {{0, 0}}, {{0, 0}, {1, 6}}, {}},
      {"x1 - x1 <= 3", {1, 1, dbm_boundFromValue(3, true)}, {{0, 0}}, {{0, 0}}, {}},
      {"x1 - x2 <= 2",
       {1, 2, dbm_boundFromValue(2, true)},
       {{0, 0}, {1, 2}},
       {{0, 0}, {1, 2}},
       {{1, 2, 5}}},
      {"x1 - x2 < 0",
       {1, 2, dbm_boundFromValue(0, false)},
       {{0, 0}, {1, 0}, {2, 0}},
       {{0, 0}, {1, 0}, {2, 0}},
       {{1, 2, 0}}},
      {"x1 - x2 <= -3",
       {1, 2, dbm_boundFromValue(-3, true)},
       {{0, 0}, {2, 3}},
       {{0, 0}, {2, 3}},
       {{1, 2, -5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtrapolationInfo info;
    SimpleConstraintExpr(c.record).accept(info);
    EXPECT_EQ(info.getLowerBounds(), c.lower);
    EXPECT_EQ(info.getUpperBounds(), c.upper);
    EXPECT_EQ(records(info), c.differences);
  }
}

// Clock 1 already has the upper bound 5 when the sup query is visited, so that entry stays and
// only its missing lower bound becomes 1073741823. Clocks 2, 3 and 4 had no entries and get the
// value in both maps.
TEST(ExtrapolationInfo, SupAndInfQueriesMakeUnboundedClocks) {
  ExtrapolationInfo info;
  clock(term({1}, {}, 5, 5, false))->accept(info);
  ClockSupExpr(constant(1), {1, 2}).accept(info);
  ClockInfExpr(constant(3), {3}).accept(info);
  info.visitClockInfExpr(*ObjectRef<ClockInfExpr>(new ClockInfExpr(constant(4), {4})));
  EXPECT_EQ(info.getUpperBounds(),
            (Bounds{{0, 0}, {1, 5}, {2, 1073741823}, {3, 1073741823}, {4, 1073741823}}));
  EXPECT_EQ(info.getLowerBounds(),
            (Bounds{{0, 0}, {1, 1073741823}, {2, 1073741823}, {3, 1073741823}, {4, 1073741823}}));
}

// An equal value reports no change, which lets a caller that repeats until nothing changes come to
// an end.
TEST(ExtrapolationInfo, RaiseOnlyRaises) {
  ExtrapolationInfo info;
  EXPECT_TRUE(info.raiseUpperBound(1, 3));
  EXPECT_FALSE(info.raiseUpperBound(1, 3));
  EXPECT_FALSE(info.raiseUpperBound(1, 2));
  EXPECT_TRUE(info.raiseUpperBound(1, 1073741823));
  EXPECT_FALSE(info.raiseLowerBound(2, -1073741823));  // no better than no bound
  EXPECT_EQ(info.getLowerBounds().count(2), 0u);
  // A negative value is still greater than a missing entry, so it is recorded.
  EXPECT_TRUE(info.raiseLowerBound(2, -5));
  EXPECT_EQ(info.getLowerBounds().at(2), -5);
}

TEST(ExtrapolationInfo, Merge) {
  ExtrapolationInfo a;
  a.raiseUpperBound(1, 4);
  // x1 - x2 < 3 raises both bounds of clock 1 to 3, which leaves the upper bound at 4, and adds
  // {1, 2, 6}.
  clock(term({1}, {2}, 3, 3, true))->accept(a);
  EXPECT_FALSE(a.merge(a));

  ExtrapolationInfo b;
  b.raiseUpperBound(1, 2);
  b.raiseLowerBound(2, 6);
  // The lower bound of clock 2 is new, which is enough for true, although the upper bound 2 for
  // clock 1 is below the 4 already there.
  EXPECT_TRUE(a.merge(b));
  EXPECT_EQ(a.getLowerBounds().at(2), 6);
  EXPECT_EQ(a.getUpperBounds().at(1), 4);
  EXPECT_FALSE(a.merge(b));

  // A new difference record alone is a change.
  ExtrapolationInfo c;
  SimpleConstraintExpr({1, 2, dbm_boundFromValue(1, true)}).accept(c);  // bounds a already has
  ExtrapolationInfo before = a;
  EXPECT_TRUE(a.merge(c));
  EXPECT_EQ(a.getDifferences().size(), before.getDifferences().size() + 1);

  // Excluded clocks keep their bounds; their difference records are still taken.
  ExtrapolationInfo d;
  d.raiseUpperBound(1, 50);
  d.raiseUpperBound(3, 8);
  // This also raises the lower bound of clock 1 in `d` to 9; with clock 1 excluded, neither that
  // nor the 50 reaches `a`.
  SimpleConstraintExpr({1, 2, dbm_boundFromValue(9, true)}).accept(d);
  EXPECT_TRUE(a.mergeExcept(d, {1}));
  EXPECT_EQ(a.getUpperBounds().at(1), 4);
  EXPECT_EQ(a.getUpperBounds().at(3), 8);
  EXPECT_EQ(a.getDifferences().count({1, 2, dbm_boundFromValue(9, true)}), 1u);
}

TEST(ExtrapolationInfo, TransferMovesBoundsOntoOtherClocks) {
  ExtrapolationInfo source;
  source.raiseUpperBound(1, 7);
  source.raiseLowerBound(4, 2);
  // Raises both bounds of clock 1 to 3 as well; its upper bound stays 7, so the transfer below
  // moves 7 as upper and 3 as lower bound.
  SimpleConstraintExpr({1, 4, dbm_boundFromValue(3, true)}).accept(source);  // {1, 4, 7}

  ExtrapolationInfo moved(source, {1}, {2, 3});
  EXPECT_EQ(moved.getUpperBounds(), (Bounds{{0, 0}, {2, 7}, {3, 7}}));
  EXPECT_EQ(moved.getLowerBounds(), (Bounds{{0, 0}, {2, 3}, {3, 3}}));
  EXPECT_EQ(records(moved), (Records{{2, 4, 7}, {3, 4, 7}}));

  // With both clocks of the record in `from`, it is rebuilt for each ordered pair of different
  // targets.
  ExtrapolationInfo both(source, {1, 4}, {2, 3});
  EXPECT_EQ(records(both), (Records{{2, 3, 7}, {3, 2, 7}}));
  // Replacing clock 4 by 1 would give {1, 1, 7}, a clock compared with itself, so that record is
  // left out.
  ExtrapolationInfo onlyJ(source, {4}, {1, 5});
  EXPECT_EQ(records(onlyJ), (Records{{1, 5, 7}}));

  EXPECT_EQ(ExtrapolationInfo(source, {1}, {}), ExtrapolationInfo());
}

TEST(ExtrapolationInfo, EqualityComparesValues) {
  ExtrapolationInfo a, b;
  a.raiseUpperBound(1, 3);
  b.raiseUpperBound(1, 4);
  EXPECT_FALSE(a == b);
  a.raiseUpperBound(1, 4);
  EXPECT_TRUE(a == b);
  // The upper bound stays 4, but clock 1 gains a lower bound of 3 and a record is added, so the
  // objects differ again.
  SimpleConstraintExpr({1, 2, dbm_boundFromValue(3, true)}).accept(a);
  EXPECT_FALSE(a == b);
}

TEST(ExtrapolationInfo, VisitsLocationInvariantsAndEdgeGuardsAndUpdates) {
  const auto simple = [](int32_t i, int32_t j, int32_t value) {
    return ObjectRef<Expression>(new SimpleConstraintExpr({i, j, dbm_boundFromValue(value, true)}));
  };
  ExtrapolationInfo info;
  // A location without an invariant must add nothing, and its null expression must not be visited.
  Location bare(0, 0, 0, "bare", false, false);
  bare.accept(info);
  EXPECT_EQ(info, ExtrapolationInfo());

  Location l(1, 0, 1, "l", false, false);
  l.setInvariant(simple(1, 0, 5), "x <= 5");
  l.accept(info);
  ObjectRef<Edge> e(new Edge);
  // The integer guard is not looked at; the clock guard and the update are.
  e->setGuard(simple(2, 0, 9), simple(0, 2, -3), "y >= 3");
  e->setUpdate(simple(3, 0, 4), "z <= 4");
  e->accept(info);
  // Clock 2 has no upper bound here; the 9 of the integer guard would show up if that guard were
  // visited.
  EXPECT_EQ(info.getUpperBounds(), (Bounds{{0, 0}, {1, 5}, {3, 4}}));
  EXPECT_EQ(info.getLowerBounds(), (Bounds{{0, 0}, {2, 3}}));
}

}  // namespace
