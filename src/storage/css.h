#pragma once
// CSS: the one store of explored symbolic states of a verification run, shared by its lists.
//
// An entry (a CSS::Node) holds one zone of one state: the state's locations, integer and meta
// variables as handles of a storage::DiscreteStorage, the zone as a handle of a
// storage::ZoneStorage, the state criterion when it was stored, and an owner tag. Every list of the
// run keeps its entries under owner ids of its own (from newOwner), so a state moves from waiting
// to passed, or from list to list, by a change of owner instead of a copy. Entries of one discrete
// part share one entry hash, found from the CSS::Key of a state; inclusion checks compare a new
// federation with the zones stored for its discrete part, drop the members already covered and
// delete stored entries the new zone covers. Besides the hash chains, the entries of each discrete
// part are listed in one array with a dbm::ZoneSketch of their zones (storage::ZoneGroups), so
// that the inclusion check walks contiguous memory and reads a stored zone only when the sketches
// cannot tell it apart from the new one (the one zone of a group of one is compared at once);
// storing right after an inclusion check of the same state reuses the group it found. A smaller
// criterion is better: a stored entry covers a new zone only when its criterion is not larger than
// the new state's.
//
// Nodes are the callers' memory, taken from the store's pool (allocateNode, usually with the
// caller's data behind the header) and held in a NodePtr until store takes them. store sets the
// held bit; a removed node whose held bit is set keeps its memory (owner 0) for the holder to give
// back (letGo), any other removed node is freed at once. Destroying the CSS frees every node still
// in its table; a node must not outlive its CSS.
//
//   ObjectRef<CSS> css(new CSS(system, false));
//   uint32_t passed = css->newOwner();
//   CSS::Key key = CSS::makeKey(*state);
//   if (!css->findIncluding(key, state->zone, {passed}, {passed}, {passed})) {
//     for (each member m of state->zone) {
//       CSS::NodePtr<> node = css->allocateNode();
//       css->store(key, m, passed, node.get());
//       node.release();                                  // the store's now
//     }
//   }

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <type_traits>
#include <vector>

#include "base/data_allocator.h"
#include "base/intrusive_hash_table.h"
#include "base/object.h"
#include "storage/discrete_storage.h"
#include "storage/zone_groups.h"
#include "storage/zone_storage.h"
#include "zones/dbm_handle.h"
#include "zones/fed.h"
#include "zones/zone_sketch.h"

class Location;
class LocationTable;
class SymbolicState;
class System;

class CSS : public base::Object {
 public:
  static constexpr uint32_t kOwnerMask = (1u << 28) - 1;
  static constexpr uint32_t kHeld = 1u << 28;

  // The header of one entry; the caller allocates it with allocateNode.
  struct Node : IntrusiveHashTable::Element {
    // The size of the node's block in 32-bit words, for the pool it goes back to. Declared first
    // so that it can share the header's last word with the hash.
    uint32_t words;
    storage::Handle locations;
    storage::Handle integers;
    storage::Handle metas;
    storage::Handle zone;
    int32_t criterion;
    // Bits 0-27 the owner (0: not stored), bit 28 held, bits 29-31 the lists' own flags.
    uint32_t tag;

    uint32_t owner() const { return tag & kOwnerMask; }
  };

  // Gives back a node that no store holds.
  struct FreeNode {
    CSS* store;
    void operator()(Node* node) const { store->freeNode(node); }
  };
  // A node in its caller's hands, before store takes it.
  template <class N = Node>
  using NodePtr = std::unique_ptr<N, FreeNode>;
  // Memory for one N (the header, with the caller's data behind it) from the store's pool, in
  // constant time; only `words` is set. Throws std::bad_alloc when there is none.
  template <class N = Node>
  NodePtr<N> allocateNode() {
    static_assert(std::is_base_of_v<Node, N> && std::is_trivially_destructible_v<N>);
    constexpr auto words = static_cast<uint32_t>((sizeof(N) + 3) / 4);
    N* node = new (nodePool->allocate(words)) N;
    node->words = words;
    return NodePtr<N>(node, FreeNode{this});
  }
  // Gives the memory of a node that the store does not hold (any more) back to the pool.
  void freeNode(Node* node) {
    nodePool->deallocate(reinterpret_cast<uint32_t*>(node), node->words);
  }
  // Called by a holder when it lets go of a node it held: clears the held bit of an entry the
  // store still has (the store frees it when it removes it), gives back one it removed already.
  void letGo(Node* node) {
    if (node->owner() != 0) {
      node->tag &= ~kHeld;
    } else {
      freeNode(node);
    }
  }

  // How a state is looked up: the 32-bit hashes of its location array and integer vector.
  struct Key {
    uint32_t locationHash;
    uint32_t integerHash;
    SymbolicState* state;
  };

  // An empty set stands for every owner (except where an operation says otherwise).
  using OwnerSet = std::set<uint32_t>;

  // A position among the entries: no node at the end. It refers to the owner set it was made
  // with, which must outlive it (find and begin refuse temporary sets).
  struct Iterator {
    const OwnerSet* owners;
    Node* node;
  };

  // Stores of type 0 ("Copy integers") and 1 ("DBM copy on int16 without diagonal"), or with
  // `reduce` of type 1 ("Compress integers") and 3 ("DBM minimal graph reduction on int16").
  CSS(System& system, bool reduce);
  CSS(const CSS&) = delete;
  CSS& operator=(const CSS&) = delete;
  ~CSS() override;

  // The key of a state: hashBytes (seed 0, low 32 bits) of its location pointers and of its
  // integer variables.
  static Key makeKey(SymbolicState& state);
  // The entry hash of a key; equal for all entries of one discrete part.
  static uint32_t entryHash(const Key& key);

