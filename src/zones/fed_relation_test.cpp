// Federation relations, intersection, reductions, member-list operations, points, delays,
// hashing and text.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/fed_test_support.h"
#include "zones/zone_test_support.h"

using dbm::dbm_t;
using dbm::fed_t;
using fed_test::blocksOf;
using fed_test::fedOf;
using fed_test::interval;
using fed_test::le;
using fed_test::lt;
using fed_test::text;
using fed_test::zone;

// --- Member-list operations ----------------------------------------------------------------------

TEST(FedMembers, ZoneInclusionAndOrientation) {
  // Neither half holds [1, 3] on its own, so a yes needs a test against the union; [1, 5] sticks
  // out above 4 and must fail. The empty zone is a subset even of the empty federation.
  const fed_t halves = fedOf(2, {interval(0, 2), interval(2, 4)});
  EXPECT_TRUE(interval(1, 3).isSubsetOfFed(halves));  // covered by the two together
  EXPECT_FALSE(interval(1, 5).isSubsetOfFed(halves));
  EXPECT_FALSE(interval(1, 3).isSubsetOfFed(fedOf(2, {interval(0, 2)})));
  EXPECT_TRUE(dbm_t(2).isSubsetOfFed(fed_t(2)));
  EXPECT_FALSE(interval(1, 3).intersectsFed(fedOf(2, {interval(5, 6)})));
  // The hull starts as the empty zone and must become the smallest zone around both members, here
  // [1, 6] with the gap between 2 and 5 filled. Lower bounds sit in row 0 with their sign turned,
  // so x >= 1 reads as le(-1) at (0, 1).
  dbm_t hull(2);
  hull.convexUnionFed(fedOf(2, {interval(1, 2), interval(5, 6)}));
  EXPECT_EQ(hull(1, 0), le(6));
  EXPECT_EQ(hull(0, 1), le(-1));

  // The negation of x - 0 <= 3 swaps the two indices, flips the sign and turns weak into strict: 0
  // - x < -3, that is x > 3.
  const dbm::ClockConstraint xBelow3{1, 0, le(3)};
  const dbm::ClockConstraint negated{0, 1, lt(-3)};
  // The constraint comes back as given when some point of the zone meets it, wholly for [0, 2] and
  // partly for [2, 5]. A zone with no such point, [4, 5] or the empty one, gets the negation.
  EXPECT_EQ(interval(0, 2).orientConstraint(xBelow3), xBelow3);
  EXPECT_EQ(interval(2, 5).orientConstraint(xBelow3), xBelow3);
  EXPECT_EQ(interval(4, 5).orientConstraint(xBelow3), negated);
  EXPECT_EQ(dbm_t(2).orientConstraint(xBelow3), negated);
}

TEST(FedMembers, InclusionReductionsKeepTheDocumentedMember) {
  // The two zones are equal but built separately, so comparing block addresses tells which of them
  // survived.
  const dbm_t first = interval(0, 2), second = interval(0, 2);
  fed_t f = fedOf(2, {first, second, interval(1, 2), interval(5, 6)});
  // The header is read only after writableFirst, because that call may give the handle a new
  // private header. The static reduction then edits the list in place.
  dbm::FedHeader* h = f.writableFirst() ? f.header() : nullptr;
  fed_t::removeIncludedMembers(h, 2);
  EXPECT_EQ(blocksOf(f)[0], first.block());
  EXPECT_EQ(text(f), "(x<=2) || (5<=x && x<=6)");

  // The two lists are reduced against each other. The equal [0, 2] goes from a and stays in b,
  // while [3, 3] goes from b because [3, 4] in a includes it. If equal members went from both
  // sides, the set would lose points.
  fed_t a = fedOf(2, {interval(0, 2), interval(3, 4)});
  fed_t b = fedOf(2, {interval(0, 2), interval(3, 3)});
  const dbm::DbmBlock* kept = b.first()->dbm.block();
  fed_t::removeMutuallyIncluded(a.header(), b.header());
  EXPECT_EQ(text(a), "(3<=x && x<=4)");
  EXPECT_EQ(text(b), "(x<=2)");
  EXPECT_EQ(b.first()->dbm.block(), kept);
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 1u);
}

// Cutting [0, 9] and [1, 8] with [2, 3] gives [2, 3] twice, and [6, 7] gives nothing, so one
// member is left. It has to be the block of the argument itself, not a fresh matrix of equal
// content.
TEST(FedMembers, DeduplicatingIntersectionKeepsOneCopy) {
  const dbm_t big1 = interval(0, 9), big2 = interval(1, 8);
  fed_t f = fedOf(2, {big1, big2, interval(6, 7)});
  const dbm_t small = interval(2, 3);
  fed_t::intersectDbmDedup(f.header(), small);  // the members are shared with big1 and big2
  EXPECT_EQ(f.size(), 1u);
  EXPECT_EQ(f.first()->dbm.block(), small.block());
}

