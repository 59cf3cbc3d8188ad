#pragma once
// The first large blocks of the state stores, kept for the next store instead of freed.
//
// Every query builds its stores anew, and a store allocates its first table of chain heads
// (65536 of them, 512 KiB) or its first arena of zone groups (256 KiB) with its first entry and
// frees them with the store. Blocks of that size are mapped and unmapped by the allocator (the
// sanitizers' allocator does so every time), which costs page faults and TLB flushes per query
// for memory that the next query takes again at the same size. A shelf keeps a few freed blocks
// of the first size and hands them out again; blocks of any other size (a grown table or arena)
// are allocated and freed as before. While a block lies on a shelf, AddressSanitizer sees it as
// freed memory.
//
//   buckets = base::BucketShelf<Entry*, kInitialMask + 1>::take();     // all nullptr
//   base::BucketShelf<Entry*, kInitialMask + 1>::giveBack(buckets, tableMask + 1);

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sanitizer/asan_interface.h>

namespace base {

// A few freed blocks of `Bytes` bytes, one process-wide set per instantiation.
template <std::size_t Bytes, class Tag>
class ShelfSlots {
 public:
  // A kept block, or nullptr when none is kept.
  static void* take() {
    Slots& slots = instance();
    const std::lock_guard lock(slots.guard);
    if (slots.kept == 0) return nullptr;
    void* block = slots.blocks[--slots.kept];
    ASAN_UNPOISON_MEMORY_REGION(block, Bytes);
    return block;
  }
  // Keeps the block unless the shelf is full; returns whether it did.
  static bool keep(void* block) {
    Slots& slots = instance();
    const std::lock_guard lock(slots.guard);
    if (slots.kept == kShelved) return false;
    ASAN_POISON_MEMORY_REGION(block, Bytes);
    slots.blocks[slots.kept++] = block;
    return true;
  }

 private:
  // A query holds a handful of stores at once; more kept blocks would only hold memory.
  static constexpr std::size_t kShelved = 4;

  struct Slots {
    std::mutex guard;
    std::array<void*, kShelved> blocks{};
    std::size_t kept = 0;
  };

  // Never destroyed: a store that outlives the static objects still gives its block back.
  static Slots& instance() {
    static Slots* const slots = new Slots;
    return *slots;
  }
};

// Bucket arrays of `Count` heads, allocated with new[]: what a grown table frees with delete[].
template <class Head, std::size_t Count>
class BucketShelf {
 public:
  // An array of Count null heads.
  static Head* take() {
    if (void* kept = Slots::take()) {
      // One memset rather than a loop over the heads: null heads are all zero bits.
      std::memset(kept, 0, Count * sizeof(Head));
      return static_cast<Head*>(kept);
    }
    return new Head[Count]();
  }
  // Frees an array of `count` heads from take() or new[], or keeps it when it has Count heads.
  static void giveBack(Head* buckets, std::size_t count) {
    if (buckets == nullptr || (count == Count && Slots::keep(buckets))) return;
    delete[] buckets;
  }

 private:
  using Slots = ShelfSlots<Count * sizeof(Head), BucketShelf>;
};

// Blocks of `Bytes` bytes from malloc, uninitialised: what realloc grows and free frees.
template <std::size_t Bytes>
class MallocShelf {
 public:
  static void* take() {
    if (void* kept = Slots::take()) return kept;
    void* block = std::malloc(Bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  // Frees a block of `bytes` bytes from take(), malloc or realloc, or keeps it when it has Bytes.
  static void giveBack(void* block, std::size_t bytes) {
    if (block == nullptr || (bytes == Bytes && Slots::keep(block))) return;
    std::free(block);
  }

 private:
  using Slots = ShelfSlots<Bytes, MallocShelf>;
};

}  // namespace base
