#pragma once
// Doubling of masked bucket arrays: the hash tables that pick a bucket by hash & mask.
//
// The DBM intern table and the state stores keep their own bucket arrays (mask + 1 chain heads,
// allocated with new[]) and decide themselves when to grow; these two routines do the doubling.
// The old bucket count c = mask + 1 is a power of two; every element of old chain i moves to new
// chain i or i + c by the bit c of its 32-bit hash word, without recomputing any hash. Moved
// elements land at the head of their new chain, so the order within a chain reverses.
//
// Two element layouts, both with the next link first:
//   plain:  struct Entry  { Entry* next; uint32_t hash; ... };
//   linked: struct Block  { Block* next; Block** link; uint32_t info; ... };
// In the linked layout `link` is the address of the pointer that points to the element (a bucket
// slot or the previous element's next field); the doubling keeps these back links correct. The
// bit of `info` that the old bucket count selects must be a hash bit.
//
//   if (++count > mask) base_doubleBucketsLinked(buckets, mask);   // mask 0x7fff -> 0xffff

#include <concepts>
#include <cstdint>
#include <memory>

namespace base {

template <class T>
concept PlainChained = requires(T element) {
  { element.next } -> std::same_as<T*&>;
  { element.hash } -> std::convertible_to<uint32_t>;
};

template <class T>
concept LinkedChained = requires(T element) {
  { element.next } -> std::same_as<T*&>;
  { element.link } -> std::same_as<T**&>;
  { element.info } -> std::convertible_to<uint32_t>;
};

}  // namespace base

// Doubles a plain-layout bucket array: mask becomes 2 * (mask + 1) - 1; the old array is deleted[].
template <base::PlainChained T>
void base_doubleBuckets(T**& buckets, uint32_t& mask) {
  const uint64_t oldCount = uint64_t{mask} + 1;
  // Each new bucket is set just before its chain is built, so the array is written once.
  auto grown = std::make_unique_for_overwrite<T*[]>(2 * oldCount);
  for (uint64_t i = 0; i < oldCount; ++i) {
    grown[i] = nullptr;
    grown[i + oldCount] = nullptr;
    for (T* element = buckets[i]; element != nullptr;) {
      T* following = element->next;
      T*& head = grown[i + (oldCount & element->hash)];
      element->next = head;
      head = element;
      element = following;
    }
  }
  delete[] buckets;
  buckets = grown.release();
  mask = static_cast<uint32_t>(2 * oldCount - 1);
}

// Doubles a linked-layout bucket array and repairs every back link.
template <base::LinkedChained T>
void base_doubleBucketsLinked(T**& buckets, uint32_t& mask) {
  const uint64_t oldCount = uint64_t{mask} + 1;
  // Each new bucket is set just before its chain is built, so the array is written once.
  auto grown = std::make_unique_for_overwrite<T*[]>(2 * oldCount);
  for (uint64_t i = 0; i < oldCount; ++i) {
    grown[i] = nullptr;
    grown[i + oldCount] = nullptr;
    for (T* element = buckets[i]; element != nullptr;) {
      T* following = element->next;
      T*& head = grown[i + (oldCount & element->info)];
      element->next = head;
      element->link = &head;
      if (head != nullptr) head->link = &element->next;
      head = element;
      element = following;
    }
  }
  delete[] buckets;
  buckets = grown.release();
  mask = static_cast<uint32_t>(2 * oldCount - 1);
}
