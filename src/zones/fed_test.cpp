// Federations: sharing and copy on write, member order, the no-copy cases, the member-wise and
// constraining operations, union, subtraction and their exact member orders and texts.
#include "zones/fed.h"

#include <gtest/gtest.h>

#include <sstream>

#include "zones/dbm.h"
#include "zones/fed_member_editor.h"
#include "zones/fed_test_support.h"
#include "zones/zone_print.h"

using dbm::dbm_t;
using dbm::fed_t;
using fed_test::blocksOf;
using fed_test::expectWellFormed;
using fed_test::fedOf;
using fed_test::interval;
using fed_test::le;
using fed_test::lt;
using fed_test::text;
using fed_test::zone;

TEST(Fed, HandleIsOnePointerAndEmptyKeepsDimension) {
  fed_t f(4);
  EXPECT_TRUE(f.isEmpty());
  EXPECT_EQ(f.getDimension(), 4u);
  EXPECT_EQ(f.size(), 0u);
  EXPECT_EQ(text(f), "false");
  EXPECT_EQ(fed_t::endMarker, nullptr);
  // With no member to take a maximum over, the result is the lowest integer, so it can't win
  // against the bound of an existing member.
  EXPECT_EQ(f.maxUpperRaw(1), INT32_MIN);
  EXPECT_EQ(f.maxLowerRaw(1), INT32_MIN);
  // An empty zone adds no member, but its dimension carries over.
  fed_t fromEmpty{dbm_t(3)};
  EXPECT_TRUE(fromEmpty.isEmpty());
  EXPECT_EQ(fromEmpty.getDimension(), 3u);
}

TEST(Fed, CopyOnWriteReversesTheMembersOfTheCopy) {
  // The three intervals are far apart, so the printed text shows the list order without doubt.
  const dbm_t m1 = interval(0, 1), m2 = interval(3, 4), m3 = interval(6, 7);
  const fed_t original = fedOf(2, {m1, m2, m3});
  fed_t copy = original;
  EXPECT_EQ(copy.header(), original.header());
  EXPECT_EQ(original.header()->refCount, 2u);
  // The first write separates the handles. Delay removes the upper bounds, so [6, 7] becomes 6 <=
  // x and [0, 1] becomes true. The other two members now lie inside true but stay, because delay
  // doesn't reduce the list.
  copy.delay();
  EXPECT_NE(copy.header(), original.header());
  EXPECT_EQ(text(original), "(x<=1) || (3<=x && x<=4) || (6<=x && x<=7)");
  EXPECT_EQ(text(copy), "(6<=x) || (3<=x) || true");
  // A private header keeps its order.
  copy.delay();
  EXPECT_EQ(text(copy), "(6<=x) || (3<=x) || true");
}

