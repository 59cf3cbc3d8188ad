#pragma once
// storage::ZoneGroups: the entries of a state store grouped by discrete part, each with the
// sketch of its zone, in one contiguous array per part.
//
// An inclusion check compares a new zone with every stored zone of its discrete part. Walking
// the entries' own hash chains touches one scattered record and one stored zone per entry; a
// group keeps the parts' entries together, oldest first, with a dbm::ZoneSketch that settles
// most comparisons on the spot. A group is a header with the part's discrete handles followed by
// the member array, whose capacity doubles; it is never empty: it goes with its last member. The
// groups hold no entry: the store does.
//
// Every group is found from an open-addressing table of 8-byte slots, each holding a part's hash
// next to its group's position, so that a lookup reads one run of slots and then only the group
// whose hash matches, instead of one scattered header per hop of a chain. The groups live in one
// arena of their own (allocated with the first group), addressed by position, which is what keeps
// the slots small; blocks of a freed group serve the next group of the same capacity, and clearing
// forgets the arena at once. The slot of a hash is its top bits, so that doubling the table writes
// the new slots in order. The group found last is remembered, so that storing right after an
// inclusion check finds it again without a lookup.
//
//   storage::ZoneGroups groups;
//   ZoneGroups::Group* g = groups.find(hash, [&](const ZoneGroups::Group& g) { ... });
//   g = groups.add(g, hash, {locations, integers}, {dbm_sketch(m, n), entry});   // g may move
//   for (uint32_t i = g->size; i-- > 0;) { ... g->members()[i] ... }
//   groups.erase(g, hash, i);                              // g is gone with its last member
//
// A Group pointer stays valid until the next add, erase, eraseIf or clear.

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/intrusive_hash_table.h"
#include "storage/discrete_storage.h"
#include "zones/zone_sketch.h"

namespace storage {

class ZoneGroups {
 public:
  struct Member {
    dbm::ZoneSketch sketch;
    IntrusiveHashTable::Element* entry;
  };
  // The discrete part of a group: the store's handles of its location array and integer vector.
  // Equal handles of one store mean equal values, so two parts are equal when their handles are.
  struct Part {
    Handle locations;
    Handle integers;
    bool operator==(const Part&) const = default;
  };
  // The header of a group's block; `capacity` members follow it.
  struct Group {
    Part part;
    uint32_t size;
    uint32_t capacity;  // a power of two
    Member* members() { return reinterpret_cast<Member*>(this + 1); }
    const Member* members() const { return reinterpret_cast<const Member*>(this + 1); }
  };

  ZoneGroups();
  ZoneGroups(const ZoneGroups&) = delete;
  ZoneGroups& operator=(const ZoneGroups&) = delete;
  // Keeps an arena of the first size for the next store.
  ~ZoneGroups();

  // The group of the hash that satisfies `same`, or null; remembered for the next find by part.
  template <std::predicate<const Group&> Same>
  Group* find(uint32_t hash, Same&& same) {
    recentGroup = kNone;
    for (uint64_t s = home(hash); slots[s].group != kNone; s = (s + 1) & mask) {
      if (slots[s].hash == hash && same(*at(slots[s].group))) {
        recentGroup = slots[s].group;
        return at(recentGroup);
      }
    }
    return nullptr;
  }
  // The group found or stored last when it satisfies `same`, else null.
  template <std::predicate<const Group&> Same>
  Group* recent(Same&& same) const {
    return recentGroup != kNone && same(*at(recentGroup)) ? at(recentGroup) : nullptr;
  }
  // The group of the hash with the part, or null; the group found last is tried first.
  Group* find(uint32_t hash, const Part& part);
  // Appends the member to the group, or to a new group of the hash and part when `group` is null;
  // returns the group's (possibly new) address. Throws std::bad_alloc when memory runs out.
  Group* add(Group* group, uint32_t hash, const Part& part, const Member& member);
  // Removes member `index`, keeping the others' order; frees the group, whose hash is given, with
  // its last member.
  void erase(Group* group, uint32_t hash, uint32_t index);
  // Removes every member for which `drop(member)` holds.
  template <typename Drop>
  void eraseIf(Drop&& drop) {
    recentGroup = kNone;
    for (uint64_t s = 0; s <= mask; ++s) {
      if (slots[s].group == kNone) continue;
      Group* group = at(slots[s].group);
      Member* members = group->members();
      uint32_t kept = 0;
      for (uint32_t i = 0; i < group->size; ++i) {
        if (!drop(members[i])) members[kept++] = members[i];
      }
      group->size = kept;
    }
    dropEmptyGroups();
  }
  // Removes every group; the table shrinks back to its first size, the arena keeps its memory.
  void clear();
  uint64_t size() const { return count; }

 private:
  // A group's position in the arena, in 64-bit words; kNone (position 0, never handed out) marks
  // a free slot and the end of a free list.
  using Position = uint32_t;
  static constexpr Position kNone = 0;
  struct Slot {
    uint32_t hash;
    Position group;
  };
  struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
  };

  static uint64_t blockWords(uint32_t capacity);
  Group* at(Position p) const { return reinterpret_cast<Group*>(arena.get() + p); }
  uint64_t home(uint32_t hash) const { return hash >> shift; }

  // A block for a group of the capacity (a power of two), from the blocks freed at that capacity
  // or from the end of the arena.
  Position allocate(uint32_t capacity);
  void deallocate(Position p);
  void growArena(uint64_t words);

  // The slot that holds the group.
  uint64_t slotOf(Position group, uint32_t hash) const;
  void insertSlot(uint32_t hash, Position group);
  // Frees slot s, moving later slots of its run back so that no lookup stops short.
  void eraseSlot(uint64_t s);
  // Sets up `slotCount` free slots (a power of two) and places the given ones in them.
  void resetSlots(uint64_t slotCount, const Slot* old, uint64_t oldCount);
  // Doubles the slots when the table would pass three quarters full.
  void growIfFull();
  // Frees the groups that have no member left and places the others again.
  void dropEmptyGroups();

  std::unique_ptr<Slot[], FreeMemory> slots;
  uint64_t mask = 0;
  int shift = 32;
  uint64_t count = 0;
  std::unique_ptr<uint64_t[], FreeMemory> arena;
  uint64_t arenaWords = 0;                // allocated
  uint64_t arenaUsed = 1;                 // handed out, position 0 included
  std::array<Position, 32> freeBlocks{};  // by log2 of the capacity
  Position recentGroup = kNone;           // the group found or stored last
};

}  // namespace storage
