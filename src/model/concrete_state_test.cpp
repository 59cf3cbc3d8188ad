/*
 * Checks the concrete state against small hand-built networks: clock tests and writes, copying,
 * growth, the life of dynamic processes, and taking over other states. The networks have two
 * ordinary processes, numbered 0 and 1, and the clocks 0 to 2 with the reference clock first,
 * unless a test adds more; many expected indices follow from that. The dynamic tests share a
 * fixture and a stand-alone compiler that counts its calls, which tells a revived instance from a
 * newly compiled one.
 */
#include "model/concrete_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/system.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"

namespace {

using model_test::clockGuard;
using model_test::ProcessBuilder;
using model_test::SmallNetwork;

// The flag means weak, so true builds <= and false builds <. In the raw form (value << 1) | weak,
// 3 becomes 7 here and 6 below.
dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

TEST(ConcreteState, ClockTestsAllowATinyExcessOnWeakBoundsOnly) {
  SmallNetwork net;
  net.finish();
  ConcreteState s(*net.system);
  struct Case {
    const char* name;
    double x;
    dbm::raw_bound_t bound;
    bool holds;
  };
  // The first two rows lie on either side of the 1e-14 tolerance: an excess of 5e-15 passes and
  // one of 1e-13 fails. RAW_INFINITY has no branch of its own in the state's tests; it is decoded
  // and compared like other bounds.
  const Case cases[] = {
      {"3 + 5e-15 <= 3", 3 + 5e-15, weak(3), true},
      {"3 + 1e-13 <= 3", 3 + 1e-13, weak(3), false},
      {"3 < 3", 3.0, strict(3), false},
      {"2.9999999 < 3", 2.9999999, strict(3), true},
      {"huge difference below the infinite bound", 1073741822.0, RAW_INFINITY, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.clockValues()[1] = c.x;
    const dbm::ClockConstraint record{1, 0, c.bound};
    // The same bound goes through three entry points that must agree, although constrain adds the
    // bound to the second clock while the other two subtract the clocks.
    EXPECT_EQ(s.constrainAll(&record, 1), c.holds);
    EXPECT_EQ(s.constrain(1, 0, c.bound), c.holds);
    EXPECT_EQ(s.tightenDouble(1, 0, dbm_isStrict(c.bound), dbm_rawToValue(c.bound)), c.holds);
    EXPECT_EQ(s.clockValues()[1], c.x);  // tests never change the clocks
  }
  // The first failing record decides; count 0 holds.
  s.clockValues()[1] = 1;
  s.clockValues()[2] = 4;
  // With the clocks at 1 and 4 the records read 1 <= 2, 3 < 3 and 4 <= 9. The middle one fails, so
  // the full list is false while its first record alone holds.
  const dbm::ClockConstraint records[] = {{1, 0, weak(2)}, {2, 1, strict(3)}, {2, 0, weak(9)}};
  EXPECT_FALSE(s.constrainAll(records, 3));
  EXPECT_TRUE(s.constrainAll(records, 1));
  EXPECT_TRUE(s.constrainAll(records, 0));
}

TEST(ConcreteState, ClockWritesAndReads) {
  SmallNetwork net;
  net.finish();
  ConcreteState s(*net.system);
  s.resetClock(1, 4);
  s.copyClock(2, 1);
  // Written after the copy, so clock 2 still reading 4 shows that copyClock took the value and
  // left no link between the clocks.
  s.setClock(1, 2.5);
  double y = 0;
  s.getClock(2, y);
  EXPECT_EQ(y, 4.0);
  EXPECT_EQ(s.clockValues()[1], 2.5);
  EXPECT_EQ(s.asConcrete(), &s);
  // Valid indices are 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(s.setClock(3, 1.0), Bug);
}

TEST(ConcreteState, InitialStateHasRealClockValues) {
  SmallNetwork net;
  net.system->addClock("z", false, 1.5);
  Variable* rate = net.system->addFPVariable("r", false, 2.25);
  net.finish();
  std::unique_ptr<ConcreteState> s = net.system->makeInitialConcreteState();
  // The three clocks of the network plus z, which gets index 3 and keeps its fractional initial
  // value.
  EXPECT_EQ(s->clockVector().ordinaryClocks, 4u);
  EXPECT_EQ(s->clockValues()[3], 1.5);
  EXPECT_EQ(s->clockValues()[1], 0.0);
  EXPECT_EQ(rate->getDouble(*s), 2.25);
  EXPECT_EQ(net.a->getValue(*s), 2);
  EXPECT_EQ(s->getLocation(1), net.q->location(0));
  EXPECT_EQ(s->instances(), nullptr);

  SmallNetwork undefined;
  // At the start x is 0, so the strict invariant x > 0 is false and there is no initial state to
  // return.
  undefined.q->location(0)->setInvariant(clockGuard(0, 1, 0, true), "x > 0");
  undefined.finish();
  EXPECT_THROW(undefined.system->makeInitialConcreteState(), InitialStateUndefinedException);
}

TEST(ConcreteState, CopyGetsTheClocksAddedSince) {
  SmallNetwork net;
  net.finish();
  ConcreteState s(*net.system);
  s.clockValues()[2] = 6.5;
  net.system->addClock("d1", true, 0.0);
  net.system->addClock("d2", true, 0.0);
  // The source still has 3 clocks, while the copy is sized from the System's current lists and has
  // 5. The value 6.5 lies in the common prefix; indices 3 and 4 keep the 0 they were sized with.
  ConcreteState copy(s);
  ASSERT_EQ(copy.clockVector().size(), s.clockVector().size() + 2);
  EXPECT_EQ(copy.clockValues()[2], 6.5);
  EXPECT_EQ(copy.clockValues()[3], 0.0);
  EXPECT_EQ(copy.clockValues()[4], 0.0);
  EXPECT_EQ(copy.clockVector().dynamicClocks, 2u);
}

TEST(ConcreteState, GrowLocationsAddsNullSlots) {
  SmallNetwork net;
  ProcessBuilder third(*net.system, "R", {"r0"}, false, "", 2);
  net.finish();
  third.finish();
  ConcreteState s(*net.system);
  EXPECT_TRUE(s.growLocations(0));
  EXPECT_EQ(s.dynamicProcessCount(), 0u);
  // Set before growing, to show that growth keeps the existing slots. Slots 0 to 2 are ordinary,
  // growing by 2 adds 3 and 4, and 5 is therefore out of range.
  s.setLocation(2, third.location(0));
  EXPECT_TRUE(s.growLocations(2));
  EXPECT_EQ(s.dynamicProcessCount(), 2u);
  EXPECT_EQ(s.getLocation(2), third.location(0));
  EXPECT_EQ(s.getLocation(3), nullptr);
  EXPECT_EQ(s.getLocation(4), nullptr);
  EXPECT_THROW(s.setLocation(5, nullptr), Bug);
}

// --- Dynamic processes ---------------------------------------------------------------------------

// Compiles an instance of the dynamic template "W" with one location, one variable n (initially 3)
// and one clock c (initially 1.5); the first argument becomes the value of n.
class FakeCompiler : public DynamicTemplateCompiler {
 public:
  explicit FakeCompiler(System& target) : system(target) {}

  ObjectRef<Process> compileDynamicTemplate(QELT::template_t& t,
                                            const std::vector<int32_t>&) override {
    ++compilations;
    ProcessBuilder builder(system, "W", {"w0"}, true);
    Variable* n = system.addVariable("n", 0, 10, 3, true);
    Variable* c = system.addClock("c", true, 1.5);
    builder.process->integerVariables.push_back(n);
    builder.process->clocks.push_back(c);
    // removeInstance uses this index to find the template's record, so it must match the
    // template's place in the System's list.
    builder.process->dynamicTemplate = t.dynindex;
    builder.process->priority = -1;
    Process* process = builder.finish();
    process->analyse(system, false, true);
    variables.push_back(n);
    return ObjectRef<Process>(process);
  }

  // Held by reference, so the System must outlive the compiler.
  System& system;
  int compilations = 0;
  // Entry k is the variable n of the instance compiled k-th, counting from 0; reviving an instance
  // adds no entry.
  std::vector<Variable*> variables;
};

// Gives each test a finished network with one dynamic template and an initial state without
// instances. The System receives the template's address, so the template is a member and lives as
// long as the test. The first instance compiled gets process number 2, after the two ordinary
// ones.
class DynamicProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.finish();
    dynamicTemplate.dynindex = 0;
    net.system->setDynamicTemplates({&dynamicTemplate});
    state = net.system->makeInitialConcreteState();
  }

