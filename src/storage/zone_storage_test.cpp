/*
 * Runs the same checks on the four zone store types, using the plain matrix functions as the
 * reference for what a store must answer. Most tests keep two parallel vectors, the zones and
 * their handles, so that any handle can be checked against the matrix it stands for. Random zones
 * cover reading, relations and merging; hand-made intervals and boxes cover use counts, reuse of
 * freed blocks and growth of the table. The fixture's store helper hashes the matrix itself, and
 * tests that need a collision pass a fixed hash instead. A separate factory test looks at the
 * encoding behind each handle.
 */
#include "storage/zone_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/property_keys.h"
#include "model/exceptions.h"
#include "storage/dbm_storage.h"
#include "zones/dbm.h"
#include "zones/encoding.h"
#include "zones/fed.h"
#include "zones/zone_test_support.h"

namespace storage {

// Test names show a store type by its number.
void PrintTo(ZoneStorageType type, std::ostream* out) { *out << static_cast<int32_t>(type); }

}  // namespace storage

namespace {

using storage::Handle;
using storage::ZoneStorage;
using zone_test::Matrix;
using zone_test::RandomZones;

// Hashes the raw n * n matrix, so two zones with the same entries get the same hash, which store
// needs to find the copy it already holds.
uint32_t hashOf(const dbm::dbm_t& z) {
  const size_t n = z.getDimension();
  return static_cast<uint32_t>(hashBytes(z.getMatrix(), n * n * sizeof(dbm::raw_bound_t), 0));
}

dbm::dbm_t zoneOf(const Matrix& m, uint32_t n) { return dbm::dbm_t(m.data(), n); }

// The encoders' test for 16-bit values: the OR of the finite entries' magnitudes is at most
// 32765.
bool fitsInt16(const dbm::dbm_t& z) {
  const uint32_t n = z.getDimension();
  uint32_t magnitudes = 0;
  for (uint32_t k = 0; k < n * n; ++k) {
    const dbm::raw_bound_t b = z.getMatrix()[k];
    // The shift gives 0 for a bound of zero or more and -1 for a negative one, so the XOR keeps 5
    // as 5 and turns -5 into 4. Infinite entries are left out because they say nothing about the
    // width needed.
    if (!dbm_isInfinite(b)) magnitudes |= static_cast<uint32_t>(b ^ (b >> 31));
  }
  // The OR can exceed the limit when no single entry does: 16384 | 16383 is 32767, so such a zone
  // counts as too wide. The expected encodings in the factory test depend on this.
  return magnitudes <= 32765;
}

// x in [low, high] (one clock), with strict ends where asked.
dbm::dbm_t interval(int32_t low, bool lowStrict, int32_t high, bool highStrict) {
  dbm::dbm_t z(2);
  z.setInit();
  // A lower bound goes into entry (0, 1) negated, as 0 - x <= -low, and an upper bound into (1, 0)
  // as x - 0 <= high. The second argument of dbm_boundFromValue is true for a weak bound, hence
  // the negated strict flags: interval(0, false, 1, true) is 0 <= x < 1.
  z.constrainBound(0, 1, dbm_boundFromValue(-low, !lowStrict));
  z.constrainBound(1, 0, dbm_boundFromValue(high, !highStrict));
  return z;
}

// x in [xl, xh] and y in [yl, yh].
dbm::dbm_t box(int32_t xl, int32_t xh, int32_t yl, int32_t yh) {
  dbm::dbm_t z(3);
  z.setInit();
  z.constrainBound(0, 1, dbm_boundFromValue(-xl, true));
  z.constrainBound(1, 0, dbm_boundFromValue(xh, true));
  z.constrainBound(0, 2, dbm_boundFromValue(-yl, true));
  z.constrainBound(2, 0, dbm_boundFromValue(yh, true));
  return z;
}

// The four store types, with their names.
class ZoneStorageTest : public ::testing::TestWithParam<storage::ZoneStorageType> {
 protected:
  ZoneStorageTest()
      : allocator(new base::DataAllocator),
        zones(ZoneStorage::create(allocator.get(), 0, GetParam())) {}

  Handle store(const dbm::dbm_t& z) { return zones->store(z, hashOf(z)); }
  void setExact(bool exact) { zones->setProperty(base::kPropertyExactRelation, &exact); }

