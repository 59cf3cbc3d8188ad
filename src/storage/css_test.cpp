/*
 * Runs each CSSTest case twice, with and without reduced storage, against a store that keeps zones
 * together with the discrete part of symbolic states. A test builds states on a small network,
 * stores the members of their zones under an owner number, and then searches, merges, moves or
 * removes the resulting entries. Nodes come out of storeState still held, so a test passes them to
 * letGo before a removal is meant to free them. Owner number 0 stands for removal, which is how
 * tests empty the store. States live until TearDown, so tests can keep plain pointers to them.
 */
#include "storage/css.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "storage/dbm_storage.h"
#include "zones/zone_test_support.h"

namespace {

using model_test::SmallNetwork;

// x in [xl, xh] and y in [yl, yh].
dbm::dbm_t box(int32_t xl, int32_t xh, int32_t yl, int32_t yh) {
  // Dimension 3 is the reference at index 0 plus x at 1 and y at 2. A lower bound is written as 0
  // - x <= -xl, hence the negated value: xl = 1 and xh = 2 give -x <= -1 and x <= 2. All bounds
  // are weak, so the edges belong to the box.
  dbm::dbm_t z(3);
  z.setInit();
  z.constrainBound(0, 1, dbm_boundFromValue(-xl, true));
  z.constrainBound(1, 0, dbm_boundFromValue(xh, true));
  z.constrainBound(0, 2, dbm_boundFromValue(-yl, true));
  z.constrainBound(2, 0, dbm_boundFromValue(yh, true));
  return z;
}

dbm::fed_t fedOf(std::initializer_list<dbm::dbm_t> members) {
  dbm::fed_t f(3);
  for (const dbm::dbm_t& m : members) f.addDbm(m);
  return f;
}

// Copies the members out, so a caller can go on changing the federation or the store while it
// walks them.
std::vector<dbm::dbm_t> membersOf(const dbm::fed_t& f) {
  std::vector<dbm::dbm_t> members;
  for (const dbm::MemberNode* m = f.first(); m != nullptr; m = m->next) members.push_back(m->dbm);
  return members;
}

// The network's System, a store over it (with or without reduced storage) and states of it.
class CSSTest : public ::testing::TestWithParam<bool> {
 protected:
  // css is built from *net.system, so the network has to be finished first. The first owner handed
  // out is 1, which OwnersMoveAndEnumerate checks.
  void SetUp() override {
    net.finish();
    css = new CSS(*net.system, GetParam());
    owner = css->newOwner();
  }
  void TearDown() override {
    // The criterion is set by a free function and so outlives the fixture, while the lambda in
    // FindIncludingCases captures a state that is recycled below. Without the reset it would still
    // be set for the next test.
    setStateCriterion(nullptr);
    // These nodes have left the table but are still allocated, and freeNode needs css, so they go
    // before css is dropped.
    for (CSS::Node* node : heldAfterRemoval) css->freeNode(node);
    css.reset();
    for (SymbolicState* s : states) s->recycle();
  }

  // A state with P in location p, Q in location q, integers (a, b), meta m and the zone.
  SymbolicState* state(size_t p, size_t q, int32_t a, int32_t b, int32_t m,
                       const dbm::fed_t& zone) {
    // Takes the state out of its smart pointer; from here the states list is what keeps it for
    // TearDown to recycle.
    SymbolicState* s = net.system->allocateState().release();
    s->setLocation(0, net.p->location(p));
    s->setLocation(1, net.q->location(q));
    s->integers()[0] = a;
    s->integers()[1] = b;
    s->metas()[0] = m;
    s->metas()[1] = 4;
    s->zone = zone;
    states.push_back(s);
    return s;
  }
  // States made here with equal b share their discrete part and so their key; a different b gives
  // a different discrete part.
  SymbolicState* state(const dbm::fed_t& zone, int32_t b = 7) { return state(0, 1, 2, b, 1, zone); }

  CSS::Node* newNode() { return css->allocateNode().release(); }

