#include "storage/css.h"

#include <cstddef>
#include <cstring>

#include "base/hash.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "zones/fed_member_editor.h"

namespace {

uint32_t hashWords(const void* data, size_t bytes) {
  return static_cast<uint32_t>(hashBytes(data, bytes, 0));
}

// The hash of a zone: for the empty zone handle the low half of its word, otherwise a hash of its
// matrix. It only spreads the zones over their store's chains, where equal zones are told apart
// by comparing them, so it takes two independent multiply chains over pairs of entries instead of
// hashBytes' one.
uint32_t zoneHash(const dbm::dbm_t& zone) {
  if (zone.isEmpty()) return static_cast<uint32_t>(zone.word());
  constexpr uint64_t kFirst = 0x9e3779b97f4a7c15ULL;
  constexpr uint64_t kSecond = 0xc2b2ae3d27d4eb4fULL;
  const size_t n = zone.getDimension();
  const dbm::raw_bound_t* m = zone.getMatrix();
  const size_t entries = n * n;
  uint64_t a = entries;
  uint64_t b = 0;
  size_t k = 0;
  for (; k + 4 <= entries; k += 4) {
    uint64_t pair[2];
    std::memcpy(pair, m + k, sizeof pair);
    a = (a ^ pair[0]) * kFirst;
    b = (b ^ pair[1]) * kSecond;
  }
  for (; k < entries; ++k) a = (a ^ static_cast<uint32_t>(m[k])) * kFirst;
  // The finishing steps of MurmurHash3's 64-bit mix, so that the low bits (the chain) and the high
  // bits (kept in the entry) both depend on every entry.
  uint64_t h = a ^ ((b << 31) | (b >> 33));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<uint32_t>(h);
}

}  // namespace

CSS::CSS(System& system, bool reduce)
    : integerCount(static_cast<uint32_t>(system.getIntegerCount())),
      metaCount(static_cast<uint32_t>(system.getMetaCount())),
      ownerCounters{-1},
      locations(&system.getLocationTable()),
      nodePool(new base::DataAllocator) {
  ObjectRef<base::DataAllocator> allocator(new base::DataAllocator);
  using storage::DiscreteStorageType;
  using storage::ZoneStorageType;
  discrete = storage::DiscreteStorage::create(
      allocator.get(), 0, reduce ? DiscreteStorageType::kCompress : DiscreteStorageType::kCopy);
  zones = storage::ZoneStorage::create(
      allocator.get(), 0, reduce ? ZoneStorageType::kMinDbm16 : ZoneStorageType::kDbm16);
  groups = std::make_unique<storage::ZoneGroups>();
}

CSS::~CSS() {
  // The table keeps its first 65,536 buckets however few entries it holds: the walk stops at the
  // last entry, and costs nothing when the lists gave all of theirs back before.
  uint64_t remaining = table.size();
  for (uint64_t b = 0; remaining > 0 && b < table.bucketCount(); ++b) {
    for (IntrusiveHashTable::Element* e = table.bucket(b); e != nullptr; --remaining) {
      Node* node = asNode(e);
      e = e->next;
      releaseParts(node);
      freeNode(node);
    }
  }
}

CSS::Key CSS::makeKey(SymbolicState& state) {
  const IntVector& integers = state.integerVector();
  return Key{hashWords(state.locationVector(), state.getProcessCount() * sizeof(Location*)),
             hashWords(integers.cells, integers.count * sizeof(int32_t)), &state};
}

uint32_t CSS::entryHash(const Key& key) {
  // The mixing step of the lookup2 hash over (location hash, integer hash, 0): nine rounds of
  // x -= y; x -= z; x ^= z shifted.
  auto right = [](uint32_t& x, uint32_t y, uint32_t z, int shift) {
    x -= y;
    x -= z;
    x ^= z >> shift;
  };
  auto left = [](uint32_t& x, uint32_t y, uint32_t z, int shift) {
    x -= y;
    x -= z;
    x ^= z << shift;
  };
  uint32_t a = key.locationHash;
  uint32_t b = key.integerHash;
  uint32_t c = 0;
  right(a, b, c, 13);
  left(b, c, a, 8);
  right(c, a, b, 13);
  right(a, b, c, 12);
  left(b, c, a, 16);
  right(c, a, b, 5);
  right(a, b, c, 3);
  left(b, c, a, 10);
  right(c, a, b, 15);
  return c;
}