  // Must stay declared before zones: members are initialised in this order, and the constructor
  // hands this allocator to the store it creates.
  ObjectRef<base::DataAllocator> allocator;
  ObjectRef<ZoneStorage> zones;
};

TEST_P(ZoneStorageTest, RandomZonesReadBackEqual) {
  RandomZones random(11);
  for (uint32_t n : {2u, 3u, 4u, 6u, 16u}) {
    for (int32_t maxConstant : {3, 100, 20000}) {
      for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("n " + std::to_string(n) + ", c " + std::to_string(maxConstant));
        const dbm::dbm_t z = zoneOf(random.zone(n, maxConstant), n);
        const Handle h = store(z);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(zones->dimension(h), n);
        dbm::dbm_t back;
        EXPECT_EQ(zones->read(back, h), n);
        EXPECT_TRUE(back == z);
        EXPECT_EQ(zones->hasZero(h), z.hasZero());
        EXPECT_EQ(zones->relation(z, h), dbm::Equal);
        // This adds a second use that is never released, which does no harm here because nothing
        // checks the counts.
        EXPECT_EQ(store(z), h) << "an equal zone under the same hash shares the entry";
      }
    }
  }
}

// Hundreds of zones under one hash: more than the cache holds, so some are matched against their
// cached matrix and others through their encoding; an equal zone always finds its entry and an
// unequal one never does.
TEST_P(ZoneStorageTest, ZonesSharingAHashAreToldApartWhetherCachedOrNot) {
  RandomZones random(5);
  constexpr uint32_t kHash = 0x5EED0001;
  std::vector<dbm::dbm_t> stored;
  std::vector<Handle> handles;
  for (int i = 0; i < 600; ++i) {
    // The small constant on even rounds makes repeated zones likely, so both branches below get
    // exercised.
    const dbm::dbm_t z = zoneOf(random.zone(4, i % 2 == 0 ? 3 : 40), 4);
    const auto same = std::find(stored.begin(), stored.end(), z);
    const Handle h = zones->store(z, kHash);
    if (same != stored.end()) {
      // The position of the match in stored is also the position of its handle, since both vectors
      // grow together.
      EXPECT_EQ(h, handles[static_cast<size_t>(same - stored.begin())]);
    } else {
      // With one hash for all zones, only the comparison of the zones themselves can keep a new
      // one from getting an earlier handle.
      EXPECT_EQ(std::find(handles.begin(), handles.end(), h), handles.end());
      stored.push_back(z);
      handles.push_back(h);
    }
  }
  // Goes back from the newest zone to the oldest, when the cache can no longer hold them all. The
  // test-then-decrement form ends correctly at index 0 although i is unsigned.
  for (size_t i = stored.size(); i-- > 0;) {
    EXPECT_EQ(zones->store(stored[i], kHash), handles[i]);
  }
}

TEST_P(ZoneStorageTest, ReadsAndTestsAgreeWhetherCachedOrNot) {
  // More zones than cache slots, visited in random order: every answer is checked against the
  // matrices, whichever of them the cache happens to hold. Dimension 16 outgrows the scratch.
  RandomZones random(12);
  // Picks the zones to visit, separately from the generator that makes them.
  std::mt19937 order(12);
  for (uint32_t n : {4u, 16u}) {
    std::vector<dbm::dbm_t> stored;
    std::vector<Handle> handles;
    for (int i = 0; i < 900; ++i) {
      stored.push_back(zoneOf(random.zone(n, 6), n));
      handles.push_back(store(stored.back()));
    }
    for (int round = 0; round < 3000; ++round) {
      const size_t i = order() % stored.size();
      const size_t j = order() % stored.size();
      SCOPED_TRACE("n " + std::to_string(n) + ": " + std::to_string(i) + " " + std::to_string(j));
      // Each of the four kinds of query runs 750 times per dimension, mixed so that one kind can
      // find what another left in the cache.
      switch (round % 4) {
        case 0: {
          dbm::dbm_t back;
          zones->read(back, handles[i]);
          ASSERT_TRUE(back == stored[i]);
          break;
        }
        case 1: ASSERT_EQ(zones->hasZero(handles[i]), stored[i].hasZero()); break;
        case 2:
          // The expected answer comes straight from the two matrices, without going through the
          // store.
          ASSERT_EQ(zones->relation(stored[i], handles[j]),
                    dbm_relation(stored[i].getMatrix(), stored[j].getMatrix(), n));
          break;
        default:
          ASSERT_EQ(zones->relationBetween(handles[i], handles[j]),
                    dbm_relation(stored[i].getMatrix(), stored[j].getMatrix(), n));
          break;
      }
    }
  }
}