// Each case runs on a second handle to a shared header. An operation that made a private copy
// first and found nothing to do afterwards would show up as a changed header pointer.
TEST(Fed, OperationsThatChangeNothingDoNotCopy) {
  const fed_t original = fedOf(3, {zone(3, {{1, 0, le(4)}}), zone(3, {{0, 2, le(-2)}})});
  dbm_t init(3);
  init.setInit();
  const fed_t initFed(init);
  struct Case {
    const char* name;
    const fed_t* start;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*op)(fed_t&);
  };
  const Case cases[] = {
      {"assignClock(x, x)", &original, [](fed_t& f) { f.assignClock(1, 1); }},
      {"shiftClock(x, 0)", &original, [](fed_t& f) { f.shiftClock(2, 0); }},
      {"update(x, x, 0)", &original, [](fed_t& f) { f.update(2, 2, 0); }},
      {"setInit on the initial zone", &initFed, [](fed_t& f) { f.setInit(); }},
      {"intern", &original, [](fed_t& f) { f.intern(); }},
      {"union with itself", &original, [](fed_t& f) { f.unionWith(fed_t(f)); }},
      {"intersection with itself", &original, [](fed_t& f) { f.intersectFed(fed_t(f)); }},
      {"subtracting the empty zone", &original, [](fed_t& f) { f.subtractDbm(dbm_t(3)); }},
      {"reduce of one member", &initFed, [](fed_t& f) { f.reduce(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fed_t f = *c.start;
    // Recorded before the call, so a member replaced by an equal zone in another block is noticed
    // as well.
    const auto blocks = blocksOf(f);
    c.op(f);
    EXPECT_EQ(f.header(), c.start->header());
    EXPECT_EQ(blocksOf(f), blocks);
  }
}

TEST(Fed, SetEmptyKeepsSharedMembersAndTheDimension) {
  fed_t empty(3);
  const dbm::FedHeader* before = empty.header();
  // Emptying an already empty federation must neither replace its header nor change the reference
  // count.
  empty.setEmpty();
  EXPECT_EQ(empty.header(), before);
  EXPECT_EQ(empty.header()->refCount, 1u);
  const fed_t original = fedOf(2, {interval(0, 1), interval(2, 3)});
  // The handles share a header here, so emptying one may only detach it; releasing the members
  // would take them from the original.
  fed_t copy = original;
  copy.setEmpty();
  EXPECT_TRUE(copy.isEmpty());
  EXPECT_EQ(copy.getDimension(), 2u);
  EXPECT_EQ(original.size(), 2u);
  // Changing the dimension of an empty header shared with another handle leaves that handle's.
  fed_t sharedEmpty = copy;
  sharedEmpty.setEmptyDim(5);
  EXPECT_EQ(sharedEmpty.getDimension(), 5u);
  EXPECT_EQ(copy.getDimension(), 2u);
}

TEST(Fed, ConstrainingDropsEmptiedMembers) {
  const fed_t three = fedOf(2, {interval(0, 1), interval(2, 3), interval(5, 6)});
  fed_t f = three;
  // x >= 5 is written as 0 - x <= -5. It empties [0, 1] and [2, 3], whose nodes must leave the
  // list, while [5, 6] stays unchanged.
  EXPECT_TRUE(f.constrainBound(0, 1, le(-5)));  // x >= 5
  expectWellFormed(f);
  EXPECT_EQ(text(f), "(5<=x && x<=6)");
  f = three;
  // x >= 7 empties all three members. The call returns false, and the federation keeps its
  // dimension.
  EXPECT_FALSE(f.constrainBound(0, 1, le(-7)));
  EXPECT_TRUE(f.isEmpty());
  EXPECT_EQ(f.size(), 0u);
  EXPECT_EQ(f.getDimension(), 2u);
  EXPECT_EQ(three.size(), 3u);
  // One constraint in a list is constrainBound.
  fed_t a = three, b = three;
  // x < 3 cuts [2, 3] to 2 <= x < 3, leaves [0, 1] alone and empties [5, 6].
  const dbm::ClockConstraint c{1, 0, lt(3)};
  EXPECT_EQ(a.constrainList(&c, 1), b.constrainBound(1, 0, lt(3)));
  EXPECT_EQ(text(a), text(b));
  EXPECT_EQ(text(a), "(2<=x && x<3) || (x<=1)");  // the copy lists the members reversed
}

TEST(Fed, UpdatesDelegateAsDocumented) {
  const fed_t f = fedOf(3, {zone(3, {{1, 0, le(4)}, {0, 2, le(-1)}}), zone(3, {{2, 0, le(2)}})});
  fed_t viaUpdate = f, viaAssign = f;
  // An update with offset 0 is a plain assignment, and one with the same clock on both sides is a
  // shift. Comparing the matrices also checks the member order.
  viaUpdate.update(1, 2, 0);
  viaAssign.assignClock(1, 2);
  EXPECT_EQ(fed_test::matricesOf(viaUpdate), fed_test::matricesOf(viaAssign));
  fed_t viaShiftUpdate = f, viaShift = f;
  viaShiftUpdate.update(2, 2, 3);
  viaShift.shiftClock(2, 3);
  EXPECT_EQ(fed_test::matricesOf(viaShiftUpdate), fed_test::matricesOf(viaShift));
  // The copy lists the second member first. Its 0 <= y <= 2 moves up by 3 to 3 <= y <= 5, and y >=
  // 1 of the other becomes y >= 4 while x <= 4 stays.
  EXPECT_EQ(text(viaShift), "(3<=y && y<=5) || (4<=y && x<=4)");
}

TEST(Fed, QueriesOnMembers) {
  const fed_t f = fedOf(2, {interval(0, 4), interval(6, -1)});
  EXPECT_TRUE(f.hasMember(interval(6, -1)));
  EXPECT_FALSE(f.hasMember(interval(0, 3)));
  // An empty zone counts as a member of an empty federation, but only if the dimensions agree.
  EXPECT_TRUE(fed_t(2).hasMember(dbm_t(2)));
  EXPECT_FALSE(fed_t(2).hasMember(dbm_t(3)));
  // hasMemberBlock asks for the same block, not for equal content: a new [0, 4] equals the first
  // member and is still not found.
  EXPECT_TRUE(f.hasMemberBlock(f.first()->dbm));
  EXPECT_FALSE(f.hasMemberBlock(interval(0, 4)));
  // The maxima run over the raw entries. The second member has no upper bound, and for the lower
  // side le(0) from [0, 4] is larger than le(-6), so the weakest bound wins.
  EXPECT_EQ(f.maxUpperRaw(1), RAW_INFINITY);
  EXPECT_EQ(f.maxLowerRaw(1), le(0));
  EXPECT_TRUE(f.isUnbounded());
  EXPECT_TRUE(f.canSatisfy(1, 0, lt(1)));
  EXPECT_FALSE(f.canSatisfy(0, 1, lt(-4)) && !f.canSatisfy(0, 1, lt(-6)));
  EXPECT_FALSE(fed_t(2).intersects(fed_t(2)));
  EXPECT_TRUE(f.intersects(f));
  // 5 lies in the gap between 4 and 6, while [4, 5] shares the single point 4 with the first
  // member.
  EXPECT_FALSE(f.intersectsDbm(interval(5, 5)));
  EXPECT_TRUE(f.intersectsDbm(interval(4, 5)));
  EXPECT_FALSE(f.hasEmptyMember());
  // The tightest of the vector's lower bound and every member's.
  dbm_t lower(2);
  const fed_t early = fedOf(2, {interval(3, 4), interval(1, 2)});
  // This entry stands for no lower bound from the vector, so only the members count: x >= 3 is
  // tighter than x >= 1. The upper bound stays infinite.
  const int32_t none[2] = {0, VALUE_MINUS_INFINITY};
  early.lowerBoundsDbm(lower, none);
  EXPECT_EQ(lower(0, 1), le(-3));
  EXPECT_EQ(lower(1, 0), RAW_INFINITY);
  // The vector's 5 now beats the members' 3, and it enters as a strict bound, x > 5.
  const int32_t five[2] = {0, 5};
  early.lowerBoundsDbm(lower, five);
  EXPECT_EQ(lower(0, 1), lt(-5));
}

TEST(Fed, OpenUpperBoundsResizeAndShrinkExpand) {
  fed_t f = fedOf(3, {zone(3, {{1, 0, le(4)}})});
  // A weak upper bound becomes the next strict integer, so x <= 4 turns into x < 5; an infinite
  // bound stays infinite.
  f.openUpperBounds();
  EXPECT_EQ(f.first()->dbm(1, 0), lt(5));
  EXPECT_EQ(f.first()->dbm(2, 0), RAW_INFINITY);

  fed_t one = f;
  // The table keeps only the reference clock. A zone of dimension 1 isn't stored separately but
  // uses one common block, which the address shows.
  const int32_t table[1] = {0};
  one.resize(table, 1);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one.first()->dbm.block(), dbm_sharedDimensionOneBlock());

  uint32_t bits[1] = {0x7};
  uint32_t positions[32];
  // A marker value: with equal source and target sets the call must leave both the header and the
  // position array untouched.
  positions[0] = 99;
  const dbm::FedHeader* before = f.header();
  f.shrinkExpand(bits, bits, 1, positions);
  EXPECT_EQ(f.header(), before);
  EXPECT_EQ(positions[0], 99u);
  // Binary 101 keeps the clocks 0 and 2. The only constraint was on clock 1, so the remaining
  // clock is unbounded and the zone prints as true.
  const uint32_t target[1] = {0x5};  // drop clock 1
  f.shrinkExpand(bits, target, 1, positions);
  EXPECT_EQ(f.getDimension(), 2u);
  EXPECT_EQ(text(f), "true");
}

TEST(Fed, ConvexHullsAndTransfers) {
  fed_t f = fedOf(2, {interval(0, 1), interval(4, 5)});
  // The hull covers the gap between 1 and 4 too, so the set grows. Adding [7, 8] then stretches it
  // from 5 to 8.
  f.convexHull();
  EXPECT_EQ(text(f), "(x<=5)");
  f.convexUnionDbm(interval(7, 8));
  EXPECT_EQ(text(f), "(x<=8)");
  fed_t empty(2);
  // Starting from the empty federation, the hull must come from the argument alone: [2, 3] and [5,
  // 6] give [2, 6], not something stretched down to 0.
  empty.convexUnionFed(fedOf(2, {interval(2, 3), interval(5, 6)}));
  EXPECT_EQ(text(empty), "(2<=x && x<=6)");

  // Both moves empty the source and keep the order inside each list; they differ only in which
  // list comes first.
  fed_t a = fedOf(2, {interval(0, 1)}), b = fedOf(2, {interval(3, 4), interval(6, 7)});
  a.appendMove(b);
  EXPECT_TRUE(b.isEmpty());
  EXPECT_EQ(text(a), "(x<=1) || (3<=x && x<=4) || (6<=x && x<=7)");
  fed_t c = fedOf(2, {interval(0, 1)}), d = fedOf(2, {interval(3, 4), interval(6, 7)});
  c.prependMove(d);
  EXPECT_EQ(text(c), "(3<=x && x<=4) || (6<=x && x<=7) || (x<=1)");
  // The shorter list goes first.
  fed_t e = fedOf(2, {interval(0, 1), interval(1, 2)}), g = fedOf(2, {interval(6, 7)});
  e.concatMove(g);
  EXPECT_EQ(text(e), "(6<=x && x<=7) || (x<=1) || (1<=x && x<=2)");

  fed_t opened = fedOf(2, {interval(1, 2), interval(4, 5)});
  // Each member gets a copy with a strict lower bound and the upper bound opened to the next
  // integer: [1, 2] gives 1 < x < 3. The copies stand in front in member order, and the originals
  // follow in reverse.
  opened.addOpenedCopies();
  EXPECT_EQ(text(opened), "(1<x && x<3) || (4<x && x<6) || (4<=x && x<=5) || (1<=x && x<=2)");

  fed_t taken = fedOf(2, {interval(0, 1), interval(3, 4)});
  // The array must have room for every member. Taking the nodes leaves the federation empty, and
  // setNodes links them again in the order of the array.
  dbm::MemberNode* nodes[2];
  ASSERT_EQ(taken.takeNodes(nodes), 2u);
  EXPECT_TRUE(taken.isEmpty());
  std::swap(nodes[0], nodes[1]);
  taken.setNodes(nodes, 2);
  EXPECT_EQ(text(taken), "(3<=x && x<=4) || (x<=1)");
}

TEST(Fed, SwapAndWritableMembers) {
  fed_t a = fedOf(2, {interval(0, 1)}), b = fedOf(2, {interval(3, 4)});
  const dbm::FedHeader *ha = a.header(), *hb = b.header();
  // Only the header pointers change places, so the reference counts stay at 1 and no member is
  // touched.
  a.swap(b);
  EXPECT_EQ(a.header(), hb);
  EXPECT_EQ(b.header(), ha);
  EXPECT_EQ(a.header()->refCount, 1u);
  const fed_t shared = a;
  // The header is shared with the handle above, so the call must separate this one before it
  // returns a node to write to. Cutting [3, 4] with x <= 3 then leaves the single point 3 here and
  // the full interval there.
  dbm::MemberNode* node = a.writableFirst();
  EXPECT_NE(a.header(), shared.header());
  EXPECT_TRUE(node->dbm.constrainBound(1, 0, le(3)));
  EXPECT_EQ(text(a), "(x==3)");
  EXPECT_EQ(text(shared), "(3<=x && x<=4)");
}

// --- Union ---------------------------------------------------------------------------------------

TEST(FedUnion, EmptyTakesTheOtherHeader) {
  const fed_t other = fedOf(2, {interval(0, 1)});
  fed_t f(2);
  // With nothing to merge, the other's header is shared instead of copying its members.
  f.unionWith(other);
  EXPECT_EQ(f.header(), other.header());
  EXPECT_EQ(other.header()->refCount, 2u);
}

TEST(FedUnion, AddingReplacesEqualAndIncludedMembers) {
  // [5, 6] lies inside the added [4, 6] and is dropped along with the equal member.
  fed_t f = fedOf(2, {interval(0, 2), interval(4, 6), interval(5, 6)});
  f.addDbm(interval(4, 6));  // equal to a member: it moves to the front
  EXPECT_EQ(text(f), "(4<=x && x<=6) || (x<=2)");
  fed_t g = fedOf(2, {interval(0, 5), interval(2, 3)});
  g.addDbm(interval(1, 4));  // strictly inside the first, includes the second
  EXPECT_EQ(text(g), "(x<=5)");
  // Adding an empty zone to an empty federation leaves it empty but takes over the zone's
  // dimension, 2 instead of 3.
  fed_t h(3);
  h.addDbm(dbm_t(2));
  EXPECT_EQ(h.getDimension(), 2u);
  EXPECT_TRUE(h.isEmpty());
  fed_t u = fedOf(2, {interval(0, 1), interval(5, 6)});
  // The other's members are added one by one, each at the front. [0, 3] replaces [0, 1], which it
  // includes; [2, 4] only overlaps [0, 3], so both stay unmerged.
  u.unionWith(fedOf(2, {interval(0, 3), interval(2, 4)}));
  EXPECT_EQ(text(u), "(2<=x && x<=4) || (x<=3) || (5<=x && x<=6)");
}

// --- Subtraction ---------------------------------------------------------------------------------

TEST(FedSubtract, SplitsAlongTheMinimalGraphInItsOrder) {
  const fed_t f = fedOf(2, {interval(0, 5)});
  fed_t upper = f;
  upper.subtractDbm(interval(0, 3));
  EXPECT_EQ(text(upper), "(3<x && x<=5)");
  fed_t both = f;
  // Both bounds of [2, 3] are exceeded by 2, so the tie goes to the lower bound, which comes first
  // in the matrix. x < 2 is split off first, and 3 < x is what remains at the last cut. Pieces are
  // pushed to the front, so the text shows them in reverse.
  both.subtractDbm(interval(2, 3));
  EXPECT_EQ(text(both), "(3<x && x<=5) || (x<2)");
  // Two clocks: the square minus its middle.
  fed_t square = fedOf(3, {zone(3, {{1, 0, le(3)}, {2, 0, le(3)}})});
  square.subtractDbm(zone(3, {{1, 0, le(2)}, {0, 1, le(-1)}, {2, 0, le(2)}, {0, 2, le(-1)}}));
  // Read from the end, the text gives the order of the cuts: x < 1 over the full height, then y >
  // 2 in the rest, then x > 2 and last y < 1. Each piece carries the earlier cuts as bounds, so
  // the four don't overlap.
  EXPECT_EQ(text(square),
            "(1<=x && x<=2 && y<1) || (2<x && x<=3 && y<=2) || (1<=x && 2<y && x<=3 && y<=3) || "
            "(x<1 && y<=3)");
}

TEST(FedSubtract, SpecialOperands) {
  const fed_t f = fedOf(2, {interval(0, 1), interval(3, 4)});
  fed_t self = f;
  self.subtractFed(self);
  EXPECT_TRUE(self.isEmpty());
  fed_t init = f;
  // After setInit the zone holds every non-negative valuation, so no constraint is left to split
  // along and everything is removed at once.
  dbm_t everything(2);
  everything.setInit();
  init.subtractDbm(everything);
  EXPECT_TRUE(init.isEmpty());
  EXPECT_EQ(init.getDimension(), 2u);
  // Neither member meets [6, 7], so both stay whole; only their order is reversed.
  fed_t disjoint = fedOf(2, {interval(0, 1), interval(3, 4)});
  disjoint.subtractDbm(interval(6, 7));
  EXPECT_EQ(text(disjoint), "(3<=x && x<=4) || (x<=1)");
  // Subtracting a federation with one member must take the same path as subtracting its zone, so
  // the member order agrees too.
  fed_t viaFed = f, viaDbm = f;
  viaFed.subtractFed(fed_t(interval(1, 3)));
  viaDbm.subtractDbm(interval(1, 3));
  EXPECT_EQ(text(viaFed), text(viaDbm));
  // Dimension 1 has only the reference clock and a single valuation, so any subtraction empties
  // it.
  fed_t one(1);
  one.setInit();
  one.subtractRaw(one.first()->dbm.getMatrix());
  EXPECT_TRUE(one.isEmpty());
}

TEST(FedSubtract, PastMinusSkipsZonesBelowAMember) {
  const fed_t f = fedOf(2, {interval(2, 6)});
  fed_t viaPastMinus = f, viaPast = f;
  viaPastMinus.pastMinusDbm(interval(0, 3));  // x <= 6 lies above x <= 3
  viaPast.past();
  EXPECT_EQ(text(viaPastMinus), text(viaPast));
  fed_t subtracted = f;
  // No member reaches above x <= 7, so the zone really is subtracted: 2 <= x < 4 is left, and
  // going back in time gives x < 4 instead of x <= 6.
  subtracted.pastMinusDbm(interval(4, 7));
  EXPECT_EQ(text(subtracted), "(x<4)");
}

// --- Printing ------------------------------------------------------------------------------------

TEST(FedPrint, CountedAndMatrixForms) {
  std::ostringstream counted;
  fed_t(3).print(counted);
  EXPECT_EQ(counted.str(), "0 DBM 3x3{}");
  // The format is a global setting, so it must be put back to 0 below, or later output in the same
  // run would change form.
  dbm_setMatrixFormat(1);
  std::ostringstream matrix;
  fed_t(3).print(matrix);
  EXPECT_EQ(matrix.str(), "Fed(3) {}");
  std::ostringstream two;
  fedOf(2, {interval(0, 1), interval(2, 3)}).print(two);
  // In this form the members are separated by a comma, each row ends with a backslash and the
  // lower bound 2 appears as <=-2 in row 0.
  EXPECT_EQ(two.str(),
            "Fed(2) {[\n matrix\\\n<=0\t<=0\t\\\n<=1\t<=0\t\\\n,matrix\\\n<=0\t<=-2\t\\\n"
            "<=3\t<=0\t\\\n]}");
  dbm_setMatrixFormat(0);
  std::ostringstream one;
  fedOf(2, {interval(0, 1)}).print(one);
  EXPECT_EQ(one.str(), "1 DBM 2x2 {\n<=0\t<=0\t\\\n<=1\t<=0\t\\\n}");
}

// --- Records -------------------------------------------------------------------------------------

TEST(FedRecords, ReleasedRecordsGoBackToThePools) {
  // Both pointers outlive the federation on purpose: they are compared with the pool heads after
  // the inner scope has released the records.
  const dbm::FedHeader* header;
  const dbm::MemberNode* last;
  {
    fed_t f = fedOf(2, {interval(0, 1), interval(3, 4)});
    header = f.header();
    last = f.first()->next;
  }
  // The header is on top of its pool; the nodes were released in list order, the last on top.
  EXPECT_EQ(dbm::federationHeaderPool.freeList, header);
  EXPECT_EQ(dbm::memberNodePool.freeList, last);
  EXPECT_EQ(last->dbm.word(), 3u);  // the released marker

  // These federations are created after the pool checks, because building them takes records from
  // the free lists again.
  fed_t a = fedOf(2, {interval(0, 1)}), b = fedOf(2, {interval(3, 4), interval(6, 7)});
  dbm::MemberNode* p = a.writableFirst();
  dbm::MemberNode* q = b.writableFirst();
  // A null list on either side gives back the other unchanged.
  EXPECT_EQ(fed_t::concatNodes(nullptr, q), q);
  EXPECT_EQ(fed_t::concatNodes(p, nullptr), p);
  dbm::MemberNode* copies = fed_t::appendNodes(q, nullptr);  // reversed copies sharing zones
  EXPECT_EQ(copies->dbm.block(), q->next->dbm.block());
  EXPECT_EQ(copies->next->dbm.block(), q->dbm.block());
  // The copied nodes belong to no federation and must be released by hand. The block count of 1
  // afterwards shows that they also gave up their shares in the zones.
  fed_t::releaseNodes(copies);
  EXPECT_EQ(q->dbm.block()->count, 1u);
}

TEST(FedSubtract, RawMatrixOfAnOwnMemberStaysValid) {
  // The raw operations may be handed a member's own matrix; it must survive that member's removal.
  fed_t f = fedOf(2, {interval(2, 3), interval(0, 5)});
  // The matrix is that of [2, 3], which vanishes completely when subtracted from itself. It is
  // still needed afterwards to split [0, 5] into x < 2 and 3 < x.
  f.subtractRaw(f.first()->dbm.getMatrix());
  EXPECT_EQ(text(f), "(3<x && x<=5) || (x<2)");
  fed_t g = fedOf(2, {interval(2, 3), interval(0, 5)});
  // The matrix belongs to the second member, [0, 5]. Adding it drops [2, 3] as included and the
  // equal member itself, and yet its content must end up in the list.
  g.addRaw(g.first()->next->dbm.getMatrix());
  EXPECT_EQ(text(g), "(x<=5)");
}

TEST(FedUnion, MovingBetweenHandlesOfOneHeaderKeepsTheSet) {
  fed_t a = fedOf(2, {interval(0, 1), interval(3, 4)});
  fed_t b = a;
  // Both handles point to one header, so moving nodes from one to the other would link the list to
  // itself. The target must keep its two members and the source must end up empty.
  a.unionMove(b);
  EXPECT_EQ(text(a), "(x<=1) || (3<=x && x<=4)");
  EXPECT_TRUE(b.isEmpty());
  fed_t c = a;
  a.appendMove(c);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(c.isEmpty());
  // Moving a federation into itself may neither double its members nor empty it.
  a.concatMove(a);
  EXPECT_EQ(a.size(), 2u);
}

TEST(FedMemberEditor, DropsInPlaceKeepsTheCountAndLeavesSharedCopiesAlone) {
  const fed_t original =
      fedOf(2, {interval(0, 1), interval(3, 4), interval(6, 7), interval(9, 10)});
  fed_t edited = original;
  {
    // The private copy lists the members in reverse order: every other one goes, from the first.
    dbm::detail::MemberEditor members(edited);
    for (int index = 0; !members.atEnd(); ++index) {
      if (index % 2 == 0) {
        // Both calls move on to the next member, so each turn needs exactly one of them; a step
        // after drop would skip a member.
        members.drop();
      } else {
        members.keep();
      }
    }
  }
  EXPECT_EQ(text(edited), "(6<=x && x<=7) || (x<=1)");
  EXPECT_EQ(edited.size(), 2u);
  expectWellFormed(edited);
  EXPECT_EQ(text(original), "(x<=1) || (3<=x && x<=4) || (6<=x && x<=7) || (9<=x && x<=10)");

  // The handle is private now, so the order stays. The first member, [6, 7], is cut to x == 6 and
  // kept, and dropping the last one must leave the position at the end and the count at 1.
  dbm::detail::MemberEditor members(edited);
  EXPECT_TRUE(members.current().constrainBound(1, 0, le(6)));
  members.keep();
  members.drop();
  EXPECT_TRUE(members.atEnd());
  EXPECT_EQ(text(edited), "(x==6)");
  EXPECT_EQ(edited.size(), 1u);
}