Location* CSS::locationBase() const { return locations->size() == 0 ? nullptr : &locations->at(0); }

uint32_t CSS::newOwner() {
  if (nextOwner > kOwnerMask) throw Bug("Too many owners in the state store");
  ownerCounters.push_back(0);
  return nextOwner++;
}

void CSS::checkOwner(uint32_t owner) const {
  if (owner >= ownerCounters.size()) throw Bug("Unknown owner in the state store");
}

int32_t CSS::ownerEntries(uint32_t owner) const {
  return owner != 0 && owner < ownerCounters.size() ? ownerCounters[owner] : 0;
}

void CSS::store(const Key& key, const dbm::dbm_t& zone, uint32_t owner, Node* node) {
  if (owner == 0) throw Bug("Unknown owner in the state store");
  checkOwner(owner);
  SymbolicState& state = *key.state;
  // Right after an inclusion check of the same state the groups still remember its group, whose
  // handles are those the discrete store would give for the state's parts.
  storage::ZoneGroups::Group* group =
      groups->recent([&](const storage::ZoneGroups::Group& g) { return holdsPart(state, g.part); });
  if (group != nullptr) {
    node->integers = group->part.integers;
    node->locations = group->part.locations;
  } else {
    node->integers =
        discrete->storeInts(state.integerVector().cells, integerCount, key.integerHash);
    node->locations = discrete->storePointers(state.locationVector(),
                                              static_cast<uint32_t>(state.getProcessCount()),
                                              key.locationHash, locationBase());
  }
  const int32_t* metas = state.metaVector().cells;
  node->metas =
      discrete->storeInts(metas, metaCount, hashWords(metas, metaCount * sizeof(int32_t)));
  node->zone = zones->store(zone, zoneHash(zone));
  node->criterion = stateCriterion(state);
  node->tag = owner | kHeld;
  node->hash = entryHash(key);
  table.insert(node);
  ++ownerCounters[owner];
  const storage::ZoneGroups::Part part{node->locations, node->integers};
  if (group == nullptr) group = groups->find(node->hash, part);
  groups->add(group, node->hash, part, {sketchOf(zone), node});
}

bool CSS::holdsPart(SymbolicState& state, const storage::ZoneGroups::Part& part) const {
  return discrete->equalsPointers(state.locationVector(),
                                  static_cast<uint32_t>(state.getProcessCount()), locationBase(),
                                  part.locations) &&
         discrete->equalsInts(state.integerVector().cells, integerCount, part.integers);
}

dbm::ZoneSketch CSS::sketchOf(const dbm::dbm_t& zone) {
  const uint32_t n = zone.getDimension();
  if (sketchLayout.dimension != n) sketchLayout = dbm_sketchLayout(n);
  return dbm_sketch(zone.getMatrix(), sketchLayout);
}

storage::ZoneGroups::Group* CSS::findGroup(const Key& key) {
  return groups->find(entryHash(key), [&](const storage::ZoneGroups::Group& group) {
    return holdsPart(*key.state, group.part);
  });
}

storage::ZoneGroups::Group* CSS::groupOf(const Node* node) {
  storage::ZoneGroups::Group* group = groups->find(node->hash, {node->locations, node->integers});
  if (group == nullptr) throw Bug("Entry of the state store is in no group");
  return group;
}

CSS::Iterator CSS::find(const Key& key, const OwnerSet& owners) {
  const uint32_t hash = entryHash(key);
  SymbolicState& state = *key.state;
  const auto processes = static_cast<uint32_t>(state.getProcessCount());
  const Location* base = locationBase();
  for (IntrusiveHashTable::Element* e = table.bucket(table.bucketOf(hash)); e != nullptr;
       e = e->next) {
    Node* node = asNode(e);
    if (node->hash == hash && owns(owners, node->owner()) &&
        discrete->equalsPointers(state.locationVector(), processes, base, node->locations) &&
        discrete->equalsInts(state.integerVector().cells, integerCount, node->integers)) {
      return Iterator{&owners, node};
    }
  }
  return Iterator{&owners, nullptr};
}