TEST_P(ZoneStorageTest, InclusionOnlyRelations) {
  RandomZones random(13);
  std::mt19937 order(13);
  const uint32_t n = 3;
  setExact(false);
  EXPECT_FALSE(zones->isExactRelation());
  std::vector<dbm::dbm_t> stored;
  std::vector<Handle> handles;
  for (int i = 0; i < 500; ++i) {
    stored.push_back(zoneOf(random.zone(n, 4), n));
    handles.push_back(store(stored.back()));
  }
  for (int round = 0; round < 2000; ++round) {
    const size_t i = order() % stored.size();
    const size_t j = order() % stored.size();
    // Equal zones also count as Subset here, and a strict superset is Different, because this mode
    // only tells whether the first zone lies within the second.
    const dbm::Relation expected = stored[i].isSubsetEq(stored[j]) ? dbm::Subset : dbm::Different;
    ASSERT_EQ(zones->relation(stored[i], handles[j]), expected) << i << " " << j;
    ASSERT_EQ(zones->relationBetween(handles[i], handles[j]), expected) << i << " " << j;
  }
  setExact(true);
  EXPECT_TRUE(zones->isExactRelation());
  zones->setProperty(base::kPropertyExactRelation, nullptr);
  EXPECT_TRUE(zones->isExactRelation()) << "a null value changes nothing";
}

TEST_P(ZoneStorageTest, DimensionOneIsTheNullHandle) {
  dbm::dbm_t one(1);
  one.setInit();
  EXPECT_EQ(store(one), 0u);
  // Starts with dimension 3 so that the check below shows read replacing the destination's
  // dimension as well as its entries.
  dbm::dbm_t back(3);
  EXPECT_EQ(zones->read(back, 0), 1u);
  EXPECT_EQ(back.getDimension(), 1u);
  EXPECT_EQ(back(0, 0), RAW_ZERO_WEAK);
  EXPECT_TRUE(zones->hasZero(0));
  EXPECT_EQ(zones->dimension(0), 1u);
  EXPECT_EQ(zones->relation(one, 0), dbm::Equal);
  const Handle h = store(box(0, 1, 0, 1));
  EXPECT_EQ(zones->relationBetween(0, 0), dbm::Equal);
  // Handle 0 has dimension 1 and h has dimension 3, so these two calls compare stored zones of
  // unequal dimension, once in each order.
  EXPECT_EQ(zones->relationBetween(0, h), dbm::Subset);
  EXPECT_EQ(zones->relationBetween(h, 0), dbm::Superset);
  setExact(false);
  EXPECT_EQ(zones->relation(one, 0), dbm::Subset);
  EXPECT_EQ(zones->relationBetween(0, 0), dbm::Subset);
  // The same pair gave Superset above; with inclusion only, that answer falls to Different, while
  // Equal becomes Subset.
  EXPECT_EQ(zones->relationBetween(h, 0), dbm::Different);
}

TEST_P(ZoneStorageTest, StoringAnEmptyZoneIsRefused) {
  // A dbm_t built from a dimension alone is empty until setInit. The second call shows that
  // dimension 1 is no exception: only the non-empty zone of that dimension becomes handle 0.
  EXPECT_THROW(zones->store(dbm::dbm_t(3), 0), Bug);
  EXPECT_THROW(zones->store(dbm::dbm_t(1), 0), Bug);
}

TEST_P(ZoneStorageTest, EveryStoreNeedsItsRelease) {
  const dbm::dbm_t z = box(1, 4, 0, 2);
  const Handle h = store(z);
  EXPECT_EQ(store(z), h);
  // entryCount and bucketMask belong to AbstractZoneStorage and not to the ZoneStorage interface,
  // hence the cast; on a reference it throws if the store is of another kind.
  auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*zones);
  // Two stores gave one entry with two uses, so the first release must leave it in the table and
  // the second must remove it.
  zones->release(h);
  EXPECT_EQ(table.entryCount(), 1u);
  EXPECT_EQ(zones->relation(z, h), dbm::Equal);
  zones->release(h);
  EXPECT_EQ(table.entryCount(), 0u);
  // Handle 0 is not counted, so it may be released without a matching store.
  zones->release(0);
}