  SmallNetwork net;
  QELT::template_t dynamicTemplate;
  std::unique_ptr<ConcreteState> state;
};

TEST_F(DynamicProcessTest, SpawnGrowsTheStateAndInitialisesTheInstance) {
  FakeCompiler compiler(*net.system);
  net.system->spawnProcess(0, {}, compiler, *state);
  ASSERT_EQ(compiler.compilations, 1);
  ASSERT_NE(state->instances(), nullptr);
  EXPECT_TRUE(state->ownsInstances());
  const TemplateInstances& record = (*state->instances())[0];
  EXPECT_EQ(record.liveCount, 1u);
  EXPECT_EQ(record.numbers, std::vector<int32_t>{2});
  EXPECT_EQ(state->dynamicProcessCount(), 1u);
  EXPECT_EQ(state->getLocation(2)->getName(), "w0");
  EXPECT_EQ(compiler.variables[0]->getValue(*state), 3);
  EXPECT_EQ(state->integerVector().extra, 1u);
  ASSERT_EQ(state->clockVector().size(), 4u);
  EXPECT_EQ(state->clockValues()[3], 1.0);  // the clock's initial value, truncated

  // A copy shares the records and gets the new slots and cells.
  ConcreteState copy(*state);
  // Equal pointers show that the table is shared rather than duplicated; ownership stays with the
  // state that made it.
  EXPECT_EQ(copy.instances(), state->instances());
  EXPECT_FALSE(copy.ownsInstances());
  EXPECT_EQ(copy.getLocation(2), state->getLocation(2));
  EXPECT_EQ(compiler.variables[0]->getValue(copy), 3);
}

