/*
 * Exercises the zone handle and the block memory beneath it. Zones are built from x_i >= 0 plus a
 * list of constraints, then checked either entry by entry through a copied matrix or by block
 * address, which shows whether two handles share storage. A large randomised test runs each listed
 * handle operation beside its raw-matrix counterpart and expects the same result whether the block
 * is private, shared or interned. The memory tests read process-wide counters and free lists, so
 * they compare against values taken at their own start rather than against fixed totals.
 */
#include "zones/dbm_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zones/dbm.h"
#include "zones/zone_memory.h"
#include "zones/zone_test_support.h"

using dbm::dbm_t;
using dbm::raw_bound_t;
using zone_test::le;
using zone_test::lt;
using zone_test::Matrix;
using zone_test::RandomZones;

namespace {

// Looks names up by clock index, so entry 0 belongs to the reference clock and the first real
// clock is entry 1. A clock beyond the list throws std::out_of_range from at().
class Names : public dbm::ClockAccessor {
 public:
  explicit Names(std::vector<std::string> clockNames) : names(std::move(clockNames)) {}
  std::string getClockName(uint32_t clock) const override { return names.at(clock); }

 private:
  std::vector<std::string> names;
};

// The constructor yields the empty zone, and changing operations need a non-empty handle, so
// setInit has to run before any constraint is applied.
dbm_t initZone(uint32_t n) {
  dbm_t z(n);
  z.setInit();
  return z;
}

// Applies the constraints one at a time to x_i >= 0. Each must leave the zone non-empty: a
// contradictory list fails the expectation here and hands an empty zone to the caller. A
// constraint {i, j, bound} limits x_i - x_j, so {0, 2, le(-1)} means x_2 >= 1.
dbm_t constrained(uint32_t n, std::initializer_list<dbm::ClockConstraint> cs) {
  dbm_t z = initZone(n);
  for (const dbm::ClockConstraint& c : cs) EXPECT_TRUE(z.constrainBound(c.i, c.j, c.bound));
  return z;
}

// Copies the n * n entries out, so the result stays as it was when the block is later changed or
// released. Needs a non-empty handle, because the word of an empty one is not a pointer.
Matrix matrixOf(const dbm_t& z) {
  const uint32_t n = z.getDimension();
  return Matrix(z.getMatrix(), z.getMatrix() + n * n);
}

}  // namespace

TEST(DbmHandle, IsOneWordAndEmptyKeepsDimension) {
  EXPECT_EQ(sizeof(dbm_t), sizeof(void*));
  dbm_t empty(5);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.getDimension(), 5u);
  // The low bit marks the empty zone and the remaining bits carry the dimension: 5 gives 11, and
  // 11 >> 1 gives 5 back.
  EXPECT_EQ(empty.word(), (5u << 1) | 1u);
}

TEST(DbmHandle, CopiesShareAndWritesCopy) {
  const dbm_t original = constrained(3, {{1, 0, le(5)}});
  const Matrix before = matrixOf(original);
  dbm_t copy = original;
  EXPECT_EQ(copy.block(), original.block());
  EXPECT_EQ(original.block()->count, 2u);
  // x_2 had no upper bound, so this constraint really changes the zone and forces the copy onto
  // its own block. The original's count falls from 2 to 1 and its matrix must stay as saved.
  EXPECT_TRUE(copy.constrainBound(2, 0, le(3)));
  EXPECT_NE(copy.block(), original.block());
  EXPECT_EQ(original.block()->count, 1u);
  EXPECT_EQ(matrixOf(original), before);
  EXPECT_EQ(copy(2, 0), le(3));
}

