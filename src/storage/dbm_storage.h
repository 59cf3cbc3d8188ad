#pragma once
// storage::DBMStorage and storage::MinDBMStorage: the zone stores.
//
// DBMStorage keeps every zone once, in the zone library's copy encoding without the diagonal (on
// 16-bit entries where the values allow it and the store permits it); MinDBMStorage keeps the
// minimal-graph encoding instead and differs only in how it stores. An entry is the five-word
// header of AbstractZoneStorage followed by the encoded DBM; the handle is the address of the
// encoded DBM. Use counts are 16 bits wide: a zone whose count reaches 0xFFFF stays for good.
// Every operation that needs a stored zone as a matrix looks in the ZoneCache first, and the
// matrices it has to decode go into the cache; a scratch matrix (13 x 13 at start, grown to
// dimension + 2) serves decodes that may not need keeping.
//
//   storage::MinDBMStorage zones(allocator.get(), 0, true);
//   storage::Handle h = zones.store(z, hash);
//   zones.tryMerge(touching, h);                 // true: touching becomes the union
//   zones.relationBetween(h, h);                 // dbm::Equal

#include <cstdint>
#include <vector>

#include "storage/zone_cache.h"
#include "storage/zone_storage.h"

namespace storage {

class DBMStorage : public AbstractZoneStorage {
 public:
  // `int16Allowed` lets the encoder use 16-bit entries.
  DBMStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift, bool int16Allowed);
  ~DBMStorage() override = default;

  using storage::ZoneStorage::setProperty;
  // "base:EXACT_RELATION" with a non-null value: the byte it points to becomes the exact flag.
  void setProperty(const char* key, const void* value) override;
  uint32_t read(dbm::dbm_t& destination, Handle handle) override;
  bool hasZero(Handle handle) override;
  Handle store(const dbm::dbm_t& zone, uint32_t hash) override;
  void release(Handle handle) override;
  using ZoneStorage::release;
  void clear() override;
  // Zones of another dimension than the stored one are Different.
  dbm::Relation relation(const dbm::dbm_t& zone, Handle handle) override;
  dbm::Relation relationBetween(Handle a, Handle b) override;
  // False for an empty zone or one of another dimension.
  bool tryMerge(dbm::dbm_t& zone, Handle handle) override;
  bool isExactRelation() const override { return exact; }
  // An empty zone becomes the stored zone. Throws Bug for a zone of another dimension.
  void addTo(dbm::dbm_t& zone, Handle handle) override;
  uint32_t dimension(Handle handle) const override;

 protected:
  // Finds the zone in its chain or encodes a new entry, in the copy or the minimal-graph encoding.
  // In the minimal-graph encoding, a zone whose stored copy is still decoded in the cache is
  // recognised there first, without working out its minimal graph.
  Handle findOrEncode(const dbm::dbm_t& zone, uint32_t hash, bool minimalGraph);

 private:
  // The entry of the hash whose cached matrix equals the closed n x n matrix, or null.
  Entry* findCached(const dbm::raw_bound_t* m, uint32_t n, uint32_t hash);
  // One more use of the entry, which holds the n x n matrix; its handle.
  Handle use(Entry* entry, const dbm::raw_bound_t* m, uint32_t n);
  // The stored zone as a matrix: from the cache, or decoded and cached.
  const dbm::raw_bound_t* matrixOf(Handle handle);
  // Room for an n x n matrix in the scratch.
  dbm::raw_bound_t* scratch(uint32_t n);
  // Relation of the raw zone (dimension n) to the encoded one, exact or inclusion only; an exact
  // answer that needed decoding leaves the decoded matrix cached under `handle`.
  dbm::Relation relationToEncoded(const dbm::raw_bound_t* matrix, uint32_t n, Handle handle);
  // Relation of two matrices of dimension n, exact or inclusion only.
  dbm::Relation relationOfMatrices(const dbm::raw_bound_t* a, const dbm::raw_bound_t* b,
                                   uint32_t n) const;
  dbm::Relation relationNoneCached(Handle a, Handle b);

  bool int16;
  bool exact = true;
  uint32_t scratchCapacity = 13;
  std::vector<dbm::raw_bound_t> scratchBounds;
  std::vector<uint32_t> graph;  // minimal-graph bit matrix of the zone being stored
  ZoneCache cache;
};

class MinDBMStorage : public DBMStorage {
 public:
  MinDBMStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift, bool int16Allowed)
      : DBMStorage(sharedAllocator, growthShift, int16Allowed) {}

  Handle store(const dbm::dbm_t& zone, uint32_t hash) override;
};

}  // namespace storage
