#include "storage/zone_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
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
  ZoneGroups groups;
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
    const ZoneGroups::Part part{static_cast<storage::Handle>(i % 2), 0};
    groups.add(groupOf(i % 2), kHash, part, member);
  }
  ASSERT_EQ(groups.size(), 2u);
  ZoneGroups::Group* even = groupOf(0);
  ASSERT_NE(even, nullptr);
  ASSERT_EQ(even->size, 40u);
  for (uint32_t i = 0; i < even->size; ++i) {
    EXPECT_EQ(even->members()[i].sketch.lanes[0], static_cast<int8_t>(2 * i));
  }
  EXPECT_EQ(groups.find(kHash, ZoneGroups::Part{1, 0}), groupOf(1));
  EXPECT_EQ(groups.find(kHash, ZoneGroups::Part{0, 0}), even);
  auto any = [](const ZoneGroups::Group&) { return true; };
  EXPECT_EQ(groups.recent(any), even);
  EXPECT_EQ(groups.recent([](const ZoneGroups::Group& g) { return g.part.locations == 1; }),
            nullptr);
  groups.erase(even, kHash, 3);  // tag 6
  groups.erase(even, kHash, 0);  // tag 0
  groups.eraseIf([](const ZoneGroups::Member& m) {
    return static_cast<const TaggedEntry*>(m.entry)->tag % 4 == 0 ||
           static_cast<const TaggedEntry*>(m.entry)->tag > 20;
  });
  EXPECT_EQ(tagsOf(groupOf(0)), (std::vector<int>{2, 10, 14, 18}));
  EXPECT_EQ(tagsOf(groupOf(1)), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
  ZoneGroups::Group* odd = groupOf(1);
  while (odd != nullptr) {
    groups.erase(odd, kHash, odd->size - 1);
    odd = groupOf(1);
  }
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.recent(any), nullptr) << "the group found last is gone";
  EXPECT_EQ(groups.find(kHash, ZoneGroups::Part{1, 0}), nullptr);
  EXPECT_EQ(groups.find(kHash + 1, [](const ZoneGroups::Group&) { return true; }), nullptr);
}

// Thousands of groups, some of several members, whose hashes crowd a few home slots (and wrap
// round the end of the table) come and go in random order, through the table's and the arena's
// growth, single erasures and a sweep by predicate; after every step each live group is found by
// its part, with its members, and no gone one is.
TEST(ZoneGroups, FindsEveryLiveGroupThroughGrowthAndErasure) {
  ZoneGroups groups;
  std::mt19937 rng(7);
  struct Live {
    uint32_t hash;
    TaggedEntry* entry;
    uint32_t members;
  };
  std::map<storage::Handle, Live> live;  // by the part's location handle
  std::vector<TaggedEntry> entries(6000);
  TaggedEntry extra;
  // Hashes from a small set near both ends of the table's range, so that runs are long and wrap.
  auto hashOf = [&](storage::Handle id) {
    return static_cast<uint32_t>((id % 3 == 0 ? 0xFFFFFFF0u : 0x10u) + id % 7);
  };
  auto check = [&] {
    ASSERT_EQ(groups.size(), live.size());
    for (const auto& [id, l] : live) {
      const ZoneGroups::Group* g = groups.find(l.hash, ZoneGroups::Part{id, 1});
      ASSERT_NE(g, nullptr) << "group " << id;
      ASSERT_EQ(g->members()[0].entry, l.entry);
      ASSERT_EQ(g->size, l.members);
    }
  };
  storage::Handle next = 1;
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 400; ++i) {
      const storage::Handle id = next++;
      TaggedEntry* entry = &entries[id % entries.size()];
      entry->tag = static_cast<int>(id);
      const ZoneGroups::Part part{id, 1};
      ASSERT_EQ(groups.find(hashOf(id), part), nullptr);
      ZoneGroups::Group* g = groups.add(nullptr, hashOf(id), part, {{}, entry});
      const uint32_t members = id % 4 == 0 ? 1 + id % 9 : 1;
      for (uint32_t m = 1; m < members; ++m) g = groups.add(g, hashOf(id), part, {{}, &extra});
      live[id] = {hashOf(id), entry, members};
    }
    check();
    for (int i = 0; i < 150 && !live.empty(); ++i) {
      auto it = live.begin();
      std::advance(it, static_cast<long>(rng() % live.size()));
      for (uint32_t m = it->second.members; m-- > 0;) {
        ZoneGroups::Group* g = groups.find(it->second.hash, ZoneGroups::Part{it->first, 1});
        ASSERT_NE(g, nullptr);
        groups.erase(g, it->second.hash, m);
      }
      live.erase(it);
    }
    check();
  }
  groups.eraseIf([&](const ZoneGroups::Member& m) {
    return m.entry == &extra || static_cast<const TaggedEntry*>(m.entry)->tag % 3 != 1;
  });
  std::erase_if(live, [](const auto& l) { return l.second.entry->tag % 3 != 1; });
  for (auto& [id, l] : live) l.members = 1;
  check();
  groups.clear();
  live.clear();
  check();
  const ZoneGroups::Part part{1, 1};
  EXPECT_EQ(groups.find(hashOf(1), part), nullptr);
  groups.add(nullptr, hashOf(1), part, {{}, &entries[1]});
  live[1] = {hashOf(1), &entries[1], 1};
  check();
}

// A dropped table's first arena serves the next table, which starts without a group and builds
// its own groups in it.
TEST(ZoneGroups, ATableAfterADroppedOneStartsEmpty) {
  std::vector<TaggedEntry> entries(64);
  for (int round = 0; round < 3; ++round) {
    ZoneGroups groups;
    auto any = [](const ZoneGroups::Group&) { return true; };
    for (uint32_t i = 0; i < entries.size(); ++i) {
      const uint32_t hash = 0x9E3779B9u * (i % 16 + 1);
      ASSERT_EQ(groups.find(hash, any) == nullptr, i < 16) << "round " << round;
      entries[i].tag = round * 100 + static_cast<int>(i);
      ZoneGroups::Member member{};
      member.entry = &entries[i];
      groups.add(groups.find(hash, any), hash, ZoneGroups::Part{0, 0}, member);
    }
    ASSERT_EQ(groups.size(), 16u);
    const ZoneGroups::Group* last = groups.find(0x9E3779B9u * 16, any);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(tagsOf(last), (std::vector<int>{round * 100 + 15, round * 100 + 31, round * 100 + 47,
                                              round * 100 + 63}));
  }
}

}  // namespace
