// Avoiding predecessors, boundaries and the clustered reductions.
#include <gtest/gtest.h>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/fed_test_support.h"
#include "zones/zone_test_support.h"

using dbm::dbm_t;
using dbm::fed_t;
using fed_test::fedOf;
using fed_test::interval;
using fed_test::le;
using fed_test::text;
using zone_test::RandomZones;

TEST(FedAvoid, OneClockExamples) {
  fed_t g = fedOf(2, {interval(0, -1)});
  fed_t::pastAvoidingDbm(g, interval(2, 3), nullptr);
  fed_t expected = fedOf(2, {interval(0, 2, false, true), interval(3, -1, true)});
  EXPECT_EQ(g.relation(expected), dbm::Equal) << text(g);

  fed_t point = fedOf(2, {interval(5, 5)});
  fed_t::pastAvoidingDbm(point, interval(2, 3), nullptr);
  EXPECT_EQ(text(point), "(3<x && x<=5)");
}

TEST(FedAvoid, SpecialOperands) {
  const fed_t goal = fedOf(2, {interval(4, 6), interval(8, 9)});
  const dbm_t below7 = interval(0, 7);
  fed_t viaAvoid = goal, viaPast = goal;
  fed_t::pastAvoidingDbm(viaAvoid, dbm_t(2), below7.getMatrix());
  viaPast.past();
  viaPast.intersectRaw(below7.getMatrix());
  EXPECT_EQ(text(viaAvoid), text(viaPast));
  fed_t empty(2);
  fed_t::pastAvoidingDbm(empty, interval(1, 2), nullptr);
  EXPECT_TRUE(empty.isEmpty());
  fed_t self = goal;
  fed_t::pastAvoiding(self, self, nullptr);
  EXPECT_TRUE(self.isEmpty());
  fed_t viaFed = goal, viaDbm = goal;
  fed_t::pastAvoiding(viaFed, fedOf(2, {interval(2, 3)}), below7.getMatrix());
  fed_t::pastAvoidingDbm(viaDbm, interval(2, 3), below7.getMatrix());
  EXPECT_EQ(text(viaFed), text(viaDbm));
  fed_t viaRaw = goal;
  fed_t::pastAvoidingRaw(viaRaw, interval(2, 3).getMatrix(), 2, below7.getMatrix());
  EXPECT_EQ(text(viaRaw), text(viaDbm));

  EXPECT_TRUE(fed_t::isSubsetOfPastAvoiding(fed_t(2), goal, goal));
  EXPECT_FALSE(fed_t::isSubsetOfPastAvoiding(goal, fed_t(2), fed_t(2)));
  EXPECT_FALSE(fed_t::isSubsetOfPastAvoiding(goal, goal, goal));
}

// One clock, no invariant: x is in the result when some y >= x lies in the goal and no point of
// [x, y] lies in the bad set. Checked on multiples of 1/4 (the constants are integers).
TEST(FedAvoid, MatchesBruteForceOnOneClock) {
  RandomZones random(21);
  const int64_t scale = 4, limit = 10 * scale;
  for (int c = 0; c < 60; ++c) {
    SCOPED_TRACE(c);
    auto randomFed = [&](int members) {
      fed_t f(2);
      for (int k = 0; k < members; ++k) {
        const int32_t lo = random.uniform(0, 7), hi = lo + random.uniform(0, 2);
        const bool open = hi > lo;
        f.pushFront(interval(lo, hi, open && random.coin(), open && random.coin()));
      }
      return f;
    };
    const fed_t goal = randomFed(random.uniform(1, 3)), bad = randomFed(random.uniform(1, 3));
    fed_t result = goal;
    fed_t::pastAvoiding(result, bad, nullptr);
    fed_test::expectWellFormed(result);
    const fed_t probe = randomFed(random.uniform(1, 2));
    bool probeInside = true;
    for (int64_t x = 0; x <= limit; ++x) {
      bool want = false, blocked = false;
      for (int64_t y = x; y <= limit && !blocked && !want; ++y) {
        blocked = fed_test::contains(bad, {0, y}, scale);
        want = !blocked && fed_test::contains(goal, {0, y}, scale);
      }
      const bool in = fed_test::contains(result, {0, x}, scale);
      EXPECT_EQ(in, want) << "x = " << x << "/4";
      if (fed_test::contains(probe, {0, x}, scale) && !in) probeInside = false;
    }
    // A true answer is exact; with one bad member the answer is exact both ways.
    const bool answer = fed_t::isSubsetOfPastAvoiding(probe, goal, bad);
    if (answer || bad.size() == 1) {
      EXPECT_EQ(answer, probeInside);
    }
  }
}

