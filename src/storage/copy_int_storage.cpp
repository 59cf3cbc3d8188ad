/*
 * Keeps one copy of each distinct array of 32-bit words under a given hash and hands out a handle
 * to it. The three store calls present their input as words through a small callable and meet in
 * findOrAdd, which searches one chain and calls addEntry only when no equal array is there. Reads
 * and comparisons go from the handle straight to the entry, without the table. Handle 0 stands for
 * the empty array and has no entry, so it is dealt with before countOf or valuesOf is called.
 */
#include "storage/copy_int_storage.h"

#include <bit>
#include <cstring>

#include "base/masked_buckets.h"
#include "base/words.h"
#include "model/location.h"

namespace storage {

namespace {

constexpr uint32_t kBigCount = 0x8000;
constexpr uint32_t kMaxSmallCount = 0x7FFF;
// Arrays up to this many words are copied word by word; longer ones with memcpy.
constexpr uint32_t kWordLoopLimit = 179;

// Count 5 with hash 0x12345678 gives 0x12340005, count 0x8005 gives 0x12348000. Within a chain the
// dropped low half of the hash is not missed: the mask covers at least the low 16 bits, so entries
// of one chain agree in them.
uint32_t infoWord(uint32_t count, uint32_t hash) {
  const uint32_t upper = hash & 0xFFFF0000u;
  return count <= kMaxSmallCount ? upper | count : upper | kBigCount;
}

uint32_t indexOf(const Location* pointer, const Location* base) {
  return static_cast<uint32_t>(pointer - base);
}

}  // namespace

CopyIntStorage::CopyIntStorage(base::DataAllocator* sharedAllocator, uint32_t growthShift)
    : allocator(sharedAllocator), shift(growthShift) {}

CopyIntStorage::~CopyIntStorage() { FirstBuckets::giveBack(buckets, uint64_t{tableMask} + 1); }

void CopyIntStorage::copyWords(uint32_t* destination, const uint32_t* source, uint32_t n) {
  if (n <= kWordLoopLimit) {
    base_copyWords(destination, source, n);
  } else {
    std::memcpy(destination, source, size_t{n} * sizeof(uint32_t));
  }
}

uint32_t CopyIntStorage::selectedCount(const uint32_t* mask, uint32_t maskWords, uint32_t n) {
  const uint32_t limit = maskLimit(maskWords, n);
  uint32_t count = 0;
  for (uint32_t w = 0; w * 32 < limit; ++w) {
    uint32_t bits = mask[w];
    // With n = 40 and two mask words, the second word keeps its low 8 bits (0xFF). The test also
    // avoids a shift by 32, which is undefined.
    if (limit - w * 32 < 32) bits &= (1u << (limit - w * 32)) - 1;
    count += static_cast<uint32_t>(std::popcount(bits));
  }
  return count;
}

CopyIntStorage::Entry* CopyIntStorage::addEntry(uint32_t words, uint32_t info, uint32_t hash) {
  if (buckets == nullptr) buckets = FirstBuckets::take();
  auto* entry = reinterpret_cast<Entry*>(allocator->allocate(words));
  // Must be set before the table doubles, since the doubling splits chains by the hash bits kept
  // here.
  entry->hash = info;
  Entry*& head = buckets[hash & tableMask];
  entry->next = head;
  head = entry;
  ++storedEntries;
  // With shift 0 the first doubling comes with entry 65536 (0xFFFF < 65536). Once the mask reaches
  // kMaxMask, the chains just grow longer.
  if (growable && (tableMask >> shift) < storedEntries) {
    base_doubleBuckets(buckets, tableMask);
    growable = tableMask < kMaxMask;
  }
  return entry;
}

uint32_t CopyIntStorage::countOf(Handle handle) {
  const uint32_t* info = infoOf(handle);
  return (*info & kBigCount) != 0 ? info[1] : *info & kMaxSmallCount;
}

const uint32_t* CopyIntStorage::valuesOf(Handle handle) {
  const uint32_t* info = infoOf(handle);
  return info + ((*info & kBigCount) != 0 ? 2 : 1);
}

// Finds the entry holding value(0) ... value(count - 1), or adds it; count > 0.
template <class Value>
Handle CopyIntStorage::findOrAdd(uint32_t count, uint32_t hash, Value value) {
  const uint32_t info = infoWord(count, hash);
  for (Entry* entry = chain(hash); entry != nullptr; entry = entry->next) {
    const Handle handle = handleOf(entry);
    // Big counts are absent from the info word, so 0x8000 and 0x8005 values under one hash look
    // alike there; countOf tells them apart.
    if (entry->hash != info || countOf(handle) != count) continue;
    const uint32_t* stored = valuesOf(handle);
    uint32_t i = 0;
    while (i < count && stored[i] == value(i)) ++i;
    if (i == count) return handle;
  }
  const bool big = count > kMaxSmallCount;
  // Two words for the link and one for the info, plus one for a big count: 3 values take 6 words.
  Entry* entry = addEntry(count + 3 + (big ? 1 : 0), info, hash);
  uint32_t* words = infoOf(entry) + 1;
  if (big) *words++ = count;
  for (uint32_t i = 0; i < count; ++i) words[i] = value(i);
  return handleOf(entry);
}

void CopyIntStorage::readChains(ChainRecord** table, ChainRecord* records, Handle handle) const {
  if (handle == 0) return;
  const uint32_t* values = valuesOf(handle);
  for (uint32_t i = 0, count = countOf(handle); i < count; ++i) {
    // One stored index stands for a whole list of records, each entered under its own id; a later
    // record replaces an earlier one with the same id.
    for (ChainRecord* r = &records[values[i]]; r != nullptr; r = r->next) table[r->id] = r;
  }
}

uint32_t CopyIntStorage::readPointers(Location** destination, Handle handle, Location* base) const {
  if (handle == 0) return 0;
  const uint32_t count = countOf(handle);
  const uint32_t* values = valuesOf(handle);
  for (uint32_t i = 0; i < count; ++i) destination[i] = base + values[i];
  return count;
}

// Indices are relative to base, so readPointers and equalsPointers need the same base to arrive at
// the same pointers.
Handle CopyIntStorage::storePointers(Location* const* pointers, uint32_t count, uint32_t hash,
                                     const Location* base) {
  if (count == 0) return 0;
  return findOrAdd(count, hash, [&](uint32_t i) { return indexOf(pointers[i], base); });
}

bool CopyIntStorage::equalsPointers(Location* const* pointers, uint32_t count, const Location* base,
                                    Handle handle) const {
  if (handle == 0) return count == 0;
  if (countOf(handle) != count) return false;
  const uint32_t* values = valuesOf(handle);
  for (uint32_t i = 0; i < count; ++i) {
    if (values[i] != indexOf(pointers[i], base)) return false;
  }
  return true;
}

uint32_t CopyIntStorage::readInts(int32_t* destination, Handle handle) const {
  if (handle == 0) return 0;
  const uint32_t count = countOf(handle);
  copyWords(reinterpret_cast<uint32_t*>(destination), valuesOf(handle), count);
  return count;
}

Handle CopyIntStorage::storeInts(const int32_t* values, uint32_t count, uint32_t hash) {
  if (count == 0) return 0;
  return findOrAdd(count, hash, [&](uint32_t i) { return static_cast<uint32_t>(values[i]); });
}

bool CopyIntStorage::equalsInts(const int32_t* values, uint32_t count, Handle handle) const {
  if (handle == 0) return count == 0;
  return countOf(handle) == count &&
         base_equalWords(reinterpret_cast<const uint32_t*>(values), valuesOf(handle), count);
}

// Spreads the stored values over the selected positions: 7, 9 under mask 0b1010 with n = 4 become
// 0, 7, 0, 9. The entry does not record its mask, so the caller must pass the one used for
// storing.
uint32_t CopyIntStorage::readMasked(int32_t* destination, uint32_t n, Handle handle,
                                    const uint32_t* mask) const {
  base_fillWords(destination, n, 0);
  if (handle == 0) return 0;
  const uint32_t count = countOf(handle);
  const uint32_t* values = valuesOf(handle);
  uint32_t k = 0;
  for (uint32_t i = 0; i < n && k < count; ++i) {
    if (selected(mask, i)) destination[i] = static_cast<int32_t>(values[k++]);
  }
  return count;
}

// Only the selected values form the entry, so vectors that differ elsewhere share a handle if
// their hashes agree.
Handle CopyIntStorage::storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                                   uint32_t maskWords, uint32_t hash) {
  const uint32_t count = selectedCount(mask, maskWords, n);
  if (count == 0) return 0;
  // The selected values in position order, gathered once so that the lookup reads them by rank.
  picked.resize(count);
  const uint32_t limit = maskLimit(maskWords, n);
  for (uint32_t i = 0, k = 0; i < limit; ++i) {
    if (selected(mask, i)) picked[k++] = static_cast<uint32_t>(values[i]);
  }
  return findOrAdd(count, hash, [&](uint32_t i) { return picked[i]; });
}

bool CopyIntStorage::equalsMasked(const int32_t* values, uint32_t n, Handle handle,
                                  const uint32_t* mask, uint32_t maskWords) const {
  const uint32_t count = selectedCount(mask, maskWords, n);
  if (handle == 0) return count == 0;
  if (countOf(handle) != count) return false;
  const uint32_t* stored = valuesOf(handle);
  const uint32_t limit = maskLimit(maskWords, n);
  for (uint32_t i = 0, k = 0; i < limit; ++i) {
    if (selected(mask, i) && stored[k++] != static_cast<uint32_t>(values[i])) return false;
  }
  return true;
}

// The table keeps the size it has grown to, and the memory of the entries stays with the
// allocator.
void CopyIntStorage::clear() {
  storedEntries = 0;
  if (buckets != nullptr) std::fill(buckets, buckets + uint64_t{tableMask} + 1, nullptr);
}

// Equal arrays share one entry and no use count is kept, so a release could not tell whether
// others still hold the handle.
void CopyIntStorage::release(Handle) {}

uint32_t CopyIntStorage::size(Handle handle) const { return handle == 0 ? 0 : countOf(handle); }

}  // namespace storage
