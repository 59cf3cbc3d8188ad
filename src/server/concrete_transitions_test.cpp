#include "server/concrete_transitions.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "pipeline/successor_filter.h"
#include "server/protocol_error.h"

namespace {

using model_test::clockGuard;
using model_test::constant;
using model_test::SmallNetwork;

TEST(WriteBound, ValuesFlagsAndInfinities) {
  struct Case {
    double value;
    bool strict;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "0.000000 0 "},         {2.5, true, "2.500000 1 "}, {-1, false, "-1.000000 0 "},
      {DBL_MIN, false, "-inf 1 "},       {DBL_MAX, false, "inf 1 "}, {INFINITY, true, "inf 1 "},
      {1.0 / 3.0, false, "0.333333 0 "},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    writeBound(out, c.value, c.strict);
    EXPECT_EQ(out.str(), c.text);
  }
}

// P: idle (x <= 5) -> busy when x >= 2 (uncontrollable), busy -> idle always (controllable);
// Q: q0 -> q1 when y <= 1 (controllable), q0 -> q0 when x >= 7 (never within idle's invariant).
class ConcreteTransitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    idleToBusy = net.p->edge(0, 1, clockGuard(0, 1, -2, false));
    busyToIdle = net.p->edge(1, 0);
    busyToIdle->controllable = true;
    qStep = net.q->edge(0, 1, clockGuard(2, 0, 1, false));
    qStep->controllable = true;
    qNever = net.q->edge(0, 0, clockGuard(0, 1, -7, false));
    idleToBusy->addId(3, {});
    busyToIdle->addId(4, {});
    qStep->addId(5, {1});
    qNever->addId(6, {});
    net.finish();
    concrete = system().makeInitialConcreteState();
    setClocks(1.0, 0.5);
  }

  System& system() { return *net.system; }

  void setClocks(double x, double y) {
    concrete->clockValues()[1] = x;
    concrete->clockValues()[2] = y;
  }

  // Puts one item per transition through filter -> successor-filter -> sink, as the concrete
  // pipeline does after its copy stage, and returns what was written and each answer.
  std::string run(const std::vector<std::vector<Edge*>>& transitions,
                  std::vector<bool>* answers = nullptr) {
    std::ostringstream out;
    SymbolicState* view = makeSymbolicView(system(), *concrete).release();
    PrintConcreteTransitionFilter print(out, *concrete);
    std::unique_ptr<SuccessorFilter> successor(SuccessorFilter::create());
    SuccessorSink sink;
    print.connect(successor.get());
    successor->connect(&sink);
    for (std::vector<Edge*> edges : transitions) {
      edges.push_back(nullptr);
      Successor item{view->clone().release(), edges.data(), nullptr};
      const bool answer = print.put(&item);
      if (answers != nullptr) answers->push_back(answer);
    }
    EXPECT_TRUE(print.put(nullptr));
    view->recycle();
    return out.str();
  }

  SmallNetwork net;
  Edge* idleToBusy = nullptr;
  Edge* busyToIdle = nullptr;
  Edge* qStep = nullptr;
  Edge* qNever = nullptr;
  std::unique_ptr<ConcreteState> concrete;
};

TEST_F(ConcreteTransitionsTest, GuardAndAdmissibleWindows) {
  std::vector<bool> answers;
  const std::string text = run({{idleToBusy}, {qStep}, {idleToBusy, qStep}}, &answers);
  EXPECT_EQ(text,
            // x = 1: x >= 2 after 1, idle's invariant x <= 5 until 4.
            "1 1.000000 0 4.000000 0 1.000000 0 4.000000 0 0 1 0 3 ; \n.\n "
            // y = 0.5: y <= 1 for half a unit.
            "0 0.000000 0 0.500000 0 0.000000 0 0.500000 0 0 1 1 5 1 ; \n.\n "
            // Together: never, as x >= 2 needs a delay of 1 and y <= 1 allows half of one.
            "");
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
}

TEST_F(ConcreteTransitionsTest, TransitionsThatCannotHappenWriteNothing) {
  std::vector<bool> answers;
  setClocks(1.0, 3.0);  // y > 1 already: the guard zone is there, but the clocks have left it
  std::vector<SymbolicState*> spare;
  for (int k = 0; k < 8; ++k) spare.push_back(system().allocateState().release());
  for (SymbolicState* s : spare) s->recycle();
  const uint64_t pooled = system().pooledStateCount();
  EXPECT_EQ(run({{qNever}, {qStep}}, &answers), "");
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  // Every state went back to the pool: the view and its clones.
  EXPECT_EQ(system().pooledStateCount(), pooled);
  setClocks(1.0, 0.5);
  run({{idleToBusy}, {qStep}, {idleToBusy, qStep}});
  EXPECT_EQ(system().pooledStateCount(), pooled);
}