// --- Relations -----------------------------------------------------------------------------------

TEST(FedRelation, SpecialOperands) {
  const fed_t f = fedOf(2, {interval(0, 1)});
  // The copy shares the header, so both operands are literally the same federation.
  const fed_t same = f;
  EXPECT_EQ(f.relation(same), dbm::Equal);
  EXPECT_EQ(f.relation(fedOf(3, {zone(3, {})})), dbm::Different);
  EXPECT_TRUE(fed_t(2).isSubsetOf(fed_t(2)));
  EXPECT_FALSE(f.isSubsetOf(fed_t(2)));
  EXPECT_EQ(fed_t(2).approxRelation(fed_t(2)), dbm::Equal);
  EXPECT_EQ(fed_t(2).approxRelation(f), dbm::Subset);
  EXPECT_EQ(f.approxRelation(fed_t(2)), dbm::Superset);
  EXPECT_EQ(f.approxRelationDbm(dbm_t(2)), dbm::Superset);
  // Only the Subset bit is tested, so a relation that sets further bits passes as well.
  EXPECT_EQ(f.relationRaw(interval(0, 5).getMatrix(), 2) & dbm::Subset, dbm::Subset);
  // The 2x2 matrix is announced with dimension 3, so the answer must come from the dimensions
  // alone; reading nine entries would run past its four.
  EXPECT_EQ(f.relationRaw(interval(0, 5).getMatrix(), 3), dbm::Different);
}

// The approximate relation compares member with member, so it can miss an inclusion that only
// several members together provide. A result of Different therefore doesn't prove that the sets
// differ.
TEST(FedRelation, ApproximateIsWeakerThanExact) {
  const fed_t halves = fedOf(2, {interval(0, 2), interval(2, 4)});
  const fed_t whole = fedOf(2, {interval(0, 4)});
  // Each half lies in [0, 4], but [0, 4] lies in neither half, so equal sets are reported as a
  // strict inclusion.
  EXPECT_EQ(halves.approxRelation(whole), dbm::Subset);
  EXPECT_EQ(whole.approxRelation(halves), dbm::Superset);
  EXPECT_EQ(whole.relation(halves), dbm::Equal);
  // Here both directions fail member by member: [1, 3] fits in neither half, and [0, 2] fits in
  // none of the thirds. The exact relation still finds both sets to be [0, 4].
  const fed_t thirds = fedOf(2, {interval(0, 1), interval(1, 3), interval(3, 4)});
  EXPECT_EQ(thirds.approxRelation(halves), dbm::Different);
  EXPECT_EQ(thirds.relation(halves), dbm::Equal);
}

TEST(FedRelation, RemoveIncludedInFed) {
  // Members go whole or stay whole. [2, 5] overlaps [0, 3] but isn't included in it, so it stays
  // uncut.
  fed_t f = fedOf(2, {interval(0, 1), interval(2, 5), interval(7, 8)});
  f.removeIncludedInFed(fedOf(2, {interval(0, 3), interval(6, 9)}));
  EXPECT_EQ(text(f), "(2<=x && x<=5)");
}

// --- Intersection --------------------------------------------------------------------------------

TEST(FedIntersect, SpecialOperandsAndOrder) {
  fed_t f = fedOf(2, {interval(0, 4)});
  const fed_t shared = f;
  // Intersecting with a handle on the same header must return early, without a private copy; the
  // header comparison would show one.
  f.intersectFed(shared);
  EXPECT_EQ(f.header(), shared.header());
  f.intersectFed(fed_t(2));
  EXPECT_TRUE(f.isEmpty());
  // The intersections with the other's later members come first.
  fed_t g = fedOf(2, {interval(0, 10)});
  g.intersectFed(fedOf(2, {interval(1, 2), interval(4, 5), interval(7, 8)}));
  // The later members' pieces keep their order among themselves, and the piece from the first
  // member, [1, 2], ends the list.
  EXPECT_EQ(text(g), "(4<=x && x<=5) || (7<=x && x<=8) || (1<=x && x<=2)");
}

// --- Reductions ----------------------------------------------------------------------------------

