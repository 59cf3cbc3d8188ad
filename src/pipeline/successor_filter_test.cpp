/*
 * Drives the successor, broadcast, delay and source-copy stages one at a time or in short chains
 * on a small network, and checks what reaches the sink. Each test builds its own network and
 * usually feeds items through step, then compares the collected transitions, locations, zones and
 * keep flags with values worked out by hand. Many tests also compare pool counts, which reveal a
 * state that was lost or returned twice. A count is meaningful relative to when it was taken, so
 * the position of each stateAt call matters.
 */
#include "pipeline/successor_filter.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/property_keys.h"
#include "model/exceptions.h"
#include "model/trivial_expressions.h"
#include "pipeline/copy_source.h"
#include "pipeline/delay_filter.h"
#include "pipeline/pipeline_test_support.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter_broadcast.h"

namespace {

using model_test::clockGuard;
using pipeline_test::Collector;
using pipeline_test::diagonal;
using pipeline_test::expectZone;
using pipeline_test::Network;
using pipeline_test::transitionOf;

// Puts one successor of `state` over `edges` into `stage`; the item owns the state.
bool step(pipeline::Sink<Successor>& stage, SymbolicState* state, std::vector<Edge*> edges,
          ObjectRef<Expression> constraint = nullptr) {
  Successor item{state, transitionOf(std::move(edges)), std::move(constraint)};
  return stage.put(&item);
}

TEST(SuccessorFilter, KeepFlagBySpaceReduction) {
  Network net;
  // The table below rests on these three properties of the network, so a change to it fails here
  // first and not as a puzzling flag.
  ASSERT_TRUE(net.P->getLocations()[0]->isLoopEntry());
  ASSERT_FALSE(net.P->getLocations()[2]->isLoopEntry());
  ASSERT_FALSE(net.Q->getLocations()[3]->isLoopEntry());
  struct Case {
    const char* name;
    int p, q;
    Edge* edge;
    int32_t expected[4];  // by reduction 0..3
  };
  // Edge eI ends in a committed location that is no loop entry, so mode 1 gives 0, while qI leaves
  // no process committed and gives 1. Only eR enters a loop entry, which is what mode 2 asks for.
  const Case cases[] = {
      {"into a committed location, no loop entry", 0, 0, net.eI, {1, 0, 0, 0}},
      {"no committed location, no loop entry", 0, 0, net.qI, {1, 1, 0, 0}},
      {"into a loop entry", 2, 0, net.eR, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    for (int reduction = 0; reduction < 4; ++reduction) {
      SCOPED_TRACE(std::string(c.name) + " reduction " + std::to_string(reduction));
      // The sink holds the states it receives until it is destroyed, so it must be declared after
      // the network whose pool they return to.
      Collector sink;
      SuccessorFilter filter;
      filter.setProperty(pipeline::kPropertySpaceOpt, &reduction);
      filter.connect(&sink);
      EXPECT_TRUE(step(filter, net.stateAt(c.p, c.q, 0, 3), {c.edge}));
      ASSERT_EQ(sink.entries.size(), 1u);
      EXPECT_EQ(sink.entries[0].state->storeFlag, c.expected[reduction]);
    }
  }
}

TEST(SuccessorFilter, KeysAreComparedByAddress) {
  Network net;
  Collector sink;
  SuccessorFilter filter;
  filter.connect(&sink);
  // The copy has the same characters at another address. Had it been accepted, reduction 3 would
  // give flag 0 below, so the expected 1 shows that neither this call nor the loop over other keys
  // changed the setting.
  const std::string sameText = pipeline::kPropertySpaceOpt.text;
  const int three = 3;
  filter.setProperty(sameText.c_str(), &three);  // not the key: reduction stays 1
  const base::PropertyKey<const void*> ignored[] = {pipeline::kPropertyRunBound,
                                                    pipeline::kPropertyExtrapolatorFilter,
                                                    pipeline::kPropertyEdgeSelector,
                                                    pipeline::kPropertyPruneSatisfyingStates,
                                                    pipeline::kPropertyRemaining,
                                                    base::kPropertySize,
                                                    base::kPropertyFlag};
  for (const auto& key : ignored) filter.setProperty(key, &three);

  step(filter, net.stateAt(0, 0, 0, 3), {net.qI});
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].state->storeFlag, 1);
}

