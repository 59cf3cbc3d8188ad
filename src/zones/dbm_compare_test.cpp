/*
 * Checks the raw-matrix functions of zones/dbm.h on small zones built by hand and on zones drawn
 * from RandomZones. A matrix is a flat row-major array in which entry i * n + j bounds clock i
 * minus clock j, and clock 0 is the reference, so row 0 holds the negated lower bounds and column
 * 0 the upper bounds. Expected results come from a second route: grid points, entry-wise rules, a
 * reference extrapolation closed by Floyd-Warshall, or the source entries of a resize. Functions
 * that work in place get copies wherever the input is needed again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zones/dbm.h"
#include "zones/zone_test_support.h"

using dbm::raw_bound_t;
using zone_test::initial;
using zone_test::le;
using zone_test::lt;
using zone_test::Matrix;
using zone_test::Point;
using zone_test::RandomZones;

namespace {

// Tightens the initial zone in list order. A constraint that empties the zone only records a test
// failure; the matrix is still returned, so the lists must be satisfiable.
Matrix constrained(uint32_t n, std::initializer_list<dbm::ClockConstraint> cs) {
  Matrix m = initial(n);
  for (const dbm::ClockConstraint& c : cs)
    EXPECT_TRUE(dbm_constrainBound(m.data(), n, c.i, c.j, c.bound));
  return m;
}

// Points with coordinates in multiples of 1/(k + 1) up to `limit`, as (point, scale).
void forEachGridPoint(uint32_t n, int32_t limit, const std::function<void(const Point&)>& f) {
  // The coordinates handed to f are integers that count n-ths, so f has to pass n on as the scale.
  // With n = 3 and limit 7 they go up to 21, which stands for 7. The product is formed in 64 bits.
  zone_test::forEachPoint(n, 1, int64_t{limit} * n, f);
}

// Derives the relation from single points: a point in a but not in b clears Subset, the reverse
// clears Superset, and with no such point both bits stay, which means equal. Steps of 1/n suffice
// for strict bounds because n - 1 clocks can then have distinct non-integer fractions: 1 < x < y <
// 2 with n = 3 holds x = 4/3, y = 5/3.
dbm::Relation gridRelation(const Matrix& a, const Matrix& b, uint32_t n, int32_t limit) {
  bool aOutsideB = false, bOutsideA = false;
  forEachGridPoint(n, limit, [&](const Point& p) {
    const bool inA = zone_test::contains(a, n, p, n);
    const bool inB = zone_test::contains(b, n, p, n);
    aOutsideB = aOutsideB || (inA && !inB);
    bOutsideA = bOutsideA || (inB && !inA);
  });
  return static_cast<dbm::Relation>((aOutsideB ? 0 : dbm::Subset) |
                                    (bOutsideA ? 0 : dbm::Superset));
}

}  // namespace

TEST(DbmCompare, RelationAgreesWithGrid) {
  RandomZones random(21);
  for (uint32_t n = 2; n <= 4; ++n) {
    // The number of grid points grows with the power n - 1, so the largest dimension gets smaller
    // constants.
    const int32_t maxConstant = n == 4 ? 2 : 3;
    // A closed bound can add up as many as n - 1 constants, and the extra 1 reaches past it, where
    // a zone without that bound still has points. For n = 3 and constant 3 the limit is 7.
    const int32_t limit = static_cast<int32_t>(n - 1) * maxConstant + 1;
    for (int round = 0; round < 80; ++round) {
      const Matrix a = random.zone(n, maxConstant);
      // Two independent zones are seldom equal or nested, so half the rounds start b as a copy of
      // a, and some of those copies are then cut down to give Equal and Subset.
      Matrix b = random.coin() ? random.zone(n, maxConstant) : a;
      if (b == a && random.coin()) {
        const dbm::ClockConstraint c = random.constraint(n, maxConstant);
        // A failed constraint means that the zone became empty and its matrix no longer describes
        // one, so b goes back to a.
        if (!dbm_constrainBound(b.data(), n, c.i, c.j, c.bound)) b = a;
      }
      const dbm::Relation expected = gridRelation(a, b, n, limit);
      SCOPED_TRACE("n=" + std::to_string(n) + " round " + std::to_string(round));
      EXPECT_EQ(dbm_relation(a.data(), b.data(), n), expected);
      // Equal carries both bits, so for equal zones the inclusion has to hold in both directions.
      EXPECT_EQ(dbm_isSubsetEq(a.data(), b.data(), n), (expected & dbm::Subset) != 0);
      EXPECT_EQ(dbm_isSubsetEq(b.data(), a.data(), n), (expected & dbm::Superset) != 0);
    }
  }
}

TEST(DbmCompare, RelationSeesADifferenceAtEveryPosition) {
  // The relation of closed zones is the entry-wise order. One entry raised, one lowered or one of
  // each, at every pair of positions, in dimensions whose entries fill several blocks of lanes
  // with and without a remainder.
  RandomZones random(33);
  for (uint32_t n : {5u, 6u, 9u, 13u}) {
    Matrix a = random.zone(n, 5);
    // Every clock bounded from above: every entry is finite.
    for (uint32_t k = 1; k < n; ++k) ASSERT_TRUE(dbm_constrainBound(a.data(), n, k, 0, le(40)));
    // Index of the last diagonal entry. Positions 0 and last are both diagonal, so the loops run
    // strictly between them; movable skips the other diagonal entries, which are the multiples of
    // n + 1 (6, 12 and 18 for n = 5).
    const uint32_t last = n * n - 1;
    // Finite entries only, which change by 2 without overflowing.
    auto movable = [&](uint32_t k) { return k % (n + 1) != 0 && !dbm_isInfinite(a[k]); };
    for (uint32_t p = 1; p < last; ++p) {
      // Every p is tried, but only every fifth q, which keeps the number of pairs down in
      // dimension 13.
      for (uint32_t q = 1; q < last; q += 5) {
        if (!movable(p) || !movable(q)) continue;
        for (int kind = 0; kind < 3; ++kind) {
          // b is not closed again after the edits. The expectations below are therefore about the
          // comparison of entries, not about the points that b describes.
          Matrix b = a;
          // A raw step of 2 moves the value by one and keeps the strictness bit: le(3) is 7 and
          // becomes 9, which is le(4).
          b[p] += kind == 1 ? -2 : 2;
          if (kind == 2 && q != p) b[q] -= 2;
          // A raised entry makes b looser, so a is the subset; a lowered one makes a the superset.
          // Kind 2 does both at different positions, but where q equals p the lowering was skipped
          // and only the raise counts.
          const dbm::Relation expected = kind == 0   ? dbm::Subset
                                         : kind == 1 ? dbm::Superset
                                         : q != p    ? dbm::Different
                                                     : dbm::Subset;
          ASSERT_EQ(dbm_relation(a.data(), b.data(), n), expected)
              << "n=" << n << " p=" << p << " q=" << q << " kind " << kind;
          // Swapping the operands swaps Subset and Superset, while Different stays as it is.
          ASSERT_EQ(dbm_relation(b.data(), a.data(), n), expected == dbm::Subset     ? dbm::Superset
                                                         : expected == dbm::Superset ? dbm::Subset
                                                                                     : expected);
        }
      }
    }
    // The temporary copy has its own buffer, so equality has to be found from the entries and not
    // from equal pointers.
    EXPECT_EQ(dbm_relation(a.data(), Matrix(a).data(), n), dbm::Equal);
  }
}

TEST(DbmCompare, RelationEdgeCases) {
  // Dimension 1 has the reference clock only, and its one entry is the diagonal. The zone is the
  // single origin point, and no clock exists that could have an upper bound.
  raw_bound_t one = RAW_ZERO_WEAK, other = RAW_ZERO_WEAK;
  EXPECT_EQ(dbm_relation(&one, &other, 1), dbm::Equal);
  EXPECT_TRUE(dbm_isSubsetEq(&one, &other, 1));
  EXPECT_TRUE(dbm_haveIntersection(&one, &other, 1));
  EXPECT_TRUE(dbm_hasZero(&one, 1));
  EXPECT_TRUE(dbm_isUnbounded(&one, 1));

  const Matrix small = constrained(3, {{1, 0, le(2)}});
  const Matrix large = constrained(3, {{1, 0, le(5)}});
  const Matrix copy = small;
  EXPECT_EQ(dbm_relation(small.data(), copy.data(), 3), dbm::Equal);
  // Here both arguments are the same buffer, unlike the equal copy above.
  EXPECT_EQ(dbm_relation(small.data(), small.data(), 3), dbm::Equal);
  EXPECT_EQ(dbm_relation(small.data(), large.data(), 3), dbm::Subset);
  EXPECT_EQ(dbm_relation(large.data(), small.data(), 3), dbm::Superset);
  // Neither zone includes the other: x = 2, y = 9 lies only in the first and x = 9, y = 2 only in
  // the second.
  const Matrix xSmall = constrained(3, {{1, 0, le(2)}, {2, 0, le(9)}});
  const Matrix ySmall = constrained(3, {{1, 0, le(9)}, {2, 0, le(2)}});
  EXPECT_EQ(dbm_relation(xSmall.data(), ySmall.data(), 3), dbm::Different);

  EXPECT_STREQ(dbm_relationName(dbm::Different), "Different");
  EXPECT_STREQ(dbm_relationName(dbm::Superset), "Superset");
  EXPECT_STREQ(dbm_relationName(dbm::Subset), "Subset");
  EXPECT_STREQ(dbm_relationName(dbm::Equal), "Equal");
  // A number outside the relation values has to give a name too, not a read past the known ones.
  EXPECT_STREQ(dbm_relationName(7), "Error");
}

// Each integer point is tested as integers and as doubles, and both answers have to match the
// check by the test support. Scale 1 means that the coordinates are taken as they are.
TEST(DbmCompare, PointMembershipMatchesConstraints) {
  RandomZones random(22);
  for (uint32_t n = 2; n <= 4; ++n) {
    for (int round = 0; round < 40; ++round) {
      const Matrix z = random.zone(n, 3);
      zone_test::forEachPoint(n, 1, 5, [&](const Point& p) {
        std::vector<int32_t> ints(p.begin(), p.end());
        std::vector<double> reals(p.begin(), p.end());
        const bool expected = zone_test::contains(z, n, p, 1);
        EXPECT_EQ(dbm_containsIntPoint(ints.data(), z.data(), n), expected);
        EXPECT_EQ(dbm_containsRealPoint(reals.data(), z.data(), n), expected);
      });
      // The origin has a function of its own, which has to agree with the general membership
      // check.
      EXPECT_EQ(dbm_hasZero(z.data(), n), zone_test::contains(z, n, Point(n, 0), 1));
    }
  }
}

// A coordinate within a tiny distance of a bound counts as lying on it. So 3 + 5e-15 still
// satisfies x <= 3, while 3 - 5e-15 does not satisfy x < 3; 2.5 is far enough away to be judged by
// its value.
TEST(DbmCompare, RealPointTolerance) {
  const Matrix weak = constrained(2, {{1, 0, le(3)}});
  const Matrix strict = constrained(2, {{1, 0, lt(3)}});
  const double above[2] = {0, 3 + 5e-15};
  const double below[2] = {0, 3 - 5e-15};
  EXPECT_TRUE(dbm_containsRealPoint(above, weak.data(), 2));
  EXPECT_FALSE(dbm_containsRealPoint(below, strict.data(), 2));
  const double inside[2] = {0, 2.5};
  EXPECT_TRUE(dbm_containsRealPoint(inside, strict.data(), 2));
}

TEST(DbmCompare, CanonicalFormTests) {
  // y > 1 is written as 0 - y < -1. Closing combines it with x <= 4 into x - y < 3, the entry at 1
  // * 3 + 2 that is overwritten further down.
  Matrix m = constrained(3, {{1, 0, le(4)}, {0, 2, lt(-1)}});
  EXPECT_TRUE(dbm_isClosed(m.data(), 3));
  EXPECT_TRUE(dbm_isValid(m.data(), 3));
  // The upper bound x <= 4 keeps the zone from being unbounded, and y > 1 keeps the origin out.
  EXPECT_FALSE(dbm_isUnbounded(m.data(), 3));
  EXPECT_FALSE(dbm_hasZero(m.data(), 3));
  EXPECT_TRUE(dbm_isDiagonalWithinZero(m.data(), 3));
  EXPECT_FALSE(dbm_hasNegativeDiagonal(m.data(), 3));
  m[1 * 3 + 2] = RAW_INFINITY;  // x - y no longer bounded by x <= 4 and y > 1
  EXPECT_FALSE(dbm_isClosed(m.data(), 3));
  EXPECT_FALSE(dbm_isValid(m.data(), 3));
  m = initial(3);
  // Entry 4 is the diagonal of clock 1. Raw 0 says x - x < 0, which is below the weak zero bound 1
  // and cannot be satisfied.
  m[4] = 0;
  EXPECT_TRUE(dbm_hasNegativeDiagonal(m.data(), 3));
  // Raw 3 says x - x <= 1: true for every point, but looser than the zero a diagonal may have at
  // most.
  m[4] = 3;
  EXPECT_FALSE(dbm_isDiagonalWithinZero(m.data(), 3));
}

// The entry-wise maximum of two closed matrices is closed already: a[i][j] <= a[i][k] + a[k][j],
// and each term on the right is at most its maximum. Hence the result must be valid and equal to
// the maxima exactly, with no tightening after it.
TEST(DbmCompare, ConvexUnionIsTheHull) {
  RandomZones random(23);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 100; ++round) {
      const Matrix a = random.zone(n, 4);
      const Matrix b = random.zone(n, 4);
      Matrix hull = a;
      dbm_convexUnion(hull.data(), b.data(), n);
      EXPECT_TRUE(dbm_isValid(hull.data(), n));
      EXPECT_TRUE(dbm_isSubsetEq(a.data(), hull.data(), n));
      EXPECT_TRUE(dbm_isSubsetEq(b.data(), hull.data(), n));
      for (uint32_t k = 0; k < n * n; ++k) EXPECT_EQ(hull[k], std::max(a[k], b[k]));
    }
  }
}

// --- Extrapolation -------------------------------------------------------------------------------

namespace {

// Entry 0 belongs to the reference clock and stays 0. The other clocks get a small constant or,
// now and then, VALUE_MINUS_INFINITY, which marks the bound as absent.
std::vector<int32_t> randomBounds(RandomZones& random, uint32_t n) {
  std::vector<int32_t> bounds(n, 0);
  for (uint32_t k = 1; k < n; ++k) {
    bounds[k] = random.uniform(0, 4) == 0 ? VALUE_MINUS_INFINITY : random.uniform(0, 4);
  }
  return bounds;
}

}  // namespace

TEST(DbmExtrapolate, EveryExtrapolationIncludesItsInputAndStaysClosed) {
  RandomZones random(24);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 300; ++round) {
      const Matrix z = random.zone(n, 6);
      const std::vector<int32_t> lower = randomBounds(random, n);
      std::vector<int32_t> upper = randomBounds(random, n);
      std::vector<int32_t> max(n);
      // The common constant is the larger of the two bounds, so it is absent only where both are.
      // This is what makes the max results comparable with the LU results below.
      for (uint32_t k = 0; k < n; ++k) max[k] = std::max(lower[k], upper[k]);
      // The extrapolations work in place, so each starts from its own copy of z, in the order max,
      // max diagonal, LU, LU diagonal.
      Matrix results[4] = {z, z, z, z};
      dbm_extrapolateMax(results[0].data(), n, max.data());
      dbm_extrapolateMaxDiagonal(results[1].data(), n, max.data());
      dbm_extrapolateLU(results[2].data(), n, lower.data(), upper.data());
      dbm_extrapolateLUDiagonal(results[3].data(), n, lower.data(), upper.data());
      for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("extrapolation " + std::to_string(r) + " n=" + std::to_string(n) + " round " +
                     std::to_string(round));
        EXPECT_TRUE(dbm_isValid(results[r].data(), n));
        EXPECT_TRUE(dbm_isSubsetEq(z.data(), results[r].data(), n));
      }
      // Coarser abstractions give larger zones.
      EXPECT_TRUE(dbm_isSubsetEq(results[0].data(), results[2].data(), n));
      EXPECT_TRUE(dbm_isSubsetEq(results[0].data(), results[1].data(), n));
      EXPECT_TRUE(dbm_isSubsetEq(results[2].data(), results[3].data(), n));
    }
  }
}

namespace {

// The diagonal-dropping LU extrapolation entry by entry from the zone as it was, then closed by an
// independent Floyd-Warshall.
Matrix referenceLUDiagonal(const Matrix& in, uint32_t n, const std::vector<int32_t>& lower,
                           const std::vector<int32_t>& upper) {
  // Clock k's lower bound -D[0][k] lies beyond the bound.
  auto beyond = [&](uint32_t k, int32_t bound) { return -dbm_rawToValue(in[k]) > bound; };
  // Each decision reads `in` and each change goes to `out`, so no dropped entry can influence a
  // later test.
  Matrix out = in;
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t k = 0; k < n; ++k) {
      const raw_bound_t entry = in[i * n + k];
      if (k == i || dbm_isInfinite(entry)) continue;
      // An entry goes if clock i already lies above its L, if the entry itself exceeds that L, or
      // if clock k lies above its U. With L = 3, x - y <= 4 is dropped and x - y <= 3 stays unless
      // one of the other tests applies.
      if (beyond(i, lower[i]) || dbm_rawToValue(entry) > lower[i] || beyond(k, upper[k])) {
        out[i * n + k] = RAW_INFINITY;
      }
    }
  }
  for (uint32_t k = 1; k < n; ++k) {
    // With U = 3 the bound x >= 5 becomes x > 3; a negative U, which includes an absent one,
    // leaves just x >= 0.
    if (beyond(k, upper[k])) out[k] = upper[k] < 0 ? RAW_ZERO_WEAK : lt(-upper[k]);
  }
  // Entries were only loosened, so the zone still holds every point it had and closing it cannot
  // fail.
  EXPECT_TRUE(zone_test::floydWarshall(out, n));
  return out;
}

}  // namespace

TEST(DbmExtrapolate, LUDiagonalMatchesItsDefinition) {
  // The bounds cover active clocks, clocks with only one bound and inactive ones; delayed zones
  // (no upper bounds) are the common input of a search. Dimension 70 takes the path for many
  // clocks.
  RandomZones random(91);
  for (uint32_t n : {2u, 3u, 4u, 6u, 9u, 70u}) {
    // The reference closure is cubic in n, so dimension 70 gets far fewer rounds.
    const int rounds = n < 70 ? 400 : 20;
    for (int round = 0; round < rounds; ++round) {
      Matrix z = random.zone(n, 6);
      if (random.coin()) dbm_delay(z.data(), n);
      // Bounds up to 8 leave many zones with changes for inactive clocks only.
      std::vector<int32_t> lower(n, 0);
      std::vector<int32_t> upper(n, 0);
      for (uint32_t k = 1; k < n; ++k) {
        // One draw removes both bounds together; otherwise each bound may still be missing by
        // itself.
        const bool inactive = random.uniform(0, 2) == 0;
        lower[k] =
            inactive || random.uniform(0, 5) == 0 ? VALUE_MINUS_INFINITY : random.uniform(0, 8);
        upper[k] =
            inactive || random.uniform(0, 5) == 0 ? VALUE_MINUS_INFINITY : random.uniform(0, 8);
      }
      // Computed first, because the call below overwrites z.
      const Matrix expected = referenceLUDiagonal(z, n, lower, upper);
      dbm_extrapolateLUDiagonal(z.data(), n, lower.data(), upper.data());
      // Both matrices are closed, and the closed form of a non-empty zone is unique, so the
      // entries can be compared directly.
      ASSERT_EQ(z, expected) << "n=" << n << " round " << round;
    }
  }
}

TEST(DbmExtrapolate, AnInactiveClockIsFreedAndBoundedByTheOthers) {
  // x in [1, 3] keeps its bounds (L = U = 10); y in [2, 4] with x - y <= 0 is inactive: it
  // becomes y >= 0, and x - y is then bounded by x <= 3 only.
  const int32_t bounds[3] = {0, 10, VALUE_MINUS_INFINITY};
  Matrix z =
      constrained(3, {{0, 1, le(-1)}, {1, 0, le(3)}, {0, 2, le(-2)}, {2, 0, le(4)}, {1, 2, le(0)}});
  dbm_extrapolateLUDiagonal(z.data(), 3, bounds, bounds);
  EXPECT_EQ(z, (Matrix{le(0), le(-1), le(0),  //
                       le(3), le(0), le(3),   //
                       RAW_INFINITY, RAW_INFINITY, le(0)}));
}

TEST(DbmExtrapolate, ZonesBeyondTheConstantsBecomeEqual) {
  // Every valuation above the constants is equivalent: x in [5, 6] and x in [7, 9] extrapolate
  // to the same zone x > 3.
  const int32_t max[2] = {0, 3};
  Matrix a = constrained(2, {{0, 1, le(-5)}, {1, 0, le(6)}});
  Matrix b = constrained(2, {{0, 1, le(-7)}, {1, 0, le(9)}});
  dbm_extrapolateMax(a.data(), 2, max);
  dbm_extrapolateMax(b.data(), 2, max);
  EXPECT_EQ(a, b);
  // The 5 and the 7 both exceed 3, so the lower bound becomes x > 3, and the upper bounds 6 and 9
  // are dropped for the same reason. The two 1s are the weak zero diagonal.
  EXPECT_EQ(a, (Matrix{1, lt(-3), RAW_INFINITY, 1}));
}

TEST(DbmExtrapolate, MaxBoundsExamples) {
  const int32_t max[3] = {0, 3, 10};
  Matrix m = constrained(3, {{0, 1, le(-5)}, {1, 0, le(7)}, {2, 0, le(3)}});
  dbm_extrapolateMax(m.data(), 3, max);
  EXPECT_EQ(m[1], lt(-3));        // x >= 5 becomes x > 3
  EXPECT_EQ(m[3], RAW_INFINITY);  // x <= 7 is dropped
  EXPECT_EQ(m[6], le(3));         // y <= 3 stays

  // Without any bound: lower bounds x >= 0, upper bounds kept, differences from the upper bounds.
  const int32_t none[3] = {VALUE_MINUS_INFINITY, VALUE_MINUS_INFINITY, VALUE_MINUS_INFINITY};
  Matrix z = constrained(3, {{0, 1, le(-2)}, {1, 0, le(4)}, {2, 0, le(6)}, {1, 2, le(1)}});
  Matrix expected = z;
  for (uint32_t k = 1; k < 3; ++k) expected[k] = RAW_ZERO_WEAK;
  // With y >= 0 as the only bound left on y, x - y can be as large as x itself, so x - y <= 1
  // gives way to 4, the upper bound of x. The next line does the same for y - x with 6.
  expected[1 * 3 + 2] = z[1 * 3];
  expected[2 * 3 + 1] = z[2 * 3];
  dbm_extrapolateMax(z.data(), 3, none);
  EXPECT_EQ(z, expected);
}

TEST(DbmExtrapolate, DiagonalVariantsDropDifferences) {
  const int32_t max[3] = {0, 2, 2};
  // x - y <= 1 with both clocks beyond 2: the diagonal-dropping variant forgets the difference.
  Matrix m = constrained(3, {{0, 1, le(-4)}, {0, 2, le(-3)}, {1, 2, le(1)}});
  // Copied before the call, since both variants change their matrix in place.
  Matrix plain = m;
  dbm_extrapolateMaxDiagonal(m.data(), 3, max);
  EXPECT_EQ(m[1 * 3 + 2], RAW_INFINITY);
  EXPECT_EQ(m[1], lt(-2));
  dbm_extrapolateMax(plain.data(), 3, max);
  // The plain variant keeps x - y <= 1, as 1 does not exceed the constant 2, and so its zone lies
  // inside the other.
  EXPECT_TRUE(dbm_isSubsetEq(plain.data(), m.data(), 3));
}

// --- Resizing ------------------------------------------------------------------------------------

TEST(DbmResize, TablesFollowBitRanks) {
  const uint32_t source = 0b0111;  // clocks 0, 1, 2
  const uint32_t target = 0b1101;  // clocks 0, 2, 3
  uint32_t positions[32] = {};
  int32_t index[32] = {};
  // positions is indexed by clock number and gives the place in the target; index is indexed by
  // that place and gives the place in the source. Clock 2 has rank 1 in the target and rank 2 in
  // the source, hence index[1] = 2, while clock 3 is new and gets -1.
  dbm_buildResizeTables(&source, &target, 1, positions, index);
  EXPECT_EQ(positions[0], 0u);
  EXPECT_EQ(positions[2], 1u);
  EXPECT_EQ(positions[3], 2u);
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[1], 2);
  EXPECT_EQ(index[2], -1);
}

TEST(DbmResize, KeptClocksKeepTheirBoundsNewClocksAreFree) {
  // Clocks {0, 1, 2} with x1 in [1, 3], x2 in [2, 5], x1 - x2 <= 0; resized to {0, 2, 3}.
  const Matrix source =
      constrained(3, {{0, 1, le(-1)}, {1, 0, le(3)}, {0, 2, le(-2)}, {2, 0, le(5)}, {1, 2, le(0)}});
  const uint32_t sourceBits = 0b0111, targetBits = 0b1101;
  uint32_t positions[32] = {};
  // The filler is no bound expected below, so an entry left unwritten shows up in the comparisons.
  Matrix target(9, 12345);
  EXPECT_EQ(
      dbm_shrinkExpand(source.data(), target.data(), 3, &sourceBits, &targetBits, 1, positions),
      3u);
  // Clock x2 moves from index 2 to index 1, so its bounds are read at different places in the two
  // matrices.
  EXPECT_EQ(target[0 * 3 + 1], source[0 * 3 + 2]);
  EXPECT_EQ(target[1 * 3 + 0], source[2 * 3 + 0]);
  EXPECT_EQ(target[0 * 3 + 2], RAW_ZERO_WEAK);  // x3 >= 0
  EXPECT_EQ(target[2 * 3 + 0], RAW_INFINITY);   // x3 unbounded above
  EXPECT_EQ(target[2 * 3 + 1], RAW_INFINITY);
  EXPECT_EQ(target[1 * 3 + 2], source[2 * 3 + 0]);  // x2 - x3 <= upper bound of x2
  EXPECT_TRUE(dbm_isValid(target.data(), 3));
}

TEST(DbmResize, RandomResizesMatchProjection) {
  RandomZones random(25);
  for (int round = 0; round < 200; ++round) {
    const uint32_t n = 4;
    const Matrix z = random.zone(n, 4);
    const uint32_t sourceBits = 0b1111;
    // Bit 0 keeps the reference clock in every target. The drawn bits cover clocks 1 to 6 while
    // the source has 0 to 3, so a round can drop clocks, add clocks or do both.
    const uint32_t targetBits = (static_cast<uint32_t>(random.uniform(0, 63)) << 1) | 1u;
    uint32_t positions[32] = {};
    const uint32_t newN = static_cast<uint32_t>(__builtin_popcount(targetBits));
    Matrix target(newN * newN);
    ASSERT_EQ(dbm_shrinkExpand(z.data(), target.data(), n, &sourceBits, &targetBits, 1, positions),
              newN);
    EXPECT_TRUE(dbm_isValid(target.data(), newN));
    // Every kept pair keeps its bound.
    for (uint32_t a = 0; a < n; ++a) {
      for (uint32_t b = 0; b < n; ++b) {
        if ((targetBits >> a & 1) && (targetBits >> b & 1)) {
          // Closed entries are already the tightest bounds, so leaving out other clocks cannot
          // change them, and a new free clock adds nothing that would tighten them.
          EXPECT_EQ(target[positions[a] * newN + positions[b]], z[a * n + b]);
        }
      }
    }
  }
}
