/*
 * Keeps zones as encoded blocks in hash chains, where equal zones share one counted entry, and
 * answers questions about them by handle. A handle is the address of the encoding behind the
 * entry's header, or 0 for a zone of dimension 1, which takes no entry. Operations that need a
 * matrix look in the cache first and otherwise work on the encoding or decode it, often into one
 * shared scratch buffer. Pointers into either are therefore short-lived. Each store must be
 * matched by one release.
 */
#include "storage/dbm_storage.h"

#include "base/property_keys.h"
#include "base/words.h"
#include "model/exceptions.h"
#include "zones/dbm.h"
#include "zones/encoding.h"
#include "zones/fed.h"
#include "zones/mingraph.h"

namespace storage {

namespace {

// An entry's info word holds the upper 16 bits of the hash above a 16-bit reference count.
constexpr uint32_t kCountMask = 0xFFFF;
// A count that reaches 0xFFFF is frozen: use and release leave it alone, so it cannot carry into
// the hash half, and the entry stays until clear.
constexpr uint32_t kPermanent = 0xFFFF;

uint32_t upperHalf(uint32_t word) { return word & 0xFFFF0000u; }

// Turns the relation of b to a into that of a to b; Equal and Different read the same both ways.
dbm::Relation swapInclusion(dbm::Relation r) {
  if (r == dbm::Subset) return dbm::Superset;
  if (r == dbm::Superset) return dbm::Subset;
  return r;
}

// Both bounds finite and their sum, weak when either is weak, below "<= 0": the two zones cannot
// meet across this pair of constraints. Taking the sum as weak when either bound is makes zones
// that only touch count as meeting.
bool apart(dbm::raw_bound_t stored, dbm::raw_bound_t other) {
  // A raw bound is twice the value, plus 1 when weak. "<= 2" and "<= -3" give 5 - 5 - 1 = -1,
  // below 1, so the zones are apart; "< 2" and "<= -2" give 4 - 3 = 1 and count as meeting. The
  // sum is 64 bits wide so that it cannot overflow.
  if (dbm_isInfinite(stored) || dbm_isInfinite(other)) return false;
  const int64_t sum = int64_t{stored} + other - (stored & other & 1);
  return sum < RAW_ZERO_WEAK;
}

}  // namespace

DBMStorage::DBMStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift,
                       bool int16Allowed)
    : AbstractZoneStorage(sharedAllocator, growthShift),
      int16(int16Allowed),
      scratchBounds(size_t{scratchCapacity} * scratchCapacity) {}

void DBMStorage::setProperty(const char* key, const void* value) {
  const auto flag = base::matchProperty(base::kPropertyExactRelation, key, value);
  // Another key or a null value leaves the current mode unchanged.
  if (flag && *flag != nullptr) exact = **flag;
}

// There is a single buffer: a later call returns the same memory, and growing it discards the
// contents and invalidates earlier pointers.
dbm::raw_bound_t* DBMStorage::scratch(uint32_t n) {
  if (n > scratchCapacity) {
    scratchCapacity = n + 2;
    scratchBounds = std::vector<dbm::raw_bound_t>(size_t{scratchCapacity} * scratchCapacity);
  }
  return scratchBounds.data();
}

// The handle must not be 0, since there is no encoding to decode behind it. The result points into
// the cache, not the scratch buffer.
const dbm::raw_bound_t* DBMStorage::matrixOf(Handle handle) {
  if (const dbm::raw_bound_t* cached = cache.find(handle)) return cached;
  dbm::raw_bound_t* m = scratch(dbm_encodedDimension(encoded(handle)));
  const uint32_t n = dbm_decode(m, encoded(handle));
  return cache.put(handle, m, n);
}

uint32_t DBMStorage::dimension(Handle handle) const {
  return handle == 0 ? 1 : dbm_encodedDimension(encoded(handle));
}