TEST(FedReduce, MergesTouchingPairsOnly) {
  // Two members may merge only if their hull adds no point. x < 2 and 2 < x leave the point 2
  // uncovered and stay apart; x < 2 and 2 <= x leave no gap and become x <= 4.
  struct Case {
    const char* name;
    fed_t fed;
    const char* reduced;
  };
  const Case cases[] = {
      {"touching weak", fedOf(2, {interval(0, 2), interval(2, 4)}), "(x<=4)"},
      {"gap at 2 (the copy lists the members reversed)",
       fedOf(2, {interval(0, 2, false, true), interval(2, 4, true)}), "(2<x && x<=4) || (x<2)"},
      {"touching strict and weak", fedOf(2, {interval(0, 2, false, true), interval(2, 4)}),
       "(x<=4)"},
      {"included later", fedOf(2, {interval(0, 4), interval(1, 2)}), "(x<=4)"},
      {"included earlier", fedOf(2, {interval(1, 2), interval(0, 4)}), "(x<=4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy shares the header of the table entry, so the reduction has to leave that entry
    // unchanged.
    fed_t f = c.fed;
    f.reduce();
    EXPECT_EQ(text(f), c.reduced);
  }
  // Of two equal members the earlier one is kept, which only the block address can show.
  const dbm_t first = interval(0, 2);
  fed_t equal = fedOf(2, {first, interval(0, 2)});
  fed_t::reduce(equal.header(), 2, 0);
  EXPECT_EQ(blocksOf(equal), std::vector<const dbm::DbmBlock*>{first.block()});
  // With 2 as the last argument the touching pair stays as two members, although reduce() merged
  // the same pair in the first case of the table.
  fed_t skipped = fedOf(2, {interval(0, 2), interval(2, 4)});
  fed_t::reduce(skipped.header(), 2, 2);
  EXPECT_EQ(skipped.size(), 2u);
}

// No two of the three boxes have a convex union: the hull of each pair is the full square, and the
// box left out covers the corner that the pair misses. Mode 0 therefore keeps all three, while
// modes 1 and 2 merge them into one.
TEST(FedReduce, MemberWiseModeMergesWithTheHelpOfAThirdMember) {
  // Two clocks x, y (an L shape and the square that fills its corner) and z in [0, 1] in all.
  auto box = [](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    return zone(4,
                {{0, 1, le(-x0)}, {1, 0, le(x1)}, {0, 2, le(-y0)}, {2, 0, le(y1)}, {3, 0, le(1)}});
  };
  const fed_t f = fedOf(4, {box(0, 2, 0, 1), box(0, 1, 0, 2), box(1, 2, 1, 2)});
  // The three copies share one header and mergeReduce works directly on a header, so each handle
  // needs a private one first. Otherwise the first call would change the input of the others.
  fed_t mode0 = f, mode1 = f, mode2 = f;
  mode0.writableFirst();
  mode1.writableFirst();
  mode2.writableFirst();
  fed_t::mergeReduce(mode0.header(), 4, 0, 0);
  fed_t::mergeReduce(mode1.header(), 4, 0, 1);
  fed_t::mergeReduce(mode2.header(), 4, 0, 2);
  EXPECT_EQ(mode0.size(), 3u);
  EXPECT_EQ(text(mode1), "(x<=2 && y<=2 && z<=1)");
  EXPECT_EQ(text(mode2), "(x<=2 && y<=2 && z<=1)");
}

TEST(FedReduce, SplitExtrapolation) {
  const fed_t f = fedOf(3, {zone(3, {{1, 0, le(7)}, {0, 2, le(-1)}}), zone(3, {{0, 1, le(-2)}})});
  // The maxima are indexed by clock, with entry 0 for the reference clock.
  const int32_t max[3] = {0, 3, 3};
  fed_t plain = f, split = f;
  plain.extrapolateMax(max);
  plain.reduce();
  // An empty constraint range cuts nothing, so the result must match plain extrapolation followed
  // by a reduction.
  split.splitExtrapolateMax(nullptr, nullptr, max);
  EXPECT_EQ(text(split), text(plain));
  // x <= 4 cuts the first member in two; each piece widens only up to its side, and the pieces
  // merge again. The second member lies beyond the constraint and stays there.
  const dbm::ClockConstraint xBelow4{1, 0, le(4)};
  fed_t cut = fedOf(3, {zone(3, {{0, 1, le(-2)}, {1, 0, le(5)}})});
  // The constraints are passed as a half-open pointer range, here of length one.
  cut.splitExtrapolateMax(&xBelow4, &xBelow4 + 1, max);
  EXPECT_EQ(text(cut), "(2<=x)");
  // The zone 5 <= x <= 6 lies wholly above the maximum 3, so plain extrapolation drops the upper
  // bound and loosens the lower one to x > 3. With the split, the side x > 4 is kept as a limit
  // and stops the widening there.
  fed_t beyond = fedOf(3, {zone(3, {{0, 1, le(-5)}, {1, 0, le(6)}})}), plainBeyond = beyond;
  beyond.splitExtrapolateMax(&xBelow4, &xBelow4 + 1, max);
  plainBeyond.extrapolateMax(max);
  EXPECT_EQ(text(beyond), "(4<x)");
  EXPECT_EQ(text(plainBeyond), "(3<x)");
}

// --- Points, delays, hashing, text ---------------------------------------------------------------

TEST(FedPoints, ValuationsAndPointTests) {
  const fed_t f = fedOf(2, {interval(2, 3), interval(5, 6)});
  double point[2];
  f.getValuation(point);
  EXPECT_TRUE(f.containsRealPoint(point, 2));
  EXPECT_GE(point[1], 2);
  EXPECT_LE(point[1], 3);
  // The type and the exact text of the exception are both checked; FAIL is reached only if nothing
  // was thrown.
  try {
    fed_t(2).getValuation(point);
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "No clock valuation for empty federations");
  }
  // 4 falls in the gap between the members [2, 3] and [5, 6].
  const int32_t five[2] = {0, 5}, four[2] = {0, 4};
  EXPECT_TRUE(f.containsIntPoint(five, 2));
  EXPECT_FALSE(f.containsIntPoint(four, 2));
}

