/*
 * Builds zone stores by type number and keeps the hash table beneath them. link takes the bucket
 * table on its first call and puts each entry at the head of its chain, while unlink removes one
 * through its back link, with no hash or search. Both keep the entry count that decides when the
 * table doubles.
 */
#include "storage/zone_storage.h"

#include <algorithm>

#include "base/masked_buckets.h"
#include "storage/dbm_storage.h"

namespace storage {

ObjectRef<ZoneStorage> ZoneStorage::create(base::DataAllocator* allocator, uint32_t growthShift,
                                           ZoneStorageType type) {
  switch (type) {
    case ZoneStorageType::kDbm32:
      return ObjectRef<ZoneStorage>(new DBMStorage(allocator, growthShift, false));
    case ZoneStorageType::kMinDbm32:
      return ObjectRef<ZoneStorage>(new MinDBMStorage(allocator, growthShift, false));
    case ZoneStorageType::kMinDbm16:
      return ObjectRef<ZoneStorage>(new MinDBMStorage(allocator, growthShift, true));
    default: return ObjectRef<ZoneStorage>(new DBMStorage(allocator, growthShift, true));
  }
}

const char* ZoneStorage::typeName(ZoneStorageType type) {
  switch (type) {
    case ZoneStorageType::kDbm32: return "DBM copy without diagonal";
    case ZoneStorageType::kMinDbm32: return "DBM minimal graph reduction";
    case ZoneStorageType::kMinDbm16: return "DBM minimal graph reduction on int16";
    default: return "DBM copy on int16 without diagonal";
  }
}

void ZoneStorage::setProperty(const char*, const void*) {}

AbstractZoneStorage::AbstractZoneStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift)
    : allocator(sharedAllocator), shift(growthShift) {}

AbstractZoneStorage::~AbstractZoneStorage() {
  FirstBuckets::giveBack(buckets, uint64_t{tableMask} + 1);
}

// The table doubles once the count exceeds mask >> shift: with mask 65535 that is on entry 65536
// for shift 0, and on entry 32768 for shift 1.
void AbstractZoneStorage::link(Entry* entry, uint32_t hash) {
  if (buckets == nullptr) buckets = FirstBuckets::take();
  Entry*& head = buckets[hash & tableMask];
  entry->next = head;
  entry->link = &head;
  // The old head is now reached through the new entry's next field. With its back link still on
  // the bucket, unlinking it later would drop the new entry from the chain as well.
  if (head != nullptr) head->link = &entry->next;
  head = entry;
  ++storedEntries;
  if (growable && (tableMask >> shift) < storedEntries) {
    base_doubleBucketsLinked(buckets, tableMask);
    growable = tableMask < kMaxMask;
  }
}

void AbstractZoneStorage::unlink(Entry* entry) {
  *entry->link = entry->next;
  if (entry->next != nullptr) entry->next->link = entry->link;
  entry->next = nullptr;
  --storedEntries;
}

void AbstractZoneStorage::forgetEntries() {
  storedEntries = 0;
  if (buckets != nullptr) std::fill(buckets, buckets + uint64_t{tableMask} + 1, nullptr);
}

}  // namespace storage