uint32_t DBMStorage::read(dbm::dbm_t& destination, Handle handle) {
  if (handle == 0) {
    destination.newMatrix(1)[0] = RAW_ZERO_WEAK;
    return 1;
  }
  if (const dbm::raw_bound_t* cached = cache.find(handle)) {
    const uint32_t n = cache.dimension(handle);
    base_copyWords(destination.newMatrix(n), cached, size_t{n} * n);
    return n;
  }
  const uint32_t n = dbm_encodedDimension(encoded(handle));
  dbm::raw_bound_t* m = destination.newMatrix(n);
  // Decodes straight into the caller's matrix, which then also fills the cache.
  dbm_decode(m, encoded(handle));
  cache.put(handle, m, n);
  return n;
}

bool DBMStorage::hasZero(Handle handle) {
  if (handle == 0) return true;
  if (const dbm::raw_bound_t* cached = cache.find(handle)) {
    return dbm_hasZero(cached, cache.dimension(handle));
  }
  return dbm_encodedHasZero(encoded(handle));
}

Handle DBMStorage::store(const dbm::dbm_t& zone, uint32_t hash) {
  return findOrEncode(zone, hash, false);
}

Handle MinDBMStorage::store(const dbm::dbm_t& zone, uint32_t hash) {
  return findOrEncode(zone, hash, true);
}

Handle DBMStorage::findOrEncode(const dbm::dbm_t& zone, uint32_t hash, bool minimalGraph) {
  if (zone.isEmpty()) throw Bug("Cannot store an empty zone");
  const uint32_t n = zone.getDimension();
  if (n == 1) return 0;
  const dbm::raw_bound_t* m = zone.getMatrix();
  // The copy encoding compares as cheaply as a cached matrix; only a minimal graph is worth
  // sparing.
  if (minimalGraph) {
    // A hit here avoids analyzing the minimal graph. A miss proves nothing, as the entry may exist
    // without a cached matrix, so the full search below still runs.
    if (Entry* cached = findCached(m, n, hash)) return use(cached, m, n);
  }
  uint32_t constraints = 0;
  if (minimalGraph) {
    graph.resize(dbm_bitMatrixWords(n));
    constraints = dbm_analyzeMinimalGraph(m, n, graph.data());
  }
  for (Entry* entry = chain(hash); entry != nullptr; entry = entry->next) {
    // A cheap filter before the comparison. Equal zones must come with equal hashes, or they would
    // be stored twice.
    if (upperHalf(entry->info) != upperHalf(hash)) continue;
    const bool same =
        minimalGraph ? dbm_equalsEncodedMinGraph(m, n, graph.data(), constraints, encodedOf(entry))
                     : dbm_equalsEncoded(m, n, encodedOf(entry));
    if (same) return use(entry, m, n);
  }
  // The encoder leaves kPrefixWords free in front of the encoding, which is where the Entry header
  // goes.
  uint32_t* block =
      minimalGraph ? dbm_encodeMinGraph(m, n, graph.data(), constraints, int16, kPrefixWords,
                                        allocator.get(), &base::DataAllocator::allocateCallback)
                   : dbm_encode(m, n, false, int16, kPrefixWords, allocator.get(),
                                &base::DataAllocator::allocateCallback);
  auto* entry = reinterpret_cast<Entry*>(block);
  // The new entry starts with one reference, the caller's.
  entry->info = upperHalf(hash) | 1;
  link(entry, hash);
  const auto handle = reinterpret_cast<Handle>(encodedOf(entry));
  cache.put(handle, m, n);
  return handle;
}

DBMStorage::Entry* DBMStorage::findCached(const dbm::raw_bound_t* m, uint32_t n, uint32_t hash) {
  // Two closed matrices of one dimension denote the same zone exactly when they are equal.
  for (Entry* entry = chain(hash); entry != nullptr; entry = entry->next) {
    if (upperHalf(entry->info) != upperHalf(hash)) continue;
    const auto handle = reinterpret_cast<Handle>(encodedOf(entry));
    const dbm::raw_bound_t* cached = cache.find(handle);
    // The dimensions are compared first, since base_equalWords would otherwise read n * n words
    // from a matrix of another size.
    if (cached != nullptr && cache.dimension(handle) == n &&
        base_equalWords(cached, m, size_t{n} * n)) {
      return entry;
    }
  }
  return nullptr;
}

