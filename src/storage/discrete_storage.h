#pragma once
// storage::DiscreteStorage: hash-consing store of the discrete parts of explored states.
//
// A store turns an integer vector, a masked integer vector or an array of location pointers into a
// handle of one machine word. Storing a value that is already present gives back the handle of the
// stored copy, so equal handles from one store mean equal values and equal parts of different
// states share memory. Handle 0 is the vector of length 0 (and the mask that selects nothing).
// Location arrays are kept as record indices into the System's location table: the caller passes
// the table's first record as the base, and every pointer must point into that table. The caller
// computes every hash; a store never hashes values itself. Handles stay valid until the store is
// cleared or destroyed (releases are accepted and ignored). Memory comes from a shared
// base::DataAllocator and goes back to it only when the allocator dies.
//
//   ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
//   ObjectRef<storage::DiscreteStorage> ints(
//       storage::DiscreteStorage::create(allocator, 0, storage::DiscreteStorageType::kCopy));
//   uint32_t h = static_cast<uint32_t>(hashBytes(values, 4 * n, 0));
//   storage::Handle stored = ints->storeInts(values, n, h);   // the same handle for equal vectors
//   ints->readInts(out, stored);                              // n values back

#include <cstdint>

#include "base/data_allocator.h"
#include "base/object.h"

class Location;

namespace storage {

// One stored part of a state: 0 for nothing stored, otherwise private to the store that made it.
using Handle = uintptr_t;

// The integer stores `DiscreteStorage::create` builds, by their type numbers.
enum class DiscreteStorageType : int32_t {
  kCopy = 0,      // "Copy integers"
  kCompress = 1,  // "Compress integers"
};

// A record that readChains enters into a table under its id: the id first, the chain link second.
struct ChainRecord {
  uint32_t id;
  ChainRecord* next;
};

class DiscreteStorage : public base::Object {
 public:
  ~DiscreteStorage() override = default;
  // release(handle) below gives up one use of a stored value; this is the object count's.
  using base::Object::release;

  // kCompress: CompressIntStorage; any other type: CopyIntStorage. The growth shift s doubles a
  // table after an insertion when (bucket mask >> s) < entry count.
  static ObjectRef<DiscreteStorage> create(base::DataAllocator* allocator, uint32_t growthShift,
                                           DiscreteStorageType type);
  // The display name of the store create builds for the type.
  static const char* typeName(DiscreteStorageType type);

  // For each stored index k walks the chain starting at records[k] and sets table[r->id] = r for
  // every record r of the chain.
  virtual void readChains(ChainRecord** table, ChainRecord* records, Handle handle) const = 0;
  // Writes the stored pointers (base + index) into destination; returns their count.
  virtual uint32_t readPointers(Location** destination, Handle handle, Location* base) const = 0;
  virtual Handle storePointers(Location* const* pointers, uint32_t count, uint32_t hash,
                               const Location* base) = 0;
  // The array (count included) equals the stored one.
  virtual bool equalsPointers(Location* const* pointers, uint32_t count, const Location* base,
                              Handle handle) const = 0;

  virtual uint32_t readInts(int32_t* destination, Handle handle) const = 0;
  virtual Handle storeInts(const int32_t* values, uint32_t count, uint32_t hash) = 0;
  virtual bool equalsInts(const int32_t* values, uint32_t count, Handle handle) const = 0;

  // Masked vectors: position i (i < n) is selected when bit i % 32 of mask[i / 32] is set; mask
  // bits of positions n and beyond are ignored. readMasked writes all n positions (the stored
  // values at the selected positions in order, 0 elsewhere) and returns the stored count.
  virtual uint32_t readMasked(int32_t* destination, uint32_t n, Handle handle,
                              const uint32_t* mask) const = 0;
  // Stores the values at the selected positions; no selected position gives handle 0.
  virtual Handle storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                             uint32_t maskWords, uint32_t hash) = 0;
  virtual bool equalsMasked(const int32_t* values, uint32_t n, Handle handle, const uint32_t* mask,
                            uint32_t maskWords) const = 0;

  // Forgets every stored value; the memory is not returned to the allocator.
  virtual void clear() = 0;
  // Gives up one use of a handle; stored values are kept anyway.
  virtual void release(Handle handle) = 0;
  // Number of values behind a handle (0 for handle 0).
  virtual uint32_t size(Handle handle) const = 0;
};

}  // namespace storage