TEST(DbmHandle, OperationsThatChangeNothingKeepTheBlockShared) {
  // Here x_1 <= 5, x_2 >= 1 and x_1 == x_3. The equality makes swapping or assigning clocks 1 and
  // 3 a no-op, and with only weak bounds weakenAll has nothing to do.
  const dbm_t zone = constrained(4, {{1, 0, le(5)}, {0, 2, le(-1)}, {1, 3, le(0)}, {3, 1, le(0)}});
  dbm_t delayed = zone;
  delayed.delay();
  const std::vector<std::pair<const char*, std::function<void(dbm_t&)>>> unchanged = {
      {"implied bound", [](dbm_t& z) { EXPECT_TRUE(z.constrainBound(1, 0, le(9))); }},
      {"implied list",
       [](dbm_t& z) {
         // Both entries are already implied: x_1 <= 7 follows from x_1 <= 5, and x_2 >= 0 from x_2
         // >= 1.
         const dbm::ClockConstraint cs[] = {{1, 0, le(7)}, {0, 2, le(0)}};
         EXPECT_TRUE(z.constrainList(cs, 2));
       }},
      {"swap of equal clocks", [](dbm_t& z) { z.swapClocks(1, 3); }},
      {"x := x + 0", [](dbm_t& z) { z.update(2, 2, 0); }},
      {"x1 := x3 (already equal)", [](dbm_t& z) { z.assignClock(1, 3); }},
      {"intersect with itself", [&](dbm_t& z) { z.intersect(zone); }},
      {"union with itself", [&](dbm_t& z) { z.convexUnion(zone); }},
      {"weaken weak bounds", [](dbm_t& z) { z.weakenAll(); }},
  };
  for (const auto& [name, op] : unchanged) {
    SCOPED_TRACE(name);
    // A fresh copy for each operation keeps the block shared with zone at the start, so an equal
    // address afterwards proves that no private copy was made.
    dbm_t copy = zone;
    op(copy);
    EXPECT_EQ(copy.block(), zone.block());
  }
  // The first delay removes the upper bound on x_1 and so needs a new block. Delaying the result
  // again finds nothing to remove and must keep the block; releaseAllUpper is checked in the same
  // way below.
  dbm_t again = delayed;
  again.delay();
  EXPECT_EQ(again.block(), delayed.block());
  dbm_t released = zone;
  released.releaseAllUpper();
  dbm_t releasedAgain = released;
  releasedAgain.releaseAllUpper();
  EXPECT_EQ(releasedAgain.block(), released.block());
}