// Adds a reference that the caller owes a release for, and puts the matrix back in the cache.
Handle DBMStorage::use(Entry* entry, const dbm::raw_bound_t* m, uint32_t n) {
  if ((entry->info & kCountMask) != kPermanent) ++entry->info;
  const auto handle = reinterpret_cast<Handle>(encodedOf(entry));
  cache.put(handle, m, n);
  return handle;
}

void DBMStorage::release(Handle handle) {
  if (handle == 0) return;
  Entry* entry = entryOf(handle);
  const uint32_t count = entry->info & kCountMask;
  if (count == kPermanent) return;
  --entry->info;
  // count is the value before the decrement: 2 leaves one user and the entry stays, 1 means the
  // last user is gone.
  if (count > 1) return;
  unlink(entry);
  // A later allocation may reuse this address as a handle, which would then find the old matrix.
  cache.drop(handle);
  allocator->deallocate(reinterpret_cast<uint32_t*>(entry),
                        dbm_encodedSize(encoded(handle)) + kPrefixWords);
}

void DBMStorage::clear() {
  forgetEntries();
  cache.clear();
}

dbm::Relation DBMStorage::relationOfMatrices(const dbm::raw_bound_t* a, const dbm::raw_bound_t* b,
                                             uint32_t n) const {
  // Without exact only inclusion is told: equal zones give Subset, and a strict superset gives
  // Different.
  if (exact) return dbm_relation(a, b, n);
  return dbm_isSubsetEq(a, b, n) ? dbm::Subset : dbm::Different;
}

dbm::Relation DBMStorage::relationToEncoded(const dbm::raw_bound_t* matrix, uint32_t n,
                                            Handle handle) {
  if (dbm_encodedDimension(encoded(handle)) != n) return dbm::Different;
  if (!exact) return dbm_relationEncoded(matrix, n, encoded(handle), nullptr);
  dbm::raw_bound_t* work = scratch(n);
  // Scratch may still hold RAW_ZERO_WEAK from earlier use. Clearing the first cell lets the test
  // below tell whether this call really filled the matrix; otherwise stale bounds could be cached.
  work[0] = 0;
  const dbm::Relation r = dbm_relationEncoded(matrix, n, encoded(handle), work);
  if (work[0] == RAW_ZERO_WEAK) cache.put(handle, work, n);
  return r;
}

dbm::Relation DBMStorage::relation(const dbm::dbm_t& zone, Handle handle) {
  if (handle == 0) return exact ? dbm::Equal : dbm::Subset;
  const uint32_t n = zone.getDimension();
  if (const dbm::raw_bound_t* cached = cache.find(handle)) {
    if (cache.dimension(handle) != n) return dbm::Different;
    return relationOfMatrices(zone.getMatrix(), cached, n);
  }
  return relationToEncoded(zone.getMatrix(), n, handle);
}

dbm::Relation DBMStorage::relationBetween(Handle a, Handle b) {
  if (a == 0) {
    if (b != 0) return dbm::Subset;
    return exact ? dbm::Equal : dbm::Subset;
  }
  // A strict superset is Different in the inexact mode, as in relationOfMatrices.
  if (b == 0) return exact ? dbm::Superset : dbm::Different;
  const uint32_t n = dimension(a);
  if (dimension(b) != n) return dbm::Different;
  const dbm::raw_bound_t* ma = cache.find(a);
  const dbm::raw_bound_t* mb = cache.find(b);
  if (ma != nullptr && mb != nullptr) return relationOfMatrices(ma, mb, n);
  if (ma == nullptr && mb == nullptr) return relationNoneCached(a, b);
  if (exact) {
    // The encoded side may end up cached, evicting the other: nothing is read after the call.
    if (mb != nullptr) return swapInclusion(relationToEncoded(mb, n, a));
    return relationToEncoded(ma, n, b);
  }
  if (ma != nullptr) return dbm_relationEncoded(ma, n, encoded(b), nullptr);
  // Only b is cached. Comparing its matrix with the encoding of a would tell whether b lies in a,
  // the wrong direction, so a is decoded. The answer is computed before the put, which may evict
  // mb.
  dbm::raw_bound_t* decoded = scratch(n);
  dbm_decode(decoded, encoded(a));
  const dbm::Relation r = dbm_isSubsetEq(decoded, mb, n) ? dbm::Subset : dbm::Different;
  cache.put(a, decoded, n);
  return r;
}

