/*
 * Hands out DBM blocks, shares equal ones through a hash table and keeps dead ones on a free list
 * per dimension. A block's next field serves either a free list or an intern chain, so a block
 * must leave one before it enters the other. Start-up builds the intern table before the block
 * lists, because the shared dimension-1 block is interned at once; exit takes them down in the
 * reverse order. The record pools work apart from the blocks, threading fixed-size records through
 * chunks.
 */
#include "zones/zone_memory.h"

#include <cstdlib>
#include <new>

#include "base/hash.h"
#include "base/masked_buckets.h"
#include "base/words.h"

using dbm::DbmBlock;

namespace dbm {

RecordPool federationHeaderPool{kFederationHeaderBytes, 200, nullptr, nullptr};
RecordPool memberNodePool{kMemberNodeBytes, 600, nullptr, nullptr};

}  // namespace dbm

namespace {

// The bucket count is a power of two and mask is one less, so hash & mask picks a bucket.
struct InternTable {
  uint64_t count = 0;
  uint32_t mask = 0;
  uint32_t shift = 0;
  bool growable = false;
  DbmBlock** buckets = nullptr;
};

struct BlockLists {
  DbmBlock** table = nullptr;
  uint64_t length = 0;
  DbmBlock* dimensionOne = nullptr;  // holds one reference
};

constexpr uint32_t kInitialBuckets = 32768;
constexpr uint32_t kLargestMask = 0x3ffffff;  // the table stops growing at 2^26 buckets
constexpr uint64_t kInitialLists = 16;
constexpr uint64_t kListsBeyondDimension = 8;

InternTable internTable;
BlockLists blockLists;

void dbm_teardownInternTable() {
  delete[] internTable.buckets;
  internTable.buckets = nullptr;
}

void dbm_teardownBlockPool() {
  DbmBlock* one = blockLists.dimensionOne;
  blockLists.dimensionOne = nullptr;
  // Releasing the block unlinks it through the bucket array, so the intern table has to outlive
  // this handler.
  if (one != nullptr && --one->count == 0) dbm_releaseBlock(one);
  // Freeing the recycled blocks too keeps leak checkers quiet; nothing runs after this.
  dbm_freeAllBlocks();
  delete[] blockLists.table;
  blockLists.table = nullptr;
  blockLists.length = 0;
}

void dbm_initBlockPool() {
  blockLists.table = new DbmBlock*[kInitialLists]();
  blockLists.length = kInitialLists;
  try {
    DbmBlock* one = dbm_allocateBlock(1);
    one->info = 1;
    // This reference belongs to blockLists.dimensionOne; callers add and drop their own on top of
    // it.
    one->count = 1;
    one->matrix()[0] = RAW_ZERO_WEAK;
    dbm_internBlock(one);
    blockLists.dimensionOne = one;
  } catch (...) {
    delete[] blockLists.table;
    blockLists.table = nullptr;
    blockLists.length = 0;
    throw;
  }
}

void teardownHeaderPool() { pool_teardown(dbm::federationHeaderPool); }
void teardownNodePool() { pool_teardown(dbm::memberNodePool); }

struct ZoneMemoryStartup {
  ZoneMemoryStartup() { zoneMemoryInit(); }
};
// Zones may be built by other static initialisers; this one runs before all of them.
__attribute__((init_priority(101))) ZoneMemoryStartup zoneMemoryStartup;

}  // namespace

void zoneMemoryInit() {
  if (internTable.buckets != nullptr) return;
  internTable = InternTable{0, kInitialBuckets - 1, 0, true, new DbmBlock*[kInitialBuckets]()};
  std::atexit(dbm_teardownInternTable);
  dbm_initBlockPool();
  std::atexit(dbm_teardownBlockPool);
  // The pools start without chunks; only their exit handlers are registered here, after the
  // block lists', so that they run first at exit.
  std::atexit(teardownHeaderPool);
  std::atexit(teardownNodePool);
}

DbmBlock* dbm_allocateBlock(uint32_t n) {
  // A dimension past the table goes to the heap; the table grows only when such a block is
  // recycled.
  if (n < blockLists.length && blockLists.table[n] != nullptr) {
    DbmBlock* block = blockLists.table[n];
    blockLists.table[n] = block->next;
    return block;
  }
  const size_t bytes = sizeof(DbmBlock) + sizeof(dbm::raw_bound_t) * size_t{n} * n;
  return static_cast<DbmBlock*>(::operator new(bytes));
}