void CSS::nextSameKey(Iterator& iterator) {
  const Node* current = iterator.node;
  for (IntrusiveHashTable::Element* e = current->next; e != nullptr; e = e->next) {
    Node* node = asNode(e);
    if (node->locations == current->locations && node->integers == current->integers &&
        owns(*iterator.owners, node->owner())) {
      iterator.node = node;
      return;
    }
  }
  iterator.node = nullptr;
}

CSS::Node* CSS::firstOwned(Node* node, uint64_t bucket, const OwnerSet& owners) const {
  for (IntrusiveHashTable::Element* e = node; e != nullptr; e = e->next) {
    if (owns(owners, asNode(e)->owner())) return asNode(e);
  }
  for (; bucket < table.bucketCount(); ++bucket) {
    for (IntrusiveHashTable::Element* e = table.bucket(bucket); e != nullptr; e = e->next) {
      if (owns(owners, asNode(e)->owner())) return asNode(e);
    }
  }
  return nullptr;
}

CSS::Iterator CSS::begin(const OwnerSet& owners) {
  return Iterator{&owners, firstOwned(nullptr, 0, owners)};
}

void CSS::nextOwnedBy(Iterator& iterator) {
  Node* current = iterator.node;
  iterator.node =
      firstOwned(asNode(current->next), table.bucketOf(current->hash) + 1, *iterator.owners);
}

void CSS::restore(const Node* node, SymbolicState& state) {
  locationScratch.resize(discrete->size(node->locations));
  const uint32_t processes =
      discrete->readPointers(locationScratch.data(), node->locations, locationBase());
  for (uint32_t p = 0; p < processes; ++p) state.setLocation(p, locationScratch[p]);
  discrete->readInts(state.integerVectorMutable().cells, node->integers);
  if (node->metas != 0) discrete->readInts(state.metaVectorMutable().cells, node->metas);
  dbm::dbm_t zone;
  zones->read(zone, node->zone);
  state.zone.assignDbm(zone);
  noOpStateHook(&state);
}

void CSS::setOwner(Node* node, uint32_t owner) {
  if (owner == 0) {
    remove(node);
    return;
  }
  checkOwner(owner);
  const uint32_t old = node->owner();
  if (owner == old) return;
  if (old == 0) throw Bug("Entry is not in the state store");
  --ownerCounters[old];
  node->tag = (node->tag & ~kOwnerMask) | owner;
  ++ownerCounters[owner];
}

void CSS::reassignOwners(const OwnerSet& owners, uint32_t owner) {
  if (owner != 0) checkOwner(owner);
  // Removing entries one by one would search each one's group: take them all out at once, and
  // when every entry goes, without looking at them.
  if (owner == 0 && ownsEveryEntry(owners)) {
    groups->clear();
  } else if (owner == 0) {
    groups->eraseIf([&](const storage::ZoneGroups::Member& m) {
      return owns(owners, asNode(m.entry)->owner());
    });
  }
  // The walk stops at the last entry it has to move.
  uint64_t remaining = ownedEntries(owners);
  for (uint64_t b = 0; remaining > 0 && b < table.bucketCount(); ++b) {
    for (IntrusiveHashTable::Element* e = table.bucket(b); e != nullptr;) {
      Node* node = asNode(e);
      e = e->next;
      if (!owns(owners, node->owner())) continue;
      --remaining;
      if (owner == 0) {
        detach(node);
      } else {
        setOwner(node, owner);
      }
    }
  }
}

uint64_t CSS::ownedEntries(const OwnerSet& owners) const {
  if (owners.empty()) return table.size();
  uint64_t owned = 0;
  for (uint32_t o : owners) owned += static_cast<uint64_t>(ownerEntries(o));
  return owned;
}

bool CSS::ownsEveryEntry(const OwnerSet& owners) const {
  return ownedEntries(owners) == table.size();
}

void CSS::releaseParts(Node* node) {
  discrete->release(node->integers);
  discrete->release(node->metas);
  discrete->release(node->locations);
  zones->release(node->zone);
}

void CSS::remove(Node* node) {
  // A held node that was removed before is no longer in the table: its parts are released already.
  if (node->owner() == 0) return;
  storage::ZoneGroups::Group* group = groupOf(node);
  for (uint32_t i = group->size; i-- > 0;) {
    if (group->members()[i].entry == node) {
      groups->erase(group, node->hash, i);
      break;
    }
  }
  detach(node);
}