dbm::Relation DBMStorage::relationNoneCached(Handle a, Handle b) {
  const uint32_t n = dimension(a);
  // Two matrices are needed at once and scratch holds only one, so a gets its own memory.
  std::vector<dbm::raw_bound_t> decodedA(size_t{n} * n);
  dbm_decode(decodedA.data(), encoded(a));
  dbm::raw_bound_t* decodedB = scratch(n);
  dbm_decode(decodedB, encoded(b));
  const dbm::Relation r =
      exact ? dbm_relation(decodedA.data(), decodedB, n)
            : (dbm_isSubsetEq(decodedA.data(), decodedB, n) ? dbm::Subset : dbm::Different);
  cache.put(a, decodedA.data(), n);
  cache.put(b, decodedB, n);
  return r;
}

bool DBMStorage::tryMerge(dbm::dbm_t& zone, Handle handle) {
  if (handle == 0 || zone.isEmpty()) return false;
  const uint32_t n = zone.getDimension();
  if (dimension(handle) != n) return false;
  const dbm::raw_bound_t* m = matrixOf(handle);
  const dbm::raw_bound_t* z = zone.getMatrix();
  // Merging is tried only if some pair of indices has the same two bounds in both zones; with
  // fewer than two clocks this is not required. Take y in 0..1 for both and x in 0..1 against
  // 1..2: y agrees, the x ranges touch, and the hull is x in 0..2.
  bool sharedFacet = n < 3;
  for (uint32_t r = 1; r < n; ++r) {
    for (uint32_t c = 0; c < r; ++c) {
      const size_t cr = size_t{c} * n + r;
      const size_t rc = size_t{r} * n + c;
      if (apart(m[cr], z[rc]) || apart(m[rc], z[cr])) return false;
      sharedFacet = sharedFacet || (m[cr] == z[cr] && m[rc] == z[rc]);
    }
  }
  if (!sharedFacet) return false;
  dbm::dbm_t hull = zone;
  // The hull is built in a copy, because z still points to the old matrix and zone must stay
  // unchanged on failure.
  hull.convexUnionRaw(m);
  {
    // The hull is the exact union only if what it has beyond zone lies in the stored zone; any
    // other point would be added by the merge.
    dbm::fed_t rest(hull);
    rest.subtractRaw(z);
    if (!rest.isSubsetOfRaw(m, n)) return false;
  }
  zone = std::move(hull);
  return true;
}

// Widens zone to the convex hull with the stored one; an empty zone simply becomes the stored
// zone, while handle 0 changes nothing.
void DBMStorage::addTo(dbm::dbm_t& zone, Handle handle) {
  if (handle == 0) return;
  if (zone.isEmpty()) {
    read(zone, handle);
    return;
  }
  const uint32_t n = zone.getDimension();
  if (dimension(handle) != n) throw Bug("Zone dimensions differ in DBMStorage::addTo");
  // Taken after the dimension check, so a throw leaves zone untouched.
  dbm::raw_bound_t* z = zone.getWritable();
  if (const dbm::raw_bound_t* cached = cache.find(handle)) {
    dbm_convexUnion(z, cached, n);
  } else {
    dbm_convexUnionEncoded(z, n, encoded(handle), scratch(n));
  }
}

}  // namespace storage
