#include "storage/zone_groups.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "base/block_shelf.h"

namespace storage {

namespace {

// 4096 slots and room for as many single-member groups to start.
constexpr int kInitialSlotBits = 12;
constexpr uint64_t kInitialArenaWords = uint64_t{1} << 15;
// First arenas are reused by the next store rather than freed.
using ArenaShelf = base::MallocShelf<kInitialArenaWords * sizeof(uint64_t)>;

template <class T>
T* allocateZeroed(uint64_t n) {
  // calloc rather than new and a fill: fresh pages from the system come zeroed already.
  void* memory = std::calloc(n, sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<T*>(memory);
}

}  // namespace

ZoneGroups::ZoneGroups() {
  static_assert(sizeof(Slot) == 8, "eight slots to a cache line");
  static_assert(sizeof(Group) % sizeof(uint64_t) == 0 && sizeof(Member) % sizeof(uint64_t) == 0,
                "blocks are whole words, members aligned");
  resetSlots(uint64_t{1} << kInitialSlotBits, nullptr, 0);
}

uint64_t ZoneGroups::blockWords(uint32_t capacity) {
  return (sizeof(Group) + uint64_t{capacity} * sizeof(Member)) / sizeof(uint64_t);
}

ZoneGroups::~ZoneGroups() { ArenaShelf::giveBack(arena.release(), arenaWords * sizeof(uint64_t)); }

void ZoneGroups::growArena(uint64_t words) {
  void* grown = arena == nullptr && words == kInitialArenaWords
                    ? ArenaShelf::take()
                    : std::realloc(arena.get(), words * sizeof(uint64_t));
  if (grown == nullptr) throw std::bad_alloc();
  static_cast<void>(arena.release());
  arena.reset(static_cast<uint64_t*>(grown));
  arenaWords = words;
}

ZoneGroups::Position ZoneGroups::allocate(uint32_t capacity) {
  const auto k = static_cast<size_t>(std::countr_zero(capacity));
  Position p = freeBlocks[k];
  if (p != kNone) {
    freeBlocks[k] = static_cast<Position>(arena[p]);
  } else {
    const uint64_t words = blockWords(capacity);
    if (arenaUsed + words > std::numeric_limits<Position>::max()) throw std::bad_alloc();
    // The first group allocates the arena: a store that never holds a zone needs none.
    if (arenaUsed + words > arenaWords) {
      growArena(std::max({kInitialArenaWords, 2 * arenaWords, arenaUsed + words}));
    }
    p = static_cast<Position>(arenaUsed);
    arenaUsed += words;
  }
  Group* group = new (at(p)) Group;
  group->size = 0;
  group->capacity = capacity;
  return p;
}

void ZoneGroups::deallocate(Position p) {
  const auto k = static_cast<size_t>(std::countr_zero(at(p)->capacity));
  arena[p] = freeBlocks[k];
  freeBlocks[k] = p;
}

void ZoneGroups::resetSlots(uint64_t slotCount, const Slot* old, uint64_t oldCount) {
  slots.reset(allocateZeroed<Slot>(slotCount));
  mask = slotCount - 1;
  shift = 32 - std::countr_zero(slotCount);
  // The old slots hold their hashes in nearly ascending order of home (a run may wrap round), so
  // the new slots are written nearly in order too.
  for (uint64_t s = 0; s < oldCount; ++s) {
    if (old[s].group != kNone) insertSlot(old[s].hash, old[s].group);
  }
}

ZoneGroups::Group* ZoneGroups::find(uint32_t hash, const Part& part) {
  if (recentGroup != kNone && at(recentGroup)->part == part) return at(recentGroup);
  return find(hash, [&](const Group& group) { return group.part == part; });
}

uint64_t ZoneGroups::slotOf(Position group, uint32_t hash) const {
  uint64_t s = home(hash);
  while (slots[s].group != group) s = (s + 1) & mask;
  return s;
}

void ZoneGroups::insertSlot(uint32_t hash, Position group) {
  uint64_t s = home(hash);
  while (slots[s].group != kNone) s = (s + 1) & mask;
  slots[s] = Slot{hash, group};
}

void ZoneGroups::eraseSlot(uint64_t s) {
  // Linear probing without tombstones: a later slot of the run moves into the hole unless its
  // home lies cyclically after the hole, where a lookup for it starts past the hole anyway.
  for (uint64_t next = (s + 1) & mask; slots[next].group != kNone; next = (next + 1) & mask) {
    const uint64_t wanted = home(slots[next].hash);
    const bool homeAfterHole =
        s <= next ? (s < wanted && wanted <= next) : (s < wanted || wanted <= next);
    if (homeAfterHole) continue;
    slots[s] = slots[next];
    s = next;
  }
  slots[s].group = kNone;
}

void ZoneGroups::growIfFull() {
  if (4 * (count + 1) <= 3 * (mask + 1)) return;
  const uint64_t oldCount = mask + 1;
  const std::unique_ptr<Slot[], FreeMemory> old = std::move(slots);
  resetSlots(2 * oldCount, old.get(), oldCount);
}

ZoneGroups::Group* ZoneGroups::add(Group* group, uint32_t hash, const Part& part,
                                   const Member& member) {
  Position p;
  if (group == nullptr) {
    growIfFull();
    p = allocate(1);
    at(p)->part = part;
    insertSlot(hash, p);
    ++count;
  } else if (group->size == group->capacity) {
    // Positions survive the arena's growth; addresses do not.
    const auto old = static_cast<Position>(reinterpret_cast<uint64_t*>(group) - arena.get());
    p = allocate(2 * group->capacity);
    Group* grown = at(p);
    group = at(old);
    grown->part = group->part;
    grown->size = group->size;
    std::memcpy(static_cast<void*>(grown->members()), group->members(),
                size_t{group->size} * sizeof(Member));
    slots[slotOf(old, hash)].group = p;
    deallocate(old);
  } else {
    p = static_cast<Position>(reinterpret_cast<uint64_t*>(group) - arena.get());
  }
  Group* target = at(p);
  target->members()[target->size++] = member;
  recentGroup = p;
  return target;
}

void ZoneGroups::erase(Group* group, uint32_t hash, uint32_t index) {
  Member* members = group->members();
  std::memmove(static_cast<void*>(members + index), members + index + 1,
               size_t{group->size - index - 1} * sizeof(Member));
  if (--group->size > 0) return;
  const auto p = static_cast<Position>(reinterpret_cast<uint64_t*>(group) - arena.get());
  eraseSlot(slotOf(p, hash));
  --count;
  if (recentGroup == p) recentGroup = kNone;
  deallocate(p);
}

void ZoneGroups::clear() {
  resetSlots(uint64_t{1} << kInitialSlotBits, nullptr, 0);
  count = 0;
  arenaUsed = 1;
  freeBlocks.fill(kNone);
  recentGroup = kNone;
}

void ZoneGroups::dropEmptyGroups() {
  uint64_t emptied = 0;
  for (uint64_t s = 0; s <= mask; ++s) {
    if (slots[s].group == kNone || at(slots[s].group)->size > 0) continue;
    deallocate(slots[s].group);
    slots[s].group = kNone;
    ++emptied;
  }
  if (emptied == 0) return;
  count -= emptied;
  // The freed slots cut runs short: every remaining group is placed again.
  const uint64_t slotCount = mask + 1;
  const std::unique_ptr<Slot[], FreeMemory> old = std::move(slots);
  resetSlots(slotCount, old.get(), slotCount);
}

}  // namespace storage
