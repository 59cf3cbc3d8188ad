#include "language/counted_handle.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "language/expression.h"
#include "language/symbols.h"
#include "language/type.h"

namespace QELT {
namespace {

// What the counting policy saw, across every Node of one test.
struct Ledger {
  int retains = 0;
  int releases = 0;
  int frees = 0;
};

struct Node;

struct NodeCounting {
  static void retain(Node* node) noexcept;
  static void release(Node* node) noexcept;
};

using NodeHandle = CountedHandle<Node, NodeCounting>;

// A record that reports its counting to a ledger and may hold a handle of its own, so that a test
// can reach a handle through the record another handle is about to drop.
struct Node {
  explicit Node(Ledger& l) : ledger(&l) {}
  int count = 1;
  Ledger* ledger;
  NodeHandle child;
};

void NodeCounting::retain(Node* node) noexcept {
  ++node->count;
  ++node->ledger->retains;
}

void NodeCounting::release(Node* node) noexcept {
  ++node->ledger->releases;
  if (--node->count > 0) return;
  ++node->ledger->frees;
  delete node;
}

TEST(CountedHandle, CopiesCountAndTheLastReleaseFreesOnce) {
  Ledger ledger;
  {
    NodeHandle a(new Node(ledger));
    {
      NodeHandle b = a;
      NodeHandle c;
      c = b;
      EXPECT_EQ(a->count, 3);
      EXPECT_TRUE(a == b && b == c);
    }
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(ledger.frees, 0);
  }
  EXPECT_EQ(ledger.retains, 2);
  EXPECT_EQ(ledger.releases, 3);
  EXPECT_EQ(ledger.frees, 1);
}

TEST(CountedHandle, MovesHandOverWithoutCounting) {
  Ledger ledger;
  {
    NodeHandle a(new Node(ledger));
    Node* record = a.get();
    NodeHandle b = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.get(), record);
    NodeHandle c;
    c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.get(), record);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(ledger.retains + ledger.releases, 0);
  }
  EXPECT_EQ(ledger.releases, 1);
  EXPECT_EQ(ledger.frees, 1);
}

TEST(CountedHandle, AssigningOverAHandleReleasesItsOldRecordOnce) {
  Ledger ledger;
  NodeHandle a(new Node(ledger));
  NodeHandle b(new Node(ledger));
  NodeHandle c(new Node(ledger));
  Node* second = b.get();
  a = b;  // the first record goes
  EXPECT_EQ(ledger.frees, 1);
  a = std::move(c);  // the second keeps b's reference
  EXPECT_EQ(ledger.frees, 1);
  EXPECT_EQ(second->count, 1);
  b = NodeHandle();
  EXPECT_EQ(ledger.frees, 2);
  a = NodeHandle();
  EXPECT_EQ(ledger.frees, 3);
}

TEST(CountedHandle, SelfAssignmentKeepsTheOnlyReference) {
  Ledger ledger;
  NodeHandle a(new Node(ledger));
  NodeHandle& alias = a;
  a = alias;
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a->count, 1);
  EXPECT_EQ(ledger.frees, 0);
  a = std::move(alias);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a->count, 1);
  EXPECT_EQ(ledger.retains, 1);
  EXPECT_EQ(ledger.releases, 1);
  EXPECT_EQ(ledger.frees, 0);
}

// The handle assigned from lives inside the record the assignment drops: the new reference must be
// held before the old record, and the handle inside it, are freed.
TEST(CountedHandle, AssigningFromInsideTheDroppedRecordKeepsTheNewOne) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Ledger ledger;
    NodeHandle parent(new Node(ledger));
    parent->child = NodeHandle(new Node(ledger));
    Node* child = parent->child.get();
    if (move) {
      parent = std::move(parent->child);
    } else {
      parent = parent->child;
    }
    EXPECT_EQ(parent.get(), child);
    EXPECT_EQ(parent->count, 1);
    EXPECT_EQ(ledger.frees, 1);
    parent = NodeHandle();
    EXPECT_EQ(ledger.frees, 2);
  }
}

TEST(CountedHandle, ShareTakesANewReference) {
  Ledger ledger;
  NodeHandle a(new Node(ledger));
  {
    NodeHandle b = NodeHandle::share(a.get());
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a->count, 2);
  }
  EXPECT_EQ(a->count, 1);
  EXPECT_TRUE(NodeHandle::share(nullptr).empty());
  EXPECT_EQ(ledger.frees, 0);
}

TEST(CountedHandle, ComparesByIdentity) {
  Ledger ledger;
  NodeHandle a(new Node(ledger));
  NodeHandle b(new Node(ledger));
  NodeHandle a2 = a;
  EXPECT_TRUE(a == a2);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE((a < b) != (b < a));
  EXPECT_FALSE(a < a2 || a2 < a);
  EXPECT_TRUE(NodeHandle() == NodeHandle());
  EXPECT_FALSE(a == NodeHandle());
}

// A move that could throw would make std::vector copy the handles on growth, one count up and one
// down per element.
static_assert(std::is_nothrow_move_constructible_v<expression_t>);
static_assert(std::is_nothrow_move_constructible_v<type_t>);
static_assert(std::is_nothrow_move_constructible_v<symbol_t>);
static_assert(std::is_nothrow_move_constructible_v<frame_t>);
static_assert(std::is_nothrow_move_assignable_v<expression_t>);
static_assert(std::is_nothrow_move_assignable_v<type_t>);
static_assert(std::is_nothrow_move_assignable_v<symbol_t>);
static_assert(std::is_nothrow_move_assignable_v<frame_t>);

TEST(CountedHandle, ModelHandlesMoveTheirRecord) {
  frame_t frame = frame_t::createFrame();
  symbol_t x = frame.addSymbol("x", type_t::createPrimitive(INT));
  expression_t e = expression_t::createIdentifier(x);
  const expression_t copy = e;
  expression_t moved = std::move(e);
  EXPECT_TRUE(e.empty());
  EXPECT_TRUE(moved == copy);
  symbol_t y = std::move(x);
  EXPECT_TRUE(x.empty());
  EXPECT_TRUE(y == moved.getSymbol());
  frame_t other = std::move(frame);
  EXPECT_TRUE(frame.empty());
  EXPECT_TRUE(y.getFrame() == other);
}

}  // namespace
}  // namespace QELT
