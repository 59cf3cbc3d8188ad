#pragma once
// Zone memory: the DBM blocks behind shared zones, their per-dimension free lists and the DBM
// intern table that lets equal zones share one block.
//
// A block is one heap record: links for a free list or an intern-table chain, an information
// word (dimension, stored hash bits, interned flag), a reference count, then the n * n matrix.
// A block with count 1 that is not interned is private and may change in place; a shared block
// (count above 1) never changes. Blocks never go back to the heap while the process runs: a block
// whose count drops to 0 is unlinked from the intern table and pushed on the free list of its
// dimension. Everything here is process-wide and unsynchronised, set up by one static initialiser
// that runs before any other (zoneMemoryInit).
//
//   dbm::DbmBlock* b = dbm_allocateBlock(3);
//   b->info = 3;                    // dimension, not interned
//   b->count = 1;
//   dbm_init(b->matrix(), 3);
//   dbm_internBlock(b);             // b may now point to an older, equal block
//   if (--b->count == 0) dbm_releaseBlock(b);

#include <cstddef>
#include <cstdint>

#include "zones/bound.h"

namespace dbm {

inline constexpr uint32_t kBlockDimensionMask = 0x7fff;
inline constexpr uint32_t kBlockHashBits = 0x7fff8000;
inline constexpr uint32_t kBlockInterned = 0x80000000;

struct DbmBlock {
  DbmBlock* next;   // free list or intern-table chain
  DbmBlock** link;  // the pointer that points to this block in its chain (while interned)
  uint32_t info;    // bits 0-14 dimension, 15-30 hash bits (interned), 31 interned
  uint32_t count;   // handles and member nodes holding the block

  uint32_t dimension() const { return info & kBlockDimensionMask; }
  bool isInterned() const { return (info & kBlockInterned) != 0; }
  raw_bound_t* matrix() { return reinterpret_cast<raw_bound_t*>(this + 1); }
  const raw_bound_t* matrix() const { return reinterpret_cast<const raw_bound_t*>(this + 1); }
};
static_assert(sizeof(DbmBlock) % alignof(raw_bound_t) == 0, "the matrix follows the fields");

// A pool of fixed-size records handed out from chunks of chunkSize records and recycled through
// a free list linked by each record's first word. Chunks live until exit.
struct RecordPool {
  size_t recordBytes;
  uint32_t chunkSize;
  void* chunks;    // newest chunk first, linked through each chunk's first word
  void* freeList;  // free records, linked through their first word
};

// Record sizes of the federation pools: a header {member count (64 bits), first member node,
// reference count, dimension} and a member node {next node, dbm_t}.
inline constexpr size_t kFederationHeaderBytes = 24;
inline constexpr size_t kMemberNodeBytes = 16;
extern RecordPool federationHeaderPool;  // chunks of 200
extern RecordPool memberNodePool;        // chunks of 600

// Figures of the intern table and the free lists, for statistics and tests.
struct ZoneMemoryStats {
  uint64_t internedBlocks;
  uint32_t internBuckets;
  uint64_t freeListTableLength;
};

}  // namespace dbm

// Sets up the intern table, then the free lists with the shared dimension-1 block; each
// registers its exit handler. Runs once, from a static initialiser of the highest priority.
void zoneMemoryInit();

// A block of dimension n, from the free list of n or else the heap; info, count and matrix are
// uninitialised. Throws std::bad_alloc when the heap is exhausted.
dbm::DbmBlock* dbm_allocateBlock(uint32_t n);
// Pushes a block on the free list of its dimension, growing the table to n + 8 lists if needed.
void dbm_recycleBlock(dbm::DbmBlock* block);
// For a block whose count reached 0: unlink it if interned, then recycle it.
void dbm_releaseBlock(dbm::DbmBlock* block);
// Removes an interned block from the intern table and clears its interned flag, so that a private
// block may change.
void dbm_unlinkBlock(dbm::DbmBlock* block);
// Hash-conses the block (count >= 1): an equal interned block takes over (its count grows, this
// block's count drops and it is recycled at 0), otherwise the block enters the table.
void dbm_internBlock(dbm::DbmBlock*& block);
// Frees every block on every free list (offered; the server never calls it).
void dbm_freeAllBlocks();
// The shared dimension-1 block (one entry, RAW_ZERO_WEAK); the caller adds its own reference.
dbm::DbmBlock* dbm_sharedDimensionOneBlock();
dbm::ZoneMemoryStats dbm_zoneMemoryStats();

// One new chunk for a pool whose free list is empty: its records are threaded in address order
// and become the free list. Throws std::bad_alloc.
void pool_refill(dbm::RecordPool& pool);
// Frees every chunk of the pool (records in use included) and empties its free list.
void pool_teardown(dbm::RecordPool& pool);
// A record from the free list, refilling the pool when it is empty.
inline void* pool_allocate(dbm::RecordPool& pool) {
  if (pool.freeList == nullptr) pool_refill(pool);
  void* record = pool.freeList;
  pool.freeList = *static_cast<void**>(record);
  return record;
}
inline void pool_release(dbm::RecordPool& pool, void* record) {
  *static_cast<void**>(record) = pool.freeList;
  pool.freeList = record;
}