TEST(SuccessorFilter, GuardThatEmptiesTheZoneDropsTheState) {
  Network net;
  Collector sink;
  SuccessorFilter filter;
  filter.connect(&sink);
  SymbolicState* s = net.stateAt(0, 0, 0, 1);
  // Counted after stateAt has taken its state, so the drop shows up as exactly one more.
  const uint64_t pooled = net.system->pooledStateCount();
  EXPECT_FALSE(step(filter, s, {net.eA, net.rA}));  // x >= 2 fails
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
  EXPECT_TRUE(filter.put(nullptr));
}

TEST(SuccessorFilter, StepAndRecordedSource) {
  Network net;
  Collector sink;
  SuccessorFilter filter;
  filter.connect(&sink);
  SymbolicState* record = net.system->makeInitialState(nullptr).release();
  // The filter keeps just the pointer, so the record stays with the test, which recycles it at the
  // end.
  filter.setProperty(pipeline::kPropertyRecordSource, record);
  EXPECT_TRUE(step(filter, net.source(), {net.eA, net.rA}));
  ASSERT_EQ(sink.entries.size(), 1u);
  SymbolicState* target = sink.entries[0].state;
  EXPECT_EQ(target->getLocation(0), net.P->getLocations()[1]);
  EXPECT_EQ(target->getLocation(1), net.Q->getLocations()[1]);
  // Guards x >= 2 and y <= 5, then x := 0.
  expectZone(target->zone, [](double x, double y) { return x == 0 && 2 <= y && y <= 5; });
  // The record keeps the source locations and the guard-restricted zone, not the target.
  EXPECT_EQ(record->getLocation(0), net.P->getLocations()[0]);
  EXPECT_EQ(record->getLocation(1), net.Q->getLocations()[0]);
  // The order inside the step is visible here: the guards have cut the zone to 2..5, but x := 0
  // has not yet run. Recording before the guards or after the updates would fail one of these
  // checks.
  expectZone(record->zone, [](double x, double y) { return diagonal(x, y, 2, 5); });
  record->recycle();
}

TEST(SuccessorFilter, UpdateErrorRecyclesTheState) {
  class Throwing : public TrivialExpression {
   public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState&) override { throw RuntimeError("update failed"); }
  };
  Network net;
  // The expression is run with the updates of a step, so the throw comes after the filter has
  // taken the state and before anything is forwarded.
  net.system->appendAfterUpdate(ObjectRef<Expression>(new Throwing));
  Collector sink;
  SuccessorFilter filter;
  filter.connect(&sink);
  SymbolicState* s = net.stateAt(0, 0, 0, 3);
  const uint64_t pooled = net.system->pooledStateCount();
  EXPECT_THROW(step(filter, s, {net.qI}), RuntimeError);
  EXPECT_EQ(net.system->pooledStateCount(), pooled + 1);
  EXPECT_TRUE(sink.entries.empty());
}

TEST(BlockingSuccessorFilter, ConstraintMustHold) {
  Network net;
  Collector sink;
  BlockingSuccessorFilter filter;
  filter.connect(&sink);
  EXPECT_TRUE(filter.put(nullptr));
  const uint64_t pooled = net.system->pooledStateCount();
  // The arguments read as x - 0 <= -1, which no clock value meets, so the whole zone is lost. The
  // next call asks for x < 2, strict because of the last argument, and keeps the lower part of
  // 0..10.
  EXPECT_FALSE(step(filter, net.stateAt(0, 0, 0, 10), {net.qI}, clockGuard(1, 0, -1, false)));
  EXPECT_EQ(net.system->pooledStateCount(), pooled);  // stateAt took one, the drop gave it back
  EXPECT_TRUE(step(filter, net.stateAt(0, 0, 0, 10), {net.qI}, clockGuard(1, 0, 2, true)));
  ASSERT_EQ(sink.entries.size(), 1u);
  expectZone(sink.entries[0].state->zone, [](double x, double y) { return x == y && x < 2; });
}

