/*
 * Checks the cell vectors on their own, then puts the questions of DiscreteState to a
 * ConcreteState, since the base cannot be made alone. The network tests add processes and edges,
 * finish and finalize them, and only then make the state, because it takes its vector sizes from
 * the System. They then place the processes with setLocation and compare the answers. The urgent
 * synchronisation tests also use a channel table that lives outside the System, so their fixture
 * clears it around each network.
 */
#include "model/discrete_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "model/channel_table.h"
#include "model/concrete_state.h"
#include "model/small_network_test_support.h"
#include "model/system.h"

namespace {

using model_test::fake;
using model_test::ProcessBuilder;
using model_test::SmallNetwork;

TEST(IntVector, AssignGrowsButNeverShrinks) {
  IntVector target;
  target.init(2, 1);
  IntVector more;
  more.init(2, 3);
  for (int32_t k = 0; k < 5; ++k) more.cells[k] = 10 + k;
  // Goes from 2 + 1 cells to 2 + 3, holding 10 to 14 afterwards.
  target.assign(more);
  EXPECT_EQ(target.extra, 3u);
  EXPECT_TRUE(target.equals(more));

  IntVector fewer;
  fewer.init(2, 0);
  fewer.cells[0] = 1;
  fewer.cells[1] = 2;
  // Overwrites just the two cells the shorter vector has; the three extra ones keep 12, 13 and 14.
  target.assign(fewer);
  EXPECT_EQ(target.extra, 3u);
  EXPECT_EQ(target.cells[0], 1);
  EXPECT_EQ(target.cells[2], 12);      // beyond other's cells: left as it was
  EXPECT_FALSE(target.equals(fewer));  // fewer has no cells to compare the extra ones with

  IntVector copy(target);
  EXPECT_TRUE(copy.equals(target));
  EXPECT_TRUE(copy.growSecond(0));
  // Five cells become seven, so index 6 is the last new one and must read zero.
  EXPECT_TRUE(copy.growSecond(2));
  EXPECT_EQ(copy.size(), 7u);
  EXPECT_EQ(copy.cells[6], 0);

  // Neither vector was initialised, so both have null cells and size 0; comparing no cells counts
  // as equal.
  IntVector none;
  IntVector alsoNone;
  EXPECT_TRUE(none.equals(alsoNone));
}

TEST(DoubleVector, EqualityIsExact) {
  DoubleVector a;
  a.init(1, 0);
  a.cells[0] = 1.5;
  DoubleVector b(a);
  EXPECT_TRUE(a.equals(b));
  b.cells[0] = std::nan("");
  // Holds the same NaN as the vector it copies and must still compare unequal, which a byte-wise
  // comparison would get wrong.
  DoubleVector c(b);
  EXPECT_FALSE(b.equals(c));
}

// A System with one integer and one meta variable; the tests add the processes.
struct KindsNetwork {
  KindsNetwork() : system(new System) {
    system->addClock("t(0)", false, 0.0);
    system->addVariable("v", 0, 5, 0, false);
    system->addMetaVariable("m", 0, 5, 0);
    system->reserveLocations(8);
  }
  ObjectRef<System> system;
};

TEST(DiscreteState, CommittedAndUrgentQuestions) {
  KindsNetwork net;
  // The flag string has one character per location: a blank for an ordinary one, u for urgent, c
  // for committed. So P is urgent in location 1 and Q is committed in location 1.
  ProcessBuilder p(*net.system, "P", {"idle", "u"}, false, " u");
  ProcessBuilder q(*net.system, "Q", {"q0", "c"}, false, " c", 1);
  p.finish();
  q.finish();
  net.system->finalizeProcesses();
  ConcreteState s(*net.system);
  s.setLocation(0, p.location(0));
  s.setLocation(1, q.location(0));
  EXPECT_FALSE(s.isCommittedOrUrgent(-1));
  EXPECT_TRUE(s.canDelay(nullptr));
  // An urgent location stops time just as a committed one does, but must not be reported as
  // committed.
  s.setLocation(0, p.location(1));
  EXPECT_TRUE(s.isCommittedOrUrgent(-1));
  EXPECT_FALSE(s.isCommitted(-1));
  EXPECT_FALSE(s.canDelay(nullptr));
  // The zero byte leaves P out, so its urgent location no longer holds time back.
  const uint8_t onlyQ[] = {0, 1};
  EXPECT_TRUE(s.canDelay(onlyQ));
  EXPECT_FALSE(s.isCommittedOrUrgentMasked(onlyQ));
  s.setLocation(1, q.location(1));
  EXPECT_TRUE(s.anyCommitted());
  EXPECT_TRUE(s.isCommitted(-1));
  EXPECT_FALSE(s.isCommitted(3));  // no process in group 3
  // Dynamic slots count for the unmasked questions; null slots are skipped.
  s.setLocation(1, q.location(0));
  // Adds slots 2 and 3, both null. P is still in its urgent location, which anyCommitted must not
  // count.
  s.growLocations(2);
  EXPECT_FALSE(s.anyCommitted());
  // Slot 2 stays null, so the scan has to step over it to reach the committed location in slot 3.
  s.setLocation(3, q.location(1));
  EXPECT_TRUE(s.anyCommitted());
  EXPECT_TRUE(s.isCommittedOrUrgentMasked(nullptr));
}

TEST(DiscreteState, EqualDiscreteIgnoresMetaVariables) {
  SmallNetwork net;
  net.finish();
  ConcreteState a(*net.system);
  a.setLocation(0, net.p->location(0));
  a.setLocation(1, net.q->location(0));
  ConcreteState b(a);
  b.metas()[0] = 4;
  EXPECT_TRUE(a.equalDiscrete(b));
  b.integers()[1] = 1;
  EXPECT_FALSE(a.equalDiscrete(b));
  // Puts back the zero that the state's constructor gave the cell, so that the location is the one
  // difference in the last check.
  b.integers()[1] = 0;
  b.setLocation(1, net.q->location(1));
  EXPECT_FALSE(a.equalDiscrete(b));
}

TEST(DiscreteState, LoopEntriesOfATransition) {
  SmallNetwork net;
  Edge* forth = net.p->edge(0, 1);
  net.p->edge(1, 0);
  Edge* stay = net.q->edge(0, 0);
  net.finish();
  ConcreteState s(*net.system);
  s.setLocation(0, net.p->location(0));  // P.idle starts a loop: a loop entry
  // Q stands away from its self-loop at location 0. The question looks at where a process is now,
  // not at the source of its edge, so the transition with `stay` passes.
  s.setLocation(1, net.q->location(1));
  Edge* none[] = {nullptr};
  Edge* pMoves[] = {forth, nullptr};
  // P stays at its loop entry but takes no part in this transition, so it does not count.
  Edge* qMoves[] = {stay, nullptr};
  EXPECT_FALSE(s.noneAtLoopEntry(nullptr));
  EXPECT_FALSE(s.noneAtLoopEntry(none));
  EXPECT_FALSE(s.noneAtLoopEntry(pMoves));
  EXPECT_TRUE(s.noneAtLoopEntry(qMoves));
}

TEST(DiscreteState, CountEntriesAndPrint) {
  SmallNetwork net;
  net.finish();
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  s->countEntries();
  // A second call raises the same counters again: P.idle reaches 2, while Q's location 1 was never
  // current and stays at 0.
  s->countEntries();
  EXPECT_EQ(net.p->location(0)->entries, 2u);
  EXPECT_EQ(net.q->location(1)->entries, 0u);
  std::ostringstream out;
  s->print(out, nullptr);
  EXPECT_EQ(out.str(), "( P.idle Q.q0 ) a=2 b=7 m=1 #hidden=4 \n");
}

// Urgent synchronisations: P can send on a channel, Q can receive on it.
class UrgentSyncTest : public ::testing::Test {
 protected:
  // The channel table is shared by the whole program, so channels left here would still be there
  // for later tests.
  void TearDown() override { clearChannels(); }

