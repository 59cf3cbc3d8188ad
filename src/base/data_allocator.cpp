/*
 * Serves small blocks from large pools and takes them back by size. A request tries the free list
 * of its exact size in 64-bit words, then the space between nextFree and poolEnd, and last a new
 * pool. A returned block either moves nextFree back or joins its list, whose links live inside the
 * free blocks. Pools are chained through their headers, which reset(), owns() and the counters
 * walk. Nothing here locks, so threads sharing an allocator must serialise their calls.
 */
#include "base/data_allocator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace base {

namespace {

// Compares addresses as integers, because ordering pointers into separate allocations with < has
// no specified result. The end is exclusive.
bool within(const void* address, const void* first, const void* end) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  return reinterpret_cast<uintptr_t>(first) <= a && a < reinterpret_cast<uintptr_t>(end);
}

}  // namespace

DataAllocator::DataAllocator()
    : freeLists(new FreeBlock*[kInitialFreeLists]()),
      freeListArrayLength(kInitialFreeLists),
      currentPool(nullptr) {
  // The destructor does not run when a constructor throws, so the list array has to be freed here.
  try {
    currentPool = newPool(nullptr, kFirstPoolWords);
  } catch (...) {
    delete[] freeLists;
    throw;
  }
  nextFree = firstWord(currentPool);
  poolEnd = firstWord(currentPool) + kFirstPoolWords;
}

DataAllocator::~DataAllocator() {
  for (Pool* pool = currentPool; pool != nullptr;) {
    Pool* older = pool->older;
    deletePool(pool);
    pool = older;
  }
  delete[] freeLists;
}

DataAllocator::Pool* DataAllocator::newPool(Pool* older, size_t words) {
  static_assert(sizeof(Pool) % sizeof(uint64_t) == 0, "a pool's words stay 8-byte aligned");
  auto* pool = static_cast<Pool*>(::operator new(sizeof(Pool) + words * sizeof(uint64_t)));
  pool->older = older;
  pool->words = words;
  return pool;
}

void DataAllocator::deletePool(Pool* pool) { ::operator delete(pool); }

uint32_t* DataAllocator::allocate(size_t n) {
  if (n == 0) return nullptr;
  // Tested before rounding, so n + 1 in blockWords cannot overflow.
  if (n > kMaxRequestWords) throw std::bad_alloc();
  const size_t k = blockWords(n);
  if (k < freeListArrayLength && freeLists[k] != nullptr) {
    FreeBlock* block = freeLists[k];
    freeLists[k] = block->next;
    return reinterpret_cast<uint32_t*>(block);
  }
  uint64_t* block;
  if (k <= currentPoolRest()) {
    block = nextFree;
  } else {
    block = startNewPool(k);
  }
  nextFree = block + k;
  return reinterpret_cast<uint32_t*>(block);
}

// The rest of the current pool is too small for a request of k words: it is offered to later
// requests of exactly its size, and a fresh pool becomes current, twice the size of the one before
// (at most kPoolWords) or k words if that is more. Returns the new pool's first word.
uint64_t* DataAllocator::startNewPool(size_t k) {
  // With a 4096-word pool current, k = 20 gives 8192 words and k = 20480 gives 20480.
  const size_t words = std::max(std::min(2 * currentPool->words, kPoolWords), k);
  Pool* pool = newPool(currentPool, words);
  const size_t rest = currentPoolRest();
  if (rest > 0) {
    try {
      // The new pool is not linked in yet, so if growing the list array throws, deleting that pool
      // leaves the allocator as it was.
      pushFree(nextFree, rest);
    } catch (...) {
      deletePool(pool);
      throw;
    }
  }
  currentPool = pool;
  nextFree = firstWord(pool);
  poolEnd = firstWord(pool) + words;
  return nextFree;
}

void DataAllocator::deallocate(uint32_t* block, size_t n) {
  if (n == 0) return;
  const size_t k = blockWords(n);
  auto* words = reinterpret_cast<uint64_t*>(block);
  // A block at the end of an older pool cannot match nextFree, because a pool header lies before
  // the current pool's words.
  if (words + k == nextFree) {
    nextFree = words;
    return;
  }
  pushFree(words, k);
}

void DataAllocator::pushFree(uint64_t* block, size_t k) {
  // Must come first: it can throw or replace the array, and the link written below overwrites the
  // block's first word.
  ensureFreeList(k);
  auto* free = reinterpret_cast<FreeBlock*>(block);
  free->next = freeLists[k];
  freeLists[k] = free;
}

void DataAllocator::ensureFreeList(size_t k) {
  if (k < freeListArrayLength) return;
  // k = 300 gives 308 lists, so slightly larger sizes need no further growth.
  const size_t length = k + 8;
  auto* lists = new FreeBlock*[length]();
  std::memcpy(lists, freeLists, freeListArrayLength * sizeof(FreeBlock*));
  delete[] freeLists;
  freeLists = lists;
  freeListArrayLength = length;
}

void DataAllocator::reset() {
  for (Pool* pool = currentPool->older; pool != nullptr;) {
    Pool* older = pool->older;
    deletePool(pool);
    pool = older;
  }
  currentPool->older = nullptr;
  nextFree = firstWord(currentPool);
  // The lists may still link blocks in the pools just deleted. The array itself keeps its grown
  // length.
  for (size_t k = 0; k < freeListArrayLength; ++k) freeLists[k] = nullptr;
}

bool DataAllocator::owns(const void* block, size_t k) const {
  // Only the current pool has a known bump position; the unused rest of an older pool was put on a
  // free list instead.
  bool inPool = within(block, firstWord(currentPool), nextFree);
  for (const Pool* pool = currentPool->older; !inPool && pool != nullptr; pool = pool->older) {
    inPool = within(block, firstWord(pool), firstWord(pool) + pool->words);
  }
  return inPool && !onFreeList(block, k);
}

bool DataAllocator::onFreeList(const void* block, size_t k) const {
  if (k >= freeListArrayLength) return false;
  for (const FreeBlock* free = freeLists[k]; free != nullptr; free = free->next) {
    if (free == block) return true;
  }
  return false;
}

uint32_t* DataAllocator::allocateCallback(size_t n, void* allocator) {
  // The void pointer must have been made from a DataAllocator*, not from an Object*, for this cast
  // to be valid.
  return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void DataAllocator::deallocateCallback(uint32_t* block, size_t n, void* allocator) {
  static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

size_t DataAllocator::poolCount() const {
  size_t count = 0;
  for (const Pool* pool = currentPool; pool != nullptr; pool = pool->older) ++count;
  return count;
}

size_t DataAllocator::poolWords() const {
  size_t words = 0;
  for (const Pool* pool = currentPool; pool != nullptr; pool = pool->older) words += pool->words;
  return words;
}

size_t DataAllocator::freeBlocks(size_t k) const {
  size_t count = 0;
  if (k < freeListArrayLength) {
    for (const FreeBlock* free = freeLists[k]; free != nullptr; free = free->next) ++count;
  }
  return count;
}

}  // namespace base