  // The next owner id. Throws Bug when the ids would no longer fit the tag.
  uint32_t newOwner();
  // Fills the node with the key's state and one (non-empty) zone under the owner and inserts it.
  // Throws Bug for owner 0 or an owner not handed out.
  void store(const Key& key, const dbm::dbm_t& zone, uint32_t owner, Node* node);
  // The first entry of the key's discrete part (locations and integers; meta variables take no
  // part) owned by a member of the set.
  Iterator find(const Key& key, const OwnerSet& owners);
  Iterator find(const Key& key, OwnerSet&& owners) = delete;
  // The next entry of the same bucket with the same location and integer handles and an owner in
  // the set; no node when there is none.
  void nextSameKey(Iterator& iterator);
  // The first entry, in bucket and chain order, owned by a member of the set.
  Iterator begin(const OwnerSet& owners);
  Iterator begin(OwnerSet&& owners) = delete;
  // The next such entry after the current one. The current node must still be in the table.
  void nextOwnedBy(Iterator& iterator);

  // Writes the entry's locations, variables and zone (as the whole federation) into the state; a
  // released meta part leaves the state's meta variables as they were.
  void restore(const Node* node, SymbolicState& state);
  // Moves the entry to the owner; owner 0 removes it. Throws Bug for an owner not handed out and
  // for moving a removed node.
  void setOwner(Node* node, uint32_t owner);
  // Moves every entry owned by a member of the set to the owner, or removes them for owner 0.
  void reassignOwners(const OwnerSet& owners, uint32_t owner);
  // Unlinks the entry and releases its stored parts; frees the node unless it is held. Nothing
  // for a held node that was removed already.
  void remove(Node* node);
  // Releases the entry's meta-variable part.
  void releaseStored(Node* node);
  // The federation becomes its convex hull widened by the entry's zone.
  void mergeHull(dbm::fed_t& fed, const Node* node);
  // True when the entry covers a member of the federation (its criterion is not larger than
  // `criterion` and the member lies within its zone).
  bool relationWithNode(const dbm::fed_t& fed, int32_t criterion, const Node* node);
  // What relateAndEliminate found.
  enum class Elimination {
    kSomeLeft,     // members are left and none covers the entry
    kCoversEntry,  // a member covers the entry (answered at once, members may have gone)
    kNothingLeft,  // the entry covered every member
  };
  // Drops from the federation the members the entry covers.
  Elimination relateAndEliminate(dbm::fed_t& fed, int32_t criterion, const Node* node);
  // True when the searched entries cover the state of the key. Entries of relating owners remove
  // what they cover from the federation and are deleted, when their owner is eliminating, if the
  // new state covers them; entries of other searched owners are deleted when they cover a member.
  // The eliminating set is taken literally: an empty set deletes nothing.
  bool findIncluding(const Key& key, dbm::fed_t& fed, const OwnerSet& eliminating,
                     const OwnerSet& relating, const OwnerSet& searched);

  // Number of entries of an owner (0 for an owner not handed out).
  int32_t ownerEntries(uint32_t owner) const;
  uint64_t size() const { return table.size(); }
  storage::DiscreteStorage& discreteStorage() { return *discrete; }
  storage::ZoneStorage& zoneStorage() { return *zones; }

 private:
  static bool owns(const OwnerSet& owners, uint32_t owner) {
    return owners.empty() || owners.count(owner) != 0;
  }
  static Node* asNode(IntrusiveHashTable::Element* element) { return static_cast<Node*>(element); }
  // The first record of the location table, the base of stored location arrays.
  Location* locationBase() const;
  void checkOwner(uint32_t owner) const;
  // Number of entries owned by a member of the set (every entry for the empty set).
  uint64_t ownedEntries(const OwnerSet& owners) const;
  // True when every entry of the store is owned by a member of the set.
  bool ownsEveryEntry(const OwnerSet& owners) const;
  // The first node owned by a member of the set from `node` on, then from bucket `bucket` on.
  Node* firstOwned(Node* node, uint64_t bucket, const OwnerSet& owners) const;
  void releaseParts(Node* node);
  // Unlinks the entry from the hash chains, releases its parts and frees it unless held; the
  // entry has left its group already.
  void detach(Node* node);

  // True when the part's handles hold the state's locations and integer variables.
  bool holdsPart(SymbolicState& state, const storage::ZoneGroups::Part& part) const;
  storage::ZoneGroups::Group* findGroup(const Key& key);
  storage::ZoneGroups::Group* groupOf(const Node* node);
  // True when the sketch is apart from the sketch of every member of the federation.
  bool apartFromAll(const dbm::ZoneSketch& stored) const;
  void sketchMembers(const dbm::fed_t& fed);
  dbm::ZoneSketch sketchOf(const dbm::dbm_t& zone);

  uint32_t nextOwner = 1;
  uint32_t integerCount;
  uint32_t metaCount;
  IntrusiveHashTable table;
  std::vector<int32_t> ownerCounters;
  LocationTable* locations;  // the System's; not owned
  // The nodes' own pool: the stores' blocks are never given back, and they stay together in the
  // order they were made instead of filling the holes of freed nodes.
  ObjectRef<base::DataAllocator> nodePool;
  ObjectRef<storage::DiscreteStorage> discrete;
  ObjectRef<storage::ZoneStorage> zones;
  std::vector<Location*> locationScratch;
  std::unique_ptr<storage::ZoneGroups> groups;
  dbm::SketchLayout sketchLayout;
  std::vector<dbm::ZoneSketch> memberSketches;  // of the federation being checked
};
