/*
 * Tests interning of edge arrays, the helpers that walk them, and the text, id, variable-set and
 * reference handling of single edges. The intern table outlives each test, so the fixture empties
 * it before and after; the exact counts expected below depend on that. The fixture also builds a
 * three-location process whose edges a, b and c form a cycle, and the transition tests combine
 * these into arrays.
 */
#include "model/transition.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/edge.h"
#include "model/network_test_support.h"
#include "model/system.h"

namespace {

using model_test::fake;

class TransitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearInternedEdgeVectors();
    system->reserveLocations(3);
    model_test::ProcessBuilder builder(*system, "P", {"idle", "busy", "done"});
    a = builder.edge(0, 1);
    b = builder.edge(1, 2);
    c = builder.edge(2, 0);
    builder.finish()->analyse(*system, false, false);
  }
  void TearDown() override { clearInternedEdgeVectors(); }

  ObjectRef<System> system{new System};
  // Plain pointers to the builder's edges; they hold no reference.
  Edge* a = nullptr;
  Edge* b = nullptr;
  Edge* c = nullptr;
};

TEST_F(TransitionTest, EqualTransitionsShareOneStoredArray) {
  Edge* first[] = {a, b, nullptr};
  Edge* second[] = {a, b, nullptr};
  Edge* const* stored = internEdgeVector(first);
  // The argument is a local array, so the table must hand out its own copy.
  EXPECT_NE(stored, first);
  EXPECT_EQ(internEdgeVector(second), stored);
  // Interning a stored array finds the array itself and adds no entry.
  EXPECT_EQ(internEdgeVector(stored), stored);
  EXPECT_EQ(internedEdgeVectorCount(), 1u);
  EXPECT_EQ(edgeVectorSize(stored), 3u);
  EXPECT_EQ(stored[0], a);
  EXPECT_EQ(stored[1], b);
  EXPECT_EQ(stored[2], nullptr);
}

TEST_F(TransitionTest, OrderAndLengthMakeDifferentTransitions) {
  Edge* ab[] = {a, b, nullptr};
  Edge* ba[] = {b, a, nullptr};
  Edge* abc[] = {a, b, c, nullptr};
  Edge* const* s1 = internEdgeVector(ab);
  Edge* const* s2 = internEdgeVector(ba);
  Edge* const* s3 = internEdgeVector(abc);
  EXPECT_NE(s1, s2);
  EXPECT_NE(s1, s3);
  EXPECT_FALSE(edgeVectorsEqual(ab, ba));
  // The arrays agree on a and b and part at index 2, where null meets c.
  EXPECT_FALSE(edgeVectorsEqual(ab, abc));
  EXPECT_TRUE(edgeVectorsEqual(ab, s1));
  EXPECT_EQ(internedEdgeVectorCount(), 3u);
}

TEST_F(TransitionTest, ManyTransitionsStayDistinctThroughTableGrowth) {
  // Enough transitions to double the table several times; each stays findable.
  std::vector<std::vector<Edge*>> arrays;
  std::vector<Edge* const*> stored;
  for (uintptr_t k = 1; k <= 20000; ++k) {
    // The first pointer is a made-up address that is never dereferenced, because interning only
    // hashes and compares pointers. Counting from 1 matters: k = 0 would give a null first entry
    // and so an empty transition.
    arrays.push_back({reinterpret_cast<Edge*>(k * 8), a, nullptr});
    stored.push_back(internEdgeVector(arrays.back().data()));
  }
  EXPECT_EQ(internedEdgeVectorCount(), 20000u);
  for (size_t k = 0; k < arrays.size(); ++k) {
    // The copy lies at another address than the array first interned, so the lookup has to succeed
    // by content, after all the growth.
    std::vector<Edge*> copy = arrays[k];
    ASSERT_EQ(internEdgeVector(copy.data()), stored[k]);
  }
  EXPECT_EQ(internedEdgeVectorCount(), 20000u);
}

// The terminator alone is a valid transition: its size is 1, it prints nothing, and it is interned
// like others.
TEST_F(TransitionTest, EmptyTransition) {
  Edge* empty[] = {nullptr};
  EXPECT_EQ(edgeVectorSize(empty), 1u);
  EXPECT_TRUE(allControllable(empty));
  std::ostringstream out;
  printEdgeVector(out, empty);
  EXPECT_EQ(out.str(), "");
  Edge* const* stored = internEdgeVector(empty);
  EXPECT_EQ(stored[0], nullptr);
  Edge* again[] = {nullptr};
  EXPECT_EQ(internEdgeVector(again), stored);
}