  // Stores every member of the state's zone under the owner.
  std::vector<CSS::Node*> storeState(SymbolicState* s, uint32_t o) {
    std::vector<CSS::Node*> nodes;
    const CSS::Key key = CSS::makeKey(*s);
    // One node per member, all under the same key and in member order. An empty zone stores
    // nothing and gives an empty vector, which the random federations below rely on.
    for (const dbm::dbm_t& m : membersOf(s->zone)) {
      nodes.push_back(newNode());
      css->store(key, m, o, nodes.back());
    }
    return nodes;
  }

  // Stored nodes the test lets go of, as a list would: held nodes stay with it until then.
  void letGo(const std::vector<CSS::Node*>& nodes) {
    // Only the held bit is cleared; the owner number in the same word must stay, as the entry is
    // still in the table. From now on a removal frees the node, so its pointer must not be used
    // after one.
    for (CSS::Node* n : nodes) n->tag &= ~CSS::kHeld;
  }

  // An empty owner set means every owner here, so entriesOf({}) lists the whole table. The nodes
  // are collected first, so no iterator is open when the caller removes entries.
  std::vector<CSS::Node*> entriesOf(const CSS::OwnerSet& owners) {
    std::vector<CSS::Node*> found;
    for (CSS::Iterator it = css->begin(owners); it.node != nullptr; css->nextOwnedBy(it)) {
      found.push_back(it.node);
    }
    return found;
  }

