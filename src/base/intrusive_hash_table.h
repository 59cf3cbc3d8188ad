#pragma once
// IntrusiveHashTable: a chained hash table whose elements carry their own link and hash.
//
// Elements are records that begin with an IntrusiveHashTable::Element header {next, hash}; the rest
// of the record belongs to the user. The table only links them: it never allocates, copies or frees
// an element, and it does not detect duplicates (callers look up first). The bucket of a 32-bit
// hash h is its top bits, h >> shift(). The bucket count is a power of two and the table doubles
// when the element count exceeds twice the bucket count, so chains average at most two elements.
// Doubling relinks every element in one pass without recomputing any hash; the table never shrinks.
//
//   struct Entry : IntrusiveHashTable::Element { State* state; };
//   IntrusiveHashTable table;                        // 4096 buckets
//   entry->hash = static_cast<uint32_t>(hashBytes(key, size, 0));
//   for (auto* e = table.bucket(table.bucketOf(entry->hash)); e; e = e->next) ... // lookup
//   table.insert(entry);

#include <cstddef>
#include <cstdint>
#include <memory>

class IntrusiveHashTable {
 public:
  struct Element {
    Element* next = nullptr;
    uint32_t hash = 0;
  };

  // Visits every element once, bucket by bucket. The element handed out may be unlinked or freed
  // before the next call (its successor is taken first); elements behind it must stay.
  class Iterator {
   public:
    explicit Iterator(const IntrusiveHashTable& hashTable);
    // False when no element is left; otherwise stores the current element in out and advances.
    bool next(Element*& out);

   private:
    void advanceToNonEmptyBucket();

    const IntrusiveHashTable* table;
    uint64_t nextBucket = 0;
    uint64_t bucketCount;
    Element* current = nullptr;
  };

  // 4096 empty buckets.
  IntrusiveHashTable() : IntrusiveHashTable(12) {}
  // 2^bits empty buckets; bits in 1..32.
  explicit IntrusiveHashTable(int bits);
  IntrusiveHashTable(const IntrusiveHashTable&) = delete;
  IntrusiveHashTable& operator=(const IntrusiveHashTable&) = delete;
  // Frees the bucket array only; the elements are the caller's.
  ~IntrusiveHashTable() = default;

  // Pushes the element (its hash set) at the head of its bucket; grows when the count exceeds the
  // grow limit.
  void insert(Element* element);
  // Unlinks an element that is in the table and clears its next link.
  void remove(Element* element);
  // Doubles the bucket count, splitting each chain by the next hash bit.
  void grow();
  // Empties every bucket; the elements are left as they are.
  void clear();
  // Detaches and returns the whole chain of one bucket (null if empty).
  Element* takeBucket(uint64_t index);

  uint64_t bucketOf(uint32_t hash) const { return hash >> hashShift; }
  Element* bucket(uint64_t index) const { return bucketHeads[index]; }
  Element* const* buckets() const { return bucketHeads.get(); }
  uint64_t bucketCount() const { return numBuckets; }
  uint64_t growLimit() const { return growThreshold; }
  int shift() const { return hashShift; }
  uint64_t size() const { return count; }

 private:
  std::unique_ptr<Element*[]> bucketHeads;
  uint64_t numBuckets;
  uint64_t growThreshold;
  int hashShift;
  uint64_t count = 0;
};
