#include "server/transition_printing.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/edge.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/delay_filter.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "server/symbolic_wire.h"

namespace {

using model_test::clockGuard;
using model_test::SmallNetwork;

dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }

// P: idle (x <= 5) -> busy when x >= 2; busy -> idle when x >= 7, which idle's invariant then
// refuses.
class TransitionPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    idleToBusy = net.p->edge(0, 1, clockGuard(0, 1, -2, false));
    busyToIdle = net.p->edge(1, 0, clockGuard(0, 1, -7, false));
    idleToBusy->addId(3, {});
    busyToIdle->addId(4, {});
    net.finish();
  }

  System& system() { return *net.system; }

  // A state with P at `location`, Q at q0 and the zone x in [low, high] (several intervals make
  // several member zones).
  SymbolicState* makeState(size_t location, const std::vector<std::pair<int, int>>& intervals) {
    SymbolicState* s = system().makeInitialState(nullptr).release();
    s->setLocation(0, net.p->location(location));
    s->zone.setEmpty();
    for (const auto& [low, high] : intervals) {
      dbm::fed_t member(s->zone.getDimension());
      member.setInit();
      member.constrainBound(1, 0, weak(high));
      member.constrainBound(0, 1, weak(-low));
      s->zone.unionWith(member);
    }
    return s;
  }

  std::string text(const SymbolicState& s) {
    std::ostringstream out;
    writeSymbolicState(out, s, 1);
    return out.str();
  }

  // Runs source -> successor-filter -> dropped -> delay-filter -> print on one item; returns the
  // output.
  std::string run(SymbolicState* state, Edge* edge, bool& accepted) {
    std::ostringstream out;
    SourceFilter source(system(), out, 1);
    DroppedTransitionFilter dropped(source);
    PrintTransitionSink print(source);
    std::unique_ptr<SuccessorFilter> successor(SuccessorFilter::create());
    std::unique_ptr<DelayFilter> delay(DelayFilter::create());
    successor->setProperty(pipeline::kPropertyRecordSource, source.recordedSource());
    source.connect(successor.get());
    successor->connect(&dropped);
    dropped.connect(delay.get());
    delay->connect(&print);
    Edge* edges[] = {edge, nullptr};
    Successor item{state, edges, nullptr};
    accepted = source.put(&item);
    EXPECT_TRUE(source.put(nullptr));
    return out.str();
  }

  SmallNetwork net;
  Edge* idleToBusy = nullptr;
  Edge* busyToIdle = nullptr;
};

TEST_F(TransitionPrintingTest, OneBlockPerMemberZoneThatTakesTheTransition) {
  // x in [0, 1] cannot take x >= 2; x in [3, 4] can and leads to busy with x >= 3.
  SymbolicState* expectedSource = makeState(0, {{3, 4}});
  SymbolicState* expectedTarget = makeState(1, {{3, 4}});
  expectedTarget->zone.delay();
  const std::string expected =
      "0\n" + text(*expectedSource) + "1 0 3 ; \n.\n" + text(*expectedTarget);
  bool accepted = false;
  EXPECT_EQ(run(makeState(0, {{0, 1}, {3, 4}}), idleToBusy, accepted), expected);
  EXPECT_TRUE(accepted);
  expectedSource->recycle();
  expectedTarget->recycle();
}

TEST_F(TransitionPrintingTest, TransitionDroppedAfterItsGuardIsAnsweredWithItsSourcePart) {
  // From busy with x in [6, 8] the guard x >= 7 leaves [7, 8]; idle's x <= 5 then refuses it.
  SymbolicState* expectedSource = makeState(1, {{7, 8}});
  bool accepted = true;
  EXPECT_EQ(run(makeState(1, {{6, 8}}), busyToIdle, accepted),
            "2\n" + text(*expectedSource) + "1 0 4 ; \n.\n");
  EXPECT_FALSE(accepted);
  expectedSource->recycle();
}

TEST_F(TransitionPrintingTest, EveryStateGoesBackToThePool) {
  // Enough pooled states that none is made anew: every one taken must come back.
  std::vector<SymbolicState*> spare;
  for (int k = 0; k < 8; ++k) spare.push_back(system().allocateState().release());
  for (SymbolicState* s : spare) s->recycle();
  const uint64_t pooled = system().pooledStateCount();
  for (Edge* edge : {busyToIdle, idleToBusy}) {
    bool accepted = true;
    run(makeState(edge == busyToIdle ? 1 : 0, {{0, 2}, {3, 4}}), edge, accepted);
    // The incoming state, the filter's copy, the per-zone clones and the recorded source.
    EXPECT_EQ(system().pooledStateCount(), pooled);
  }
}

}  // namespace
