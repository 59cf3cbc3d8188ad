/*
 * Checks the raw matrix operations against answers reached another way: a separate Floyd-Warshall
 * closure, membership of points on a fine grid, or a second route through the raw functions. Where
 * an operation works in place, the test keeps the original zone and runs it on a copy;
 * expectSameOnGrid then asks whether the result holds a grid point exactly when a predicate on the
 * original zone says so. Whole matrices are compared where both sides are closed, because a
 * nonempty zone has just one closed matrix. On emptiness only the verdict and the marks are
 * compared.
 */
#include "zones/dbm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "zones/zone_test_support.h"

using dbm::ClockConstraint;
using dbm::raw_bound_t;
using zone_test::initial;
using zone_test::le;
using zone_test::lt;
using zone_test::Matrix;
using zone_test::Point;
using zone_test::RandomZones;

namespace {

// The unclosed matrix of a constraint list over the initial zone.
Matrix unclosed(uint32_t n, const std::vector<ClockConstraint>& cs) {
  Matrix m = initial(n);
  for (const ClockConstraint& c : cs) {
    raw_bound_t& e = m[c.i * n + c.j];
    // Raw bounds order by tightness, < 3 (raw 6) before <= 3 (raw 7), so repeated constraints on
    // one pair keep the tighter. The result still needs a closure.
    if (c.bound < e) e = c.bound;
  }
  return m;
}

constexpr int32_t kMaxConstant = 3;

// Grid of multiples of 1/(k + 1) in [0, limit] for k clocks, in units of 1/scale.
struct Grid {
  uint32_t n;
  // Between two integers, k clocks can need k different fractions, which steps of 1/(k + 1)
  // provide: 0 < x < y < 1 with n = 3 is met at 1/3 and 2/3.
  int64_t scale;
  int64_t limit;
  // limit is in grid units as well: n = 3 and limitValue 4 give 12, which is 4 in steps of 1/3.
  // The 64-bit factor widens the product.
  Grid(uint32_t dim, int32_t limitValue) : n(dim), scale(dim), limit(limitValue * int64_t{dim}) {}
  void forEach(const std::function<void(const Point&)>& f) const {
    zone_test::forEachPoint(n, 1, limit, f);
  }
};

// Largest bound of a closed zone built from constants up to c: a path of at most k edges.
int32_t derivedLimit(uint32_t n, int32_t c) { return static_cast<int32_t>(n - 1) * c + 1; }

// Unit direction of clock x, or of every clock not in `stopped`, scaled by `sign`.
std::vector<int> clockDirection(uint32_t n, uint32_t x) {
  std::vector<int> r(n, 0);
  r[x] = 1;
  return r;
}
std::vector<int> timeDirection(uint32_t n, uint32_t stopped, int sign) {
  std::vector<int> r(n, 0);
  // Entry 0 stays 0 because the reference clock does not move. stopped is a single word here, so n
  // may not exceed 32.
  for (uint32_t k = 1; k < n; ++k) r[k] = (stopped >> k) & 1 ? 0 : sign;
  return r;
}

bool anyPoint(const Matrix& m, uint32_t n, const Grid& g) {
  bool found = false;
  g.forEach([&](const Point& p) { found = found || zone_test::contains(m, n, p, g.scale); });
  return found;
}

// Checks membership of every grid point in `result` against `expected`.
void expectSameOnGrid(const Matrix& result, uint32_t n, const Grid& g,
                      const std::function<bool(const Point&)>& expected) {
  int failures = 0;
  g.forEach([&](const Point& p) {
    // At most four mismatches are reported, after which the remaining points are passed over.
    if (failures > 3) return;
    const bool actual = zone_test::contains(result, n, p, g.scale);
    if (actual != expected(p)) {
      ++failures;
      std::string text;
      // Coordinates are printed in grid units: 7 with scale 3 means 7/3.
      for (int64_t v : p) text += std::to_string(v) + " ";
      ADD_FAILURE() << "point (" << text << ") /" << g.scale << ": got " << actual;
    }
  });
}

}  // namespace

