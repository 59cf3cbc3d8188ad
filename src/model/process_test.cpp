#include "model/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/channel_table.h"
#include "model/clock_query_expr.h"
#include "model/network_test_support.h"

namespace {

using model_test::fake;
using model_test::ProcessBuilder;

// Clock 0 is "t(0)" (variable 0), clock 1 is x (variable 1), clock 2 is y (variable 2).
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearChannels();
    urgent = addChannel(true, false, "u");
    urgentBroadcast = addChannel(true, true, "ub");
    plain = addChannel(false, false, "c");
    system->addClock("t(0)", false, 0.0);
    system->addClock("x", false, 0.0);
    system->addClock("y", false, 0.0);
    system->reserveLocations(16);
  }
  void TearDown() override { clearChannels(); }

  // i - j <= value (weak) or < value.
  static ObjectRef<Expression> bound(int32_t i, int32_t j, int32_t value, bool weak = true) {
    return ObjectRef<Expression>(new SimpleConstraintExpr({i, j, dbm_boundFromValue(value, weak)}));
  }
  static int32_t lower(const Location* l, uint32_t clock) {
    auto it = l->extrapolation.getLowerBounds().find(clock);
    return it == l->extrapolation.getLowerBounds().end() ? ExtrapolationInfo::kMinusInfinity
                                                         : it->second;
  }
  static int32_t upper(const Location* l, uint32_t clock) {
    auto it = l->extrapolation.getUpperBounds().find(clock);
    return it == l->extrapolation.getUpperBounds().end() ? ExtrapolationInfo::kMinusInfinity
                                                         : it->second;
  }

  ObjectRef<System> system{new System};
  int32_t urgent = 0, urgentBroadcast = 0, plain = 0;
};

TEST_F(ProcessTest, FilesEdgesPerLocationInEdgeOrder) {
  ProcessBuilder b(*system, "P", {"a", "b", "c"});
  Edge* ab = b.edge(0, 1);
  Edge* ac = b.edge(0, 2);
  Edge* cb = b.edge(2, 1);
  Process* p = b.finish();
  system->finalizeProcesses();
  ASSERT_EQ(p->getOutgoing(0).size(), 2u);
  EXPECT_EQ(p->getOutgoing(0)[0].get(), ab);
  EXPECT_EQ(p->getOutgoing(0)[1].get(), ac);
  EXPECT_TRUE(p->getOutgoing(1).empty());
  ASSERT_EQ(p->getIncoming(1).size(), 2u);
  EXPECT_EQ(p->getIncoming(1)[0].get(), ab);
  EXPECT_EQ(p->getIncoming(1)[1].get(), cb);
  for (Edge* e : {ab, ac, cb}) EXPECT_EQ(e->getProcess(), p);
  // Edges without synchronisation land in no urgent list.
  EXPECT_TRUE(b.location(0)->getUrgentEdges().empty());
  EXPECT_FALSE(b.location(0)->urgentSignature.nonEmpty());
  EXPECT_EQ(b.location(0)->urgentSignature.sending.size(), 1u);
}