// The raw functions act as the reference: each pair gets the same random zone and arguments, and
// must agree on the returned flag and on the resulting matrix.
TEST(DbmHandle, HandleOperationsEqualRawOperations) {
  RandomZones random(41);
  using RawOp = std::function<bool(raw_bound_t*, uint32_t)>;
  using HandleOp = std::function<bool(dbm_t&)>;
  for (uint32_t n = 2; n <= 5; ++n) {
    for (int round = 0; round < 60; ++round) {
      const Matrix m = random.zone(n, 4);
      // Clock 0 is the reference and is not picked. x and y may coincide, and must when n is 2,
      // which brings in cases such as x := x and swapping a clock with itself.
      const uint32_t x = static_cast<uint32_t>(random.uniform(1, static_cast<int32_t>(n) - 1));
      const uint32_t y = static_cast<uint32_t>(random.uniform(1, static_cast<int32_t>(n) - 1));
      const int32_t v = random.uniform(0, 3);
      const dbm::ClockConstraint c = random.constraint(n, 4);
      const auto cs = random.constraints(n, 4, 3);
      const Matrix other = random.zone(n, 4);
      // A bit set indexed by clock. The shift keeps bit 0, the reference clock, clear: a draw of 5
      // (binary 101) becomes 1010 and stops clocks 1 and 3. Four bits are enough for the largest
      // dimension, 5.
      uint32_t stopped = static_cast<uint32_t>(random.uniform(0, 15)) << 1;
      // Operations that cannot empty a zone return true on both sides, so the flag check below
      // also asserts that the handle stays non-empty. The lambdas capture this round's values by
      // reference and must not outlive it.
      const std::vector<std::tuple<const char*, RawOp, HandleOp>> ops = {
          {"delay",
           [](raw_bound_t* d, uint32_t k) {
             dbm_delay(d, k);
             return true;
           },
           [](dbm_t& z) {
             z.delay();
             return true;
           }},
          {"past",
           [](raw_bound_t* d, uint32_t k) {
             dbm_past(d, k);
             return true;
           },
           [](dbm_t& z) {
             z.past();
             return true;
           }},
          {"delayStopped",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_delayStopped(d, k, &stopped);
             return true;
           },
           [&](dbm_t& z) {
             z.delayStopped(&stopped);
             return true;
           }},
          {"free",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_freeClock(d, k, x);
             return true;
           },
           [&](dbm_t& z) {
             z.freeClock(x);
             return true;
           }},
          {"releaseLower",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_releaseLower(d, k, x);
             return true;
           },
           [&](dbm_t& z) {
             z.releaseLower(x);
             return true;
           }},
          {"releaseUpper",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_releaseUpper(d, k, x);
             return true;
           },
           [&](dbm_t& z) {
             z.releaseUpper(x);
             return true;
           }},
          {"releaseAllLower",
           [](raw_bound_t* d, uint32_t k) {
             dbm_releaseAllLower(d, k);
             return true;
           },
           [](dbm_t& z) {
             z.releaseAllLower();
             return true;
           }},
          {"assignValue",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_assignValue(d, k, x, v);
             return true;
           },
           [&](dbm_t& z) {
             z.assignValue(x, v);
             return true;
           }},
          {"assignClock",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_assignClock(d, k, x, y);
             return true;
           },
           [&](dbm_t& z) {
             z.assignClock(x, y);
             return true;
           }},
          {"update",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_assignSum(d, k, x, y, v);
             return true;
           },
           [&](dbm_t& z) {
             z.update(x, y, v);
             return true;
           }},
          {"swap",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_swapClocks(d, k, x, y);
             return true;
           },
           [&](dbm_t& z) {
             z.swapClocks(x, y);
             return true;
           }},
          {"weakenLower",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_weakenLower(d, k, x);
             return true;
           },
           [&](dbm_t& z) {
             z.weakenLower(x);
             return true;
           }},
          {"weakenUpper",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_weakenUpper(d, k, x);
             return true;
           },
           [&](dbm_t& z) {
             z.weakenUpper(x);
             return true;
           }},
          {"strictLower", [](raw_bound_t* d, uint32_t k) { return dbm_strictLowerBounds(d, k); },
           [](dbm_t& z) { return z.strictLowerBounds(); }},
          {"strictUpper", [](raw_bound_t* d, uint32_t k) { return dbm_strictUpperBounds(d, k); },
           [](dbm_t& z) { return z.strictUpperBounds(); }},
          {"releaseAllUpper",
           [](raw_bound_t* d, uint32_t k) {
             dbm_releaseAllUpper(d, k);
             return true;
           },
           [](dbm_t& z) {
             z.releaseAllUpper();
             return true;
           }},
          {"weakenAll",
           [](raw_bound_t* d, uint32_t k) {
             dbm_weakenAll(d, k);
             return true;
           },
           [](dbm_t& z) {
             z.weakenAll();
             return true;
           }},
          {"pastStopped",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_pastStopped(d, k, &stopped);
             return true;
           },
           [&](dbm_t& z) {
             z.pastStopped(&stopped);
             return true;
           }},
          {"constrainBound",
           [&](raw_bound_t* d, uint32_t k) { return dbm_constrainBound(d, k, c.i, c.j, c.bound); },
           [&](dbm_t& z) { return z.constrainBound(c.i, c.j, c.bound); }},
          {"constrainValue",
           [&](raw_bound_t* d, uint32_t k) { return dbm_constrainValue(d, k, x, v); },
           [&](dbm_t& z) { return z.constrainClockValue(x, v); }},
          {"constrainList",
           [&](raw_bound_t* d, uint32_t k) { return dbm_constrainList(d, k, cs.data(), 3); },
           [&](dbm_t& z) { return z.constrainList(cs.data(), 3); }},
          {"intersect",
           [&](raw_bound_t* d, uint32_t k) { return dbm_intersection(d, k, other.data()); },
           [&](dbm_t& z) {
             // intersectRaw returns nothing, so the flag to compare with the raw result is read
             // from the handle's emptiness.
             z.intersectRaw(other.data());
             return !z.isEmpty();
           }},
          {"convexUnion",
           [&](raw_bound_t* d, uint32_t k) {
             dbm_convexUnion(d, other.data(), k);
             return true;
           },
           [&](dbm_t& z) {
             z.convexUnionRaw(other.data());
             return true;
           }},
      };
      for (const auto& [name, rawOp, handleOp] : ops) {
        SCOPED_TRACE(std::string(name) + " n=" + std::to_string(n));
        // The raw operation works in place, so it gets its own copy; m must stay intact as the
        // input of the three variants and of the next operation.
        Matrix expected = m;
        const bool expectedOk = rawOp(expected.data(), n);
        // Private, shared, and private but interned (unlinked before it changes).
        for (int variant = 0; variant < 3; ++variant) {
          const bool shared = variant == 1;
          dbm_t z(m.data(), n);
          // In the shared variant a second handle raises the block's count to 2, which forces copy
          // on write. Otherwise the holder is an empty zone and holds no reference.
          dbm_t holder = shared ? z : dbm_t(n);
          if (variant == 2) z.intern();
          const bool ok = handleOp(z);
          ASSERT_EQ(ok, expectedOk);
          ASSERT_EQ(z.isEmpty(), !ok);
          // An emptied handle has no block to read, so matrices are compared only after success.
          if (ok) {
            EXPECT_EQ(matrixOf(z), expected);
          }
          // The other owner must still see the input zone, even when the operation emptied z.
          if (shared) {
            EXPECT_EQ(matrixOf(holder), m);
          }
        }
      }
    }
  }
}

