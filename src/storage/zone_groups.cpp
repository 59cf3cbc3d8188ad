#include "storage/zone_groups.h"

#include <cstring>
#include <new>

namespace storage {

ZoneGroups::ZoneGroups(base::DataAllocator* sharedAllocator) : allocator(sharedAllocator) {}

ZoneGroups::~ZoneGroups() {
  IntrusiveHashTable::Iterator it(table);
  IntrusiveHashTable::Element* e = nullptr;
  while (it.next(e)) discard(static_cast<Group*>(e));
}

size_t ZoneGroups::blockWords(uint32_t capacity) {
  return (sizeof(Group) + size_t{capacity} * sizeof(Member)) / sizeof(uint32_t);
}

ZoneGroups::Group* ZoneGroups::allocate(uint32_t capacity) {
  static_assert(sizeof(Group) % alignof(Member) == 0, "members follow the header aligned");
  Group* group = new (allocator->allocate(blockWords(capacity))) Group;
  group->size = 0;
  group->capacity = capacity;
  return group;
}

void ZoneGroups::discard(Group* group) {
  table.remove(group);
  allocator->deallocate(reinterpret_cast<uint32_t*>(group), blockWords(group->capacity));
}

ZoneGroups::Group* ZoneGroups::add(Group* group, uint32_t hash, const Member& member) {
  if (group == nullptr) {
    group = allocate(1);
    group->hash = hash;
    table.insert(group);
  } else if (group->size == group->capacity) {
    Group* grown = allocate(group->capacity * 2);
    grown->hash = group->hash;
    grown->size = group->size;
    std::memcpy(static_cast<void*>(grown->members()), group->members(),
                size_t{group->size} * sizeof(Member));
    discard(group);
    table.insert(grown);
    group = grown;
  }
  group->members()[group->size++] = member;
  return group;
}

void ZoneGroups::erase(Group* group, uint32_t index) {
  Member* members = group->members();
  std::memmove(static_cast<void*>(members + index), members + index + 1,
               size_t{group->size - index - 1} * sizeof(Member));
  if (--group->size == 0) discard(group);
}

}  // namespace storage