TEST_P(ZoneStorageTest, AZoneStored65535TimesIsPermanent) {
  const dbm::dbm_t z = box(1, 4, 0, 2);
  const Handle h = store(z);
  // Together with the first store this makes 65535 uses, the largest value the 16-bit use count in
  // the entry's info word can hold.
  for (int i = 1; i < 65535; ++i) ASSERT_EQ(store(z), h);
  // More releases than there were stores. If a full count still went down, the entry would be gone
  // after 65535 of them; instead it stays for as long as the store keeps its entries.
  for (int i = 0; i < 70000; ++i) zones->release(h);
  auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*zones);
  EXPECT_EQ(table.entryCount(), 1u);
  dbm::dbm_t back;
  zones->read(back, h);
  EXPECT_TRUE(back == z);
}

TEST_P(ZoneStorageTest, FreedMemoryIsReusedWithoutStaleCacheAnswers) {
  // Zones of one dimension and one value width encode to one size, so the allocator hands a
  // released block to the next zone; the cache must not answer for the old zone at that address.
  const dbm::dbm_t a = box(1, 4, 0, 2);
  const dbm::dbm_t b = box(0, 3, 1, 3);
  const dbm::dbm_t c = box(2, 3, 2, 3);
  const Handle ha = store(a);
  const Handle hb = store(b);
  EXPECT_EQ(zones->relation(a, ha), dbm::Equal);  // ha cached
  zones->release(ha);
  const Handle hc = store(c);
  // Only the plain copies promise the same address, since their size follows from dimension and
  // value width alone. A reduced encoding also depends on which constraints the zone keeps.
  if (GetParam() == storage::ZoneStorageType::kDbm32 ||
      GetParam() == storage::ZoneStorageType::kDbm16) {
    EXPECT_EQ(hc, ha) << "the released block comes back from the free list";
  }
  EXPECT_EQ(zones->relation(c, hc), dbm::Equal);
  // A stale cache entry for the old zone at this address would answer Equal here. The right answer
  // is Different: a reaches x = 4, which c does not, and c reaches y = 3, which a does not.
  EXPECT_EQ(zones->relation(a, hc), dbm::Different);
  // c is [2,3] x [2,3] and b is [0,3] x [1,3], so the zone now behind hc lies within b.
  EXPECT_EQ(zones->relationBetween(hc, hb), dbm::Subset);
  dbm::dbm_t back;
  zones->read(back, hc);
  EXPECT_TRUE(back == c);
}

TEST_P(ZoneStorageTest, AddToIsTheEntryWiseMaximum) {
  RandomZones random(14);
  for (uint32_t n : {2u, 3u, 5u, 15u}) {
    for (int round = 0; round < 30; ++round) {
      const Matrix a = random.zone(n, 10);
      const Matrix b = random.zone(n, 10);
      const Handle hb = store(zoneOf(b, n));
      // clear empties the cache and forgets the entry but keeps its block: an uncached zone.
      if (round % 2 == 1) zones->clear();
      Matrix expected = a;
      dbm_convexUnion(expected.data(), b.data(), n);
      dbm::dbm_t z = zoneOf(a, n);
      // A second dbm_t made from z before the change; addTo must give z its own matrix and leave
      // this one as it was.
      const dbm::dbm_t shared = z;
      zones->addTo(z, hb);
      EXPECT_TRUE(z.equalsRaw(expected.data())) << n;
      EXPECT_TRUE(shared.equalsRaw(a.data())) << "copy on write";
      // After clear the table has forgotten the entry, so releasing the handle would uncount
      // something no longer counted. Only the rounds without clear release it.
      if (round % 2 == 0) zones->release(hb);
    }
  }
  // An empty zone adds nothing to the union, so the result is the stored zone itself.
  dbm::dbm_t empty(3);
  const dbm::dbm_t stored = box(1, 2, 1, 2);
  zones->addTo(empty, store(stored));
  EXPECT_TRUE(empty == stored);
}