TEST(FilterSuccessorByTransition, KeepsOnlyTheChosenTransition) {
  Network net;
  Collector sink;
  FilterSuccessorByTransition filter;
  filter.connect(&sink);
  Edge* chosen[] = {net.eA, net.rA, nullptr};
  filter.setTransition(chosen);
  // Transitions are interned, so equal edge lists give the same pointer and comparing pointers is
  // enough, although `chosen` is a local array.
  EXPECT_EQ(filter.getTransition(), transitionOf({net.eA, net.rA}));
  // This differs from SuccessorFilter, which answers true to a null item.
  EXPECT_FALSE(filter.put(nullptr));
  EXPECT_FALSE(step(filter, net.stateAt(0, 0, 0, 3), {net.eI}));
  EXPECT_TRUE(step(filter, net.stateAt(0, 0, 0, 3), {net.eA, net.rA}));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].edges, transitionOf({net.eA, net.rA}));
  // The rejected state has come back, and the one missing is held by the sink.
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize - 1);
}

TEST(SuccessorFilterBroadcast, SenderAloneAndEmptyFlush) {
  Network net;
  Collector sink;
  SuccessorFilterBroadcast filter;
  filter.setProperty(pipeline::kPropertySystem, net.system.get());
  filter.connect(&sink);
  EXPECT_FALSE(filter.put(nullptr));  // nothing buffered, nothing emitted
  // Buffering would answer true, so a refusing sink tells the two paths apart. The entry counts
  // below rule out the other cause of a false answer, a dropped item.
  sink.answer = false;
  // A broadcast sender without receivers is applied at once: the answer is the sink's.
  EXPECT_FALSE(step(filter, net.stateAt(0, 0, 0, 10), {net.eB}));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].state->getLocation(0), net.P->getLocations()[1]);
  // A binary synchronisation goes through the plain successor filter.
  EXPECT_FALSE(step(filter, net.stateAt(0, 0, 0, 10), {net.eA, net.rA}));
  EXPECT_EQ(sink.entries.size(), 2u);
  // The flush at the top consumed its null item and did not pass it on.
  EXPECT_EQ(sink.endMarkers, 0);
}

TEST(SuccessorFilterBroadcast, ReceiverWithAPartialGuardSplitsTheZone) {
  Network net;
  Collector sink;
  SuccessorFilterBroadcast filter;
  filter.setProperty(pipeline::kPropertySystem, net.system.get());
  filter.connect(&sink);
  EXPECT_TRUE(step(filter, net.stateAt(0, 0, 0, 10), {net.eB, net.rB}));
  EXPECT_TRUE(sink.entries.empty());  // buffered until the end of the group
  EXPECT_FALSE(filter.put(nullptr));
  // The part without the receiver is queued before the part with it, so the sender alone comes
  // first. The receiver's guard x >= 1 cuts 0..10 into x < 1 and 1..10.
  ASSERT_EQ(sink.entries.size(), 2u);
  // Where x < 1 the receiver cannot take part: the sender alone, under the negated guard.
  EXPECT_EQ(sink.entries[0].edges, transitionOf({net.eB}));
  expectZone(sink.entries[0].state->zone, [](double x, double y) { return x == y && x < 1; });
  ASSERT_FALSE(sink.entries[0].constraint.isNull());
  SymbolicState* probe = net.stateAt(0, 0, 0, 10);
  // Called for its effect: evaluating the constraint cuts the probe's zone to the part in which
  // the record applies.
  sink.entries[0].constraint->evaluate(*probe);
  expectZone(probe->zone, [](double x, double y) { return x == y && x < 1; });
  probe->recycle();
  EXPECT_EQ(sink.entries[1].edges, transitionOf({net.eB, net.rB}));
  EXPECT_TRUE(sink.entries[1].constraint.isNull());
  expectZone(sink.entries[1].state->zone, [](double x, double y) { return diagonal(x, y, 1, 10); });
  // The first record runs on a clone and the last on the buffered state itself. Sharing one state
  // would let the first step's moves and updates leak into the second.
  EXPECT_NE(sink.entries[0].state, sink.entries[1].state);
  for (const auto& e : sink.entries) EXPECT_EQ(e.state->getLocation(0), net.P->getLocations()[1]);
  EXPECT_EQ(sink.entries[1].state->getLocation(1), net.Q->getLocations()[2]);
}

