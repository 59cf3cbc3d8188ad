#pragma once
// storage::ZoneStorage: hash-consing, reference-counted store of zones behind one-word handles.
//
// Storing a zone that is already present (same hash, same zone) counts one more use of the stored
// copy and returns its handle, so equal handles from one store mean equal zones. Every store adds
// a use, every release drops one, and the last release frees the zone. Handle 0 stands for the
// zone of dimension 1 (no clock but the reference clock, its one entry "<= 0"); it is never
// counted. All zones of one store have one dimension (the System's clocks plus one). The caller
// computes every hash. Memory comes from a shared base::DataAllocator.
//
// Relations compare a zone with a stored zone (or two stored zones): exact by default (different,
// superset, subset, equal); with "base:EXACT_RELATION" set to false only inclusion is told
// (subset or different).
//
//   ObjectRef<storage::ZoneStorage> zones(
//       storage::ZoneStorage::create(allocator.get(), 0, storage::ZoneStorageType::kDbm16));
//   storage::Handle h = zones->store(z, hash);            // a second store of z: same handle
//   zones->relation(smaller, h);                          // dbm::Subset
//   dbm::dbm_t copy;
//   zones->read(copy, h);                                 // a private copy of z
//   zones->release(h);

#include <cstdint>
#include <type_traits>

#include "base/block_shelf.h"
#include "base/data_allocator.h"
#include "base/object.h"
#include "base/property_keys.h"

#include "storage/discrete_storage.h"
#include "zones/bound.h"
#include "zones/dbm_handle.h"

namespace storage {

// The zone stores `ZoneStorage::create` builds, by their type numbers.
enum class ZoneStorageType : int32_t {
  kDbm32 = 0,     // "DBM copy without diagonal": DBMStorage on 32-bit entries
  kDbm16 = 1,     // "DBM copy on int16 without diagonal": DBMStorage on 16-bit entries
  kMinDbm32 = 2,  // "DBM minimal graph reduction": MinDBMStorage on 32-bit entries
  kMinDbm16 = 3,  // "DBM minimal graph reduction on int16": MinDBMStorage on 16-bit entries
};

class ZoneStorage : public base::Object {
 public:
  ~ZoneStorage() override = default;
  // release(handle) below gives up one use of a stored value; this is the object count's.
  using base::Object::release;

  // The store of the type; any other type number gets the store of kDbm16.
  static ObjectRef<ZoneStorage> create(base::DataAllocator* allocator, uint32_t growthShift,
                                       ZoneStorageType type);
  // The display name of the store create builds for the type.
  static const char* typeName(ZoneStorageType type);

  // Property setting; the value has the key's type.
  template <class T>
  void setProperty(const base::PropertyKey<T>& key, std::type_identity_t<T> value) {
    setProperty(key.text, base::untypedProperty<T>(value));
  }
  // What a storage receives: the key's text, compared by address, and the value read back with
  // base::matchProperty. The default ignores every key.
  virtual void setProperty(const char* key, const void* value);
  // The destination becomes a private, writable copy of the stored zone; returns its dimension.
  virtual uint32_t read(dbm::dbm_t& destination, Handle handle) = 0;
  // The stored zone holds the origin; true for handle 0.
  virtual bool hasZero(Handle handle) = 0;
  // Finds or adds the (non-empty) zone and counts one more use of it. Throws Bug for an empty
  // zone, which has no matrix to store.
  virtual Handle store(const dbm::dbm_t& zone, uint32_t hash) = 0;
  // Drops one use; the zone is freed with its last one.
  virtual void release(Handle handle) = 0;
  // Forgets every stored zone.
  virtual void clear() = 0;
  // Relation of the (non-empty) zone to the stored zone.
  virtual dbm::Relation relation(const dbm::dbm_t& zone, Handle handle) = 0;
  // Relation of stored zone a to stored zone b.
  virtual dbm::Relation relationBetween(Handle a, Handle b) = 0;
  // Replaces the zone by the convex union of itself and the stored zone when that union holds
  // nothing outside the two; returns whether it did.
  virtual bool tryMerge(dbm::dbm_t& zone, Handle handle) = 0;
  // Whether relations give all four answers or inclusion only.
  virtual bool isExactRelation() const = 0;
  // The zone becomes the convex union (entry-wise maximum) of itself and the stored zone.
  virtual void addTo(dbm::dbm_t& zone, Handle handle) = 0;
  // Clocks plus one of the stored zone; 1 for handle 0.
  virtual uint32_t dimension(Handle handle) const = 0;
};

// The table every zone store keeps its entries in: chains with back links, bucket = hash & mask,
// 65536 buckets from the first stored zone on (a store that never holds one allocates none).
class AbstractZoneStorage : public ZoneStorage {
 public:
  AbstractZoneStorage(const AbstractZoneStorage&) = delete;
  AbstractZoneStorage& operator=(const AbstractZoneStorage&) = delete;
  ~AbstractZoneStorage() override;

  uint64_t entryCount() const { return storedEntries; }
  uint32_t bucketMask() const { return tableMask; }

 protected:
  // Header of a stored zone: next link, address of the link pointing here, then the info word
  // (bits 0-15 the use count, bits 16-31 the upper half of the hash); the encoded DBM follows
  // at 32-bit word 5.
  struct Entry {
    Entry* next;
    Entry** link;
    uint32_t info;
  };
  static constexpr uint32_t kPrefixWords = 5;
  static constexpr uint32_t kInitialMask = 0xFFFF;
  static constexpr uint32_t kMaxMask = 0x3FFFFFF;
  // Tables of the first size are reused by the next store rather than freed.
  using FirstBuckets = base::BucketShelf<Entry*, kInitialMask + 1>;

  AbstractZoneStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift);

  static uint32_t* encodedOf(Entry* entry) {
    return reinterpret_cast<uint32_t*>(entry) + kPrefixWords;
  }
  static Entry* entryOf(Handle handle) {
    return reinterpret_cast<Entry*>(reinterpret_cast<uint32_t*>(handle) - kPrefixWords);
  }
  static const uint32_t* encoded(Handle handle) {
    return reinterpret_cast<const uint32_t*>(handle);
  }

  Entry* chain(uint32_t hash) const {
    return buckets != nullptr ? buckets[hash & tableMask] : nullptr;
  }
  // Links a new entry at the head of the chain of `hash`, counts it and doubles when due.
  void link(Entry* entry, uint32_t hash);
  // Unlinks an entry through its back link and uncounts it.
  void unlink(Entry* entry);
  // Empties every bucket; the entries' memory stays with the allocator.
  void forgetEntries();

  ObjectRef<base::DataAllocator> allocator;

 private:
  uint64_t storedEntries = 0;
  uint32_t tableMask = kInitialMask;
  uint32_t shift;
  bool growable = true;
  Entry** buckets = nullptr;  // allocated by the first entry
};

}  // namespace storage
