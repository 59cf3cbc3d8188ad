#pragma once
// storage::ZoneGroups: the entries of a state store grouped by discrete part, each with the
// sketch of its zone, in one contiguous array per part.
//
// An inclusion check compares a new zone with every stored zone of its discrete part. Walking
// the entries' own hash chains touches one scattered record and one stored zone per entry; a
// group keeps the parts' entries together, oldest first, with a dbm::ZoneSketch that settles
// most comparisons on the spot. A group is one block of the store's base::DataAllocator (a
// header and the member array, capacity doubling) linked by the part's entry hash, and it is
// never empty: it goes with its last member. The groups hold no entry: the store does.
//
//   storage::ZoneGroups groups(allocator.get());
//   ZoneGroups::Group* g = groups.find(hash, [&](const ZoneGroups::Group& g) { ... });
//   g = groups.add(g, hash, {dbm_sketch(m, n), entry});   // g may move
//   for (uint32_t i = g->size; i-- > 0;) { ... g->members()[i] ... }
//   groups.erase(g, i);                                    // g is gone with its last member

#include <cstdint>

#include "base/data_allocator.h"
#include "base/intrusive_hash_table.h"
#include "base/object.h"
#include "zones/zone_sketch.h"

namespace storage {

class ZoneGroups {
 public:
  struct Member {
    dbm::ZoneSketch sketch;
    IntrusiveHashTable::Element* entry;
  };
  // The header of a group's block; `capacity` members follow it.
  struct Group : IntrusiveHashTable::Element {
    uint32_t size;
    uint32_t capacity;
    Member* members() { return reinterpret_cast<Member*>(this + 1); }
    const Member* members() const { return reinterpret_cast<const Member*>(this + 1); }
  };

  explicit ZoneGroups(base::DataAllocator* sharedAllocator);
  ZoneGroups(const ZoneGroups&) = delete;
  ZoneGroups& operator=(const ZoneGroups&) = delete;
  ~ZoneGroups();

  // The group of the hash that satisfies `same`, or null.
  template <typename Same>
  Group* find(uint32_t hash, Same&& same) const {
    for (IntrusiveHashTable::Element* e = table.bucket(table.bucketOf(hash)); e != nullptr;
         e = e->next) {
      Group* group = static_cast<Group*>(e);
      if (group->hash == hash && same(*group)) return group;
    }
    return nullptr;
  }
  // Appends the member to the group, or to a new group of the hash when `group` is null; returns
  // the group's (possibly new) address.
  Group* add(Group* group, uint32_t hash, const Member& member);
  // Removes member `index`, keeping the others' order; frees the group with its last member.
  void erase(Group* group, uint32_t index);
  // Removes every member for which `drop(member)` holds.
  template <typename Drop>
  void eraseIf(Drop&& drop) {
    IntrusiveHashTable::Iterator it(table);
    IntrusiveHashTable::Element* e = nullptr;
    while (it.next(e)) {
      Group* group = static_cast<Group*>(e);
      Member* members = group->members();
      uint32_t kept = 0;
      for (uint32_t i = 0; i < group->size; ++i) {
        if (!drop(members[i])) members[kept++] = members[i];
      }
      group->size = kept;
      if (kept == 0) discard(group);
    }
  }
  uint64_t size() const { return table.size(); }

 private:
  static size_t blockWords(uint32_t capacity);
  Group* allocate(uint32_t capacity);
  // Unlinks the group and gives its block back.
  void discard(Group* group);

  ObjectRef<base::DataAllocator> allocator;
  IntrusiveHashTable table;
};

}  // namespace storage
