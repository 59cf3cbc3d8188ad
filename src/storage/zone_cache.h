#pragma once
// storage::ZoneCache: direct-mapped cache of decoded stored zones, keyed by their handles.
//
// A zone store compares every new zone with the zones stored for the same discrete part, again
// and again; keeping the last decoded matrices at hand turns those comparisons into plain matrix
// walks. Handle h lives in slot h mod 373; a slot holds at most one matrix, and putting another
// handle's matrix there overwrites it (reusing the memory when the dimension is the same). The
// store drops a handle from the cache when it frees the zone, so a cached handle always denotes a
// live stored zone.
//
//   ZoneCache cache;
//   const dbm::raw_bound_t* m = cache.find(h);   // null on a miss
//   if (m == nullptr) m = cache.put(h, decoded, n);
//   cache.drop(h);                               // the zone was freed

#include <cstdint>

#include "storage/discrete_storage.h"
#include "zones/bound.h"

namespace storage {

class ZoneCache {
 public:
  static constexpr uint32_t kSlots = 373;

  ZoneCache() = default;
  ZoneCache(const ZoneCache&) = delete;
  ZoneCache& operator=(const ZoneCache&) = delete;
  ~ZoneCache() { clear(); }

  // The cached matrix of the handle, or null.
  const dbm::raw_bound_t* find(Handle handle) const {
    const Slot* slot = slots[slotOf(handle)];
    return slot != nullptr && slot->handle == handle ? slot->matrix() : nullptr;
  }
  // The dimension of a cached handle.
  uint32_t dimension(Handle handle) const { return slots[slotOf(handle)]->dimension; }
  // Keeps a copy of the n x n matrix under the handle (nothing when it is cached already);
  // returns the cached copy.
  const dbm::raw_bound_t* put(Handle handle, const dbm::raw_bound_t* matrix, uint32_t n);
  // Empties the handle's slot if it holds this handle.
  void drop(Handle handle);
  // Frees every cached matrix.
  void clear();

 private:
  // A cached zone: the handle, the dimension, then the matrix row by row (malloc'd together).
  struct Slot {
    Handle handle;
    uint32_t dimension;
    dbm::raw_bound_t* matrix() { return reinterpret_cast<dbm::raw_bound_t*>(this + 1); }
    const dbm::raw_bound_t* matrix() const {
      return reinterpret_cast<const dbm::raw_bound_t*>(this + 1);
    }
  };

  static uint32_t slotOf(Handle handle) { return static_cast<uint32_t>(handle % kSlots); }

  Slot* slots[kSlots] = {};
};

}  // namespace storage
