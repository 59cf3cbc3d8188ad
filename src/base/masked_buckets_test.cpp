/*
 * Builds small bucket arrays by hand, doubles them and walks the chains to see that no element was
 * lost and that each sits in the bucket its low hash bits select. Doubling frees the array it is
 * given and changes both pointer and mask, so a test passes the same two variables from call to
 * call and deletes only the array it holds last. The elements belong to a vector or the stack; the
 * chains merely point to them.
 */
#include "base/masked_buckets.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Plain {
  Plain* next = nullptr;
  uint32_t hash = 0;
};

struct Linked {
  Linked* next = nullptr;
  Linked** link = nullptr;
  uint32_t info = 0;
};

template <class T>
T** newBuckets(uint32_t mask) {
  // The empty parentheses null the slots; insertions and walks rely on this to find the end of a
  // chain.
  return new T*[uint64_t{mask} + 1]();
}

void insertLinked(Linked** buckets, uint32_t mask, Linked* element) {
  Linked*& head = buckets[element->info & mask];
  element->next = head;
  element->link = &head;
  // This must come before head is overwritten, since head then names the new element.
  if (head != nullptr) head->link = &element->next;
  head = element;
}

TEST(MaskedBuckets, DoubleBucketsSplitsByTheOldCountBit) {
  std::mt19937 random(11);
  std::vector<Plain> elements(4000);
  uint32_t mask = 15;
  Plain** buckets = newBuckets<Plain>(mask);
  for (Plain& e : elements) {
    e.hash = random();
    Plain*& head = buckets[e.hash & mask];
    e.next = head;
    head = &e;
  }
  for (int doubling = 0; doubling < 5; ++doubling) {
    base_doubleBuckets(buckets, mask);
    ASSERT_EQ(mask, (16U << (doubling + 1)) - 1);
    size_t found = 0;
    for (uint64_t i = 0; i <= mask; ++i) {
      for (Plain* e = buckets[i]; e != nullptr; e = e->next) {
        ASSERT_EQ(e->hash & mask, i);
        ++found;
      }
    }
    // The bucket check alone would still pass if an element had vanished; the count would not.
    ASSERT_EQ(found, elements.size());
  }
  delete[] buckets;
}

TEST(MaskedBuckets, DoubleBucketsLinkedKeepsBackLinks) {
  std::mt19937 random(12);
  std::vector<Linked> elements(4000);
  uint32_t mask = 31;
  Linked** buckets = newBuckets<Linked>(mask);
  for (Linked& e : elements) {
    e.info = random();
    insertLinked(buckets, mask, &e);
  }
  for (int doubling = 0; doubling < 4; ++doubling) {
    base_doubleBucketsLinked(buckets, mask);
    size_t found = 0;
    for (uint64_t i = 0; i <= mask; ++i) {
      // A back link left pointing into the freed array would differ from this slot of the new one.
      Linked** expectedLink = &buckets[i];
      for (Linked* e = buckets[i]; e != nullptr; e = e->next) {
        ASSERT_EQ(e->info & mask, i);
        ASSERT_EQ(e->link, expectedLink);
        ASSERT_EQ(*e->link, e);
        expectedLink = &e->next;
        ++found;
      }
    }
    ASSERT_EQ(found, elements.size());
  }
  // Unlinking through the back link still works after the doublings.
  Linked& victim = elements[17];
  *victim.link = victim.next;
  if (victim.next != nullptr) victim.next->link = victim.link;
  size_t remaining = 0;
  for (uint64_t i = 0; i <= mask; ++i) {
    for (Linked* e = buckets[i]; e != nullptr; e = e->next) {
      ASSERT_NE(e, &victim);
      ++remaining;
    }
  }
  EXPECT_EQ(remaining, elements.size() - 1);
  delete[] buckets;
}

TEST(MaskedBuckets, ChainOrderReversesWithinANewBucket) {
  uint32_t mask = 0;
  Plain** buckets = newBuckets<Plain>(mask);
  Plain a, b, c;
  a.hash = 0;
  b.hash = 2;
  c.hash = 1;
  // Chain a -> b -> c in bucket 0.
  a.next = &b;
  b.next = &c;
  buckets[0] = &a;
  // The old count is 1, so bit 0 decides: a (0) goes to bucket 0, b (2) in front of it, c (1) to
  // bucket 1.
  base_doubleBuckets(buckets, mask);
  EXPECT_EQ(mask, 1U);
  EXPECT_EQ(buckets[0], &b);
  EXPECT_EQ(b.next, &a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(buckets[1], &c);
  delete[] buckets;
}

}  // namespace
