#pragma once
// base::DataAllocator: pool allocator of small blocks counted in 32-bit words.
//
// The state stores take every stored state from one allocator shared by counted references. A
// request for n 32-bit words is rounded up to k = (n + 1) / 2 64-bit words, so every block is
// 8-byte aligned; k is also the index of the exact-size free list the block returns to. Requests
// are served in constant time: a pop from free list k, or a bump of the current pool's next-free
// pointer. The first pool holds 2^12 64-bit words (32 KiB) and each new pool twice the one before,
// up to 2^22 (32 MiB), or as many as a larger request needs: a search that stores a few states
// costs a few small pools, not 32 MiB, and a large one amortises the system allocator as well.
// Pools are chained newest first; memory goes back to the system only on reset() (all pools but
// the newest) or destruction. Blocks are never split or merged, and giving back the newest block
// of the current pool simply moves next-free back.
//
//   ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
//   uint32_t* block = allocator->allocate(5);        // three 64-bit words
//   allocator->deallocate(block, 5);                  // give it back with the same size
//   dbm_encode(..., allocator.get(), &base::DataAllocator::allocateCallback);

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "base/object.h"

namespace base {

class DataAllocator : public Object {
 public:
  // 64-bit words of the first pool and of the largest pool the doubling reaches, not counting the
  // pool's header.
  static constexpr size_t kFirstPoolWords = size_t{1} << 12;
  static constexpr size_t kPoolWords = size_t{1} << 22;
  // The largest request in 32-bit words: one whole pool of the largest size.
  static constexpr size_t kMaxRequestWords = 2 * kPoolWords;
  static constexpr size_t kInitialFreeLists = 145;

  DataAllocator();
  DataAllocator(const DataAllocator&) = delete;
  DataAllocator& operator=(const DataAllocator&) = delete;
  ~DataAllocator() override;

  // A block of at least n 32-bit words, 8-byte aligned; null for n = 0. Throws std::bad_alloc when
  // the system has no memory left or n exceeds kMaxRequestWords.
  uint32_t* allocate(size_t n);
  // Gives back a block obtained from allocate(n) with the same n; nothing for n = 0.
  void deallocate(uint32_t* block, size_t n);
  // Forgets every block at once: keeps only the newest pool, empties every free list. Blocks handed
  // out before must not be used afterwards.
  void reset();
  // True if the address lies in the handed-out part of the current pool or anywhere in an older
  // pool, and is not a block on free list k (k in 64-bit words).
  bool owns(const void* block, size_t k) const;

  // The zone allocation callback pair: `allocator` is the DataAllocator.
  static uint32_t* allocateCallback(size_t n, void* allocator);
  static void deallocateCallback(uint32_t* block, size_t n, void* allocator);

  // Inspection for statistics and tests.
  size_t poolCount() const;
  // 64-bit words of all pools together.
  size_t poolWords() const;
  size_t freeListLength() const { return freeListArrayLength; }
  // Number of blocks on free list k (0 beyond the array).
  size_t freeBlocks(size_t k) const;
  // 64-bit words of the current pool not handed out yet.
  size_t currentPoolRest() const { return static_cast<size_t>(poolEnd - nextFree); }

  // Writes the pool count, the total, allocated, pool-rest and deallocated byte figures and the
  // bytes held by each free list.
  std::ostream& printStats(std::ostream& out) const;
  // The same statistics on a FILE stream, which is flushed afterwards.
  static void printStatsToFile(const DataAllocator& allocator, std::FILE* file);

 private:
  // A free block's first 64-bit word links to the next free block of its size.
  struct FreeBlock {
    FreeBlock* next;
  };
  // A pool is this header followed by its 64-bit words.
  struct Pool {
    Pool* older;
    size_t words;
  };
  static uint64_t* firstWord(Pool* pool) { return reinterpret_cast<uint64_t*>(pool + 1); }
  static const uint64_t* firstWord(const Pool* pool) {
    return reinterpret_cast<const uint64_t*>(pool + 1);
  }

  static size_t blockWords(size_t n) { return (n + 1) / 2; }
  static Pool* newPool(Pool* older, size_t words);
  static void deletePool(Pool* pool);
  uint64_t* startNewPool(size_t k);
  void pushFree(uint64_t* block, size_t k);
  void ensureFreeList(size_t k);
  bool onFreeList(const void* block, size_t k) const;

  FreeBlock** freeLists;
  size_t freeListArrayLength;
  Pool* currentPool;
  uint64_t* nextFree;
  uint64_t* poolEnd;
};

}  // namespace base