TEST(Dbm, OneDimensionIsTrivial) {
  // Starting from a value other than 1 shows that dbm_init writes the entry. With only the
  // reference clock, the closures and time steps must then leave it alone.
  raw_bound_t d[1] = {42};
  dbm_init(d, 1);
  EXPECT_EQ(d[0], RAW_ZERO_WEAK);
  EXPECT_TRUE(dbm_isInit(d, 1));
  EXPECT_TRUE(dbm_close(d, 1));
  uint32_t bits = 0;
  EXPECT_TRUE(dbm_closeTouched(d, 1, &bits));
  dbm_delay(d, 1);
  dbm_past(d, 1);
  EXPECT_EQ(d[0], RAW_ZERO_WEAK);
}

TEST(Dbm, ClockConstraintsOrderByClocksThenBound) {
  // Raw bounds alone would order a and b the other way, -3 against -9, so a < b holds only if the
  // second clock is compared before the bound. c and d differ in strictness alone, 7 against 6.
  const ClockConstraint a{0, 1, le(-2)}, b{0, 2, le(-5)}, c{1, 0, le(3)}, d{1, 0, lt(3)};
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(d, c);
  EXPECT_EQ(c, (ClockConstraint{1, 0, le(3)}));
}

TEST(Dbm, InitialZone) {
  Matrix m = initial(3);
  EXPECT_EQ(m, (Matrix{1, 1, 1, RAW_INFINITY, 1, RAW_INFINITY, RAW_INFINITY, RAW_INFINITY, 1}));
  EXPECT_TRUE(dbm_isInit(m.data(), 3));
  // Entry 5 is row 1, column 2, so this adds clock 1 minus clock 2 <= 4.
  m[5] = le(4);
  EXPECT_FALSE(dbm_isInit(m.data(), 3));
}

TEST(Dbm, CloseEqualsIndependentFloydWarshall) {
  RandomZones random(1);
  for (uint32_t n = 2; n <= 10; ++n) {
    for (int round = 0; round < 300; ++round) {
      const auto cs = random.constraints(n, 5, static_cast<uint32_t>(random.uniform(0, 2 * n)));
      Matrix ours = unclosed(n, cs);
      // Copied before either closure runs, so that both start from the same open matrix.
      Matrix reference = ours;
      const bool nonEmpty = zone_test::floydWarshall(reference, n);
      ASSERT_EQ(dbm_close(ours.data(), n), nonEmpty) << "n=" << n << " round " << round;
      if (nonEmpty) {
        EXPECT_EQ(ours, reference);
        EXPECT_TRUE(dbm_isValid(ours.data(), n));
      } else {
        EXPECT_EQ(ours[0], -1);
      }
    }
  }
}

TEST(Dbm, IncrementalClosuresEqualFullClosure) {
  RandomZones random(2);
  for (uint32_t n = 2; n <= 6; ++n) {
    for (int round = 0; round < 300; ++round) {
      const auto cs = random.constraints(n, 5, static_cast<uint32_t>(random.uniform(1, 7)));
      Matrix full = unclosed(n, cs);
      const bool nonEmpty = dbm_close(full.data(), n);

      Matrix oneByOne = initial(n);
      bool ok = true;
      for (const ClockConstraint& c : cs) {
        // The && stops at the first contradiction: a matrix marked empty is no longer a closed
        // zone that could be tightened further.
        ok = ok && dbm_constrainBound(oneByOne.data(), n, c.i, c.j, c.bound);
      }
      Matrix list = initial(n);
      const bool listOk = dbm_constrainList(list.data(), n, cs.data(), cs.size());
      std::vector<uint32_t> identity(n);
      // With each clock mapped to itself, the indexed form must do the same as the plain list.
      for (uint32_t k = 0; k < n; ++k) identity[k] = k;
      Matrix indexed = initial(n);
      const bool indexedOk =
          dbm_constrainIndexed(indexed.data(), n, identity.data(), cs.data(), cs.size());
      Matrix marked = initial(n);
      uint32_t touched = 0;
      bool markedOk = true;
      for (const ClockConstraint& c : cs) {
        markedOk = markedOk && dbm_tightenMark(marked.data(), n, c.i, c.j, c.bound, &touched);
      }
      // Tightening with marks leaves the matrix unclosed; this one closure over the marked clocks
      // must make up for all of it. One word of marks is enough for n up to 6.
      markedOk = markedOk && dbm_closeTouched(marked.data(), n, &touched);

      SCOPED_TRACE("n=" + std::to_string(n) + " round " + std::to_string(round));
      ASSERT_EQ(ok, nonEmpty);
      ASSERT_EQ(listOk, nonEmpty);
      ASSERT_EQ(indexedOk, nonEmpty);
      ASSERT_EQ(markedOk, nonEmpty);
      if (!nonEmpty) continue;
      EXPECT_EQ(oneByOne, full);
      EXPECT_EQ(list, full);
      EXPECT_EQ(indexed, full);
      EXPECT_EQ(marked, full);
    }
  }
}