  SmallNetwork net;
  ObjectRef<CSS> css;
  uint32_t owner = 0;
  std::vector<SymbolicState*> states;
  // Nodes removed while still held: the removal leaves their memory alone, so TearDown has to free
  // them.
  std::vector<CSS::Node*> heldAfterRemoval;
};

TEST_P(CSSTest, StoredStatesRestoreEqual) {
  zone_test::RandomZones random(21);
  std::mt19937 rng(21);
  std::vector<SymbolicState*> stored;
  for (int i = 0; i < 300; ++i) {
    const dbm::fed_t zone(zone_test::Matrix(random.zone(3, 9)).data(), 3);
    // Locations are 0 or 1, the first integer is 0 to 10 and the meta 0 to 5. The second integer
    // is cast before the subtraction, so a draw of 0 becomes -2 in signed arithmetic.
    SymbolicState* s =
        state(rng() % 2, rng() % 2, static_cast<int32_t>(rng() % 11),
              static_cast<int32_t>(rng() % 5) - 2, static_cast<int32_t>(rng() % 6), zone);
    letGo(storeState(s, owner));
    stored.push_back(s);
  }
  // The exact count needs one entry per store call, even if two draws happen to agree.
  EXPECT_EQ(css->ownerEntries(owner), 300);
  std::vector<CSS::Node*> nodes = entriesOf({owner});
  ASSERT_EQ(nodes.size(), 300u);
  for (CSS::Node* node : nodes) {
    // The target starts with 99 in its integers and first meta, outside the ranges drawn above,
    // and with an empty zone, so a match below needs restore to have written them.
    SymbolicState* back = state(1, 0, 99, 99, 99, dbm::fed_t(3));
    css->restore(node, *back);
    // Some stored state has exactly this discrete part and zone.
    bool matched = false;
    for (SymbolicState* s : stored) {
      matched = matched ||
                (back->equalDiscrete(*s) && back->metas()[0] == s->metas()[0] &&
                 back->metas()[1] == s->metas()[1] && back->zone.relation(s->zone) == dbm::Equal);
    }
    ASSERT_TRUE(matched);
    ASSERT_EQ(back->zone.size(), 1u);
  }
  // Every stored state is found again through its key, among the entries of its discrete part.
  const CSS::OwnerSet mine{owner};
  for (SymbolicState* s : stored) {
    const CSS::Key key = CSS::makeKey(*s);
    bool found = false;
    // Several stored states can share a key, so the zone of one hit need not be the wanted one.
    // The discrete part must agree for each hit, though, which rules out entries that merely
    // collide in the hash.
    for (CSS::Iterator it = css->find(key, mine); it.node != nullptr; css->nextSameKey(it)) {
      ASSERT_EQ(it.node->hash, CSS::entryHash(key));
      SymbolicState* back = state(dbm::fed_t(3));
      css->restore(it.node, *back);
      ASSERT_TRUE(back->equalDiscrete(*s));
      found = found || back->zone.relation(s->zone) == dbm::Equal;
    }
    ASSERT_TRUE(found);
  }
}

TEST_P(CSSTest, MetaVariablesTakeNoPartInTheLookup) {
  SymbolicState* first = state(0, 1, 3, 4, 1, fedOf({box(0, 1, 0, 1)}));
  SymbolicState* second = state(0, 1, 3, 4, 5, fedOf({box(2, 3, 0, 1)}));
  // first and second differ in the first meta, 1 against 5, and land under one key. other differs
  // in an integer, 5 against 4, and must not be found although its zone and metas equal those of
  // first.
  SymbolicState* other = state(0, 1, 3, 5, 1, fedOf({box(0, 1, 0, 1)}));
  letGo(storeState(first, owner));
  letGo(storeState(second, owner));
  EXPECT_EQ(CSS::entryHash(CSS::makeKey(*first)), CSS::entryHash(CSS::makeKey(*second)));
  std::vector<int32_t> metas;
  const CSS::OwnerSet everyOwner;
  for (CSS::Iterator it = css->find(CSS::makeKey(*second), everyOwner); it.node != nullptr;
       css->nextSameKey(it)) {
    SymbolicState* back = state(dbm::fed_t(3));
    css->restore(it.node, *back);
    metas.push_back(back->metas()[0]);
  }
  std::sort(metas.begin(), metas.end());
  EXPECT_EQ(metas, (std::vector<int32_t>{1, 5}));
  EXPECT_EQ(css->find(CSS::makeKey(*other), everyOwner).node, nullptr);
}

TEST_P(CSSTest, FindIncludingCases) {
  struct Case {
    const char* name;
    dbm::dbm_t stored;
    int32_t storedCriterion;
    dbm::dbm_t incoming;
    int32_t incomingCriterion;
    bool eliminating;
    bool covered;
    bool entryRemains;
  };
  // A lower criterion is better. The new zone is covered when the stored one includes it with no
  // worse criterion; the entry goes when the new zone includes it with no worse criterion and its
  // owner is in the eliminating set. For equal zones, 5 stored and 3 incoming removes the entry,
  // while 3 stored and 5 incoming covers the new zone. If both rules apply, as for full equality,
  // covering wins and the entry stays.
  const Case cases[] = {
      {"equal zone, equal criterion", box(0, 2, 0, 2), 0, box(0, 2, 0, 2), 0, true, true, true},
      {"strictly larger new zone", box(1, 2, 1, 2), 0, box(0, 3, 0, 3), 0, true, false, false},
      {"strictly larger, not eliminating", box(1, 2, 1, 2), 0, box(0, 3, 0, 3), 0, false, false,
       true},
      {"equal zone, better new criterion", box(0, 2, 0, 2), 5, box(0, 2, 0, 2), 3, true, false,
       false},
      {"equal zone, worse new criterion", box(0, 2, 0, 2), 3, box(0, 2, 0, 2), 5, true, true, true},
      {"smaller zone, better new criterion", box(0, 2, 0, 2), 5, box(1, 2, 1, 2), 3, true, false,
       true},
      {"larger zone, worse new criterion", box(1, 2, 1, 2), 3, box(0, 3, 0, 3), 5, true, false,
       true},
      {"apart", box(0, 1, 0, 1), 0, box(3, 4, 3, 4), 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolicState* old = state(fedOf({c.stored}));
    SymbolicState* s = state(fedOf({c.incoming}));
    // findIncluding receives only a key and a zone, so the incoming state is recognized by its
    // address; any other state object gets the stored criterion.
    setStateCriterion([s, mine = c.incomingCriterion, theirs = c.storedCriterion](
                          SymbolicState& x) { return &x == s ? mine : theirs; });
    letGo(storeState(old, owner));
    // As the eliminating set, an empty set selects no owner, whereas find and begin take it as
    // every owner.
    const CSS::OwnerSet none;
    const bool covered = css->findIncluding(
        CSS::makeKey(*s), s->zone, c.eliminating ? CSS::OwnerSet{owner} : none, {owner}, {owner});
    EXPECT_EQ(covered, c.covered);
    EXPECT_EQ(s->zone.isEmpty(), c.covered);
    if (!c.covered) {
      EXPECT_TRUE(s->zone.relation(fedOf({c.incoming})) == dbm::Equal);
    }
    EXPECT_EQ(css->size(), c.entryRemains ? 1u : 0u);
    EXPECT_EQ(css->ownerEntries(owner), c.entryRemains ? 1 : 0);
    // All cases use the same discrete part, so an entry left behind would be found by the next
    // case.
    css->reassignOwners({owner}, 0);
    EXPECT_EQ(css->size(), 0u);
  }
}

TEST_P(CSSTest, MembersCoveredByStoredZonesAreDropped) {
  letGo(storeState(state(fedOf({box(0, 2, 0, 2), box(5, 6, 5, 6)})), owner));
  // The [1, 2] square lies in the stored [0, 2] square and the [5, 6] square equals a stored box,
  // so both are dropped. Only x in 8..9, y in 0..1 is left, and the call returns false. No new
  // member is strictly larger than an entry, so both entries stay.
  SymbolicState* s = state(fedOf({box(1, 2, 1, 2), box(5, 6, 5, 6), box(8, 9, 0, 1)}));
  EXPECT_FALSE(css->findIncluding(CSS::makeKey(*s), s->zone, {owner}, {owner}, {owner}));
  EXPECT_EQ(s->zone.relation(fedOf({box(8, 9, 0, 1)})), dbm::Equal);
  EXPECT_EQ(css->size(), 2u);
}

TEST_P(CSSTest, SearchedButNotRelatingEntriesThatCoverAMemberAreRemoved) {
  const uint32_t second = css->newOwner();
  letGo(storeState(state(fedOf({box(0, 4, 0, 4)})), second));
  letGo(storeState(state(fedOf({box(6, 7, 6, 7)})), second));
  SymbolicState* s = state(fedOf({box(1, 2, 1, 2)}));
  // second is searched but is not among the relating owners. Its [0, 4] square covers the new [1,
  // 2] square, and instead of dropping the new member the call removes the entry. The [6, 7]
  // square does not cover the member and stays, which leaves one entry.
  EXPECT_FALSE(css->findIncluding(CSS::makeKey(*s), s->zone, {}, {owner}, {owner, second}));
  EXPECT_EQ(s->zone.size(), 1u) << "the new zone is kept whole";
  EXPECT_EQ(css->ownerEntries(second), 1);
  // Entries of owners outside the searched set are not looked at.
  SymbolicState* t = state(fedOf({box(6, 7, 6, 7)}));
  EXPECT_FALSE(css->findIncluding(CSS::makeKey(*t), t->zone, {owner}, {owner}, {owner}));
  EXPECT_EQ(css->ownerEntries(second), 1);
}

// Inclusion answers of single entries checked against the federation relations of the zones.
TEST_P(CSSTest, EntryRelationsAgreeWithFederationRelations) {
  zone_test::RandomZones random(22);
  for (int round = 0; round < 600; ++round) {
    const dbm::dbm_t stored(random.zone(3, 5).data(), 3);
    const dbm::dbm_t incoming(random.zone(3, 5).data(), 3);
    std::vector<CSS::Node*> nodes = storeState(state(fedOf({stored})), owner);
    // Read from the new zone's side: Subset means that the new zone lies in the stored one.
    const dbm::Relation expected = dbm::fed_t(incoming).relation(dbm::fed_t(stored));
    dbm::fed_t f = fedOf({incoming});
    EXPECT_EQ(css->relationWithNode(f, 0, nodes[0]),
              expected == dbm::Subset || expected == dbm::Equal);
    // Called after relationWithNode because it empties f when the entry includes it. A Superset is
    // reported as kCoversEntry and leaves f non-empty.
    const CSS::Elimination found = css->relateAndEliminate(f, 0, nodes[0]);
    const CSS::Elimination wanted = expected == dbm::Superset    ? CSS::Elimination::kCoversEntry
                                    : expected == dbm::Different ? CSS::Elimination::kSomeLeft
                                                                 : CSS::Elimination::kNothingLeft;
    ASSERT_EQ(found, wanted) << round;
    EXPECT_EQ(f.isEmpty(), found == CSS::Elimination::kNothingLeft);
    letGo(nodes);
    // The node was let go, so this frees it and releases its zone; nodes[0] dangles afterwards.
    css->setOwner(nodes[0], 0);
  }
  // Equal zones can share one counted entry in the zone storage, so reaching 0 needs as many
  // releases as stores.
  EXPECT_EQ(dynamic_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).entryCount(), 0u)
      << "every stored zone was released";
}

// findIncluding on random federations: what it drops or deletes is covered by what remains.
TEST_P(CSSTest, FindIncludingKeepsEverythingCovered) {
  zone_test::RandomZones random(23);
  std::mt19937 rng(23);
  for (int round = 0; round < 150; ++round) {
    auto randomFed = [&](int members) {
      dbm::fed_t f(3);
      for (int i = 0; i < members; ++i) f.addDbm(dbm::dbm_t(random.zone(3, 6).data(), 3));
      return f;
    };
    // One b for both stores and the new state puts a whole round under one key. The stored
    // federations have 0 to 3 and 0 to 2 members, so the store may also be empty.
    const int32_t b = static_cast<int32_t>(rng() % 3);
    letGo(storeState(state(randomFed(static_cast<int>(rng() % 4)), b), owner));
    letGo(storeState(state(randomFed(static_cast<int>(rng() % 3)), b), owner));
    // The union has to be taken before findIncluding, which may delete entries.
    const dbm::fed_t before = [&] {
      dbm::fed_t all(3);
      for (CSS::Node* n : entriesOf({owner})) {
        dbm::dbm_t z;
        css->zoneStorage().read(z, n->zone);
        all.addDbm(z);
      }
      return all;
    }();
    const dbm::fed_t incoming = randomFed(1 + static_cast<int>(rng() % 3));
    SymbolicState* s = state(incoming, b);
    const bool covered = css->findIncluding(CSS::makeKey(*s), s->zone, {owner}, {owner}, {owner});
    // What is left of the new zone plus the entries still stored; old and new zones together must
    // fit into it.
    dbm::fed_t after = s->zone;
    for (CSS::Node* n : entriesOf({owner})) {
      dbm::dbm_t z;
      css->zoneStorage().read(z, n->zone);
      after.addDbm(z);
    }
    ASSERT_EQ(covered, s->zone.isEmpty());
    if (covered) {
      // Only this direction is asserted: a false answer makes no claim about before.
      ASSERT_TRUE(incoming.isSubsetOf(before));
    }
    // The remaining members are members of the incoming federation.
    for (const dbm::dbm_t& m : membersOf(s->zone)) ASSERT_TRUE(incoming.hasMember(m));
    dbm::fed_t everything = before;
    everything.unionWith(incoming);
    ASSERT_TRUE(everything.isSubsetOf(after)) << "something covered was lost";
    ASSERT_EQ(css->ownerEntries(owner), static_cast<int32_t>(entriesOf({owner}).size()));
    css->reassignOwners({owner}, 0);
  }
}

TEST_P(CSSTest, OwnersMoveAndEnumerate) {
  EXPECT_EQ(owner, 1u);
  const uint32_t waiting = css->newOwner();
  const uint32_t other = css->newOwner();
  EXPECT_EQ(waiting, 2u);
  EXPECT_EQ(other, 3u);
  std::vector<CSS::Node*> a = storeState(state(fedOf({box(0, 1, 0, 1), box(3, 4, 3, 4)})), waiting);
  std::vector<CSS::Node*> b = storeState(state(fedOf({box(0, 1, 0, 1)}), 3), other);
  letGo(a);
  letGo(b);
  EXPECT_EQ(entriesOf({waiting}).size(), 2u);
  EXPECT_EQ(entriesOf({}).size(), 3u);
  // Moving one of the two entries gives 1 for owner and 1 for waiting, so owner and other together
  // list 2. Joining waiting and owner into other then gives 1 + 1 + 1 = 3.
  css->setOwner(a[0], owner);
  EXPECT_EQ(css->ownerEntries(owner), 1);
  EXPECT_EQ(css->ownerEntries(waiting), 1);
  EXPECT_EQ(entriesOf({owner, other}).size(), 2u);
  css->reassignOwners({waiting, owner}, other);
  EXPECT_EQ(css->ownerEntries(other), 3);
  EXPECT_EQ(css->ownerEntries(waiting), 0);
  css->reassignOwners({other}, 0);
  EXPECT_EQ(css->size(), 0u);
  EXPECT_EQ(css->ownerEntries(other), 0);
  EXPECT_EQ(dynamic_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).entryCount(), 0u);
}

