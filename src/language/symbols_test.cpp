/*
 * Tests the interval operations on ranges and the behaviour of symbols and frames through their
 * public handles. The frame tests cover shadowing, lookup through parents, listing against owning,
 * and printing. Two of them use inner blocks to end the life of handles, because owner and parent
 * links are uncounted and the outcome depends on which handles remain. Symbols are compared by
 * identity, so two symbols named "x" count as different.
 */
#include "language/symbols.h"

#include <gtest/gtest.h>

#include <sstream>

namespace QELT {
namespace {

TEST(Ranges, IntersectAndJoin) {
  // The default range has its bounds inverted at the extremes, which makes it neutral for a join:
  // the smaller of INT_MAX and 2 is 2, the larger of INT_MIN and 4 is 4.
  const range_t empty;
  EXPECT_EQ(empty.lower, INT_MAX);
  EXPECT_EQ(empty.upper, INT_MIN);
  EXPECT_EQ(empty | range_t(2, 4), range_t(2, 4));
  EXPECT_EQ(empty.join(range_t(2, 4)), range_t(2, 4));
  EXPECT_EQ(empty & range_t(2, 4), empty);
  // Intersection takes the larger lower bound, 5, and the smaller upper bound, 3, leaving an
  // inverted range.
  const range_t disjoint = range_t(0, 3) & range_t(5, 7);
  EXPECT_EQ(disjoint, range_t(5, 3));
  EXPECT_TRUE(disjoint.isEmpty());
  // Equality compares bounds, so two empty ranges can differ; isEmpty is the test for emptiness.
  EXPECT_NE(disjoint, empty);
  EXPECT_EQ(disjoint.size(), 0);
  EXPECT_EQ(range_t(5).size(), 1);
  // Both ends count: 32767 + 32767 + 1 = 65535.
  EXPECT_EQ(range_t(-32767, 32767).size(), 65535);
  // The full range has 2^32 values, more than the result can hold, so the size stops at INT32_MAX.
  EXPECT_EQ(range_t(INT_MIN, INT_MAX).size(), INT32_MAX);
  for (int v : {INT_MIN, -1, 0, 4, 5, INT_MAX}) {
    EXPECT_FALSE(empty.contains(v));
    EXPECT_FALSE(disjoint.contains(v));
  }
  EXPECT_TRUE(range_t(1, 3).contains(3));
  EXPECT_FALSE(range_t(1, 3).contains(4));
}

class Frames : public ::testing::Test {
 protected:
  type_t intType = type_t::createPrimitive(INT);
};

TEST_F(Frames, LatestSymbolShadowsAndRemoveRestores) {
  frame_t frame = frame_t::createFrame();
  const symbol_t first = frame.addSymbol("x", intType);
  const symbol_t second = frame.addSymbol("x", intType);
  EXPECT_EQ(frame.getSize(), 2u);
  symbol_t found;
  ASSERT_TRUE(frame.resolve("x", found));
  EXPECT_TRUE(found == second);
  EXPECT_EQ(frame.getIndexOf("x"), 1);
  // The shadowed symbol can still be found by identity, though its name now leads to the second
  // one.
  EXPECT_EQ(frame.getIndexOf(first), 0);
  EXPECT_TRUE(first != second);

  frame.remove(second);
  EXPECT_EQ(frame.getSize(), 1u);
  ASSERT_TRUE(frame.resolve("x", found));
  EXPECT_TRUE(found == first);
  EXPECT_EQ(frame.getIndexOf("x"), 0);
}

TEST_F(Frames, UnnamedSymbolsAreFoundOnlyByPosition) {
  frame_t frame = frame_t::createFrame();
  const symbol_t anonymous = frame.addSymbol("", intType);
  EXPECT_EQ(frame.getSize(), 1u);
  EXPECT_TRUE(frame[0] == anonymous);
  EXPECT_EQ(frame.getIndexOf(anonymous), 0);
  EXPECT_EQ(frame.getIndexOf(""), -1);
  symbol_t found;
  EXPECT_FALSE(frame.resolve("", found));
}

TEST_F(Frames, LookupFallsBackToParents) {
  frame_t global = frame_t::createFrame();
  const symbol_t gx = global.addSymbol("x", intType);
  const symbol_t gy = global.addSymbol("y", intType);
  frame_t middle = frame_t::createFrame(global);
  frame_t inner = frame_t::createFrame(middle);
  const symbol_t ix = inner.addSymbol("x", intType);

  symbol_t found;
  ASSERT_TRUE(inner.resolve("y", found));
  EXPECT_TRUE(found == gy);
  ASSERT_TRUE(inner.resolve("x", found));
  EXPECT_TRUE(found == ix);
  ASSERT_TRUE(middle.resolve("x", found));
  EXPECT_TRUE(found == gx);
  EXPECT_EQ(inner.getIndexOf("y"), -1);

  // Starts out non-null, so that a failed lookup which cleared its output would be noticed.
  symbol_t untouched = gy;
  EXPECT_FALSE(inner.resolve("nope", untouched));
  EXPECT_TRUE(untouched == gy);

  EXPECT_THROW(global.getParent(), NoParentException);
  EXPECT_TRUE(inner.getParent() == middle);
  EXPECT_TRUE(ix.getFrame() == inner);
}

TEST_F(Frames, AddMoveAndOwners) {
  frame_t a = frame_t::createFrame();
  frame_t b = frame_t::createFrame();
  const symbol_t x = a.addSymbol("x", intType);
  const symbol_t y = a.addSymbol("y", intType);
  b.add(x);
  EXPECT_TRUE(x.getFrame() == a);  // listing does not change the owner
  b.add(a);
  EXPECT_EQ(b.getSize(), 3u);
  // b now lists x, x, y, and the index holds the later of the two positions of x.
  EXPECT_EQ(b.getIndexOf("x"), 1);

  frame_t target = frame_t::createFrame();
  a.moveTo(target);
  EXPECT_EQ(a.getSize(), 0u);
  symbol_t found;
  EXPECT_FALSE(a.resolve("x", found));
  EXPECT_TRUE(x.getFrame() == target);
  EXPECT_TRUE(y.getFrame() == target);
  ASSERT_TRUE(target.resolve("y", found));
  EXPECT_TRUE(found == y);

  // Moving a frame into itself keeps its symbols.
  target.moveTo(target);
  // A self-move that appended while iterating, or cleared afterwards, would change this count.
  EXPECT_EQ(target.getSize(), 2u);

  // remove() makes the frame the owner of what stays.
  b.remove(y);
  EXPECT_EQ(b.getSize(), 2u);
  // The owner was target since the move; target still lists x but no longer owns it.
  EXPECT_TRUE(x.getFrame() == b);
}

TEST_F(Frames, SymbolOutlivingItsFrameHasNoFrame) {
  symbol_t kept;
  frame_t lister = frame_t::createFrame();
  {
    // The only handle to this frame ends with the block, while kept and lister go on holding the
    // symbol.
    frame_t owner = frame_t::createFrame();
    kept = owner.addSymbol("x", intType);
    lister.add(kept);
  }
  EXPECT_TRUE(kept.getFrame().empty());
  EXPECT_EQ(kept.getName(), "x");
  symbol_t found;
  ASSERT_TRUE(lister.resolve("x", found));
  EXPECT_TRUE(found == kept);
}

// The frames handed out by getFrame and getParent hold references of their own: the scope lives
// as long as any of them, whoever created it.
TEST_F(Frames, FramesReachedThroughLinksKeepTheScopeAlive) {
  symbol_t x;
  symbol_t y;
  frame_t parent;
  frame_t owner;
  {
    frame_t outer = frame_t::createFrame();
    y = outer.addSymbol("y", intType);
    frame_t inner = frame_t::createFrame(outer);
    x = inner.addSymbol("x", intType);
    parent = inner.getParent();
    owner = x.getFrame();
  }
  // The handles outer and inner are gone by now, so only parent and owner keep the two scopes
  // alive.
  EXPECT_TRUE(y.getFrame() == parent);
  ASSERT_FALSE(x.getFrame().empty());
  EXPECT_TRUE(x.getFrame() == owner);
  symbol_t found;
  // Finding y goes through the uncounted parent link, so this lookup must come before parent is
  // released.
  ASSERT_TRUE(owner.resolve("y", found));
  EXPECT_TRUE(found == y);
  // Drops the last reference to the inner scope, which cuts the owner link of x; y keeps its frame
  // until parent is released too.
  owner = frame_t();
  EXPECT_TRUE(x.getFrame().empty());
  parent = frame_t();
  EXPECT_TRUE(y.getFrame().empty());
}

TEST_F(Frames, SymbolFieldsAndText) {
  frame_t frame = frame_t::createFrame();
  EXPECT_TRUE(frame_t::createFrame() != frame);
  std::ostringstream empty;
  empty << frame;
  EXPECT_EQ(empty.str(), "{}");
  // Only its address is compared, so an object of any type can serve as user data.
  int record = 0;
  symbol_t x = frame.addSymbol("x", intType, &record);
  frame.addSymbol("b", type_t::createPrimitive(BOOL));
  EXPECT_EQ(x.getData(), &record);
  x.setName("renamed");
  EXPECT_EQ(x.getName(), "renamed");
  EXPECT_EQ(frame.getIndexOf("x"), 0);  // renaming leaves the index alone
  std::ostringstream out;
  out << frame;
  // Printing takes the current name from the symbol, not the one in the index.
  EXPECT_EQ(out.str(), "{(int) renamed, (bool) b}");
}

}  // namespace
}  // namespace QELT