// Counts are compared with a snapshot because the intern table is shared by the whole process and
// may already hold blocks.
TEST(DbmHandle, InterningSharesEqualZones) {
  const auto before = dbm_zoneMemoryStats();
  dbm_t a = constrained(3, {{1, 0, le(17)}, {2, 1, lt(3)}});
  // The same constraints in reverse order lead to the same matrix in a separate block, so the two
  // can only meet through interning.
  dbm_t b = constrained(3, {{2, 1, lt(3)}, {1, 0, le(17)}});
  ASSERT_NE(a.block(), b.block());
  a.intern();
  EXPECT_TRUE(a.block()->isInterned());
  EXPECT_EQ(dbm_zoneMemoryStats().internedBlocks, before.internedBlocks + 1);
  dbm::DbmBlock* older = a.block();
  a.intern();  // already interned: nothing changes
  EXPECT_EQ(a.block(), older);
  b.intern();
  // b gives up its own block for the one interned first, so the count of interned blocks does not
  // rise and that block now has two owners.
  EXPECT_EQ(b.block(), older);
  EXPECT_EQ(older->count, 2u);
  EXPECT_EQ(dbm_zoneMemoryStats().internedBlocks, before.internedBlocks + 1);
  // Changing a private interned zone unlinks it first.
  b = dbm_t(3);
  // With b gone, a is the sole owner and may change its block in place. Had b still shared it, a
  // would have moved to a copy and the interned block would have stayed in the table.
  EXPECT_TRUE(a.constrainBound(1, 0, le(2)));
  EXPECT_FALSE(a.block()->isInterned());
  EXPECT_EQ(dbm_zoneMemoryStats().internedBlocks, before.internedBlocks);
}

TEST(DbmHandle, BlocksAreRecycledPerDimension) {
  dbm::DbmBlock* block = dbm_allocateBlock(7);
  // Recycling receives only the block, so the dimension that selects its free list must be stored
  // in the block first.
  block->info = 7;
  block->count = 1;
  dbm_recycleBlock(block);
  EXPECT_EQ(dbm_allocateBlock(7), block);
  dbm_recycleBlock(block);
  dbm::DbmBlock* six = dbm_allocateBlock(6);
  // The block of dimension 7 is on its free list at this point, and a request for dimension 6 must
  // not be served from it.
  EXPECT_NE(six, block);
  six->info = 6;
  dbm_recycleBlock(six);

  const uint64_t lists = dbm_zoneMemoryStats().freeListTableLength;
  // Picks a dimension beyond the current table of free lists, so the table has to grow. With a
  // length of 16, the dimension is 20 and the new length 28.
  const uint32_t large = static_cast<uint32_t>(lists) + 4;
  dbm::DbmBlock* big = dbm_allocateBlock(large);
  big->info = large;
  dbm_recycleBlock(big);
  EXPECT_EQ(dbm_zoneMemoryStats().freeListTableLength, large + 8u);
  EXPECT_EQ(dbm_allocateBlock(large), big);
  dbm_recycleBlock(big);
}

TEST(DbmHandle, InternTableDoublesWhenFull) {
  const auto start = dbm_zoneMemoryStats();
  std::vector<dbm_t> zones;
  // Enough new zones to put one more block in the table than it has buckets. With 1024 buckets and
  // 24 blocks interned, that is 1001 zones.
  const uint64_t needed = start.internBuckets - start.internedBlocks + 1;
  for (uint64_t k = 0; k < needed; ++k) {
    // Each k gives a different bound, since equal zones would share one interned block and not
    // fill the table. The vector keeps the handles alive so that their blocks stay interned.
    zones.push_back(constrained(2, {{1, 0, le(static_cast<int32_t>(k) + 1000000)}}));
    zones.back().intern();
  }
  const auto grown = dbm_zoneMemoryStats();
  EXPECT_EQ(grown.internBuckets, 2 * start.internBuckets);
  // Every zone is still found after the doubling.
  for (uint64_t k = 0; k < needed; k += 997) {
    // Builds an equal zone from scratch; interning it must lead back to the block stored before
    // the table grew. Only every 997th zone is tried.
    dbm_t again = constrained(2, {{1, 0, le(static_cast<int32_t>(k) + 1000000)}});
    again.intern();
    EXPECT_EQ(again.block(), zones[k].block());
  }
}

