// Federation operations checked against brute force: for one to three clocks, random federations
// of one to four members and every point of the grid of multiples of 1/(k + 1), fine enough that
// every non-empty zone with integer constants has a point on it.
#include <gtest/gtest.h>

#include <functional>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/fed_test_support.h"
#include "zones/zone_test_support.h"

using dbm::fed_t;
using fed_test::contains;
using fed_test::expectWellFormed;
using zone_test::Point;
using zone_test::RandomZones;

namespace {

// Keeps the random constants small, because the number of grid points grows with the largest
// constant to the power of the clock count.
constexpr int32_t kMaxConstant = 3;
// Forty cases for each of one, two and three clocks make 120 runs of a test body.
constexpr int kCasesPerClockCount = 40;

// Draws the members independently, so they may overlap or include one another, which is the input
// that the reductions and subtractions have to cope with. There is always at least one member, so
// the tests may read first() without a check.
fed_t randomFed(RandomZones& random, uint32_t n) {
  const int members = random.uniform(1, 4);
  fed_t f(n);
  for (int k = 0; k < members; ++k) {
    const zone_test::Matrix m = random.zone(n, kMaxConstant);
    f.pushFront(dbm::dbm_t(m.data(), n));
  }
  return f;
}

// Calls check(point) on every grid point of the case; the grid covers every constant of the
// federations involved plus one.
void forEachGridPoint(uint32_t n, std::initializer_list<const fed_t*> feds,
                      const std::function<void(const Point&)>& check) {
  // Points are integers in units of 1/scale. With two clocks n is 3, so a coordinate of 7 stands
  // for 7/3.
  const int64_t scale = n;  // k clocks: multiples of 1/(k + 1)
  // The extra unit puts points above each finite constant on the grid, so a bound that was wrongly
  // dropped or loosened shows up. With a largest constant of 3 and n = 3 the coordinates run up to
  // 4 * 3 = 12.
  const int32_t limit = fed_test::largestConstant(feds) + 1;
  zone_test::forEachPoint(n, 1, limit * scale, check);
}

// Runs body(n, random) for every clock count and case.
void forEachCase(uint32_t seed, const std::function<void(uint32_t, RandomZones&)>& body) {
  // One generator serves all cases of a test, so a case depends on the draws before it. Adding or
  // removing a draw in a body changes the cases that follow.
  RandomZones random(seed);
  for (uint32_t k = 1; k <= 3; ++k) {
    for (int c = 0; c < kCasesPerClockCount; ++c) {
      SCOPED_TRACE(testing::Message() << "clocks " << k << " case " << c);
      // The dimension is one more than the clock count because index 0 is the reference clock.
      body(k + 1, random);
      // Only fatal failures end the run. The EXPECT checks used here are not fatal, so later cases
      // still report.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// The result's points are exactly those where expected(inF, inG) holds.
void expectPointwise(const fed_t& result, const fed_t& f, const fed_t& g,
                     const std::function<bool(bool, bool)>& expected) {
  expectWellFormed(result);
  const uint32_t n = f.getDimension();
  const int64_t scale = n;
  int failures = 0;
  // The result is listed beside its operands so that a constant found only in the result also
  // widens the grid.
  forEachGridPoint(n, {&result, &f, &g}, [&](const Point& p) {
    const bool want = expected(contains(f, p, scale), contains(g, p, scale));
    // The counter moves only on a mismatch, because && stops before it otherwise. Three points are
    // reported for each call, which keeps a broken operation from flooding the log.
    if (contains(result, p, scale) != want && failures++ < 3) {
      ADD_FAILURE() << "point (" << p[1] << (n > 2 ? ", " + std::to_string(p[2]) : "") << ") /"
                    << scale << ": want " << want;
    }
  });
}

// Compares the sets and not the member lists, so two different splits of one set count as the
// same.
bool sameSet(const fed_t& a, const fed_t& b) {
  const uint32_t n = a.getDimension();
  const int64_t scale = n;
  bool same = true;
  forEachGridPoint(n, {&a, &b}, [&](const Point& p) {
    // After the first difference the membership tests are skipped, although the walk over the grid
    // runs to its end.
    same = same && contains(a, p, scale) == contains(b, p, scale);
  });
  return same;
}

bool subsetOnGrid(const fed_t& a, const fed_t& b) {
  const uint32_t n = a.getDimension();
  const int64_t scale = n;
  bool subset = true;
  forEachGridPoint(n, {&a, &b}, [&](const Point& p) {
    // Inclusion as an implication: a point outside a is no objection, so an empty a is a subset of
    // any b.
    subset = subset && (!contains(a, p, scale) || contains(b, p, scale));
  });
  return subset;
}

}  // namespace

TEST(FedProperty, UnionIsOrAndLeavesTheOperandsAlone) {
  forEachCase(11, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n), g = randomFed(random, n);
    // The copies below may share f's record until they are changed. Comparing f's matrices
    // afterwards shows that the change was made on a separate record.
    const auto before = fed_test::matricesOf(f);
    fed_t u = f;
    u.unionWith(g);
    expectPointwise(u, f, g, [](bool a, bool b) { return a || b; });
    EXPECT_EQ(fed_test::matricesOf(f), before);
    fed_t added = f;
    // Adds only the first member of g, so the expected set is built from that member and not from
    // the whole of g.
    added.addDbm(g.first()->dbm);
    expectPointwise(added, f, fed_t(g.first()->dbm), [](bool a, bool b) { return a || b; });
    fed_t moved = f, other = g;
    moved.unionMove(other);
    expectPointwise(moved, f, g, [](bool a, bool b) { return a || b; });
    // The moving union takes over the members of its argument, which must be left empty and not
    // merely unspecified.
    EXPECT_TRUE(other.isEmpty());
  });
}

TEST(FedProperty, SubtractionIsAndNot) {
  forEachCase(12, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n), g = randomFed(random, n);
    fed_t difference = f;
    difference.subtractFed(g);
    expectPointwise(difference, f, g, [](bool a, bool b) { return a && !b; });
    const dbm::dbm_t zone = g.first()->dbm;
    fed_t minusZone = f;
    minusZone.subtractDbm(zone);
    expectPointwise(minusZone, f, fed_t(zone), [](bool a, bool b) { return a && !b; });
    fed_t minusRaw = f;
    minusRaw.subtractRaw(zone.getMatrix());
    // Compares the matrices themselves, a stricter test than comparing points: the raw form and
    // the zone form must produce the same members.
    EXPECT_EQ(fed_test::matricesOf(minusRaw), fed_test::matricesOf(minusZone));
    fed_t split(n);
    // The static form subtracts one zone from another and puts the pieces into a federation that
    // starts out empty.
    fed_t::subtractDbmDbm(split, f.first()->dbm, zone);
    expectPointwise(split, fed_t(f.first()->dbm), fed_t(zone),
                    [](bool a, bool b) { return a && !b; });
  });
}