TEST_P(ZoneStorageTest, TryMergeCases) {
  struct Case {
    const char* name;
    dbm::dbm_t zone;
    dbm::dbm_t stored;
    bool merged;
  };
  // A merge is right only if the hull adds no point. [0,1) and [1,2] fill [0,2], but [0,1) and
  // (1,2] leave out 1. For the last pair of boxes the hull holds (2.5, 0.5), which lies in
  // neither.
  const Case cases[] = {
      {"[0,1) with [1,2]", interval(0, false, 1, true), interval(1, false, 2, false), true},
      {"[0,1) with (1,2]", interval(0, false, 1, true), interval(1, true, 2, false), false},
      {"[0,3] with [1,2]", interval(0, false, 3, false), interval(1, false, 2, false), true},
      {"[0,1] with [3,4]", interval(0, false, 1, false), interval(3, false, 4, false), false},
      {"boxes sharing the y facet", box(0, 1, 0, 1), box(1, 2, 0, 1), true},
      {"boxes sharing no facet", box(0, 1, 0, 1), box(1, 2, 0, 2), false},
      {"overlapping boxes, no facet", box(0, 2, 0, 2), box(1, 3, 1, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbm::dbm_t z = c.zone;
    const uint32_t n = z.getDimension();
    EXPECT_EQ(zones->tryMerge(z, store(c.stored)), c.merged);
    if (c.merged) {
      // Built from c.zone because z has already been overwritten by the merge.
      Matrix hull(c.zone.getMatrix(), c.zone.getMatrix() + n * n);
      dbm_convexUnion(hull.data(), c.stored.getMatrix(), n);
      EXPECT_TRUE(z.equalsRaw(hull.data()));
    } else {
      EXPECT_TRUE(z == c.zone);
    }
  }
  // The stored zone has dimension 1 and z has dimension 2, so there is nothing to merge and the
  // answer is false.
  dbm::dbm_t z = interval(0, false, 1, true);
  EXPECT_FALSE(zones->tryMerge(z, 0));
}

TEST_P(ZoneStorageTest, TryMergeOnlyMergesExactUnions) {
  RandomZones random(15);
  int merges = 0;
  for (uint32_t n : {2u, 3u, 4u}) {
    for (int round = 0; round < 400; ++round) {
      const dbm::dbm_t a = zoneOf(random.zone(n, 4), n);
      const dbm::dbm_t b = zoneOf(random.zone(n, 4), n);
      dbm::dbm_t z = a;
      if (!zones->tryMerge(z, store(b))) {
        ASSERT_TRUE(z == a);
        continue;
      }
      ++merges;
      // The federation holds exactly the two zones side by side, so Equal means the merged zone
      // neither gained nor lost a valuation.
      dbm::fed_t both(a);
      both.addDbm(b);
      ASSERT_EQ(dbm::fed_t(z).relation(both), dbm::Equal) << "the merge added valuations";
    }
  }
  // Keeps the test from passing without having checked a single merge, which would happen if
  // tryMerge refused every pair.
  EXPECT_GT(merges, 20);
}

TEST_P(ZoneStorageTest, ClearForgetsEveryZone) {
  const dbm::dbm_t z = box(1, 4, 0, 2);
  zones->clear();  // a store that never held a zone has no table yet
  store(z);
  zones->clear();
  auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*zones);
  EXPECT_EQ(table.entryCount(), 0u);
  const Handle h = store(z);
  EXPECT_EQ(table.entryCount(), 1u);
  dbm::dbm_t back;
  zones->read(back, h);
  EXPECT_TRUE(back == z);
}

TEST_P(ZoneStorageTest, TableDoublesWhenItsEntriesReachItsBuckets) {
  auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*zones);
  std::vector<dbm::dbm_t> stored;
  std::vector<Handle> handles;
  // Lows run from 0 to 255 and highs from 256 to 511, so no interval is empty and each i gives a
  // different one: i = 257 is [1,257]. Every store therefore adds an entry.
  for (int32_t i = 0; i < 65536; ++i) {
    // At this point 65535 entries are stored, which does not exceed the mask of 65535, so the
    // table still has its first size. The store that follows makes it 65536 and doubles the table.
    if (i == 65535) {
      EXPECT_EQ(table.bucketMask(), 0xFFFFu);
    }
    stored.push_back(interval(i % 256, false, 256 + i / 256, false));
    handles.push_back(store(stored.back()));
  }
  EXPECT_EQ(table.bucketMask(), 0x1FFFFu);
  // Samples the handles after the doubling: a zone still found under its hash must have been moved
  // to the right bucket. The release takes back the extra use, so that one release per handle
  // empties the table below.
  for (size_t i = 0; i < stored.size(); i += 101) {
    ASSERT_EQ(store(stored[i]), handles[i]);
    zones->release(handles[i]);
  }
  // Back links survive the doubling: releasing every zone empties the table.
  for (Handle h : handles) zones->release(h);
  EXPECT_EQ(table.entryCount(), 0u);
}