  // Both processes start in location 0; the guards of the two edges are given.
  void build(bool urgent, bool broadcast, int32_t sendGuard, int32_t receiveGuard) {
    // A test may build several networks in one loop, while TearDown runs once at its end.
    clearChannels();
    const int32_t c = addChannel(urgent, broadcast, "c");
    net = std::make_unique<KindsNetwork>();
    ProcessBuilder p(*net->system, "P", {"p0", "p1"});
    ProcessBuilder q(*net->system, "Q", {"q0", "q1"}, false, "", 1);
    // The sign gives the direction: c sends and -c receives. A guard value of 0 disables the edge,
    // because Edge::evaluateGuard asks for a non-zero result.
    p.edge(0, 1, nullptr, nullptr, {c})->setGuard(fake(sendGuard), fake(1), "g");
    q.edge(0, 1, nullptr, nullptr, {-c})->setGuard(fake(receiveGuard), fake(1), "g");
    p.finish();
    q.finish();
    net->system->finalizeProcesses();
    state = std::make_unique<ConcreteState>(*net->system);
    state->setLocation(0, p.location(0));
    state->setLocation(1, q.location(0));
  }

  // Members are destroyed in reverse order, so at the end of a test the state goes before the
  // System it points to without owning.
  std::unique_ptr<KindsNetwork> net;
  std::unique_ptr<ConcreteState> state;
};

TEST_F(UrgentSyncTest, BinaryChannelNeedsBothEnabledEnds) {
  struct Case {
    const char* name;
    bool urgent, broadcast;
    int32_t sendGuard, receiveGuard;
    bool expected;
  };
  // On a binary channel a sender and a receiver must both be enabled; on a broadcast channel the
  // sender alone is enough, and a receiver alone is not.
  const Case cases[] = {
      {"urgent, both guards hold", true, false, 1, 1, true},
      {"urgent, receiver disabled", true, false, 1, 0, false},
      {"urgent, sender disabled", true, false, 0, 1, false},
      {"not urgent", false, false, 1, 1, false},
      {"urgent broadcast sender alone", true, true, 1, 0, true},
      {"urgent broadcast sender disabled", true, true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.urgent, c.broadcast, c.sendGuard, c.receiveGuard);
    EXPECT_EQ(state->hasUrgentSync(-1, nullptr), c.expected);
    EXPECT_EQ(state->hasUrgentSyncMasked(nullptr), c.expected);
    // No location here is committed or urgent, so the synchronisation alone decides whether time
    // may pass.
    EXPECT_EQ(state->canDelay(nullptr), !c.expected);
  }
}

// Seventy receivers and one sender on an urgent channel: more processes that can synchronise
// urgently than one pass keeps in hand, so the partner may have to be found again by a scan.
TEST_F(UrgentSyncTest, ManyCandidatesStillFindTheirPartner) {
  constexpr int32_t kReceivers = 70;
  struct Case {
    const char* name;
    int32_t enabledReceiver;  // -1: none
    bool maskedOut;
    bool expected;
  };
  const Case cases[] = {
      {"first receiver enabled", 0, false, true},
      {"last receiver enabled", kReceivers - 1, false, true},
      {"no receiver enabled", -1, false, false},
      {"the enabled receiver masked out", kReceivers - 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearChannels();
    const int32_t channel = addChannel(true, false, "c");
    net = std::make_unique<KindsNetwork>();
    // Two locations for each of 71 processes make 142, well beyond the eight that KindsNetwork
    // reserves.
    net->system->reserveLocations(2 * (kReceivers + 1));
    std::vector<Location*> starts;
    // Runs one past the receivers: number 70 is the sender, so a scan in process order meets all
    // receivers first.
    for (int32_t r = 0; r <= kReceivers; ++r) {
      const bool sender = r == kReceivers;
      ProcessBuilder b(*net->system, "P" + std::to_string(r), {"a", "b"});
      // The sender's guard holds in every case, so the result depends on the receivers. With
      // enabledReceiver at -1 no receiver matches and the sender has no partner.
      b.edge(0, 1, nullptr, nullptr, {sender ? channel : -channel})
          ->setGuard(fake(sender || r == c.enabledReceiver ? 1 : 0), fake(1), "g");
      b.finish();
      starts.push_back(b.location(0));
    }
    net->system->finalizeProcesses();
    state = std::make_unique<ConcreteState>(*net->system);
    for (uint32_t p = 0; p < starts.size(); ++p) state->setLocation(p, starts[p]);
    std::vector<uint8_t> mask(starts.size(), 1);
    if (c.maskedOut) mask[static_cast<uint64_t>(c.enabledReceiver)] = 0;
    EXPECT_EQ(state->hasUrgentSync(-1, mask.data()), c.expected);
    EXPECT_EQ(state->hasUrgentSyncMasked(mask.data()), c.expected);
    // Without the mask, receiver 69 could pair with the sender and the answer would be true, so
    // that case is asked with the mask only.
    if (!c.maskedOut) {
      EXPECT_EQ(state->hasUrgentSync(-1, nullptr), c.expected);
    }
  }
}

TEST_F(UrgentSyncTest, MaskLimitsThePartners) {
  build(true, false, 1, 1);
  // Both guards hold, but with Q masked out the sender has no partner on the binary channel.
  const uint8_t onlyP[] = {1, 0};
  EXPECT_FALSE(state->hasUrgentSync(-1, onlyP));
  EXPECT_FALSE(state->hasUrgentSyncMasked(onlyP));
  EXPECT_TRUE(state->canDelay(onlyP));
  EXPECT_FALSE(state->hasUrgentSync(4, nullptr));  // nobody is in group 4
}

}  // namespace