TEST(FedProperty, IntersectionIsAnd) {
  forEachCase(13, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n), g = randomFed(random, n);
    fed_t both = f;
    both.intersectFed(g);
    expectPointwise(both, f, g, [](bool a, bool b) { return a && b; });
    fed_t withZone = f;
    withZone.intersectDbm(g.first()->dbm);
    expectPointwise(withZone, f, fed_t(g.first()->dbm), [](bool a, bool b) { return a && b; });
    // The direct intersection test must agree with building the intersection and looking whether
    // anything is left.
    EXPECT_EQ(f.intersects(g), !both.isEmpty());
  });
}

TEST(FedProperty, ConstrainingIsAndWithTheConstraint) {
  forEachCase(14, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n);
    const dbm::ClockConstraint c = random.constraint(n, kMaxConstant);
    fed_t constrained = f;
    const bool nonEmpty = constrained.constrainBound(c.i, c.j, c.bound);
    EXPECT_EQ(nonEmpty, !constrained.isEmpty());
    // Asked of the untouched f, this must predict what constraining a copy has just returned.
    EXPECT_EQ(f.canSatisfy(c.i, c.j, c.bound), nonEmpty);
    // Builds the constraint as a set of its own by cutting the initial zone with it. If nothing
    // remains, the federation stays empty and the constrained result is expected to hold no point.
    dbm::dbm_t half(n);
    half.setInit();
    fed_t constraint(n);
    if (half.constrainBound(c.i, c.j, c.bound)) constraint.assignDbm(half);
    expectPointwise(constrained, f, constraint, [](bool a, bool b) { return a && b; });
  });
}