TEST(SuccessorFilterBroadcast, RepeatedRecordsOfOneChannelGoOnce) {
  Network net;
  Collector sink;
  SuccessorFilterBroadcast filter;
  filter.setProperty(pipeline::kPropertySystem, net.system.get());
  filter.connect(&sink);
  // Two buffered transitions on b with the same records: those of the first are dropped and its
  // state, left without records, goes back to the pool.
  EXPECT_TRUE(step(filter, net.stateAt(0, 0, 0, 10), {net.eB, net.rB}));
  EXPECT_TRUE(step(filter, net.stateAt(0, 0, 0, 10), {net.eB, net.rB}));
  EXPECT_FALSE(filter.put(nullptr));
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].edges, transitionOf({net.eB}));
  EXPECT_EQ(sink.entries[1].edges, transitionOf({net.eB, net.rB}));
  // Two source states and one clone for the first surviving record were taken, and the first
  // transition's state came back, which leaves two with the sink.
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize - 2);
  // The buffers are empty again: another end marker emits nothing.
  EXPECT_FALSE(filter.put(nullptr));
  EXPECT_EQ(sink.entries.size(), 2u);
}

TEST(DelayFilter, DelaysUnlessCommittedUrgentOrUrgentSync) {
  struct Case {
    const char* name;
    int p, q;
    int32_t lo, hi;
    bool kept;
    std::function<bool(double, double)> zone;
  };
  // The rows that forbid delay have an upper bound that delay would raise, or an invariant that
  // must still cut: in the urgent location row 1..6 becomes 1..4. The last row starts at 5, above
  // that same bound of 4, so nothing is left.
  const Case cases[] = {
      {"delay up to p0's invariant", 0, 0, 1, 2, true,
       [](double x, double y) { return diagonal(x, y, 1, 10); }},
      {"committed: no delay, invariants applied", 2, 0, 1, 2, true,
       [](double x, double y) { return diagonal(x, y, 1, 2); }},
      {"urgent location: no delay, p1's invariant applied", 1, 2, 1, 6, true,
       [](double x, double y) { return diagonal(x, y, 1, 4); }},
      {"urgent synchronisation u enabled: no delay", 1, 1, 1, 2, true,
       [](double x, double y) { return diagonal(x, y, 1, 2); }},
      {"wholly above p1's invariant: dropped", 1, 0, 5, 6, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Network net;
    Collector sink;
    DelayFilter filter;
    filter.connect(&sink);
    // The delay stage is tested alone, so the item carries the empty transition and its state
    // already stands in the target locations.
    Successor item{net.stateAt(c.p, c.q, c.lo, c.hi), noTransition(), nullptr};
    EXPECT_EQ(filter.put(&item), c.kept);
    ASSERT_EQ(sink.entries.size(), c.kept ? 1u : 0u);
    if (c.kept) expectZone(sink.entries[0].state->zone, c.zone);
    EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize - (c.kept ? 1 : 0));
  }
}

TEST(DelayFilter, ActiveProcessMaskLimitsTheChecks) {
  Network net;
  Collector sink;
  DelayFilter filter;
  // The mask is indexed by process, so P is checked and Q is not. With Q's urgent location in view
  // the zone would stay at 1..2 and not grow to 4.
  const uint8_t onlyP[] = {1, 0};
  filter.setProperty(pipeline::kPropertyActiveProc, onlyP);
  filter.connect(&sink);
  // Q's urgent location is not looked at, so time passes up to p1's invariant.
  Successor item{net.stateAt(1, 2, 1, 2), noTransition(), nullptr};
  EXPECT_TRUE(filter.put(&item));
  ASSERT_EQ(sink.entries.size(), 1u);
  expectZone(sink.entries[0].state->zone, [](double x, double y) { return diagonal(x, y, 1, 4); });
}