TEST(Dbm, ClosePairAndCloseClockAfterOneTightening) {
  RandomZones random(3);
  for (uint32_t n = 3; n <= 6; ++n) {
    for (int round = 0; round < 200; ++round) {
      Matrix z = random.zone(n, 5);
      const ClockConstraint c = random.constraint(n, 5);
      // Keeps only bounds that tighten the zone without contradicting the opposite entry, since
      // the asserts below expect a nonempty result and no verdict is read from
      // dbm_setBoundAndClose.
      if (c.bound >= z[c.i * n + c.j] || z[c.j * n + c.i] <= dbm_negateRaw(c.bound)) continue;
      Matrix expected = z;
      expected[c.i * n + c.j] = c.bound;
      ASSERT_TRUE(dbm_close(expected.data(), n));
      Matrix pair = z;
      dbm_setBoundAndClose(pair.data(), n, c.i, c.j, c.bound);
      EXPECT_EQ(pair, expected);
      Matrix pivots = z;
      pivots[c.i * n + c.j] = c.bound;
      // Only entry (i, j) changed, so a path that became shorter runs through both clocks; using
      // them as pivots in turn restores the closure.
      ASSERT_TRUE(dbm_closeClock(pivots.data(), n, c.i));
      ASSERT_TRUE(dbm_closeClock(pivots.data(), n, c.j));
      EXPECT_EQ(pivots, expected);
    }
  }
}

TEST(Dbm, EmptinessAgreesWithGrid) {
  RandomZones random(4);
  for (uint32_t n = 2; n <= 5; ++n) {
    // The number of grid points is a power with exponent n - 1, so constants and rounds shrink as
    // n grows: n = 5 has limit 4 * 1 + 1 = 5, or 25 steps of 1/5, and 26 to the 4th points.
    const int32_t maxConstant = n == 5 ? 1 : (n == 4 ? 2 : 3);
    const Grid grid(n, derivedLimit(n, maxConstant));
    for (int round = 0; round < (n == 5 ? 10 : 100); ++round) {
      const auto cs =
          random.constraints(n, maxConstant, static_cast<uint32_t>(random.uniform(1, 2 * n)));
      Matrix m = unclosed(n, cs);
      // Has to come before dbm_close: the grid judges the constraints as given, independent of the
      // closure under test.
      const bool hasPoint = anyPoint(m, n, grid);
      EXPECT_EQ(dbm_close(m.data(), n), hasPoint) << "n=" << n << " round " << round;
    }
  }
}

