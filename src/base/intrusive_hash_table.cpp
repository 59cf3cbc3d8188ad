#include "base/intrusive_hash_table.h"

#include <cassert>
#include <stdexcept>
#include <utility>

IntrusiveHashTable::IntrusiveHashTable(int bits) {
  if (bits < 1 || bits > 32) throw std::invalid_argument("IntrusiveHashTable: bits out of range");
  bucketCount_ = uint64_t{1} << bits;
  growLimit_ = bucketCount_ * 2;
  shift_ = 32 - bits;
  buckets_ = std::make_unique<Element*[]>(bucketCount_);
}

void IntrusiveHashTable::insert(Element* element) {
  Element*& head = buckets_[bucketOf(element->hash)];
  element->next = head;
  head = element;
  if (++count_ > growLimit_) grow();
}

void IntrusiveHashTable::remove(Element* element) {
  Element** link = &buckets_[bucketOf(element->hash)];
  while (*link != element) {
    assert(*link != nullptr && "removed element is not in the table");
    link = &(*link)->next;
  }
  *link = element->next;
  element->next = nullptr;
  --count_;
}

void IntrusiveHashTable::grow() {
  // At shift 0 every hash bit already selects a bucket: there is no bit left to split by.
  if (shift_ == 0) return;
  const int newShift = shift_ - 1;
  const uint64_t newCount = bucketCount_ * 2;
  auto newBuckets = std::make_unique<Element*[]>(newCount);
  for (uint64_t i = 0; i < bucketCount_; ++i) {
    Element* element = buckets_[i];
    while (element != nullptr) {
      Element* following = element->next;
      Element*& head = newBuckets[2 * i + ((element->hash >> newShift) & 1U)];
      element->next = head;
      head = element;
      element = following;
    }
  }
  buckets_ = std::move(newBuckets);
  bucketCount_ = newCount;
  growLimit_ *= 2;
  shift_ = newShift;
}

void IntrusiveHashTable::clear() {
  for (uint64_t i = 0; i < bucketCount_; ++i) buckets_[i] = nullptr;
  count_ = 0;
}

IntrusiveHashTable::Element* IntrusiveHashTable::takeBucket(uint64_t index) {
  Element* chain = buckets_[index];
  buckets_[index] = nullptr;
  for (const Element* e = chain; e != nullptr; e = e->next) --count_;
  return chain;
}

IntrusiveHashTable::Iterator::Iterator(const IntrusiveHashTable& table)
    : table_(&table), bucketCount_(table.bucketCount_) {
  advanceToNonEmptyBucket();
}

void IntrusiveHashTable::Iterator::advanceToNonEmptyBucket() {
  current_ = nullptr;
  while (nextBucket_ < bucketCount_) {
    current_ = table_->buckets_[nextBucket_++];
    if (current_ != nullptr) return;
  }
}

bool IntrusiveHashTable::Iterator::next(Element*& out) {
  if (current_ == nullptr) return false;
  out = current_;
  current_ = current_->next;
  if (current_ == nullptr) advanceToNonEmptyBucket();
  return true;
}