// Entries spread over many buckets: every reassignment moves all the entries of the owners it
// names and no other, wherever in the table the last of them lies.
TEST_P(CSSTest, ReassigningMovesEveryEntryOfTheOwnersWhereverItLies) {
  const uint32_t waiting = css->newOwner();
  const uint32_t other = css->newOwner();
  const uint32_t owners[] = {owner, waiting, other};
  // Each b makes its own discrete part, which spreads the entries, and b % 3 deals them out as 100
  // per owner.
  for (int32_t b = 0; b < 300; ++b) {
    letGo(storeState(state(fedOf({box(0, 1, 0, 1)}), b), owners[b % 3]));
  }
  const auto expectCounts = [&](int32_t first, int32_t second, int32_t third) {
    EXPECT_EQ(css->ownerEntries(owner), first);
    EXPECT_EQ(css->ownerEntries(waiting), second);
    EXPECT_EQ(css->ownerEntries(other), third);
    EXPECT_EQ(entriesOf({owner}).size(), static_cast<size_t>(first));
    EXPECT_EQ(entriesOf({waiting}).size(), static_cast<size_t>(second));
    EXPECT_EQ(entriesOf({other}).size(), static_cast<size_t>(third));
    EXPECT_EQ(css->size(), static_cast<uint64_t>(first + second + third));
  };
  expectCounts(100, 100, 100);
  css->reassignOwners({waiting}, other);
  expectCounts(100, 0, 200);
  css->reassignOwners({owner}, 0);
  expectCounts(0, 0, 200);
  // owner has no entries left at this point, so this also tries a named owner that contributes
  // nothing: 200 + 0 move to waiting.
  css->reassignOwners({other, owner}, waiting);
  expectCounts(0, 200, 0);
  css->reassignOwners({waiting}, 0);
  expectCounts(0, 0, 0);
  EXPECT_EQ(dynamic_cast<storage::AbstractZoneStorage&>(css->zoneStorage()).entryCount(), 0u);
}