TEST_F(ProcessTest, UrgentSynchronisationData) {
  ProcessBuilder b(*system, "P", {"send", "recv", "bsend", "brecv", "plain"});
  Edge* send = b.edge(0, 1, nullptr, nullptr, {urgent});
  Edge* recv = b.edge(1, 0, nullptr, nullptr, {-urgent});
  Edge* bsend = b.edge(2, 3, nullptr, nullptr, {urgentBroadcast});
  b.edge(3, 2, nullptr, nullptr, {-urgentBroadcast});
  b.edge(4, 4, nullptr, nullptr, {plain});
  b.finish();
  system->finalizeProcesses();

  const Location* s = b.location(0);
  const Location* r = b.location(1);
  EXPECT_EQ(s->urgentSignature.sending[0], 1u << (urgent - 1));
  EXPECT_EQ(s->urgentSignature.receiving[0], 0u);
  EXPECT_EQ(r->urgentSignature.receiving[0], 1u << (urgent - 1));
  EXPECT_TRUE(s->urgentSignature.complementary(r->urgentSignature));
  ASSERT_EQ(s->getUrgentEdges().size(), 1u);
  EXPECT_EQ(s->getUrgentEdges()[0].get(), send);
  ASSERT_EQ(r->getUrgentEdges().size(), 1u);
  EXPECT_EQ(r->getUrgentEdges()[0].get(), recv);

  // Urgent broadcast: the sender makes an urgent synchronisation alone, the receiver none; no
  // signature bits either way.
  const Location* bs = b.location(2);
  const Location* br = b.location(3);
  ASSERT_EQ(bs->getUrgentBroadcastEdges().size(), 1u);
  EXPECT_EQ(bs->getUrgentBroadcastEdges()[0].get(), bsend);
  EXPECT_TRUE(bs->getUrgentEdges().empty());
  EXPECT_TRUE(br->getUrgentBroadcastEdges().empty());
  EXPECT_TRUE(br->getUrgentEdges().empty());
  EXPECT_FALSE(bs->urgentSignature.nonEmpty());
  EXPECT_FALSE(br->urgentSignature.nonEmpty());

  const Location* pl = b.location(4);
  EXPECT_TRUE(pl->getUrgentEdges().empty());
  EXPECT_FALSE(pl->urgentSignature.nonEmpty());
}

TEST_F(ProcessTest, LoopEntries) {
  // 0 -> 1 -> 0 closes a loop at 0; 2 -> 2 marks 2 (reached from 1); 3 and 4 form a cycle that
  // the initial location cannot reach.
  ProcessBuilder b(*system, "P", {"l0", "l1", "l2", "l3", "l4"});
  b.edge(0, 1);
  b.edge(1, 0);
  b.edge(1, 2);
  b.edge(2, 2);
  b.edge(3, 4);
  b.edge(4, 3);
  b.finish();
  system->finalizeProcesses();
  const std::vector<bool> expected = {true, false, true, false, false};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.location(i)->isLoopEntry(), expected[i]);
  }
}

TEST_F(ProcessTest, LoopEntriesOfALongChainNeedNoDeepRecursion) {
  const size_t n = 100000;
  ObjectRef<System> big(new System);
  big->reserveLocations(n);
  std::vector<std::string> names(n, "l");
  ProcessBuilder b(*big, "P", names);
  for (size_t i = 0; i + 1 < n; ++i) b.edge(i, i + 1);
  b.edge(n - 1, 0);
  b.finish();
  big->finalizeProcesses();
  EXPECT_TRUE(b.location(0)->isLoopEntry());
  EXPECT_FALSE(b.location(1)->isLoopEntry());
  EXPECT_FALSE(b.location(n - 1)->isLoopEntry());
}

TEST_F(ProcessTest, BoundsPropagateBackwardsExceptThroughResets) {
  // l0 -> l1 -> l2 with the guard x >= 5 on l1 -> l2 and the invariant y <= 10 in l2; a second
  // path m0 -> m1 -> m2 resets x on m0 -> m1.
  ProcessBuilder b(*system, "P", {"l0", "l1", "l2", "m0", "m1", "m2"});
  b.location(2)->setInvariant(bound(2, 0, 10), "y <= 10");
  b.edge(0, 1);
  b.edge(1, 2, bound(0, 1, -5));
  b.edge(3, 4, nullptr, fake(0, {}, {1}));
  b.edge(4, 5, bound(0, 1, -5));
  b.finish();
  system->finalizeProcesses();

  EXPECT_EQ(lower(b.location(1), 1), 5);
  EXPECT_EQ(lower(b.location(0), 1), 5);
  EXPECT_EQ(upper(b.location(2), 2), 10);
  EXPECT_EQ(upper(b.location(1), 2), 10);
  EXPECT_EQ(upper(b.location(0), 2), 10);
  EXPECT_EQ(lower(b.location(4), 1), 5);
  EXPECT_EQ(lower(b.location(3), 1), ExtrapolationInfo::kMinusInfinity);
}