TEST(FedPoints, MinimalDelay) {
  fed_t one(1);
  one.setInit();
  const double origin[1] = {0};
  // The outputs start with values that differ from the expected ones, so a call that leaves them
  // unwritten is noticed.
  double delay = -1, bound = -1;
  bool strict = true;
  EXPECT_TRUE(one.getMinDelay(origin, 1, &delay, &bound, &strict));
  EXPECT_EQ(delay, 0);
  EXPECT_EQ(bound, 0);
  EXPECT_FALSE(strict);
  EXPECT_FALSE(fed_t(2).getMinDelay(origin, 2, &delay, &bound, &strict));
  EXPECT_TRUE(std::isinf(delay));
  // From x = 1 the first member is 4 away and the second 2, so the smallest delay must be sought
  // over the whole list.
  const fed_t f = fedOf(2, {interval(5, 6), interval(3, 4)});
  const double at1[2] = {0, 1};
  EXPECT_TRUE(f.getMinDelay(at1, 2, &delay, &bound, &strict));
  EXPECT_EQ(delay, 2);
}

TEST(FedPoints, DelaysFollowTheChainOfMembers) {
  const double at1[2] = {0, 1}, at3[2] = {0, 3};
  double minDelay, maxDelay, lower, upper;
  bool lowerStrict, upperStrict;
  // A negative upper argument builds an interval without an upper bound.
  const fed_t unbounded = fedOf(2, {interval(0, -1)});
  EXPECT_TRUE(unbounded.getDelays(at1, 2, &minDelay, &maxDelay, &lower, &lowerStrict, &upper,
                                  &upperStrict));
  EXPECT_TRUE(std::isinf(maxDelay));
  EXPECT_TRUE(std::isinf(upper));
  EXPECT_TRUE(upperStrict);

  const fed_t below5 = fedOf(2, {interval(0, 5, false, true)});
  EXPECT_TRUE(
      below5.getDelays(at3, 2, &minDelay, &maxDelay, &lower, &lowerStrict, &upper, &upperStrict));
  // From x = 3 the bound x < 5 gives a supremum of 2 that isn't reached. So upper is exactly 2 and
  // marked strict, while maxDelay is a usable delay slightly below it.
  EXPECT_LT(maxDelay, 2);
  EXPECT_NEAR(maxDelay, 2 - 2e-6, 1e-9);
  EXPECT_EQ(upper, 2);
  EXPECT_TRUE(upperStrict);

  // From x = 1 the first member ends after 1 and the second starts at that same point, so the run
  // goes on to x = 4 and the delay is 3.
  const fed_t halves = fedOf(2, {interval(0, 2), interval(2, 4)});
  EXPECT_TRUE(
      halves.getDelays(at1, 2, &minDelay, &maxDelay, &lower, &lowerStrict, &upper, &upperStrict));
  EXPECT_EQ(minDelay, 0);
  EXPECT_EQ(maxDelay, 3);
  EXPECT_EQ(upper, 3);
  EXPECT_FALSE(upperStrict);

  // Delay only raises x, so from 9 neither member can be reached.
  const double at9[2] = {0, 9};
  EXPECT_FALSE(
      halves.getDelays(at9, 2, &minDelay, &maxDelay, &lower, &lowerStrict, &upper, &upperStrict));
  EXPECT_EQ(maxDelay, 0);
}