// Two clocks, no invariant: a point is in the result when time can carry it into the goal without
// touching the bad set. Along a delay line every constraint changes truth at a multiple of
// 1/(k + 1) from a grid point, so steps of half that decide the line exactly.
TEST(FedAvoid, MatchesBruteForceOnTwoClocks) {
  RandomZones random(22);
  const uint32_t n = 3;
  const int64_t scale = 3, fine = 2 * scale;
  for (int c = 0; c < 40; ++c) {
    SCOPED_TRACE(c);
    auto randomFed = [&](int members) {
      fed_t f(n);
      for (int k = 0; k < members; ++k) {
        const zone_test::Matrix m = random.zone(n, 3);
        f.pushFront(dbm_t(m.data(), n));
      }
      return f;
    };
    const fed_t goal = randomFed(random.uniform(1, 2)), bad = randomFed(random.uniform(1, 3));
    fed_t result = goal;
    fed_t::pastAvoiding(result, bad, nullptr);
    fed_test::expectWellFormed(result);
    const int32_t limit = fed_test::largestConstant({&goal, &bad, &result}) + 1;
    int failures = 0;
    zone_test::forEachPoint(n, 1, limit * scale, [&](const zone_test::Point& p) {
      bool want = false, blocked = false;
      for (int64_t t = 0; t <= 2 * limit * fine && !blocked && !want; ++t) {
        const zone_test::Point q = {0, 2 * p[1] + t, 2 * p[2] + t};
        blocked = fed_test::contains(bad, q, fine);
        want = !blocked && fed_test::contains(goal, q, fine);
      }
      if (fed_test::contains(result, p, scale) != want && failures++ < 3) {
        ADD_FAILURE() << "(" << p[1] << ", " << p[2] << ")/3: want " << want;
      }
    });
  }
}

TEST(FedBoundary, WeakBoundsAndOtherMembers) {
  fed_t out(2);
  fed_t::upperBoundary(out, fedOf(2, {interval(0, 5)}));
  EXPECT_EQ(text(out), "(x==5)");
  fed_t::upperBoundary(out, fedOf(2, {interval(0, 5, false, true)}));
  EXPECT_TRUE(out.isEmpty());
  fed_t::upperBoundary(out, fedOf(2, {interval(0, 2), interval(1, 4)}));
  EXPECT_EQ(text(out), "(x==4)");
  fed_t one(1);
  one.setInit();
  fed_t::upperBoundary(out, one);
  EXPECT_TRUE(out.isEmpty());
  fed_t::lowerBoundary(out, one);
  EXPECT_EQ(out.header(), one.header());
  fed_t::lowerBoundary(out, fedOf(2, {interval(2, 5), interval(3, 7)}));
  EXPECT_EQ(text(out), "(x==2)");
}