TEST(DbmHandle, DimensionOneSharesTheStartUpBlock) {
  dbm_t a(1), b(1);
  // With no clock besides the reference, "all clocks >= 0" and "the origin" are the same zone, so
  // both calls end at the one shared block.
  a.setInit();
  b.setZero();
  EXPECT_EQ(a.block(), b.block());
  EXPECT_EQ(a.block(), dbm_sharedDimensionOneBlock());
  dbm_t c = initZone(3);
  // The source bits name clocks 0, 1 and 2, while the target keeps only the reference clock. The
  // result has dimension 1 and must use the shared block instead of one of its own.
  const uint32_t source = 0b111, target = 0b1;
  uint32_t positions[32] = {};
  c.shrinkExpand(&source, &target, 1, positions);
  EXPECT_EQ(c.block(), dbm_sharedDimensionOneBlock());
}

TEST(DbmHandle, RelationsOfEmptyAndDifferentDimensions) {
  const dbm_t empty3(3), otherEmpty3(3), empty4(4);
  const dbm_t zone = initZone(3);
  // Empty zones of one dimension are equal and lie below any non-empty zone of that dimension; a
  // differing dimension gives Different even when both are empty.
  EXPECT_EQ(empty3.relation(otherEmpty3), dbm::Equal);
  EXPECT_EQ(empty3.relation(zone), dbm::Subset);
  EXPECT_EQ(zone.relation(empty3), dbm::Superset);
  EXPECT_EQ(empty3.relation(empty4), dbm::Different);
  EXPECT_EQ(zone.relation(initZone(4)), dbm::Different);
  EXPECT_TRUE(empty3.isSubsetEq(zone));
  EXPECT_FALSE(zone.isSubsetEq(empty3));
  EXPECT_FALSE(empty3.intersects(zone));
  EXPECT_FALSE(empty3.hasZero());
  EXPECT_EQ(empty3.upperSpread(1), VALUE_MINUS_INFINITY);
  // No clock of this zone has an upper bound, so there is no finite spread to report; the empty
  // zone gives the opposite extreme.
  EXPECT_EQ(zone.upperSpread(1), VALUE_INFINITY);
  raw_bound_t out[9] = {};
  empty3.copyTo(out, 3);
  EXPECT_EQ(out[0], -1);
}

TEST(DbmHandle, IntersectingWithAnIncludedZoneSharesItsBlock) {
  const dbm_t big = constrained(3, {{1, 0, le(10)}});
  const dbm_t small = constrained(3, {{1, 0, le(4)}, {2, 0, le(4)}});
  // The copy shares big's block, and small lies strictly inside big, so the intersection is small
  // itself. The handle takes over small's block without building a matrix.
  dbm_t a = big;
  a.intersect(small);
  EXPECT_EQ(a.block(), small.block());
  // x_1 >= 20 cannot meet x_1 <= 4: the two bounds add up to 4 - 20 = -16, below zero. The handle
  // becomes empty but keeps dimension 3.
  dbm_t disjoint = constrained(3, {{0, 1, le(-20)}});
  disjoint.intersect(small);
  EXPECT_TRUE(disjoint.isEmpty());
  EXPECT_EQ(disjoint.getDimension(), 3u);
}

TEST(DbmHandle, FromLowerBounds) {
  const int32_t none[3] = {0, VALUE_MINUS_INFINITY, VALUE_MINUS_INFINITY};
  EXPECT_EQ(dbm_t::fromLowerBounds(none, 3), initZone(3));
  const int32_t some[3] = {0, 2, VALUE_MINUS_INFINITY};
  const dbm_t z = dbm_t::fromLowerBounds(some, 3);
  // A value of 2 means x_1 > 2, stored as 0 - x_1 < -2. Minus infinity stands for no given bound
  // and leaves the weak x_2 >= 0.
  EXPECT_EQ(z(0, 1), lt(-2));
  EXPECT_EQ(z(0, 2), RAW_ZERO_WEAK);
}