TEST_F(DynamicProcessTest, RetiredInstancesAreRevivedWithoutCompiling) {
  FakeCompiler compiler(*net.system);
  net.system->spawnProcess(0, {}, compiler, *state);
  net.system->spawnProcess(0, {}, compiler, *state);
  ASSERT_EQ(compiler.compilations, 2);
  Process* first = net.system->getProcess(2);
  Process* second = net.system->getProcess(3);
  // Differs from the initial 3, so reading 3 after the revival proves that the cell was
  // initialised again.
  compiler.variables[0]->setValue(*state, 9);

  state->removeInstance(2);
  // After the removal the record's processes are {3, 2} by number, with only the first alive.
  TemplateInstances& record = (*state->instances())[0];
  EXPECT_EQ(record.liveCount, 1u);
  EXPECT_EQ(record.numbers, std::vector<int32_t>{3});
  EXPECT_EQ(record.processes[0].get(), second);
  EXPECT_EQ(second->instancePosition, 0);
  EXPECT_EQ(record.processes[1].get(), first);
  EXPECT_EQ(state->getLocation(2), nullptr);
  // Process 2 now has position 1, which is not below liveCount 1, so the second removal is
  // refused.
  EXPECT_THROW(state->removeInstance(2), Bug);  // no longer live

  // Revives the retired entry at position 1, which explains the unchanged compilation count and
  // the order {3, 2}.
  net.system->spawnProcess(0, {}, compiler, *state);
  EXPECT_EQ(compiler.compilations, 2);
  EXPECT_EQ(record.liveCount, 2u);
  EXPECT_EQ(record.numbers, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(first->instancePosition, 1);
  EXPECT_EQ(state->getLocation(2), first->initial);
  EXPECT_EQ(compiler.variables[0]->getValue(*state), 3);  // fresh initial value
}

TEST_F(DynamicProcessTest, RemovingTheOnlyInstanceKeepsItForReuse) {
  FakeCompiler compiler(*net.system);
  net.system->spawnProcess(0, {}, compiler, *state);
  // Here the removed entry is also the last live one, so it trades places with itself: the live
  // count drops to 0 and the process stays in the record.
  state->removeInstance(2);
  const TemplateInstances& record = (*state->instances())[0];
  EXPECT_EQ(record.liveCount, 0u);
  EXPECT_TRUE(record.numbers.empty());
  EXPECT_EQ(record.processes.size(), 1u);
}

TEST_F(DynamicProcessTest, AStateMadeBeforeOtherInstancesGetsTheirCellsToo) {
  FakeCompiler compiler(*net.system);
  ConcreteState early(*state);  // made before any instance exists
  // A separate table with one empty record for the single template. The instance compiled for the
  // other state is not in it, so the later spawn finds nothing to revive and has to compile.
  early.setInstances(std::make_shared<InstanceTable>(1));
  net.system->spawnProcess(0, {}, compiler, *state);  // compiles instance 2
  net.system->spawnProcess(0, {}, compiler, early);   // compiles instance 3 for the early state
  // Both compiled instances count, hence + 2, although only instance 3 is alive in this state.
  EXPECT_EQ(early.integerVector().size(), net.system->getIntegerCount() + 2);
  EXPECT_EQ(early.clockVector().size(), net.system->clockCount());
  EXPECT_EQ(early.getLocation(3)->getName(), "w0");
  EXPECT_EQ(compiler.variables[1]->getValue(early), 3);
}

TEST_F(DynamicProcessTest, SpawningOutsideAConcreteStateIsRefused) {
  FakeCompiler compiler(*net.system);
  model_test::TestState notConcrete;
  EXPECT_THROW(net.system->spawnProcess(0, {}, compiler, notConcrete), Bug);
  // The only template has index 0, so 1 names none. The count below shows that both refusals come
  // before any compiling.
  EXPECT_THROW(net.system->spawnProcess(1, {}, compiler, *state), Bug);
  EXPECT_EQ(compiler.compilations, 0);
}

TEST(TemplateInstances, AddThenReuse) {
  SmallNetwork net;
  net.finish();
  TemplateInstances record;
  Process* p = net.system->getProcess(1);
  record.add(p);
  EXPECT_EQ(p->instancePosition, 0);
  EXPECT_EQ(record.liveCount, 1u);
  // Imitates by hand the removal of the only instance: the process stays in the list, but neither
  // the count nor the numbers include it.
  record.liveCount = 0;
  record.numbers.clear();
  EXPECT_EQ(record.reuse().get(), p);
  EXPECT_EQ(record.liveCount, 1u);
  EXPECT_EQ(record.numbers, std::vector<int32_t>{1});
  // The single process is live again, so liveCount equals the list's size and nothing is left to
  // revive.
  EXPECT_THROW(record.reuse(), Bug);
}

}  // namespace