// A point lies in the upper (lower) boundary when it lies on a weak upper (lower) bound x_k = c of
// a member holding it and, with several members, in no member whose bounds of that side were made
// strict. Checked on the grid of multiples of 1/(k + 1) for one to three clocks.
TEST(FedBoundary, MatchesBruteForce) {
  RandomZones random(23);
  for (uint32_t n = 2; n <= 4; ++n) {
    for (int c = 0; c < 40; ++c) {
      SCOPED_TRACE(testing::Message() << "clocks " << n - 1 << " case " << c);
      fed_t f(n);
      for (int k = random.uniform(1, 3); k > 0; --k) {
        const zone_test::Matrix m = random.zone(n, 3);
        f.pushFront(dbm_t(m.data(), n));
      }
      for (const bool upper : {true, false}) {
        fed_t out(n);
        if (upper) {
          fed_t::upperBoundary(out, f);
        } else {
          fed_t::lowerBoundary(out, f);
        }
        fed_test::expectWellFormed(out);
        const int64_t scale = n;
        int failures = 0;
        const int32_t limit = fed_test::largestConstant({&f, &out}) + 1;
        zone_test::forEachPoint(n, 1, limit * scale, [&](const zone_test::Point& p) {
          bool want = false;
          for (const dbm::MemberNode* m = f.first(); m != nullptr; m = m->next) {
            if (!zone_test::contains(m->dbm.getMatrix(), n, p, scale)) continue;
            for (uint32_t k = 1; k < n; ++k) {
              const dbm::raw_bound_t b = upper ? m->dbm(k, 0) : m->dbm(0, k);
              const int64_t value = int64_t{dbm_rawToValue(b)} * scale;
              if (dbm_isWeak(b) && (upper ? p[k] == value : -p[k] == value)) want = true;
            }
          }
          for (const dbm::MemberNode* m = f.first(); want && f.size() > 1 && m != nullptr;
               m = m->next) {
            dbm_t open = m->dbm;
            const bool nonEmpty = upper ? open.strictUpperBounds() : open.strictLowerBounds();
            if (nonEmpty && zone_test::contains(open.getMatrix(), n, p, scale)) want = false;
          }
          if (fed_test::contains(out, p, scale) != want && failures++ < 3) {
            ADD_FAILURE() << (upper ? "upper" : "lower") << " boundary, x = " << p[1] << "/"
                          << scale << ": want " << want;
          }
        });
      }
    }
  }
}

TEST(FedCluster, PartitionGroupsTouchingMembers) {
  fed_t f = fedOf(2, {interval(0, 1), interval(1, 2), interval(5, 6)});
  fed_t::partitionReduce(f);
  fed_test::expectWellFormed(f);
  EXPECT_EQ(text(f), "(x<=2) || (5<=x && x<=6)");
}

TEST(FedCluster, ReduceByHullKeepsFederationsWithManyHoles) {
  // Two small cubes at the ends of a long hull over six clocks: the hull minus them has many
  // pieces.
  auto cube = [](int32_t lo) {
    dbm_t z(7);
    z.setInit();
    for (uint32_t k = 1; k < 7; ++k) {
      EXPECT_TRUE(z.constrainBound(0, k, le(-lo)));
      EXPECT_TRUE(z.constrainBound(k, 0, le(lo + 1)));
    }
    return z;
  };
  const std::vector<dbm_t> squares = {cube(0), cube(5)};
  fed_t f = fedOf(7, squares);
  dbm_t hull = squares[0];
  hull.convexUnion(squares[1]);
  fed_t holes(hull);
  holes.subtractFed(f);
  ASSERT_GT(holes.size(), 5 * f.size());
  const auto before = fed_test::matricesOf(f);
  fed_t::reduceByHull(f);
  EXPECT_EQ(fed_test::matricesOf(f), before);
  // Eight unit squares around a hole: the hull minus the hole needs fewer members.
  std::vector<dbm_t> ring;
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      if (i == 1 && j == 1) continue;
      ring.push_back(fed_test::zone(
          3, {{0, 1, le(-i)}, {1, 0, le(i + 1)}, {0, 2, le(-j)}, {2, 0, le(j + 1)}}));
    }
  }
  fed_t rebuilt = fedOf(3, ring);
  const fed_t original = rebuilt;
  rebuilt.writableFirst();
  fed_t::reduceByHull(rebuilt);
  EXPECT_LE(rebuilt.size(), 4u);
  EXPECT_EQ(rebuilt.relation(original), dbm::Equal);
}

TEST(FedCluster, ReductionsKeepThePointsAndNeverAddMembers) {
  RandomZones random(23);
  for (uint32_t n = 2; n <= 4; ++n) {
    for (int c = 0; c < 40; ++c) {
      SCOPED_TRACE(testing::Message() << "dimension " << n << " case " << c);
      fed_t f(n);
      const int members = random.uniform(1, 6);
      for (int k = 0; k < members; ++k) {
        const zone_test::Matrix m = random.zone(n, 3);
        f.pushFront(dbm_t(m.data(), n));
      }
      for (auto reduction : {&fed_t::clusterMerge, &fed_t::reduceByHull, &fed_t::partitionReduce}) {
        fed_t g = f;
        g.writableFirst();
        reduction(g);
        fed_test::expectWellFormed(g);
        EXPECT_LE(g.size(), f.size());
        EXPECT_EQ(g.relation(f), dbm::Equal);
      }
    }
  }
}