TEST(DelayFilter, ClockRateErrorRecyclesTheStateOnce) {
  Network net;
  net.system->hasStopWatches = true;
  // Edge eR leads from location 2 to a loop entry, and the rate 2.0 placed on location 0 makes the
  // step fail. By then the state has passed through the successor stage, and both stages on its
  // path recycle on a throw, so ownership must have moved cleanly between them.
  net.P->getLocations()[0]->addClockRate(model_test::constant(1),
                                         ObjectRef<Expression>(new DoubleConstant(2.0)), false);
  Collector sink;
  SuccessorFilter successors;
  DelayFilter delay;
  successors.connect(&delay);
  delay.connect(&sink);
  SymbolicState* s = net.stateAt(2, 0, 0, 3);
  EXPECT_THROW(step(successors, s, {net.eR}), RuntimeException);
  // Returned once: the pool is back to its size, and two allocations give two states.
  EXPECT_EQ(net.system->pooledStateCount(), Network::kPoolSize);
  // A state returned twice would sit in the pool twice and be handed out to two callers, so
  // distinct pointers confirm a single return.
  SymbolicState* first = net.system->allocateState().release();
  SymbolicState* second = net.system->allocateState().release();
  EXPECT_NE(first, second);
  first->recycle();
  second->recycle();
}

TEST(CopySource, RestoreSourceGivesBackTheSource) {
  Network net;
  // The inner chain stands for the liveness transition stage's: it emits two successors of the
  // clone and ends the group with a null item.
  class Inner : public pipeline::AbstractFilter<SymbolicState, Successor> {
   public:
    explicit Inner(Network& network) : net(network) {}
    bool put(SymbolicState* s) override {
      received = s;
      // The clone must be taken first, because the second item gives away s itself.
      Successor one{s->clone().release(), transitionOf({net.eI}), nullptr};
      next->put(&one);
      Successor two{s, transitionOf({net.qI}), nullptr};
      next->put(&two);
      return next->put(nullptr);
    }
    Network& net;
    SymbolicState* received = nullptr;
  };
  // Keeps what passes without taking the states.
  class Log : public pipeline::Sink<Successor> {
   public:
    bool put(Successor* item) override {
      if (item == nullptr) {
        ++ends;
      } else {
        // Log reads the state pointer without taking ownership, so the states behind the items
        // must be returned by the stages before it. Interning the edges keeps them valid after the
        // item is gone and comparable by pointer.
        seen.push_back({item->state, internEdgeVector(item->edges)});
      }
      return true;
    }
    std::vector<std::pair<SymbolicState*, Edge* const*>> seen;
    int ends = 0;
  };
  CopySource copy;
  // The restoring stage works with the copy stage it is given, so copy is declared first and
  // outlives it.
  RestoreSource restore(&copy);
  Inner inner(net);
  Log log;
  copy.connect(&inner);
  inner.connect(&restore);
  restore.connect(&log);
  SymbolicState* s = net.source();
  const uint64_t pooled = net.system->pooledStateCount();
  EXPECT_TRUE(copy.put(s));
  ASSERT_NE(inner.received, nullptr);
  EXPECT_NE(inner.received, s);
  EXPECT_TRUE(inner.received->equalDiscrete(*s));
  EXPECT_EQ(inner.received->zone.header(), s->zone.header());  // shared, not copied
  ASSERT_EQ(log.seen.size(), 2u);
  // Inner emitted two different states, yet both items arrive with the original source in their
  // place and with their own transitions unchanged.
  EXPECT_EQ(log.seen[0].first, s);
  EXPECT_EQ(log.seen[1].first, s);
  EXPECT_EQ(log.seen[0].second, transitionOf({net.eI}));
  EXPECT_EQ(log.seen[1].second, transitionOf({net.qI}));
  EXPECT_EQ(log.ends, 1);
  EXPECT_EQ(copy.getSource(), s);
  EXPECT_EQ(net.system->pooledStateCount(), pooled);  // the clone and its copy came back
  // The chain worked on a clone and never took s, so the test still owns it.
  s->recycle();
}

}  // namespace
