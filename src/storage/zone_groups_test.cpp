#include "storage/zone_groups.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using storage::ZoneGroups;

// Entries are plain hash-table elements; the group is told apart by its first entry's tag.
struct TaggedEntry : IntrusiveHashTable::Element {
  int tag = 0;
};

std::vector<int> tagsOf(const ZoneGroups::Group* group) {
  std::vector<int> tags;
  for (uint32_t i = 0; i < group->size; ++i) {
    tags.push_back(static_cast<const TaggedEntry*>(group->members()[i].entry)->tag);
  }
  return tags;
}

// Two groups share one hash; each grows through several reallocations, loses members in the
// middle one by one and by predicate, and goes with its last member. Sketches travel with their
// entries.
TEST(ZoneGroups, KeepsOrderThroughGrowthAndErasure) {
  ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
  ZoneGroups groups(allocator.get());
  std::vector<TaggedEntry> entries(80);
  constexpr uint32_t kHash = 0xABCD1234;
  auto groupOf = [&](int parity) {
    return groups.find(kHash, [&](const ZoneGroups::Group& g) {
      return static_cast<const TaggedEntry*>(g.members()[0].entry)->tag % 2 == parity;
    });
  };
  for (int i = 0; i < 80; ++i) {
    entries[i].tag = i;
    ZoneGroups::Member member{};
    member.sketch.lanes[0] = static_cast<int8_t>(i);
    member.entry = &entries[i];
    groups.add(groupOf(i % 2), kHash, member);
  }
  ASSERT_EQ(groups.size(), 2u);
  ZoneGroups::Group* even = groupOf(0);
  ASSERT_NE(even, nullptr);
  ASSERT_EQ(even->size, 40u);
  for (uint32_t i = 0; i < even->size; ++i) {
    EXPECT_EQ(even->members()[i].sketch.lanes[0], static_cast<int8_t>(2 * i));
  }
  groups.erase(even, 3);  // tag 6
  groups.erase(even, 0);  // tag 0
  groups.eraseIf([](const ZoneGroups::Member& m) {
    return static_cast<const TaggedEntry*>(m.entry)->tag % 4 == 0 ||
           static_cast<const TaggedEntry*>(m.entry)->tag > 20;
  });
  EXPECT_EQ(tagsOf(groupOf(0)), (std::vector<int>{2, 10, 14, 18}));
  EXPECT_EQ(tagsOf(groupOf(1)), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
  ZoneGroups::Group* odd = groupOf(1);
  while (odd != nullptr) {
    groups.erase(odd, odd->size - 1);
    odd = groupOf(1);
  }
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.find(kHash + 1, [](const ZoneGroups::Group&) { return true; }), nullptr);
}

}  // namespace
