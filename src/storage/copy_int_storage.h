#pragma once
// storage::CopyIntStorage: the plain discrete store, every value one 32-bit word.
//
// Entries live in a chained table of its own (65536 buckets from the first store on, bucket =
// hash & mask; a store that never holds an entry allocates none) and are allocated from the shared
// base::DataAllocator in 32-bit words:
//   words 0-1  next entry of the chain
//   word  2    info: the count in bits 0-14 (bit 15 instead when it exceeds 0x7FFF), the upper
//              half of the hash in bits 16-31
//   word  3    the count, only when bit 15 is set
//   then       the values (integers, record indices of pointers, or the selected values)
// The handle is the address of the info word. Entries stay until the store is cleared or dies.
//
//   storage::CopyIntStorage ints(allocator.get(), 0);
//   storage::Handle h = ints.storeInts(v, 3, hash);
//   ints.equalsInts(v, 3, h);                            // true
//   ints.size(h);                                        // 3

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/block_shelf.h"
#include "storage/discrete_storage.h"

namespace storage {

class CopyIntStorage : public DiscreteStorage {
 public:
  CopyIntStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift);
  CopyIntStorage(const CopyIntStorage&) = delete;
  CopyIntStorage& operator=(const CopyIntStorage&) = delete;
  ~CopyIntStorage() override;

  void readChains(ChainRecord** table, ChainRecord* records, Handle handle) const override;
  uint32_t readPointers(Location** destination, Handle handle, Location* base) const override;
  Handle storePointers(Location* const* pointers, uint32_t count, uint32_t hash,
                       const Location* base) override;
  bool equalsPointers(Location* const* pointers, uint32_t count, const Location* base,
                      Handle handle) const override;
  uint32_t readInts(int32_t* destination, Handle handle) const override;
  Handle storeInts(const int32_t* values, uint32_t count, uint32_t hash) override;
  bool equalsInts(const int32_t* values, uint32_t count, Handle handle) const override;
  uint32_t readMasked(int32_t* destination, uint32_t n, Handle handle,
                      const uint32_t* mask) const override;
  Handle storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask, uint32_t maskWords,
                     uint32_t hash) override;
  bool equalsMasked(const int32_t* values, uint32_t n, Handle handle, const uint32_t* mask,
                    uint32_t maskWords) const override;
  void clear() override;
  void release(Handle handle) override;
  using DiscreteStorage::release;
  uint32_t size(Handle handle) const override;

  // Table figures for statistics and tests.
  uint64_t entryCount() const { return storedEntries; }
  uint32_t bucketMask() const { return tableMask; }

 protected:
  // The first two fields of every entry; `hash` is the info word (its upper half is the upper half
  // of the entry's hash, which the bucket doubling splits chains by).
  struct Entry {
    Entry* next;
    uint32_t hash;
  };

  static constexpr uint32_t kInitialMask = 0xFFFF;
  static constexpr uint32_t kMaxMask = 0x3FFFFFF;
  // Tables of the first size are reused by the next store rather than freed.
  using FirstBuckets = base::BucketShelf<Entry*, kInitialMask + 1>;

  Entry* chain(uint32_t hash) const {
    return buckets != nullptr ? buckets[hash & tableMask] : nullptr;
  }
  // Allocates an entry of `words` 32-bit words, sets its info word, links it at the head of the
  // chain of `hash`, counts it and doubles the table when due. The caller fills the rest.
  Entry* addEntry(uint32_t words, uint32_t info, uint32_t hash);

  static Handle handleOf(Entry* entry) { return reinterpret_cast<Handle>(&entry->hash); }
  static const uint32_t* infoOf(Handle handle) { return reinterpret_cast<const uint32_t*>(handle); }
  static uint32_t* infoOf(Entry* entry) { return &entry->hash; }

  // Position i < n is selected (mask bit i % 32 of word i / 32).
  static bool selected(const uint32_t* mask, uint32_t i) { return (mask[i >> 5] >> (i & 31)) & 1u; }
  // Number of selected positions below min(n, 32 * maskWords).
  static uint32_t selectedCount(const uint32_t* mask, uint32_t maskWords, uint32_t n);
  static uint32_t maskLimit(uint32_t maskWords, uint32_t n) {
    return static_cast<uint32_t>(std::min<uint64_t>(n, uint64_t{maskWords} * 32));
  }
  // Copies n words, with a word loop for short arrays and a block copy for long ones.
  static void copyWords(uint32_t* destination, const uint32_t* source, uint32_t n);

  std::vector<uint32_t> picked;  // the selected values of a masked vector being stored

 private:
  template <class Value>
  Handle findOrAdd(uint32_t count, uint32_t hash, Value value);
  // The count and the first value word of a non-null handle.
  static uint32_t countOf(Handle handle);
  static const uint32_t* valuesOf(Handle handle);

  ObjectRef<base::DataAllocator> allocator;
  uint64_t storedEntries = 0;
  uint32_t tableMask = kInitialMask;
  uint32_t shift;
  bool growable = true;
  Entry** buckets = nullptr;  // allocated by the first entry
};

}  // namespace storage