TEST(Dbm, ConstrainFindsEmptiness) {
  struct Case {
    const char* name;
    std::vector<ClockConstraint> cs;
    bool empty;
  };
  // In the case that needs a cycle no two opposite entries clash. Raw -3 (y >= 2), 1 (y - x <= 0)
  // and 4 (x < 2) add up to 0, below RAW_ZERO_WEAK; with x <= 2 (raw 5) the sum is 1 and the zone
  // keeps the point x = y = 2.
  const Case cases[] = {
      {"x<=1 and x>=2", {{1, 0, le(1)}, {0, 1, le(-2)}}, true},
      {"x<1 and x>=1", {{1, 0, lt(1)}, {0, 1, le(-1)}}, true},
      {"x<=1 and x>=1", {{1, 0, le(1)}, {0, 1, le(-1)}}, false},
      {"x<=1 and x>1", {{1, 0, le(1)}, {0, 1, lt(-1)}}, true},
      {"x-y<=-1 and y-x<=0", {{1, 2, le(-1)}, {2, 1, le(0)}}, true},
      {"x-y<=3 and y-x<-3", {{1, 2, le(3)}, {2, 1, lt(-3)}}, true},
      {"x-y<=3 and y-x<=-3", {{1, 2, le(3)}, {2, 1, le(-3)}}, false},
      {"x<=2, y>=3, y-x<=0", {{1, 0, le(2)}, {0, 2, le(-3)}, {2, 1, le(0)}}, true},
      {"x<2, y>=2, y-x<=0 (needs a cycle)", {{1, 0, lt(2)}, {0, 2, le(-2)}, {2, 1, le(0)}}, true},
      {"x<=2, y>=2, y-x<=0", {{1, 0, le(2)}, {0, 2, le(-2)}, {2, 1, le(0)}}, false},
      {"x<0", {{1, 0, lt(0)}}, true},
      {"x<=0", {{1, 0, le(0)}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix list = initial(3);
    EXPECT_EQ(!dbm_constrainList(list.data(), 3, c.cs.data(), c.cs.size()), c.empty);
    // Emptiness leaves a negative diagonal: the -1 mark, or the cycle that closure found.
    EXPECT_EQ(dbm_hasNegativeDiagonal(list.data(), 3), c.empty);
    Matrix one = initial(3);
    bool ok = true;
    for (const ClockConstraint& cc : c.cs)
      ok = ok && dbm_constrainBound(one.data(), 3, cc.i, cc.j, cc.bound);
    EXPECT_EQ(!ok, c.empty);
  }
}

TEST(Dbm, ConstrainBoundMarksOnlyOnContradiction) {
  Matrix m = initial(3);
  ASSERT_TRUE(dbm_constrainBound(m.data(), 3, 1, 2, le(3)));
  const Matrix before = m;
  EXPECT_TRUE(dbm_constrainBound(m.data(), 3, 1, 2, le(3)));
  EXPECT_EQ(m, before);
  // Raw 7 and -6 add up to 0, an empty cycle. With le(-3), raw -5, the sum would be 1 and the
  // difference would be fixed at 3.
  EXPECT_FALSE(dbm_constrainBound(m.data(), 3, 2, 1, lt(-3)));
  EXPECT_EQ(m[0], -1);

  Matrix t = initial(3);
  uint32_t touched = 0;
  ASSERT_TRUE(dbm_tightenMark(t.data(), 3, 1, 2, le(3), &touched));
  EXPECT_EQ(touched, 0b110u);
  EXPECT_FALSE(dbm_tightenMark(t.data(), 3, 2, 1, lt(-3), &touched));
  EXPECT_EQ(t[0], RAW_ZERO_WEAK);  // no mark
}

TEST(Dbm, ConstrainValueMatchesTwoBounds) {
  RandomZones random(5);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 200; ++round) {
      Matrix z = random.zone(n, 4);
      const uint32_t x = static_cast<uint32_t>(random.uniform(1, static_cast<int32_t>(n) - 1));
      const int32_t v = random.uniform(0, 5);
      Matrix expected = z;
      // x == v is x <= v together with 0 - x <= -v; the second call is skipped if the first
      // empties the zone.
      const bool ok = dbm_constrainBound(expected.data(), n, x, 0, le(v)) &&
                      dbm_constrainBound(expected.data(), n, 0, x, le(-v));
      Matrix actual = z;
      ASSERT_EQ(dbm_constrainValue(actual.data(), n, x, v), ok);
      if (ok) {
        EXPECT_EQ(actual, expected);
      } else {
        EXPECT_EQ(actual[0], -1);
        // A failed dbm_constrainValue marks the clock's own diagonal as well as entry 0, and both
        // marks are pinned down here.
        EXPECT_EQ(actual[x * n + x], -1);
      }
    }
  }
}

TEST(Dbm, IntersectionAgreesWithGrid) {
  RandomZones random(6);
  for (uint32_t n = 2; n <= 4; ++n) {
    const int32_t maxConstant = n == 4 ? 2 : 3;
    const Grid grid(n, derivedLimit(n, maxConstant));
    for (int round = 0; round < 60; ++round) {
      const Matrix a = random.zone(n, maxConstant);
      const Matrix b = random.zone(n, maxConstant);
      auto inBoth = [&](const Point& p) {
        return zone_test::contains(a, n, p, grid.scale) && zone_test::contains(b, n, p, grid.scale);
      };
      bool common = false;
      grid.forEach([&](const Point& p) { common = common || inBoth(p); });
      // Asked of the untouched inputs, so it must reach the verdict without help from the
      // intersection computed below.
      EXPECT_EQ(dbm_haveIntersection(a.data(), b.data(), n), common);
      Matrix both = a;
      ASSERT_EQ(dbm_intersection(both.data(), n, b.data()), common);
      if (!common) continue;
      EXPECT_TRUE(dbm_isClosed(both.data(), n));
      expectSameOnGrid(both, n, grid, inBoth);
    }
  }
}