TEST(DbmHandle, ZeroOtherClocksAndOpenBounds) {
  dbm_t z = constrained(4, {{1, 0, le(5)}, {2, 0, le(5)}});
  // Clocks 1 and 2 may be 0, so they are pinned there, while clock 3 stays without an upper bound.
  ASSERT_TRUE(z.zeroOtherClocks(3));
  EXPECT_EQ(z(1, 0), le(0));
  EXPECT_EQ(z(2, 0), le(0));
  EXPECT_EQ(z(3, 0), RAW_INFINITY);
  // x_1 >= 1 rules out the value 0, so forcing the other clocks to 0 empties the zone.
  dbm_t away = constrained(3, {{0, 1, le(-1)}});
  EXPECT_FALSE(away.zeroOtherClocks(2));
  EXPECT_TRUE(away.isEmpty());

  dbm_t open = constrained(2, {{0, 1, le(-1)}, {1, 0, le(3)}});
  // 1 <= x <= 3 becomes 1 < x < 4: the lower bound keeps its value and turns strict, while the
  // weak upper bound moves up by one.
  open.openBounds();
  EXPECT_EQ(open(0, 1), lt(-1));
  EXPECT_EQ(open(1, 0), lt(4));
}

TEST(DbmHandle, FixedClocks) {
  // Opposite bounds of 3 and -3 add up to zero and fix x at 3. With -2 the clock can range from 2
  // to 3, so it is not fixed. An empty zone also answers false.
  EXPECT_FALSE(constrained(2, {{1, 0, le(3)}, {0, 1, le(-3)}}).hasNoFixedClock());
  EXPECT_TRUE(constrained(2, {{1, 0, le(3)}, {0, 1, le(-2)}}).hasNoFixedClock());
  EXPECT_FALSE(dbm_t(2).hasNoFixedClock());
}

TEST(DbmHandle, ToString) {
  const Names names({"t(0)", "x", "y"});
  EXPECT_EQ(dbm_t(3).toString(names), "false");
  EXPECT_EQ(initZone(3).toString(names), "true");
  EXPECT_EQ(initZone(3).toString(names, true), "(0<=x && 0<=y)");
  EXPECT_EQ(constrained(2, {{1, 0, le(3)}, {0, 1, le(-3)}}).toString(names), "(x==3)");
  EXPECT_EQ(constrained(3, {{1, 0, lt(5)}, {0, 2, le(-2)}}).toString(names), "(2<=y && x<5)");
  EXPECT_EQ(constrained(3, {{1, 2, lt(3)}}).toString(names), "(x-y<3)");
  EXPECT_EQ(constrained(3, {{1, 2, le(0)}}).toString(names), "(x<=y)");
  EXPECT_EQ(constrained(3, {{1, 2, le(0)}, {2, 1, le(0)}}).toString(names), "(x==y)");
  // Only x carries a lower bound in the text: x - y == 2 together with 2 <= x already implies y >=
  // 0.
  EXPECT_EQ(constrained(3, {{1, 2, le(2)}, {2, 1, le(-2)}}).toString(names), "(2<=x && x-y==2)");
  EXPECT_EQ(constrained(3, {{0, 1, lt(-1)}, {1, 0, le(4)}}).toString(names), "(1<x && x<=4)");
}

TEST(ZoneMemory, RecordPoolsRefillOneChunkAndReuseRecords) {
  // Records of 16 bytes, three to a chunk, so the third allocation uses up the first chunk and
  // leaves the free list empty.
  dbm::RecordPool pool{16, 3, nullptr, nullptr};
  void* a = pool_allocate(pool);
  void* chunk = pool.chunks;
  void* b = pool_allocate(pool);
  void* c = pool_allocate(pool);
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 16);  // address order
  EXPECT_EQ(static_cast<char*>(c) - static_cast<char*>(b), 16);
  EXPECT_EQ(pool.freeList, nullptr);
  pool_release(pool, b);
  EXPECT_EQ(pool_allocate(pool), b);  // reused before any new chunk
  EXPECT_EQ(pool.chunks, chunk);
  void* d = pool_allocate(pool);  // the one new chunk
  EXPECT_NE(pool.chunks, chunk);
  // The first word of a chunk links to the chunk taken before it, so the pool can reach older
  // chunks from the newest.
  EXPECT_EQ(*static_cast<void**>(pool.chunks), chunk);
  EXPECT_NE(d, nullptr);
  // Teardown releases the chunks, so the record pointers a to d must not be used afterwards.
  pool_teardown(pool);
  EXPECT_EQ(pool.chunks, nullptr);
  EXPECT_EQ(pool.freeList, nullptr);
  EXPECT_EQ(dbm::federationHeaderPool.chunkSize, 200u);
  EXPECT_EQ(dbm::memberNodePool.chunkSize, 600u);
}