// One clock, members with weak bounds only, points on the quarter grid: the minimal delay is the
// first delay that enters the federation and the maximal delay the end of the run of members
// that the delayed point then stays in, both exact.
TEST(FedPoints, DelaysMatchBruteForceOnOneClock) {
  zone_test::RandomZones random(32);
  for (int c = 0; c < 300; ++c) {
    SCOPED_TRACE(c);
    // The plain integer pairs are the reference model; the expected delays come from them without
    // using the federation.
    std::vector<std::pair<int, int>> members;  // [lo, hi], hi < 0 for no upper bound
    fed_t f(2);
    for (int k = random.uniform(1, 4); k > 0; --k) {
      const int lo = random.uniform(0, 8);
      const int hi = random.coin() && random.coin() ? -1 : lo + random.uniform(0, 3);
      members.emplace_back(lo, hi);
      f.pushFront(interval(lo, hi));
    }
    // Time is counted in quarters to stay in integers: the member [2, 3] covers the quarters 8 to
    // 12.
    auto inside = [&](int quarters) {
      for (const auto& [lo, hi] : members) {
        if (quarters >= 4 * lo && (hi < 0 || quarters <= 4 * hi)) return true;
      }
      return false;
    };
    const int start = random.uniform(0, 40);
    // Finite bounds end at 8 + 3 = 11, or 44 quarters, so a search of 200 steps finds an entry
    // whenever there is one.
    int first = -1;
    for (int t = 0; t <= 200 && first < 0; ++t) {
      if (inside(start + t)) first = t;
    }
    const double point[2] = {0, start / 4.0};
    double minDelay, maxDelay, lower, upper;
    bool lowerStrict, upperStrict;
    ASSERT_EQ(
        f.getDelays(point, 2, &minDelay, &maxDelay, &lower, &lowerStrict, &upper, &upperStrict),
        first >= 0);
    if (first < 0) continue;
    EXPECT_EQ(minDelay, first / 4.0);
    // Bounds are weak integers, so disjoint members are at least 1 apart and the quarter grid sees
    // each gap. Bounded runs end by quarter 44, so going past 200 steps means an unbounded member.
    int last = first;
    while (last <= 200 && inside(start + last + 1)) ++last;
    if (last > 200) {
      EXPECT_TRUE(std::isinf(maxDelay));
    } else {
      EXPECT_EQ(maxDelay, last / 4.0);
      EXPECT_EQ(upper, last / 4.0);
      EXPECT_FALSE(upperStrict);
    }
  }
}

TEST(FedPoints, BackDelays) {
  const fed_t f = fedOf(2, {interval(2, 4), interval(4, 6)});
  const double at5[2] = {0, 5};
  double delay = 0;
  // The largest over the members, each measured by its own bounds.
  EXPECT_TRUE(f.getMaxBackDelay(at5, 2, &delay, 10));
  EXPECT_EQ(delay, 3);
  EXPECT_TRUE(f.getMaxBackDelay(at5, 2, &delay, 0.5));
  EXPECT_EQ(delay, 0.5);
  // The point already sits on the lower bound 5, so there is no room to go back; an empty
  // federation gives 0 too.
  EXPECT_EQ(fedOf(2, {interval(5, 6)}).maxBackDelayChain(at5, 2), 0);
  EXPECT_EQ(fed_t(2).maxBackDelayChain(at5, 2), 0);
  EXPECT_GT(f.maxBackDelayChain(at5, 2), 0);
  const double at3[2] = {0, 3};
  // From x = 3 only [2, 4] holds the point, which gives 3 - 2 = 1; [6, 8] must not contribute.
  EXPECT_EQ(fedOf(2, {interval(2, 4), interval(6, 8)}).maxBackDelayChain(at3, 2), 1);
}

TEST(FedPoints, HashIgnoresMemberOrderAndTextJoinsMembers) {
  const dbm_t a = interval(0, 1), b = interval(3, 4);
  // The lists differ only in order and describe the same set, so the hash has to combine the
  // members independently of position.
  EXPECT_EQ(fedOf(2, {a, b}).hash(7), fedOf(2, {b, a}).hash(7));
  EXPECT_NE(fedOf(2, {a, b}).hash(7), fedOf(2, {a}).hash(7));
  EXPECT_EQ(text(fedOf(2, {a, b})), "(x<=1) || (3<=x && x<=4)");
  EXPECT_EQ(text(fed_t(3)), "false");
}