TEST(Dbm, RelaxedIntersectionIsClosureOfWeakenedMinimum) {
  RandomZones random(7);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 200; ++round) {
      const Matrix a = random.zone(n, 4);
      const Matrix b = random.zone(n, 4);
      Matrix expected(n * n);
      for (uint32_t k = 0; k < n * n; ++k) {
        const raw_bound_t m = std::min(a[k], b[k]);
        // Infinity has no strictness to weaken; a finite < 3 (raw 6) becomes <= 3 (raw 7).
        expected[k] = dbm_isInfinite(m) ? m : (m | 1);
      }
      // The entry-by-entry minimum of two closed matrices need not be closed, so the reference
      // needs its own closure.
      const bool nonEmpty = zone_test::floydWarshall(expected, n);
      Matrix actual(n * n);
      ASSERT_EQ(dbm_relaxedIntersection(actual.data(), a.data(), b.data(), n), nonEmpty);
      if (nonEmpty) {
        EXPECT_EQ(actual, expected);
      }
    }
  }
}

TEST(Dbm, TimeOperationsAgreeWithGrid) {
  RandomZones random(8);
  for (uint32_t n = 2; n <= 4; ++n) {
    // The limit lies above the constant 3 given to random.zone, so the grid also has points past
    // such bounds.
    const Grid grid(n, 4);
    for (int round = 0; round < 40; ++round) {
      const Matrix z = random.zone(n, 3);
      Matrix up = z;
      dbm_delay(up.data(), n);
      EXPECT_TRUE(dbm_isClosed(up.data(), n));
      expectSameOnGrid(up, n, grid, [&](const Point& p) {
        // A point belongs to the delayed zone if going back in time from it meets z, hence
        // direction -1; the past below uses +1.
        return zone_test::reachable(z, n, p, timeDirection(n, 0, -1), grid.scale);
      });
      Matrix down = z;
      dbm_past(down.data(), n);
      EXPECT_TRUE(dbm_isClosed(down.data(), n));
      expectSameOnGrid(down, n, grid, [&](const Point& p) {
        return zone_test::reachable(z, n, p, timeDirection(n, 0, 1), grid.scale);
      });
    }
  }
}

TEST(Dbm, StoppedClockDelaysAgreeWithGrid) {
  RandomZones random(9);
  for (uint32_t n = 2; n <= 4; ++n) {
    const Grid grid(n, 4);
    for (int round = 0; round < 40; ++round) {
      const Matrix z = random.zone(n, 3);
      // Clearing bit 0 keeps the reference clock out of the set; n = 4 gives even masks from 0 to
      // 14.
      const uint32_t stopped = static_cast<uint32_t>(random.uniform(0, (1 << n) - 1)) & ~1u;
      SCOPED_TRACE("stopped " + std::to_string(stopped));
      Matrix up = z;
      dbm_delayStopped(up.data(), n, &stopped);
      expectSameOnGrid(up, n, grid, [&](const Point& p) {
        return zone_test::reachable(z, n, p, timeDirection(n, stopped, -1), grid.scale);
      });
      Matrix down = z;
      dbm_pastStopped(down.data(), n, &stopped);
      expectSameOnGrid(down, n, grid, [&](const Point& p) {
        return zone_test::reachable(z, n, p, timeDirection(n, stopped, 1), grid.scale);
      });
      // With no clock stopped, both operations have to match the plain ones entry by entry.
      if (stopped == 0) {
        Matrix plainUp = z, plainDown = z;
        dbm_delay(plainUp.data(), n);
        dbm_past(plainDown.data(), n);
        EXPECT_EQ(up, plainUp);
        EXPECT_EQ(down, plainDown);
      }
    }
  }
}