TEST_F(ProcessTest, BoundsFollowLoopsToAFixpoint) {
  // The loop l0 -> l1 -> l2 -> l0: l0 -> l1 resets x, l2 -> l0 guards x <= 7, l0 has the
  // invariant y <= 3. The bound on y travels around the whole loop, against the edge order; the
  // bound on x stops at the reset.
  ProcessBuilder b(*system, "P", {"l0", "l1", "l2"});
  b.location(0)->setInvariant(bound(2, 0, 3), "y <= 3");
  b.edge(0, 1, nullptr, fake(0, {}, {1}));
  b.edge(1, 2);
  b.edge(2, 0, bound(1, 0, 7));
  b.finish();
  system->finalizeProcesses();
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(upper(b.location(i), 2), 3);
    EXPECT_EQ(upper(b.location(i), 1), i == 0 ? ExtrapolationInfo::kMinusInfinity : 7);
  }
  EXPECT_TRUE(b.location(0)->isLoopEntry());
}

TEST_F(ProcessTest, ClockCopiesPassTheTargetBoundsToTheCopiedClock) {
  // l0 -> l1 assigns y := x (reads variable 1, writes variable 2); l1 -> l2 guards y <= 7.
  for (bool copies : {false, true}) {
    SCOPED_TRACE(copies);
    ObjectRef<System> s(new System);
    s->addClock("t(0)", false, 0.0);
    s->addClock("x", false, 0.0);
    s->addClock("y", false, 0.0);
    s->reserveLocations(3);
    s->hasClockCopies = copies;
    ProcessBuilder b(*s, "P", {"l0", "l1", "l2"});
    b.edge(0, 1, nullptr, fake(0, {1}, {2}));
    b.edge(1, 2, bound(2, 0, 7));
    b.finish();
    s->finalizeProcesses();
    EXPECT_EQ(upper(b.location(1), 2), 7);
    EXPECT_EQ(upper(b.location(0), 2), ExtrapolationInfo::kMinusInfinity);
    EXPECT_EQ(upper(b.location(0), 1), copies ? 7 : ExtrapolationInfo::kMinusInfinity);
  }
}

TEST_F(ProcessTest, CopiedClocksTakeTheBoundsTheirCopiesHaveInOtherProcesses) {
  // Clock z is variable 3. A: a0 -> a1 copies y := x; C: c0 -> c1 copies z := y, inside a called
  // function (seen only among the clocks the update may write); B: b0 -> b1 guards z > 6, b1 -> b2
  // guards y <= 4. No process compares the clock it copies from.
  system->addClock("z", false, 0.0);
  system->hasClockCopies = true;
  ProcessBuilder a(*system, "A", {"a0", "a1"});
  a.edge(0, 1, nullptr, fake(0, {1}, {2}));
  a.finish();
  ProcessBuilder c(*system, "C", {"c0", "c1"});
  c.edge(0, 1, nullptr, fake(0, {2}))->setPossibleClockWrites({3});
  c.finish();
  ProcessBuilder b(*system, "B", {"b0", "b1", "b2"});
  b.edge(0, 1, bound(0, 3, -6, false));
  b.edge(1, 2, bound(2, 0, 4));
  b.finish();
  system->finalizeProcesses();
  // z's bound reaches y at C's copy and, through y, x at A's copy; so does y's own upper bound.
  EXPECT_EQ(lower(c.location(0), 2), 6);
  EXPECT_EQ(lower(a.location(0), 1), 6);
  EXPECT_EQ(upper(a.location(0), 1), 4);
  // After the copies, and where nothing reads the copied clock, nothing is inherited.
  EXPECT_EQ(lower(a.location(1), 1), ExtrapolationInfo::kMinusInfinity);
  EXPECT_EQ(lower(b.location(0), 1), ExtrapolationInfo::kMinusInfinity);

  // The bounds of the whole model and those of a query follow the copies as well.
  ExtrapolationInfo model;
  system->accept(model);
  EXPECT_EQ(model.getLowerBounds().at(1), 6);
  ExtrapolationInfo query;
  query.raiseUpperBound(3, 9);
  system->closeOverClockCopies(query);
  EXPECT_EQ(query.getUpperBounds().at(2), 9);
  EXPECT_EQ(query.getUpperBounds().at(1), 9);

  // Without clock copies in the model the processes keep their own bounds.
  ObjectRef<System> uncopied(new System);
  uncopied->addClock("t(0)", false, 0.0);
  uncopied->addClock("x", false, 0.0);
  uncopied->addClock("y", false, 0.0);
  uncopied->reserveLocations(4);
  ProcessBuilder p(*uncopied, "A", {"a0", "a1"});
  p.edge(0, 1, nullptr, fake(0, {1}, {2}));
  p.finish();
  ProcessBuilder q(*uncopied, "B", {"b0", "b1"});
  q.edge(0, 1, bound(0, 2, -6, false));
  q.finish();
  uncopied->finalizeProcesses();
  EXPECT_EQ(lower(p.location(0), 1), ExtrapolationInfo::kMinusInfinity);
}

