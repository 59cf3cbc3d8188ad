#include "base/data_allocator.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace base {

namespace {

constexpr size_t kPoolBytes = sizeof(void*) + DataAllocator::kPoolWords * sizeof(uint64_t);
static_assert(sizeof(void*) == sizeof(uint64_t), "a pool's link fills one 64-bit word");

bool within(const void* address, const void* first, const void* end) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  return reinterpret_cast<uintptr_t>(first) <= a && a < reinterpret_cast<uintptr_t>(end);
}

}  // namespace

DataAllocator::DataAllocator()
    : freeLists_(new FreeBlock*[kInitialFreeLists]()),
      freeListLength_(kInitialFreeLists),
      current_(nullptr) {
  try {
    current_ = newPool(nullptr);
  } catch (...) {
    delete[] freeLists_;
    throw;
  }
  nextFree_ = firstWord(current_);
  poolEnd_ = firstWord(current_) + kPoolWords;
}

DataAllocator::~DataAllocator() {
  for (Pool* pool = current_; pool != nullptr;) {
    Pool* older = pool->older;
    deletePool(pool);
    pool = older;
  }
  delete[] freeLists_;
}

DataAllocator::Pool* DataAllocator::newPool(Pool* older) {
  auto* pool = static_cast<Pool*>(::operator new(kPoolBytes));
  pool->older = older;
  return pool;
}

void DataAllocator::deletePool(Pool* pool) { ::operator delete(pool); }

uint32_t* DataAllocator::allocate(size_t n) {
  if (n == 0) return nullptr;
  if (n > kMaxRequestWords) throw std::bad_alloc();
  const size_t k = blockWords(n);
  if (k < freeListLength_ && freeLists_[k] != nullptr) {
    FreeBlock* block = freeLists_[k];
    freeLists_[k] = block->next;
    return reinterpret_cast<uint32_t*>(block);
  }
  uint64_t* block;
  if (k <= currentPoolRest()) {
    block = nextFree_;
  } else {
    block = startNewPool();
  }
  nextFree_ = block + k;
  return reinterpret_cast<uint32_t*>(block);
}

// The rest of the current pool is too small for the request: it is offered to later requests of
// exactly its size, and a fresh pool becomes current. Returns the new pool's first word.
uint64_t* DataAllocator::startNewPool() {
  Pool* pool = newPool(current_);
  const size_t rest = currentPoolRest();
  if (rest > 0) {
    try {
      pushFree(nextFree_, rest);
    } catch (...) {
      deletePool(pool);
      throw;
    }
  }
  current_ = pool;
  nextFree_ = firstWord(pool);
  poolEnd_ = firstWord(pool) + kPoolWords;
  return nextFree_;
}

void DataAllocator::deallocate(uint32_t* block, size_t n) {
  if (n == 0) return;
  const size_t k = blockWords(n);
  auto* words = reinterpret_cast<uint64_t*>(block);
  if (words + k == nextFree_) {
    nextFree_ = words;
    return;
  }
  pushFree(words, k);
}

void DataAllocator::pushFree(uint64_t* block, size_t k) {
  ensureFreeList(k);
  auto* free = reinterpret_cast<FreeBlock*>(block);
  free->next = freeLists_[k];
  freeLists_[k] = free;
}

void DataAllocator::ensureFreeList(size_t k) {
  if (k < freeListLength_) return;
  const size_t length = k + 8;
  auto* lists = new FreeBlock*[length]();
  std::memcpy(lists, freeLists_, freeListLength_ * sizeof(FreeBlock*));
  delete[] freeLists_;
  freeLists_ = lists;
  freeListLength_ = length;
}

void DataAllocator::reset() {
  for (Pool* pool = current_->older; pool != nullptr;) {
    Pool* older = pool->older;
    deletePool(pool);
    pool = older;
  }
  current_->older = nullptr;
  nextFree_ = firstWord(current_);
  for (size_t k = 0; k < freeListLength_; ++k) freeLists_[k] = nullptr;
}

bool DataAllocator::owns(const void* block, size_t k) const {
  bool inPool = within(block, firstWord(current_), nextFree_);
  for (const Pool* pool = current_->older; !inPool && pool != nullptr; pool = pool->older) {
    inPool = within(block, firstWord(pool), firstWord(pool) + kPoolWords);
  }
  return inPool && !onFreeList(block, k);
}

bool DataAllocator::onFreeList(const void* block, size_t k) const {
  if (k >= freeListLength_) return false;
  for (const FreeBlock* free = freeLists_[k]; free != nullptr; free = free->next) {
    if (free == block) return true;
  }
  return false;
}

uint32_t* DataAllocator::allocateCallback(size_t n, void* allocator) {
  return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void DataAllocator::deallocateCallback(uint32_t* block, size_t n, void* allocator) {
  static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

size_t DataAllocator::poolCount() const {
  size_t count = 0;
  for (const Pool* pool = current_; pool != nullptr; pool = pool->older) ++count;
  return count;
}

size_t DataAllocator::freeBlocks(size_t k) const {
  size_t count = 0;
  if (k < freeListLength_) {
    for (const FreeBlock* free = freeLists_[k]; free != nullptr; free = free->next) ++count;
  }
  return count;
}

}  // namespace base