TEST(Dbm, ClockUpdatesAgreeWithGrid) {
  RandomZones random(10);
  for (uint32_t n = 2; n <= 4; ++n) {
    const Grid grid(n, 4);
    for (int round = 0; round < 40; ++round) {
      const Matrix z = random.zone(n, 3);
      const uint32_t x = static_cast<uint32_t>(random.uniform(1, static_cast<int32_t>(n) - 1));
      // x and y may coincide, which the expectations for copy and sum treat separately.
      const uint32_t y = static_cast<uint32_t>(random.uniform(1, static_cast<int32_t>(n) - 1));
      const int32_t v = random.uniform(0, 2);
      const int64_t shift = v * grid.scale;
      // Some value of x puts the point back into z.
      auto someX = [&](const Point& p) {
        Point q = p;
        // The update has lost the old value of x, so the search starts at 0 and moves along x
        // alone.
        q[x] = 0;
        return zone_test::reachable(z, n, q, clockDirection(n, x), grid.scale);
      };
      auto inZ = [&](const Point& p) { return zone_test::contains(z, n, p, grid.scale); };
      auto check = [&](const char* what, const Matrix& result,
                       const std::function<bool(const Point&)>& expected) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(dbm_isValid(result.data(), n));
        expectSameOnGrid(result, n, grid, expected);
      };
      auto shiftedBack = [&](const Point& p) {
        Point q = p;
        q[x] -= shift;
        // A point with x below the shift has no earlier point, since clocks cannot be negative.
        return q[x] >= 0 && inZ(q);
      };
      Matrix m = z;
      dbm_assignValue(m.data(), n, x, v);
      check("x := v", m, [&](const Point& p) { return p[x] == shift && someX(p); });
      m = z;
      dbm_freeClock(m.data(), n, x);
      check("free x", m, someX);
      m = z;
      dbm_assignClock(m.data(), n, x, y);
      check("x := y", m,
            [&](const Point& p) { return x == y ? inZ(p) : p[x] == p[y] && someX(p); });
      m = z;
      dbm_assignSum(m.data(), n, x, y, v);
      check("x := y + v", m, [&](const Point& p) {
        // For x == y the old x still matters and the zone moves as a whole; otherwise x is tied to
        // y and its old value is forgotten.
        return x == y ? shiftedBack(p) : p[x] == p[y] + shift && someX(p);
      });
      m = z;
      dbm_shiftClock(m.data(), n, x, v);
      check("x := x + v", m, shiftedBack);
      m = z;
      dbm_swapClocks(m.data(), n, x, y);
      check("swap x y", m, [&](const Point& p) {
        Point q = p;
        std::swap(q[x], q[y]);
        return inZ(q);
      });
    }
  }
}

TEST(Dbm, AssignSumSpecialCases) {
  RandomZones random(11);
  const uint32_t n = 4;
  for (int round = 0; round < 50; ++round) {
    const Matrix z = random.zone(n, 5);
    Matrix same = z;
    dbm_assignSum(same.data(), n, 2, 2, 0);
    EXPECT_EQ(same, z);
    Matrix sum = z, clock = z;
    dbm_assignSum(sum.data(), n, 1, 3, 0);
    dbm_assignClock(clock.data(), n, 1, 3);
    EXPECT_EQ(sum, clock);
  }
}

TEST(Dbm, ReleasesKeepTheExpectedBounds) {
  RandomZones random(12);
  const uint32_t n = 4;
  for (int round = 0; round < 100; ++round) {
    const Matrix z = random.zone(n, 5);
    Matrix upper = z;
    dbm_releaseUpper(upper.data(), n, 2);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(upper[2 * n + i], i == 2 ? RAW_ZERO_WEAK : RAW_INFINITY);
    }
    EXPECT_TRUE(dbm_isClosed(upper.data(), n));

    Matrix allUpper = z;
    dbm_releaseAllUpper(allUpper.data(), n);
    EXPECT_TRUE(dbm_isAllUpperReleased(allUpper.data(), n));
    EXPECT_TRUE(std::equal(allUpper.begin(), allUpper.begin() + n, z.begin()));

    Matrix allLower = z;
    dbm_releaseAllLower(allLower.data(), n);
    EXPECT_EQ(dbm_findBoundedLower(allLower.data(), n), 0u);
    const uint32_t first = dbm_findBoundedLower(z.data(), n);
    if (first != 0) {
      // A nonzero result packs the row in the low 16 bits and the column in the high ones. The
      // entry found has to differ from column 0 of its row, which is what a released lower bound
      // would equal.
      const uint32_t i = first & 0xffff, j = first >> 16;
      EXPECT_NE(z[i * n + j], z[i * n]);
    }
    Matrix lower = z;
    dbm_releaseLower(lower.data(), n, 1);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(lower[i * n + 1], i == 1 ? RAW_ZERO_WEAK : z[i * n]);
  }
  Matrix init = initial(3);
  EXPECT_TRUE(dbm_isAllUpperReleased(init.data(), 3));
  raw_bound_t one = RAW_ZERO_WEAK;
  EXPECT_TRUE(dbm_isAllUpperReleased(&one, 1));
}

