#include "zones/zone_sketch.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "zones/dbm.h"
#include "zones/zone_test_support.h"

namespace {

using zone_test::Matrix;
using zone_test::RandomZones;

TEST(ZoneSketch, CodeNeverDecreases) {
  std::vector<dbm::raw_bound_t> bounds;
  for (int32_t b = -70000; b <= 70000; ++b) bounds.push_back(b);
  for (int64_t b = 70001; b <= RAW_FINITE_MAX; b = b * 3 / 2)
    bounds.push_back(static_cast<int32_t>(b));
  bounds.push_back(RAW_FINITE_MAX);
  bounds.push_back(RAW_INFINITY);
  std::vector<dbm::raw_bound_t> negatives;
  for (int64_t b = -70001; b >= -int64_t{RAW_FINITE_MAX}; b = b * 3 / 2) {
    negatives.push_back(static_cast<int32_t>(b));
  }
  bounds.insert(bounds.begin(), negatives.rbegin(), negatives.rend());
  for (size_t k = 1; k < bounds.size(); ++k) {
    ASSERT_LE(dbm_sketchCode(bounds[k - 1]), dbm_sketchCode(bounds[k]))
        << bounds[k - 1] << " then " << bounds[k];
  }
  // Small bounds keep their exact order: zones with small constants lose nothing.
  EXPECT_EQ(dbm_sketchCode(zone_test::le(3)), 7);
  EXPECT_EQ(dbm_sketchCode(zone_test::lt(-3)), -6);
  EXPECT_EQ(dbm_sketchCode(RAW_INFINITY), 127);
}

// Random pairs of zones, and pairs where one is the other cut down: apart sketches always mean
// Different, and they do tell most unrelated zones apart.
TEST(ZoneSketch, ApartOnlyForDifferentZones) {
  RandomZones random(2811);
  for (uint32_t n : {2u, 3u, 5u, 7u, 12u}) {
    SCOPED_TRACE(n);
    int different = 0;
    int told = 0;
    for (int round = 0; round < 3000; ++round) {
      const int32_t limit = round % 2 == 0 ? 20 : 2000;
      Matrix a = random.zone(n, limit);
      Matrix b = random.zone(n, limit);
      if (round % 3 == 0) {
        // b within a: a cut by more constraints, or a itself.
        b = a;
        for (const dbm::ClockConstraint& c : random.constraints(n, limit, 2)) {
          Matrix cut = b;
          if (dbm_constrainBound(cut.data(), n, c.i, c.j, c.bound)) b = cut;
        }
      }
      const dbm::Relation r = dbm_relation(a.data(), b.data(), n);
      const bool apart = dbm_sketchesApart(dbm_sketch(a.data(), n), dbm_sketch(b.data(), n));
      if (apart) {
        ASSERT_EQ(r, dbm::Different) << "round " << round;
      }
      different += r == dbm::Different ? 1 : 0;
      told += apart ? 1 : 0;
    }
    if (n >= 3) {
      EXPECT_GT(told * 2, different) << told << " of " << different;
    }
  }
}

}  // namespace