TEST_F(ConcreteTransitionsTest, TargetInvariantRulingOutEveryDelayGivesTheEmptyWindow) {
  concrete->setLocation(0, net.p->location(1));  // busy, no invariant
  setClocks(6.0, 0.0);                           // beyond idle's x <= 5
  EXPECT_EQ(run({{busyToIdle}}), "0 0.000000 0 inf 1 0.000000 1 -1.000000 0 0 1 0 4 ; \n.\n ");
}

TEST_F(ConcreteTransitionsTest, ViewOfAStateOutsideItsInvariantIsRefused) {
  setClocks(6.0, 0.0);  // idle requires x <= 5
  const uint64_t pooled = system().pooledStateCount();
  try {
    makeSymbolicView(system(), *concrete).release();
    ADD_FAILURE() << "accepted";
  } catch (const ProtocolError& e) {
    EXPECT_STREQ(e.what(), "$State_violates_invariant");
  }
  EXPECT_EQ(system().pooledStateCount(), pooled + 1);
}

TEST_F(ConcreteTransitionsTest, SuccessorSinkDelaysAndChecksInvariants) {
  SuccessorSink sink;
  SymbolicState* s = makeSymbolicView(system(), *concrete).release();
  s->zone.setZero();
  Successor item{s, nullptr, nullptr};
  EXPECT_TRUE(sink.put(&item));
  // Time passed up to idle's invariant.
  const double inside[] = {0, 5, 5};
  const double beyond[] = {0, 5.5, 5.5};
  EXPECT_TRUE(s->zone.containsRealPoint(inside, 3));
  EXPECT_FALSE(s->zone.containsRealPoint(beyond, 3));
  EXPECT_TRUE(sink.put(nullptr));
  s->recycle();
}

TEST_F(ConcreteTransitionsTest, GanttRows) {
  std::ostringstream none;
  writeGanttRows(none, system(), *concrete);
  EXPECT_EQ(none.str(), "0 \n.\n");

  // Row 0: x <= 3 shows 42, and a condition that never holds; row 1: y > 2 shows 7, from then
  // on (the rows follow the clocks, not the invariants).
  system().addGanttChart(
      {"r0",
       0,
       {{clockGuard(1, 0, 3, false), constant(42)}, {clockGuard(0, 0, -1, false), constant(1)}}});
  system().addGanttChart({"r1", 1, {{clockGuard(0, 2, -2, true), constant(7)}}});
  std::ostringstream out;
  writeGanttRows(out, system(), *concrete);
  EXPECT_EQ(out.str(), "2 0 42 0.000000 0 2.000000 0 1 7 1.500000 1 inf 1 \n.\n");
}

// One process R whose only location is committed, with a self loop when x >= 1 and a gantt row
// x <= 3 showing 9: no time may pass.
TEST(ConcreteTransitionsCommitted, NoDelayGivesZeroWindowsAndEntries) {
  ObjectRef<System> system(new System);
  system->addClock("t(0)", false, 0.0);
  system->addClock("x", false, 0.0);
  system->reserveLocations(1);
  model_test::ProcessBuilder r(*system, "R", {"c0"}, false, "c");
  Edge* loop = r.edge(0, 0, clockGuard(0, 1, -1, false));
  loop->controllable = true;
  loop->addId(2, {});
  r.finish();
  system->finalizeProcesses();
  system->addGanttChart({"row", 0, {{clockGuard(1, 0, 3, false), constant(9)}}});
  std::unique_ptr<ConcreteState> concrete = system->makeInitialConcreteState();
  concrete->clockValues()[1] = 1.0;

  std::ostringstream out;
  SymbolicState* view = makeSymbolicView(*system, *concrete).release();
  PrintConcreteTransitionFilter print(out, *concrete);
  std::unique_ptr<SuccessorFilter> successor(SuccessorFilter::create());
  SuccessorSink sink;
  print.connect(successor.get());
  successor->connect(&sink);
  Edge* edges[] = {loop, nullptr};
  Successor item{view->clone().release(), edges, nullptr};
  EXPECT_TRUE(print.put(&item));
  view->recycle();
  EXPECT_EQ(out.str(), "0 0.000000 0 inf 1 0.000000 0 0.000000 0 0 1 0 2 ; \n.\n ");

  std::ostringstream gantt;
  writeGanttRows(gantt, *system, *concrete);
  EXPECT_EQ(gantt.str(), "1 0 9 0.000000 0 0.000000 0 \n.\n");
}

}  // namespace