TEST(Dbm, StrictLowerBoundsOfInitialZone) {
  Matrix m = initial(4);
  ASSERT_TRUE(dbm_strictLowerBounds(m.data(), 4));
  for (uint32_t k = 1; k < 4; ++k) EXPECT_EQ(m[k], RAW_ZERO_STRICT);
  EXPECT_TRUE(dbm_isClosed(m.data(), 4));

  Matrix point = initial(2);
  ASSERT_TRUE(dbm_constrainValue(point.data(), 2, 1, 2));  // x == 2
  // Taken before the first call, which leaves point marked empty.
  Matrix copy = point;
  // x == 2 is raw 5 and -3; making the lower bound strict gives -4, and 5 - 4 - 1 = 0 is an empty
  // cycle.
  EXPECT_FALSE(dbm_strictLowerBounds(point.data(), 2));
  EXPECT_EQ(point[0], -1);
  EXPECT_FALSE(dbm_strictUpperBounds(copy.data(), 2));
}

TEST(Dbm, StrictBoundsAgreeWithExplicitConstraints) {
  RandomZones random(13);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 100; ++round) {
      const Matrix z = random.zone(n, 4);
      for (bool lowerSide : {true, false}) {
        Matrix expected = z;
        bool ok = true;
        for (uint32_t i = 1; i < n && ok; ++i) {
          const uint32_t r = lowerSide ? 0 : i, c = lowerSide ? i : 0;
          // Read from z, because constraining expected may already have changed this entry.
          // Clearing the weak bit below turns <= 3 (raw 7) into < 3 (raw 6).
          const raw_bound_t b = z[r * n + c];
          if (dbm_isWeak(b)) ok = dbm_constrainBound(expected.data(), n, r, c, b & ~1);
        }
        Matrix actual = z;
        const bool result = lowerSide ? dbm_strictLowerBounds(actual.data(), n)
                                      : dbm_strictUpperBounds(actual.data(), n);
        ASSERT_EQ(result, ok);
        if (ok) {
          EXPECT_EQ(actual, expected);
        }
      }
    }
  }
}

TEST(Dbm, WeakeningKeepsValuesAndLoosensStrictness) {
  RandomZones random(14);
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 100; ++round) {
      const Matrix z = random.zone(n, 4);
      Matrix all = z;
      dbm_weakenAll(all.data(), n);
      for (uint32_t k = 0; k < n * n; ++k) {
        EXPECT_EQ(all[k], dbm_isInfinite(z[k]) ? z[k] : (z[k] | 1));
      }
      const uint32_t k = static_cast<uint32_t>(random.uniform(0, static_cast<int32_t>(n) - 1));
      Matrix column = z;
      dbm_weakenLower(column.data(), n, k);
      Matrix row = z;
      dbm_weakenUpper(row.data(), n, k);
      for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(dbm_rawToValue(column[i * n + k]), dbm_rawToValue(z[i * n + k]));
        // Since the value must stay, an entry may only go from strict to weak, a rise of one.
        EXPECT_GE(column[i * n + k], z[i * n + k]);
        EXPECT_EQ(dbm_rawToValue(row[k * n + i]), dbm_rawToValue(z[k * n + i]));
        EXPECT_GE(row[k * n + i], z[k * n + i]);
      }
    }
  }
  // x < 3 and y > 1 (so x - y < 2 by a strict path): weakening the column of y turns y > 1
  // into y >= 1 but keeps x - y < 2, which x < 3 still forces through clock 0.
  Matrix m = initial(3);
  ASSERT_TRUE(dbm_constrainBound(m.data(), 3, 1, 0, lt(3)));
  ASSERT_TRUE(dbm_constrainBound(m.data(), 3, 0, 2, lt(-1)));
  ASSERT_EQ(m[1 * 3 + 2], lt(2));
  dbm_weakenLower(m.data(), 3, 2);
  EXPECT_EQ(m[2], le(-1));
  // The path through clock 0 gives 6 + (-1) - 1 = 4, below a weakened 5, so the entry stays at raw
  // 4.
  EXPECT_EQ(m[1 * 3 + 2], lt(2));
}