void dbm_recycleBlock(DbmBlock* block) {
  const uint32_t n = block->info & dbm::kBlockDimensionMask;
  if (n >= blockLists.length) {
    // With 16 lists and n = 20 the new table has 28, for dimensions 0 to 27. The old table is kept
    // until the new one is allocated, so a throwing new leaves the lists intact.
    const uint64_t length = n + kListsBeyondDimension;
    auto* grown = new DbmBlock*[length]();
    for (uint64_t k = 0; k < blockLists.length; ++k) grown[k] = blockLists.table[k];
    delete[] blockLists.table;
    blockLists.table = grown;
    blockLists.length = length;
  }
  block->next = blockLists.table[n];
  blockLists.table[n] = block;
}

// link holds the address of the pointer to this block, either a bucket head or the predecessor's
// next, so removal needs no chain walk. Moving the bucket array therefore means rewriting the link
// of each chain head.
void dbm_unlinkBlock(DbmBlock* block) {
  *block->link = block->next;
  if (block->next != nullptr) block->next->link = block->link;
  --internTable.count;
  block->info &= ~dbm::kBlockInterned;
}

void dbm_releaseBlock(DbmBlock* block) {
  // Unlinking comes first because recycling overwrites next, which the chain still needs.
  if (block->isInterned()) dbm_unlinkBlock(block);
  dbm_recycleBlock(block);
}

void dbm_internBlock(DbmBlock*& block) {
  DbmBlock* b = block;
  if (b->isInterned()) return;
  const uint32_t n = b->dimension();
  const size_t entries = size_t{n} * n;
  const auto hash =
      static_cast<uint32_t>(hashBytes(b->matrix(), sizeof(dbm::raw_bound_t) * entries, 0));
  // With hash bits and flag set before the search, one comparison of info covers dimension and
  // hash together, and the matrices are compared only when it succeeds.
  b->info = (hash & dbm::kBlockHashBits) | (b->info & ~dbm::kBlockHashBits) | dbm::kBlockInterned;
  DbmBlock** bucket = &internTable.buckets[hash & internTable.mask];
  for (DbmBlock* s = *bucket; s != nullptr; s = s->next) {
    if (s->info == b->info && base_equalWords(s->matrix(), b->matrix(), entries)) {
      ++s->count;
      block = s;
      // b never entered a chain, so its link is not valid. Other holders may keep b alive, and
      // their later release must not try to unlink it.
      b->info &= ~dbm::kBlockInterned;
      if (--b->count == 0) dbm_recycleBlock(b);  // never linked, nothing to unlink
      return;
    }
  }
  b->link = bucket;
  b->next = *bucket;
  if (b->next != nullptr) b->next->link = &b->next;
  *bucket = b;
  ++internTable.count;
  // With shift 0 and 32768 buckets, the first doubling comes when the 32768th block enters, as
  // 32768 > 32767.
  if (internTable.count > (internTable.mask >> internTable.shift) && internTable.growable) {
    base_doubleBucketsLinked(internTable.buckets, internTable.mask);
    internTable.growable = internTable.mask < kLargestMask;
  }
}

void dbm_freeAllBlocks() {
  for (uint64_t n = 0; n < blockLists.length; ++n) {
    for (DbmBlock* block = blockLists.table[n]; block != nullptr;) {
      // The successor is read before the block holding it is freed.
      DbmBlock* following = block->next;
      ::operator delete(block);
      block = following;
    }
    blockLists.table[n] = nullptr;
  }
}

DbmBlock* dbm_sharedDimensionOneBlock() { return blockLists.dimensionOne; }

dbm::ZoneMemoryStats dbm_zoneMemoryStats() {
  return {internTable.count, internTable.mask + 1, blockLists.length};
}

void pool_refill(dbm::RecordPool& pool) {
  // A chunk is a link word followed by chunkSize records.
  auto* chunk =
      static_cast<char*>(::operator new(sizeof(void*) + pool.recordBytes * pool.chunkSize));
  *reinterpret_cast<void**>(chunk) = pool.chunks;
  pool.chunks = chunk;
  char* first = chunk + sizeof(void*);
  for (uint32_t k = 0; k < pool.chunkSize; ++k) {
    char* record = first + k * pool.recordBytes;
    *reinterpret_cast<void**>(record) =
        k + 1 < pool.chunkSize ? record + pool.recordBytes : nullptr;
  }
  // This replaces the free list instead of extending it, so records still on the old list would be
  // lost until teardown.
  pool.freeList = first;
}

void pool_teardown(dbm::RecordPool& pool) {
  void* chunk = pool.chunks;
  pool.chunks = nullptr;
  pool.freeList = nullptr;
  while (chunk != nullptr) {
    void* older = *static_cast<void**>(chunk);
    ::operator delete(chunk);
    chunk = older;
  }
}