TEST_P(CSSTest, RemovingAHeldNodeKeepsItsMemory) {
  std::vector<CSS::Node*> nodes = storeState(state(fedOf({box(0, 1, 0, 1)})), owner);
  CSS::Node* node = nodes[0];
  // The tag packs the owner number with flag bits, among them kHeld. Removal clears just the owner
  // part, so kHeld and bit 30 have to survive it.
  EXPECT_EQ(node->tag, owner | CSS::kHeld);
  node->tag |= 1u << 30;  // a list's own flag
  css->setOwner(node, 0);
  EXPECT_EQ(node->owner(), 0u);
  EXPECT_EQ(node->tag, CSS::kHeld | (1u << 30));
  EXPECT_EQ(css->size(), 0u);
  EXPECT_EQ(css->ownerEntries(owner), 0);
  heldAfterRemoval.push_back(node);
  css->setOwner(node, 0);  // removing it again changes nothing
  EXPECT_EQ(node->tag, CSS::kHeld | (1u << 30));
  // A removed node cannot be given an owner again: the call throws and the counter stays at 0.
  EXPECT_THROW(css->setOwner(node, owner), Bug);
  EXPECT_EQ(css->ownerEntries(owner), 0);
  // An unheld node is freed by the removal itself.
  std::vector<CSS::Node*> unheld = storeState(state(fedOf({box(0, 1, 0, 1)})), owner);
  letGo(unheld);
  css->remove(unheld[0]);
  EXPECT_EQ(css->size(), 0u);
}