// --- Taking other states -------------------------------------------------------------------------

TEST(ConcreteState, AssignFromSymbolicTakesAPointOfTheZone) {
  SmallNetwork net;
  net.finish();
  // Ownership is released because the state is handed back through recycle() at the end of the
  // test.
  SymbolicState* symbolic = net.system->makeInitialState(nullptr).release();
  symbolic->setLocation(0, net.p->location(1));
  net.a->setValue(*symbolic, 9);
  dbm::fed_t& zone = symbolic->getZone();
  // Delay lets both clocks rise together from 0; the two bounds then cut out the stretch from 2 to
  // 3. The lower bound is written as 0 - x <= -2.
  zone.delay();
  ASSERT_TRUE(zone.constrainBound(1, 0, dbm_boundFromValue(3, true)));   // x <= 3
  ASSERT_TRUE(zone.constrainBound(0, 1, dbm_boundFromValue(-2, true)));  // x >= 2
  // The time clock of a statistical run comes after the zone's clocks.
  net.system->addTimeClock();
  std::unique_ptr<ConcreteState> concrete = net.system->makeInitialConcreteState();
  // A stale value in the time clock, whose index 3 lies beyond the zone's dimension; it must read
  // 0 after the assignment.
  concrete->clockValues()[3] = 7.5;
  concrete->assignFromSymbolic(*symbolic);

  EXPECT_EQ(concrete->getLocation(0), net.p->location(1));
  EXPECT_EQ(net.a->getValue(*concrete), 9);
  const double* clocks = concrete->clockValues();
  // Only the first getDimension() values are looked at, so the time clock plays no part in this
  // check.
  EXPECT_TRUE(zone.containsRealPoint(clocks, zone.getDimension()));
  EXPECT_GE(clocks[1], 2);
  EXPECT_LE(clocks[1], 3);
  EXPECT_EQ(clocks[1], clocks[2]);  // both clocks rose together
  EXPECT_EQ(clocks[3], 0.0);        // the time clock starts with the run
  net.system->removeTimeClock();
  symbolic->recycle();
}

TEST(ConcreteState, AssignFromReusesTheStateForANewRun) {
  SmallNetwork net;
  ProcessBuilder third(*net.system, "R", {"r0"}, false, "", 2);
  net.finish();
  third.finish();
  std::unique_ptr<ConcreteState> initial = net.system->makeInitialConcreteState();
  ConcreteState run(*initial);
  run.clockValues()[1] = 4.25;
  net.a->setValue(run, 5);
  run.setLocation(0, net.p->location(1));
  ASSERT_TRUE(run.growLocations(1));  // slot 3: a dynamic process of the run
  run.setLocation(3, third.location(0));

  // The initial state has slots 0 to 2 only, so slot 3 has no counterpart and is emptied, while
  // the dynamic count remains 1 because storage does not shrink.
  run.assignFrom(*initial);
  EXPECT_EQ(run.clockValues()[1], 0.0);
  EXPECT_EQ(net.a->getValue(run), 2);
  EXPECT_EQ(run.getLocation(0), initial->getLocation(0));
  EXPECT_EQ(run.getLocation(2), initial->getLocation(2));
  EXPECT_EQ(run.getLocation(3), nullptr);  // the slot stays, empty
  EXPECT_EQ(run.dynamicProcessCount(), 1u);
}