TEST_F(TransitionTest, ClearEmptiesTheTable) {
  Edge* ab[] = {a, b, nullptr};
  internEdgeVector(ab);
  clearInternedEdgeVectors();
  EXPECT_EQ(internedEdgeVectorCount(), 0u);
  // The new address is not compared with the earlier one, since the allocator may reuse the freed
  // block.
  Edge* const* fresh = internEdgeVector(ab);
  EXPECT_EQ(fresh[0], a);
  EXPECT_EQ(internedEdgeVectorCount(), 1u);
}

TEST_F(TransitionTest, AllControllableStopsAtTheFirstUncontrollableEdge) {
  a->controllable = true;
  b->controllable = false;
  Edge* ab[] = {a, b, nullptr};
  Edge* aOnly[] = {a, nullptr};
  EXPECT_FALSE(allControllable(ab));
  // The walk ends at the terminator after a, so the uncontrollable b plays no part.
  EXPECT_TRUE(allControllable(aOnly));
}

TEST_F(TransitionTest, PrintWritesOneLinePerEdge) {
  a->setGuard(fake(1), fake(1), "x > 2");
  a->setSync(fake(3), {3}, "go!");
  a->setUpdate(fake(0), "x = 0");
  // Only a was given texts; b prints the ones it got from the builder, hence g, tau and u in the
  // second line.
  Edge* ab[] = {a, b, nullptr};
  std::ostringstream out;
  printEdgeVector(out, ab);
  EXPECT_EQ(out.str(),
            "P.idle->P.busy { x > 2, go!, x = 0 }\n"
            "P.busy->P.done { g, tau, u }\n");
}

// Each record holds 2, the id, its values and a semicolon. The later id 7 comes out before 5, and
// its empty value list leaves nothing between id and semicolon.
TEST(Edge, WriteIdsNewestFirst) {
  ObjectRef<System> system(new System);
  system->reserveLocations(3);
  model_test::ProcessBuilder p0(*system, "P0", {"l"});
  p0.finish();
  model_test::ProcessBuilder p1(*system, "P1", {"l"});
  p1.finish();
  model_test::ProcessBuilder p2(*system, "P2", {"l"});
  Edge* e = p2.edge(0, 0);
  p2.finish()->analyse(*system, false, false);

  std::ostringstream none;
  ObjectRef<Edge> bare(new Edge);
  bare->writeIds(none);
  EXPECT_EQ(none.str(), "");

  e->addId(5, {1, 3});
  std::ostringstream one;
  e->writeIds(one);
  EXPECT_EQ(one.str(), "2 5 1 3 ; ");

  e->addId(7, {});
  std::ostringstream two;
  e->writeIds(two);
  EXPECT_EQ(two.str(), "2 7 ; 2 5 1 3 ; ");
}

TEST(Edge, GuardsReadsAndWrites) {
  ObjectRef<Edge> e(new Edge);
  model_test::TestState state;
  // A clock part that cannot hold does not make the integer guard false.
  e->setGuard(fake(1, {1}), fake(0, {2}), "g");
  e->setSync(fake(-4, {3}), {-4}, "c?");
  e->setUpdate(fake(0, {4}, {5, 6}), "u");
  e->setProbability(fake(2, {9}), "2");
  EXPECT_TRUE(e->evaluateGuard(state));
  EXPECT_FALSE(e->evaluateClockGuard(state));
  // Reads are gathered from both guard parts, the synchronisation and the update; variable 9, read
  // only by the probability, is not among them.
  EXPECT_EQ(e->collectReads(), (Expression::VariableSet{1, 2, 3, 4}));
  EXPECT_EQ(e->collectWrites(), (Expression::VariableSet{5, 6}));
  EXPECT_EQ(e->getChannels(), (Edge::ChannelSet{-4}));
  EXPECT_EQ(e->getProbabilityText(), "2");
}

TEST(Edge, SettersKeepTheExpressionAlreadyHeld) {
  ObjectRef<Edge> e(new Edge);
  ObjectRef<Expression> guard = fake(1);
  Expression* raw = guard.get();
  e->setGuard(guard, guard, "g");
  guard.reset();
  // The local handle is gone, so only the edge keeps the expression alive. Handing the edge its
  // own members checks that a setter does not lose the old value before taking the new one.
  e->setGuard(e->getGuard(), e->getClockGuard(), "g");
  e->setSync(fake(2), {2}, "c!");
  e->setSync(e->getSync(), e->getChannels(), "c!");
  EXPECT_EQ(e->getGuard().get(), raw);
  // One reference is for the guard and one for the clock guard, as both hold the same expression.
  EXPECT_EQ(e->getGuard()->refCount(), 2);
  EXPECT_EQ(e->getChannels(), (Edge::ChannelSet{2}));
}

}  // namespace