TEST_P(CSSTest, ReleasedMetaPartLeavesTheStateAsItWas) {
  std::vector<CSS::Node*> nodes = storeState(state(0, 1, 2, 7, 3, fedOf({box(0, 1, 0, 1)})), owner);
  letGo(nodes);
  // After this the entry has no meta part, so restore leaves the target's meta at 5 instead of
  // writing the stored 3. Integers and locations are still written: the second integer goes from 0
  // to 7, and P from location 1 to 0.
  css->releaseStored(nodes[0]);
  EXPECT_EQ(nodes[0]->metas, 0u);
  SymbolicState* back = state(1, 0, 0, 0, 5, dbm::fed_t(3));
  css->restore(nodes[0], *back);
  EXPECT_EQ(back->metas()[0], 5);
  EXPECT_EQ(back->integers()[1], 7);
  EXPECT_EQ(back->getLocation(0), net.p->location(0));
}

TEST_P(CSSTest, MergeHullWidensTheHullByTheEntry) {
  std::vector<CSS::Node*> nodes = storeState(state(fedOf({box(5, 6, 0, 1)})), owner);
  letGo(nodes);
  dbm::fed_t f = fedOf({box(0, 1, 0, 1), box(0, 1, 3, 4)});
  // A second handle on the same federation, which must still have two members once f has been
  // reduced to its hull.
  const dbm::fed_t shared = f;
  css->mergeHull(f, nodes[0]);
  ASSERT_EQ(f.size(), 1u);
  // The expected hull spans x from 0 to 6 and y from 0 to 4: the first two boxes reach y = 4 and
  // the entry widens x to 6.
  dbm::dbm_t hull = box(0, 1, 0, 1);
  hull.convexUnion(box(0, 1, 3, 4));
  hull.convexUnion(box(5, 6, 0, 1));
  EXPECT_TRUE(f.first()->dbm == hull);
  EXPECT_EQ(shared.size(), 2u) << "copy on write";
  // An empty federation has no hull to widen, so it becomes the entry's zone itself.
  dbm::fed_t empty(3);
  css->mergeHull(empty, nodes[0]);
  EXPECT_TRUE(empty.first()->dbm == box(5, 6, 0, 1));
}

