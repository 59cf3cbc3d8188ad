#pragma once
// storage::CompressIntStorage: the discrete store of reduced runs, values in the narrowest form.
//
// Short or uniform vectors live in the handle word itself and take no memory; the low two bits
// of a handle tell its form:
//   0 (whole word)  nothing stored
//   00              a block entry in the table (address of its info word)
//   01              constant: bits 2-30 the count, bit 31 set when every value is -1, else all 0
//   10              packed: bits 2-3 b (field width 2^b bits), then the count in 5 - b bits, then
//                   the fields from bit 9 - b; count 0 is one value in bits 6-31
//   11              packed as 10, the fields differences of successive indices (pointer arrays)
// Block entries are laid out like CopyIntStorage entries, but their info word holds the field
// width code k in bits 0-2 (fields of 2^k bits), bit 3 when the count has its own word, bit 4 for
// differences, and the count in bits 5-15 when it is at most 2047. Integer fields are two's
// complement; index fields are unsigned.
//
//   storage::CompressIntStorage ints(allocator.get(), 0);
//   std::vector<int32_t> zeros(1000, 0);
//   ints.storeInts(zeros.data(), 1000, hash);            // handle 4001, no memory taken
//   int32_t v = -5;
//   ints.storeInts(&v, 1, hash);                         // single-value handle (-5 << 6) | 0x0E

#include <cstdint>

#include "storage/copy_int_storage.h"

namespace storage {

class CompressIntStorage : public CopyIntStorage {
 public:
  CompressIntStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift)
      : CopyIntStorage(sharedAllocator, growthShift) {}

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
  uint32_t size(Handle handle) const override;

 private:
  // What the values of an integer vector (or of all dense values of a masked one) allow.
  struct Spread {
    uint32_t orAll = 0;
    uint32_t andAll = ~0u;
    uint32_t magnitude = 0;  // OR of v ^ (v >> 31): below 2^(w-1) fits a signed w-bit field
    void add(int32_t v);
  };

  // Chooses the form of `count` integers (value(i) gives value i) under the given spread.
  template <class Value>
  Handle encodeIntegers(uint32_t count, const Spread& spread, uint32_t hash, Value value);
  // Finds or adds a block entry with width code k and the given flags.
  template <class Value>
  Handle findOrAddBlock(uint32_t count, uint32_t k, bool differences, bool indices, uint32_t hash,
                        Value value);
};

}  // namespace storage
