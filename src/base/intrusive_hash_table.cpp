/*
 * Implements a hash table that threads caller-owned elements into singly linked bucket chains. The
 * stored hash alone places an element, so it must not change while the element is linked.
 * Insertion triggers doubling once the limit is passed, and the iterator walks the bucket array
 * with one element taken in advance.
 */
#include "base/intrusive_hash_table.h"

#include <cassert>
#include <stdexcept>
#include <utility>

IntrusiveHashTable::IntrusiveHashTable(int bits) {
  if (bits < 1 || bits > 32) throw std::invalid_argument("IntrusiveHashTable: bits out of range");
  // The 64-bit count is needed for bits = 32, where 2^32 buckets go with shift 0.
  numBuckets = uint64_t{1} << bits;
  growThreshold = numBuckets * 2;
  hashShift = 32 - bits;
  bucketHeads = std::make_unique<Element*[]>(numBuckets);
}

void IntrusiveHashTable::insert(Element* element) {
  Element*& head = bucketHeads[bucketOf(element->hash)];
  element->next = head;
  head = element;
  if (++count > growThreshold) grow();
}

void IntrusiveHashTable::remove(Element* element) {
  // Walking the links rather than the elements lets one assignment unlink both a chain's head and
  // a later element.
  Element** link = &bucketHeads[bucketOf(element->hash)];
  while (*link != element) {
    assert(*link != nullptr && "removed element is not in the table");
    link = &(*link)->next;
  }
  *link = element->next;
  element->next = nullptr;
  --count;
}

void IntrusiveHashTable::grow() {
  // At shift 0 every hash bit already selects a bucket: there is no bit left to split by.
  if (hashShift == 0) return;
  const int newShift = hashShift - 1;
  const uint64_t newCount = numBuckets * 2;
  // Each new bucket is set just before its chain is built, so the array is written once.
  auto newBuckets = std::make_unique_for_overwrite<Element*[]>(newCount);
  for (uint64_t i = 0; i < numBuckets; ++i) {
    newBuckets[2 * i] = nullptr;
    newBuckets[2 * i + 1] = nullptr;
    Element* element = bucketHeads[i];
    while (element != nullptr) {
      // The successor must be read before the relinking below overwrites next.
      Element* following = element->next;
      // Old bucket i splits into 2i and 2i + 1 by the highest hash bit not used so far. Going from
      // shift 31 to 30, hash 0x40000000 moves from bucket 0 to bucket 1.
      Element*& head = newBuckets[2 * i + ((element->hash >> newShift) & 1U)];
      element->next = head;
      head = element;
      element = following;
    }
  }
  bucketHeads = std::move(newBuckets);
  numBuckets = newCount;
  growThreshold *= 2;
  hashShift = newShift;
}

void IntrusiveHashTable::clear() {
  for (uint64_t i = 0; i < numBuckets; ++i) bucketHeads[i] = nullptr;
  count = 0;
}

IntrusiveHashTable::Element* IntrusiveHashTable::takeBucket(uint64_t index) {
  Element* chain = bucketHeads[index];
  bucketHeads[index] = nullptr;
  // Counting the detached chain keeps size() right, at a cost linear in its length.
  for (const Element* e = chain; e != nullptr; e = e->next) --count;
  return chain;
}

IntrusiveHashTable::Iterator::Iterator(const IntrusiveHashTable& hashTable)
    : table(&hashTable), bucketCount(hashTable.numBuckets) {
  advanceToNonEmptyBucket();
}

void IntrusiveHashTable::Iterator::advanceToNonEmptyBucket() {
  current = nullptr;
  while (nextBucket < bucketCount) {
    current = table->bucketHeads[nextBucket++];
    if (current != nullptr) return;
  }
}

bool IntrusiveHashTable::Iterator::next(Element*& out) {
  if (current == nullptr) return false;
  // Moving on before returning means the element handed out is not read again by later calls.
  out = current;
  current = current->next;
  if (current == nullptr) advanceToNonEmptyBucket();
  return true;
}