TEST_F(ProcessTest, DynamicOrFloatingPointProcessesGetNoMarksOrBounds) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    ObjectRef<System> s(new System);
    s->reserveLocations(2);
    s->usesFloatingPoint = variant == 1;
    s->hasFloatingPointInvariants = variant == 2;
    ProcessBuilder b(*s, "P", {"l0", "l1"});
    b.edge(0, 1, bound(1, 0, 3));
    b.edge(1, 0);
    b.finish()->analyse(*s, false, variant == 0);
    EXPECT_FALSE(b.location(0)->isLoopEntry());
    EXPECT_EQ(b.location(0)->extrapolation, ExtrapolationInfo());
    // The edges are still filed.
    EXPECT_EQ(b.process->getOutgoing(0).size(), 1u);
  }
}

TEST_F(ProcessTest, ChannelDeclarationBits) {
  clearChannels();
  for (int i = 0; i < 40; ++i) addChannel(false, false, "c");
  ObjectRef<Process> p(new Process(1, "P"));
  EXPECT_TRUE(p->getInputChannels().empty());
  p->addInputChannel(32);
  ASSERT_EQ(p->getInputChannels().size(), 2u);
  EXPECT_EQ(p->getInputChannels()[0], 0u);
  EXPECT_EQ(p->getInputChannels()[1], 1u);
  p->addOutputChannel(1);
  EXPECT_EQ(p->getOutputChannels()[0], 2u);
  p->addCspChannel(3);
  EXPECT_EQ(p->getCspChannels()[0], 8u);
}

class RecordingVisitor : public ModelVisitor {
 public:
  void visitSystem(System&) override { log.push_back("system"); }
  void visitProcess(Process& p) override { log.push_back("process " + p.getName()); }
  void visitLocation(Location& l) override { log.push_back("location " + l.getName()); }
  void visitEdge(Edge& e) override { log.push_back("edge " + e.getGuardText()); }
  std::vector<std::string> log;
};

TEST_F(ProcessTest, ChildrenAreVisitedBeforeTheirParent) {
  ProcessBuilder p(*system, "P", {"a", "b"});
  p.edge(1, 0)->setGuard(fake(1), fake(1), "ba");
  p.edge(0, 1)->setGuard(fake(1), fake(1), "ab");
  p.finish();
  ProcessBuilder q(*system, "Q", {"c"});
  q.finish();
  ProcessBuilder d(*system, "D", {"z"}, true);
  d.finish();
  RecordingVisitor visitor;
  system->accept(visitor);
  EXPECT_EQ(visitor.log,
            (std::vector<std::string>{"location a", "location b", "edge ba", "edge ab", "process P",
                                      "location c", "process Q", "system"}));
}

}  // namespace