TEST(FedProperty, ReductionsKeepThePointsAndNeverAddMembers) {
  forEachCase(15, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n);
    // Mode -1 stands for plain reduce(), and 0 to 2 are the modes of mergeReduce, so one loop
    // applies the same three checks to all four variants.
    for (int mode = -1; mode <= 2; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      fed_t reduced = f;
      if (mode < 0) {
        reduced.reduce();
      } else {
        reduced.mergeReduce(0, mode);
      }
      expectWellFormed(reduced);
      EXPECT_LE(reduced.size(), f.size());
      EXPECT_TRUE(sameSet(reduced, f));
    }
    fed_t loose = f;
    // The static mergeReduce edits the header it is given and does not unshare it. Without this
    // call the record shared with f would be changed too, and the comparisons with f would prove
    // nothing.
    loose.makeUnique();
    // Turning the strict test off lets mode 0 try a merge as soon as one row is equal, so more
    // hulls reach the coverage check.
    fed_t::mergeReduce(loose.header(), n, 0, 0, /*strictMergeTest=*/false);
    expectWellFormed(loose);
    EXPECT_LE(loose.size(), f.size());
    EXPECT_TRUE(sameSet(loose, f));
    fed_t redundant = f;
    redundant.removeRedundantMembers();
    EXPECT_LE(redundant.size(), f.size());
    EXPECT_TRUE(sameSet(redundant, f));
    fed_t included = f;
    included.removeIncludedMembers();
    EXPECT_TRUE(sameSet(included, f));
  });
}

TEST(FedProperty, RelationAgreesWithSubtractionAndTheGrid) {
  forEachCase(16, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n);
    // Often related: g is f with a member added or removed, or unrelated.
    fed_t g = randomFed(random, n);
    // About half of the cases derive g from f, so that inclusion and equality are met on purpose
    // and not only by luck.
    if (random.coin()) {
      g = f;
      if (random.coin()) {
        g.unionWith(randomFed(random, n));
      } else {
        // Leaves the set as it was but may change its members, so the relation has to see equality
        // across different splits.
        g.mergeReduce(0, 1);
      }
    }
    fed_t fMinusG = f, gMinusF = g;
    fMinusG.subtractFed(g);
    gMinusF.subtractFed(f);
    // An empty f - g means that f lies in g, which is bit 2; an empty g - f is bit 1. Equal sets
    // give 3 and unrelated ones 0.
    const int bySubtraction = (fMinusG.isEmpty() ? 2 : 0) | (gMinusF.isEmpty() ? 1 : 0);
    const int relation = f.relation(g);
    EXPECT_EQ(relation, bySubtraction);
    // A second reference that uses no subtraction, so an error in subtractFed cannot hide by
    // agreeing with itself.
    const int byGrid = (subsetOnGrid(f, g) ? 2 : 0) | (subsetOnGrid(g, f) ? 1 : 0);
    EXPECT_EQ(relation, byGrid);
    const int approx = f.approxRelation(g);
    // The approximate relation may miss an inclusion but must not invent one. Approximate 2
    // against exact 3 passes, while approximate 3 against exact 2 leaves bit 1 and fails.
    EXPECT_EQ(approx & ~relation, 0) << "approx " << approx << " exact " << relation;
    EXPECT_EQ(f.isSubsetOf(g), (relation & 2) != 0);
    const dbm::dbm_t zone = g.first()->dbm;
    EXPECT_EQ(f.relationDbm(zone), f.relation(fed_t(zone)));
    EXPECT_EQ(f.approxRelationDbm(zone) & ~f.relationDbm(zone), 0);
  });
}

TEST(FedProperty, PastMinusIsPastOfTheDifference) {
  forEachCase(17, [](uint32_t n, RandomZones& random) {
    const fed_t f = randomFed(random, n), g = randomFed(random, n);
    fed_t pastMinus = f;
    pastMinus.pastMinusFed(g);
    // The subtraction is skipped when some member reaches above the subtracted zone, so the
    // result lies between past(f - g) and past(f).
    fed_t lower = f, upper = f;
    lower.subtractFed(g);
    lower.past();
    upper.past();
    // The two inclusions accept any result between the bounds, so the test holds whether or not
    // the subtraction was skipped.
    EXPECT_TRUE(lower.isSubsetOf(pastMinus));
    EXPECT_TRUE(pastMinus.isSubsetOf(upper));
  });
}