void CSS::detach(Node* node) {
  --ownerCounters[node->owner()];
  table.remove(node);
  releaseParts(node);
  if ((node->tag & kHeld) != 0) {
    node->tag &= ~kOwnerMask;
  } else {
    freeNode(node);
  }
}

void CSS::releaseStored(Node* node) {
  discrete->release(node->metas);
  node->metas = 0;
}

void CSS::mergeHull(dbm::fed_t& fed, const Node* node) {
  fed.convexHull();
  if (fed.isEmpty()) {
    dbm::dbm_t stored;
    zones->read(stored, node->zone);
    fed.assignDbm(stored);
    return;
  }
  zones->addTo(dbm::detail::MemberEditor(fed).current(), node->zone);
}

bool CSS::relationWithNode(const dbm::fed_t& fed, int32_t criterion, const Node* node) {
  if (node->criterion > criterion) return false;
  for (const dbm::MemberNode* m = fed.first(); m != nullptr; m = m->next) {
    switch (zones->relation(m->dbm, node->zone)) {
      case dbm::Different:
      case dbm::Superset: break;
      case dbm::Subset:
      case dbm::Equal: return true;
      default: throw Bug("Invalid relation in CSS::relationWithNode");
    }
  }
  return false;
}

CSS::Elimination CSS::relateAndEliminate(dbm::fed_t& fed, int32_t criterion, const Node* node) {
  dbm::detail::MemberEditor members(fed);
  while (!members.atEnd()) {
    bool drop = false;
    switch (zones->relation(members.current(), node->zone)) {
      case dbm::Different: break;
      case dbm::Superset:
        if (node->criterion >= criterion) return Elimination::kCoversEntry;
        break;
      case dbm::Subset: drop = criterion >= node->criterion; break;
      case dbm::Equal:
        if (criterion < node->criterion) return Elimination::kCoversEntry;
        drop = true;
        break;
      default: throw Bug("Invalid relation in CSS::relateAndEliminate");
    }
    if (drop) {
      members.drop();
    } else {
      members.keep();
    }
  }
  return fed.isEmpty() ? Elimination::kNothingLeft : Elimination::kSomeLeft;
}

bool CSS::findIncluding(const Key& key, dbm::fed_t& fed, const OwnerSet& eliminating,
                        const OwnerSet& relating, const OwnerSet& searched) {
  storage::ZoneGroups::Group* group = findGroup(key);
  if (group == nullptr) return false;
  const int32_t criterion = stateCriterion(*key.state);
  // The sketches lie in the group; the entry is read only for the members they cannot settle. A
  // group of one entry is compared at once: sketching the new zones would cost about as much as
  // the comparison they might spare.
  const bool sketched = group->size > 1;
  if (sketched) sketchMembers(fed);
  // Newest first, as the hash chains list them. Only member i is ever erased, which leaves the
  // members below it in place; the group itself goes only with its last member, at i = 0.
  for (uint32_t i = group->size; i-- > 0;) {
    const storage::ZoneGroups::Member& member = group->members()[i];
    if (sketched && apartFromAll(member.sketch)) continue;
    Node* node = asNode(member.entry);
    if (!owns(searched, node->owner())) continue;
    bool drop = false;
    if (owns(relating, node->owner())) {
      const Elimination found = relateAndEliminate(fed, criterion, node);
      if (found == Elimination::kNothingLeft) return true;
      drop = found == Elimination::kCoversEntry && eliminating.count(node->owner()) != 0;
    } else {
      drop = relationWithNode(fed, criterion, node);
    }
    if (sketched && fed.size() != memberSketches.size()) sketchMembers(fed);
    if (drop) {
      groups->erase(group, node->hash, i);
      detach(node);
    }
  }
  return false;
}

void CSS::sketchMembers(const dbm::fed_t& fed) {
  memberSketches.clear();
  for (const dbm::MemberNode* m = fed.first(); m != nullptr; m = m->next) {
    memberSketches.push_back(sketchOf(m->dbm));
  }
}

bool CSS::apartFromAll(const dbm::ZoneSketch& stored) const {
  // An empty federation is covered by any entry it meets: it is apart from nothing.
  if (memberSketches.empty()) return false;
  for (const dbm::ZoneSketch& sketch : memberSketches) {
    if (!dbm_sketchesApart(sketch, stored)) return false;
  }
  return true;
}
