/*
 * Fills and empties the cache's slots, each one malloc'd block of header and matrix. A returned
 * pointer holds only until its slot is overwritten, dropped or cleared.
 */
#include "storage/zone_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/words.h"

namespace storage {

namespace {

// Matrices up to this many entries are copied word by word; larger ones with memcpy.
constexpr size_t kWordLoopLimit = 179;

void copyMatrix(dbm::raw_bound_t* destination, const dbm::raw_bound_t* source, size_t entries) {
  // A 13 x 13 matrix (169 entries) takes the word loop, a 14 x 14 one (196) memcpy.
  if (entries <= kWordLoopLimit) {
    base_copyWords(destination, source, entries);
  } else {
    std::memcpy(destination, source, entries * sizeof(dbm::raw_bound_t));
  }
}

}  // namespace

const dbm::raw_bound_t* ZoneCache::put(Handle handle, const dbm::raw_bound_t* matrix, uint32_t n) {
  Slot*& slot = slots[slotOf(handle)];
  // A hit ignores the given matrix, so a handle must be dropped before it can stand for another
  // zone.
  if (slot != nullptr && slot->handle == handle) return slot->matrix();
  const size_t entries = size_t{n} * n;
  if (slot == nullptr || slot->dimension != n) {
    std::free(slot);
    // Cleared before malloc, so a throw leaves an empty slot instead of a dangling pointer.
    slot = nullptr;
    void* memory = std::malloc(sizeof(Slot) + entries * sizeof(dbm::raw_bound_t));
    if (memory == nullptr) throw std::bad_alloc();
    slot = static_cast<Slot*>(memory);
    slot->dimension = n;
  }
  slot->handle = handle;
  copyMatrix(slot->matrix(), matrix, entries);
  return slot->matrix();
}

void ZoneCache::drop(Handle handle) {
  Slot*& slot = slots[slotOf(handle)];
  // Handles 5 and 378 share slot 5; dropping one must not evict the other.
  if (slot != nullptr && slot->handle == handle) {
    std::free(slot);
    slot = nullptr;
  }
}

void ZoneCache::clear() {
  for (Slot*& slot : slots) {
    std::free(slot);
    slot = nullptr;
  }
}

}  // namespace storage
