/*
 * Checks how expression trees hold, share, copy and rewrite their nodes, and which symbols they
 * report as named, read or written. An expression_t is a handle on a shared node: == asks whether
 * two handles hold the same node, equal whether two trees have the same shape and content, and
 * many tests rest on that difference. The call tests attach hand-filled function_t records to
 * symbols, and the read and write queries follow those records.
 */
#include "language/expression.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "language/declarations.h"

namespace QELT {
namespace {

using E = expression_t;

// Members are built in declaration order, so intType exists before the constructor body passes it
// to addSymbol. Moving it below the constructor's other members is harmless only while that body
// stays the first user.
class Expressions : public ::testing::Test {
 protected:
  Expressions() : frame(frame_t::createFrame()) {
    for (const char* name : {"a", "b", "c", "i", "x", "y", "z"}) {
      ids[name] = E::createIdentifier(frame.addSymbol(name, intType));
    }
  }
  E id(const std::string& name) { return ids.at(name); }
  symbol_t sym(const std::string& name) { return ids.at(name).getSymbol(); }
  static E num(int v) { return E::createConstant(v); }

  type_t intType = type_t::createPrimitive(INT);
  frame_t frame;
  std::map<std::string, E> ids;
};

// getValue depends on the type the node has at that moment: 5 reads as 5 while it is INT and as 1
// once it is BOOL, and 0 stays 0. An identifier over an empty symbol and a sync node both report
// an empty type.
TEST_F(Expressions, ConstantValuesFollowTheirType) {
  E five = num(5);
  EXPECT_EQ(five.getValue(), 5);
  EXPECT_TRUE(five.getType().is(INT));
  five.setType(type_t::createPrimitive(BOOL));
  EXPECT_EQ(five.getValue(), 1);
  E zero = num(0);
  zero.setType(type_t::createPrimitive(BOOL));
  EXPECT_EQ(zero.getValue(), 0);
  EXPECT_DOUBLE_EQ(E::createDouble(2.5).getDoubleValue(), 2.5);
  EXPECT_TRUE(E::createDouble(2.5).getType().is(DOUBLE));
  EXPECT_TRUE(E::createDeadlock().getType().is(CONSTRAINT));
  EXPECT_TRUE(E::createExit().getType().is(VOID_TYPE));
  EXPECT_TRUE(E::createIdentifier(symbol_t()).getType().empty());
  EXPECT_TRUE(E::createIdentifier(sym("a")).getType() == intType);
  const E sync = E::createSync(id("c"), 1);
  EXPECT_TRUE(sync.getType().empty());
  EXPECT_EQ(sync.getSync(), 1);
  EXPECT_EQ(E::createDot(id("a"), 3).getIndex(), 3);
}

// LIST and FUNCALL report as many children as they were given, while NOT or PLUS has a size set by
// its kind. An empty handle and the number 170, past the last printable kind, both report 0.
TEST_F(Expressions, ChildCounts) {
  EXPECT_EQ(E().getSize(), 0u);
  EXPECT_EQ(E::createNary(LIST, {id("a"), id("b"), id("c")}).getSize(), 3u);
  EXPECT_EQ(E::createNary(LIST, {}).getSize(), 0u);
  EXPECT_EQ(E::createNary(FUNCALL, {id("a"), num(1)}).getSize(), 2u);
  EXPECT_EQ(num(1).getSize(), 0u);
  EXPECT_EQ(E::createUnary(NOT, id("a")).getSize(), 1u);
  EXPECT_EQ(E::createTernary(INLINE_IF, id("a"), id("b"), id("c")).getSize(), 3u);
  EXPECT_EQ(E::createBinary(PLUS, id("a"), id("b")).getSize(), 2u);
  EXPECT_EQ(E(PROCESSVAR, position_t()).getSize(), 0u);
  EXPECT_EQ(E(kind_t(170), position_t()).getSize(), 0u);
  const std::vector<E> four = {num(1), num(10), id("a"), E::createDouble(0.5)};
  EXPECT_EQ(E::createNary(PROBA_QUANT_BOX, four).getSize(), 4u);
}

// sum, copy and the child of outer are one node, so a type set through any of them shows in the
// others. Use clone or copyNode before changing a tree that others may hold.
TEST_F(Expressions, TypeSetOnASharedNodeIsSeenEverywhere) {
  E sum = E::createBinary(PLUS, id("a"), num(1));
  E copy = sum;
  const E outer = E::createUnary(UNARY_MINUS, sum);
  EXPECT_TRUE(copy == sum);
  const type_t t = type_t::createPrimitive(INT);
  sum.setType(t);
  EXPECT_TRUE(copy.getType() == t);
  EXPECT_TRUE(outer[0].getType() == t);
  // Overwriting a child slot is seen by every tree sharing the parent node.
  copy[1] = num(2);
  EXPECT_EQ(sum.toString(), "a + 2");
  EXPECT_EQ(outer.toString(), "-(a + 2)");
}

// equal compares kinds, symbols and values but not types: the constant 1 equals the same constant
// retyped as BOOL. An empty expression equals another empty one, yet not a constant.
TEST_F(Expressions, StructuralEquality) {
  const E xPlus1 = E::createBinary(PLUS, id("x"), num(1));
  EXPECT_TRUE(xPlus1.equal(E::createBinary(PLUS, id("x"), num(1))));
  EXPECT_FALSE(xPlus1 == E::createBinary(PLUS, id("x"), num(1)));
  EXPECT_FALSE(xPlus1.equal(E::createBinary(MINUS, id("x"), num(1))));
  EXPECT_FALSE(xPlus1.equal(E::createBinary(PLUS, id("y"), num(1))));
  E boolOne = num(1);
  boolOne.setType(type_t::createPrimitive(BOOL));
  EXPECT_TRUE(num(1).equal(boolOne));
  EXPECT_TRUE(E::createDouble(0.5).equal(E::createDouble(0.5)));
  // Doubles that share their low bits still differ.
  EXPECT_FALSE(E::createDouble(0.5).equal(E::createDouble(0.25)));
  EXPECT_FALSE(E().equal(num(1)));
  EXPECT_TRUE(E().equal(E()));
}

// Replacing x makes a new PLUS node, but the replacement itself goes in uncopied and the untouched
// z is shared with the old tree. A later change to yTimes2 would therefore show in the result,
// while the original still prints x + z.
TEST_F(Expressions, SubstitutionSharesWhatItCan) {
  const E yTimes2 = E::createBinary(MULT, id("y"), num(2));
  const E z = id("z");
  const E tree = E::createBinary(PLUS, id("x"), z);
  const E result = tree.subst(sym("x"), yTimes2);
  EXPECT_EQ(result.toString(), "y * 2 + z");
  EXPECT_FALSE(result == tree);
  EXPECT_TRUE(result[0] == yTimes2);
  EXPECT_TRUE(result[1] == z);
  EXPECT_EQ(tree.toString(), "x + z");
  EXPECT_TRUE(num(3).subst(sym("x"), yTimes2).getKind() == CONSTANT);
  EXPECT_TRUE(E().subst(sym("x"), yTimes2).empty());
}

// clone makes new nodes down to the identifiers, whereas copyNode makes a new root over the same
// children. Passing a symbol to subst in place of an expression renames x at each depth, including
// under the minus.
TEST_F(Expressions, DeepCopies) {
  const E tree = E::createBinary(PLUS, id("x"), E::createUnary(UNARY_MINUS, id("x")));
  const E c = tree.clone();
  EXPECT_TRUE(c.equal(tree));
  EXPECT_FALSE(c == tree);
  EXPECT_FALSE(c[1] == tree[1]);
  EXPECT_FALSE(c[0] == tree[0]);

  const E renamed = tree.subst(sym("x"), sym("y"));
  EXPECT_EQ(renamed.toString(), "y + -y");
  EXPECT_TRUE(renamed[1][0].getSymbol() == sym("y"));

  const E shallow = tree.copyNode();
  EXPECT_FALSE(shallow == tree);
  EXPECT_TRUE(shallow[0] == tree[0]);
  EXPECT_TRUE(shallow[1] == tree[1]);
}

// A name is looked up in the first frame and its parents, then in the second frame. The fixture
// declares x, y and z as well, so comparing symbols shows which scope each came from. An empty
// second frame is accepted, and z then keeps its old symbol.
TEST_F(Expressions, CloneToRebindsByName) {
  frame_t other = frame_t::createFrame();
  const symbol_t otherX = other.addSymbol("x", intType);
  frame_t inner = frame_t::createFrame(other);
  const symbol_t innerY = inner.addSymbol("y", intType);
  frame_t second = frame_t::createFrame();
  const symbol_t secondZ = second.addSymbol("z", intType);

  const E tree = E::createNary(LIST, {id("x"), id("y"), id("z"), id("a")});
  const E moved = tree.cloneTo(inner, second);
  EXPECT_TRUE(moved[0].getSymbol() == otherX);  // found through the parent
  EXPECT_TRUE(moved[1].getSymbol() == innerY);
  EXPECT_TRUE(moved[2].getSymbol() == secondZ);  // found in the second scope
  // A name neither scope declares keeps its old symbol, so the copy can be resolved later.
  EXPECT_TRUE(moved[3].getSymbol() == sym("a"));
  EXPECT_TRUE(tree.cloneTo(inner, frame_t())[2].getSymbol() == sym("z"));
}

// The designated symbol is the place an expression refers to: the left side of ASSIGN, then the
// base under DOT and ARRAY, so neither i nor b counts. For INLINE_IF getSymbol gives the first
// branch and getSymbols both, without the condition. PLUS designates nothing.
TEST_F(Expressions, DesignatedSymbols) {
  const E update =
      E::createBinary(ASSIGN, E::createDot(E::createBinary(ARRAY, id("a"), id("i")), 0), id("b"));
  EXPECT_TRUE(update.getSymbol() == sym("a"));
  std::set<symbol_t> places;
  update.getSymbols(places);
  EXPECT_EQ(places, (std::set<symbol_t>{sym("a")}));

  const E cond = E::createTernary(INLINE_IF, id("c"), id("x"), id("y"));
  EXPECT_TRUE(cond.getSymbol() == sym("x"));
  places.clear();
  cond.getSymbols(places);
  EXPECT_EQ(places, (std::set<symbol_t>{sym("x"), sym("y")}));
  EXPECT_TRUE(E::createBinary(PLUS, id("a"), id("b")).getSymbol().empty());
}

TEST_F(Expressions, FloatingPointUse) {
  EXPECT_FALSE(E().usesFP());
  EXPECT_FALSE(E::createBinary(PLUS, id("a"), num(1)).usesFP());
  EXPECT_TRUE(E::createBinary(PLUS, id("a"), E::createDouble(1)).usesFP());
  // RANDOM counts as floating point even over an integer constant.
  EXPECT_TRUE(E::createUnary(RANDOM, num(10)).usesFP());
}

TEST_F(Expressions, ReadAndWriteSets) {
  // a[i++] = b
  const E update = E::createBinary(
      ASSIGN, E::createBinary(ARRAY, id("a"), E::createUnary(POST_INCREMENT, id("i"))), id("b"));
  // The assigned a is reported as read as well as written. The index i is in both sets because of
  // its increment, but it only selects the element, so isReferenceTo holds for a and not for i.
  std::set<symbol_t> writes, reads;
  update.collectPossibleWrites(writes);
  update.collectPossibleReads(reads);
  EXPECT_EQ(writes, (std::set<symbol_t>{sym("i"), sym("a")}));
  EXPECT_EQ(reads, (std::set<symbol_t>{sym("a"), sym("i"), sym("b")}));
  EXPECT_TRUE(update.changesAnyVariable());
  EXPECT_TRUE(update.changesVariable({sym("a")}));
  EXPECT_FALSE(update.changesVariable({sym("b")}));
  EXPECT_TRUE(update.dependsOn({sym("b")}));
  EXPECT_TRUE(update.isReferenceTo({sym("a")}));
  EXPECT_FALSE(update.isReferenceTo({sym("i")}));
  EXPECT_FALSE(E::createBinary(PLUS, id("a"), id("b")).changesAnyVariable());
}

TEST_F(Expressions, CallsFollowTheFunctionRecord) {
  // int f(int& p, int q) changes z and reads y.
  const type_t ref = type_t::createPrefix(intType, REF);
  const type_t fType = type_t::createFunction(intType, {ref, intType}, {"p", "q"});
  function_t record;
  record.changes.insert(sym("z"));
  record.depends.insert(sym("y"));
  const symbol_t f = frame.addSymbol("f", fType, &record);
  // x binds to the reference parameter p, so the call may write it; b is passed by value and is
  // only read. The record adds z to the writes and y to the reads, and f itself counts as read.
  const E call = E::createNary(FUNCALL, {E::createIdentifier(f), id("x"), id("b")});

  std::set<symbol_t> writes, reads;
  call.collectPossibleWrites(writes);
  call.collectPossibleReads(reads);
  EXPECT_EQ(writes, (std::set<symbol_t>{sym("z"), sym("x")}));
  EXPECT_EQ(reads, (std::set<symbol_t>{f, sym("x"), sym("b"), sym("y")}));

  // A constant reference parameter is not written through.
  const type_t constRef = type_t::createPrefix(type_t::createPrefix(intType, CONSTANT), REF);
  const symbol_t g =
      frame.addSymbol("g", type_t::createFunction(intType, {constRef}, {"p"}), &record);
  writes.clear();
  E::createNary(FUNCALL, {E::createIdentifier(g), id("x")}).collectPossibleWrites(writes);
  EXPECT_EQ(writes, (std::set<symbol_t>{sym("z")}));
}

// Records hold what each body does itself; a call's sets gather the functions it reaches, however
// many paths lead to each, and a record that lists itself ends the walk.
TEST_F(Expressions, CallsAreFollowedThroughTheFunctionsCalled) {
  const type_t fType = type_t::createFunction(intType, {}, {});
  function_t leaf, middle, top, quiet;
  leaf.changes.insert(sym("z"));
  leaf.depends.insert(sym("y"));
  leaf.changesAny = true;
  const symbol_t leafSymbol = frame.addSymbol("leaf", fType, &leaf);
  // depends names the called function's symbol, while calls holds the record pointers that the
  // walk follows. top reaches leaf both directly and through middle, and middle lists itself, so
  // the walk must visit a record once or it would not end.
  middle.depends = {leafSymbol, sym("a")};
  middle.calls = {&leaf, &middle};
  middle.changesAny = true;
  const symbol_t middleSymbol = frame.addSymbol("middle", fType, &middle);
  top.depends = {leafSymbol, middleSymbol};
  top.calls = {&leaf, &middle};
  top.changesAny = true;
  const symbol_t topSymbol = frame.addSymbol("top", fType, &top);
  quiet.depends = {sym("b")};
  const symbol_t quietSymbol = frame.addSymbol("quiet", fType, &quiet);

  const E callTop = E::createNary(FUNCALL, {E::createIdentifier(topSymbol)});
  std::set<symbol_t> writes, reads, ownReads;
  callTop.collectPossibleWrites(writes);
  callTop.collectPossibleReads(reads);
  // Own reads stop at the call and give just topSymbol. The full set adds y from leaf and a from
  // middle.
  callTop.collectOwnReads(ownReads);
  EXPECT_EQ(writes, (std::set<symbol_t>{sym("z")}));
  EXPECT_EQ(reads, (std::set<symbol_t>{topSymbol, leafSymbol, middleSymbol, sym("y"), sym("a")}));
  EXPECT_EQ(ownReads, (std::set<symbol_t>{topSymbol}));
  EXPECT_TRUE(callTop.changesAnyVariable());
  EXPECT_TRUE(callTop.dependsOn({sym("y")}));

  const E callQuiet =
      E::createBinary(PLUS, E::createNary(FUNCALL, {E::createIdentifier(quietSymbol)}), id("c"));
  EXPECT_FALSE(callQuiet.changesAnyVariable());
  // Records called directly by the expression are gathered, so leaf and middle, reached only
  // through top, are absent.
  std::set<const function_t*> calls;
  E::createBinary(PLUS, callQuiet, callTop).collectCalls(calls);
  EXPECT_EQ(calls, (std::set<const function_t*>{&quiet, &top}));
}

// With the flag set, a RANDOM anywhere in the tree adds an empty symbol to the reads as a marker.
// The operands are constants, so that marker is the whole set, and without the flag the set stays
// empty.
TEST_F(Expressions, RandomDrawsAreMarkedOnRequest) {
  const E draw = E::createUnary(RANDOM, num(10));
  const E sum = E::createBinary(PLUS, num(1), draw);
  for (const E& e : {draw, sum}) {
    std::set<symbol_t> with, without;
    e.collectPossibleReads(with, true);
    e.collectPossibleReads(without, false);
    EXPECT_EQ(with, (std::set<symbol_t>{symbol_t()}));
    EXPECT_TRUE(without.empty());
  }
}

}  // namespace
}  // namespace QELT