// A dropped store's first table serves the next store, which must not find the dropped store's
// zones through it: their memory is still the shared allocator's, so a chain left over would
// match them and hand out the old handles.
TEST_P(ZoneStorageTest, AStoreAfterADroppedOneFindsOnlyItsOwnZones) {
  RandomZones random(23);
  std::vector<dbm::dbm_t> kept;
  for (int i = 0; i < 300; ++i) {
    kept.push_back(zoneOf(random.zone(3, 60), 3));
    store(kept.back());
  }
  for (int round = 0; round < 3; ++round) {
    // The new store is created while the old one still exists, but it takes no table until its
    // first entry. By then the assignment has dropped the old store and its table has been given
    // back.
    zones = ZoneStorage::create(allocator.get(), 0, GetParam());
    auto& table = dynamic_cast<storage::AbstractZoneStorage&>(*zones);
    ASSERT_EQ(table.entryCount(), 0u);
    std::vector<Handle> handles;
    for (const dbm::dbm_t& z : kept) {
      const uint64_t before = table.entryCount();
      const Handle h = store(z);
      const bool seen = std::find(handles.begin(), handles.end(), h) != handles.end();
      // A chain left over from the dropped store would return one of its handles without adding an
      // entry, so an unseen handle must raise the count by one. Repeats among the random zones
      // leave it unchanged.
      ASSERT_EQ(table.entryCount(), seen ? before : before + 1) << "round " << round;
      handles.push_back(h);
      dbm::dbm_t back;
      zones->read(back, h);
      ASSERT_TRUE(back == z);
    }
  }
}

TEST(ZoneStorageFactory, TypesNamesAndEncodings) {
  ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
  struct Case {
    int32_t type;
    const char* name;
    bool minimal;
    bool int16;
  };
  // Type numbers, not enumerators: a number outside the four gets the int16 copy.
  const Case cases[] = {{0, "DBM copy without diagonal", false, false},
                        {1, "DBM copy on int16 without diagonal", false, true},
                        {2, "DBM minimal graph reduction", true, false},
                        {3, "DBM minimal graph reduction on int16", true, true},
                        {7, "DBM copy on int16 without diagonal", false, true}};
  RandomZones random(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto type = static_cast<storage::ZoneStorageType>(c.type);
    EXPECT_STREQ(ZoneStorage::typeName(type), c.name);
    ObjectRef<ZoneStorage> zones(ZoneStorage::create(allocator.get(), 0, type));
    EXPECT_EQ(dynamic_cast<storage::MinDBMStorage*>(zones.get()) != nullptr, c.minimal);
    for (int32_t maxConstant : {5, 20000}) {
      for (int round = 0; round < 20; ++round) {
        const dbm::dbm_t z = zoneOf(random.zone(5, maxConstant), 5);
        const Handle h = zones->store(z, hashOf(z));
        // A handle is the address of the encoded zone, just past the entry's header, so its kind
        // can be read directly.
        const uint32_t kind = dbm_encodingKind(reinterpret_cast<const uint32_t*>(h));
        // Kinds 1-3 hold 32-bit values, 4-6 16-bit values; 1 and 4 are the copies.
        if (!c.minimal) {
          // The int16 copy store falls back to the 32-bit copy, kind 1, for a zone that does not
          // fit.
          EXPECT_EQ(kind, c.int16 && fitsInt16(z) ? 4u : 1u);
        }
        if (!c.int16 || !fitsInt16(z)) {
          // Applies to the reduced stores as well: whatever form they choose, values that are not
          // to be held in 16 bits must be in a 32-bit kind.
          EXPECT_LE(kind, 3u);
        }
        dbm::dbm_t back;
        zones->read(back, h);
        EXPECT_TRUE(back == z);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ZoneStorageTest,
                         ::testing::Values(storage::ZoneStorageType::kDbm32,
                                           storage::ZoneStorageType::kDbm16,
                                           storage::ZoneStorageType::kMinDbm32,
                                           storage::ZoneStorageType::kMinDbm16),
                         [](const ::testing::TestParamInfo<storage::ZoneStorageType>& paramInfo) {
                           // Gives the suffixes Type0 to Type3. The display names from typeName
                           // contain spaces, which GoogleTest does not accept in test names.
                           return "Type" + std::to_string(static_cast<int32_t>(paramInfo.param));
                         });

}  // namespace