TEST_P(CSSTest, UnknownOwnersAreRefused) {
  SymbolicState* s = state(fedOf({box(0, 1, 0, 1)}));
  // Only owner 1 exists here, so 0 and 9 are both refused. The failed calls leave the node with
  // the test, which has to free it.
  CSS::Node* node = newNode();
  EXPECT_THROW(css->store(CSS::makeKey(*s), s->zone.first()->dbm, 0, node), Bug);
  EXPECT_THROW(css->store(CSS::makeKey(*s), s->zone.first()->dbm, 9, node), Bug);
  css->freeNode(node);
  std::vector<CSS::Node*> nodes = storeState(s, owner);
  letGo(nodes);
  // A refused move must leave the entry as it was, still counted for its old owner.
  EXPECT_THROW(css->setOwner(nodes[0], 9), Bug);
  EXPECT_EQ(css->ownerEntries(owner), 1);
}

TEST_P(CSSTest, StoresFollowTheReduceSwitch) {
  const int32_t zeros[40] = {};
  // The result 40 * 4 + 1 = 161 is expected exactly when the parameter is true; plain storage must
  // return something else.
  EXPECT_EQ(css->discreteStorage().storeInts(zeros, 40, 0) == 40 * 4 + 1, GetParam());
  EXPECT_EQ(dynamic_cast<storage::MinDBMStorage*>(&css->zoneStorage()) != nullptr, GetParam());
}

TEST(CSSKey, EntryHashIsTheLookup2MixOfBothHashes) {
  struct Case {
    uint32_t locations;
    uint32_t integers;
    uint32_t hash;
  };
  const Case cases[] = {{0, 0, 0},
                        {1, 2, 0x66b2d833u},
                        {0xdeadbeefu, 0x12345678u, 0x7f5cafc6u},
                        {0xffffffffu, 1, 0x15e309b3u}};
  for (const Case& c : cases) {
    // The third key field is null, so the hash has to come from the two numbers alone, without
    // following that pointer.
    EXPECT_EQ(CSS::entryHash(CSS::Key{c.locations, c.integers, nullptr}), c.hash);
  }
}

// Bool() supplies false and true, giving names such as
// Reduce/CSSTest.OwnersMoveAndEnumerate/Reduced. The CSSKey test stands outside the fixture and
// runs once.
INSTANTIATE_TEST_SUITE_P(Reduce, CSSTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& paramInfo) {
                           return std::string(paramInfo.param ? "Reduced" : "Plain");
                         });

}  // namespace
