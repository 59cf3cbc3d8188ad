/*
 * Registers variables, clocks, channels, locations and processes with a System and checks the
 * numbers, cells and lists that result, up to a small finalised network. Ids follow the order of
 * registration while cells are counted separately per kind, so the expected strings depend on the
 * order of the add calls. Values are read and written through light test states. The last test
 * shows the full path: declarations first, then locations and processes, then finalizeProcesses,
 * and after that the analysis results, a visitor and the printed output.
 */
#include "model/system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "model/channel_table.h"
#include "model/clock_query_expr.h"
#include "model/exceptions.h"
#include "model/extrapolation_info.h"
#include "model/network_test_support.h"
#include "model/trivial_expressions.h"

namespace {

using model_test::fake;
using model_test::TestState;

// For an integer variable the text reads id, kind, lower bound, upper bound, initial value, cell
// and name, as in "2:var:0:10:2:0:n".
std::string describe(Variable* v) {
  std::ostringstream out;
  v->describe(out);
  return out.str();
}

TEST(System, EmptySystem) {
  ObjectRef<System> s(new System);
  EXPECT_TRUE(s->getProcesses().empty());
  EXPECT_TRUE(s->getVariables().empty());
  // -1 stands for no time clock; 0 would be a valid clock index.
  EXPECT_EQ(s->getTimeClock(), -1);
  EXPECT_EQ(s->clockCount(), 0u);
  EXPECT_FALSE(s->getBeforeUpdate());
  EXPECT_FALSE(s->hasPriorities);
  EXPECT_FALSE(s->priorityOrderTotal);
  EXPECT_TRUE(s->getPriorityMatrix().empty());
  // Counts visits, so the test can tell that an empty System still announces itself once and
  // brings no process with it.
  struct Counter : ModelVisitor {
    void visitSystem(System&) override { ++systems; }
    void visitProcess(Process&) override { ++others; }
    int systems = 0, others = 0;
  } counter;
  s->accept(counter);
  EXPECT_EQ(counter.systems, 1);
  EXPECT_EQ(counter.others, 0);
}

TEST(System, IntegerMetaAndFloatingPointNumbering) {
  ObjectRef<System> s(new System);
  // The two meta variables take ids 0 and 1, so n gets id 2 but still cell 0: meta and integer
  // cells are counted apart.
  Variable* m0 = s->addMetaVariable("m0", 0, 5, 0);
  Variable* m1 = s->addMetaVariable("m1", 0, 5, 0);
  Variable* n = s->addVariable("n", 0, 10, 2, false);
  Variable* d = s->addFPVariable("d", false, 1.5);
  // A constant uses up an id but has no cell, which is why 4 is absent from the state variable
  // indices below.
  Variable* k = s->addConstant(7, false);
  EXPECT_EQ(n->getId(), 2u);
  EXPECT_EQ(describe(n), "2:var:0:10:2:0:n");
  EXPECT_EQ(describe(m1), "1:meta:0:5:0:1:m1");
  EXPECT_EQ(describe(d), "3:fpvar:1.5:0:d");
  EXPECT_EQ(describe(k), "4:const:7");
  // A variable reports itself as read, by id and not by cell.
  EXPECT_EQ(n->getReads(), (Expression::VariableSet{2}));
  EXPECT_EQ(s->getStateVariableIndices(), (System::IndexList{0, 1, 2, 3}));
  EXPECT_EQ(s->getMetaVariableIndices(), (System::IndexList{0, 1}));
  EXPECT_EQ(s->getIntegerVariableIndices(), (System::IndexList{2}));
  EXPECT_EQ(s->getDoubleVariableIndices(), (System::IndexList{3}));
  EXPECT_EQ(s->getIntegerCount(), 1u);
  EXPECT_EQ(s->getMetaCount(), 2u);
  EXPECT_EQ(s->getDoubleCount(), 1u);
  EXPECT_TRUE(s->usesFloatingPoint);
  EXPECT_EQ(s->getVariable(0), m0);
}

TEST(System, DynamicCellsFollowTheOrdinaryOnes) {
  ObjectRef<System> s(new System);
  s->addVariable("a", 0, 1, 0, false);
  s->addVariable("b", 0, 1, 0, false);
  s->addFPVariable("f", false, 0.0);
  // With 3 ordinary variables, the dynamic ones q, r and q2 get ids 3, 4 and 5. The ids build on
  // the ordinary count at that moment, so the ordinary variables are registered first.
  Variable* dyn = s->addVariable("q", 0, 3, 1, true);
  Variable* dynD = s->addFPVariable("r", true, 0.0);
  Variable* dyn2 = s->addVariable("q2", 0, 3, 1, true);
  EXPECT_EQ(dyn->getId(), 3u);  // ordinary count + position among the dynamic ones
  EXPECT_TRUE(dyn->isDynamic());
  // Cells follow the same rule per kind: 2 ordinary integers put q in cell 2 and q2 in cell 3, and
  // 1 ordinary double puts r in cell 1.
  EXPECT_EQ(static_cast<StateVariable*>(dyn)->getIndex(), 2u);
  EXPECT_EQ(static_cast<StateVariable*>(dyn2)->getIndex(), 3u);
  EXPECT_EQ(static_cast<FPVariable*>(dynD)->getIndex(), 1u);
  EXPECT_EQ(dynD->getId(), 4u);
  EXPECT_EQ(s->getDynamicIntegerCount(), 2u);
  EXPECT_EQ(s->getDynamicDoubleCount(), 1u);
  EXPECT_EQ(s->getDynamicIntegerVariableIndices(), (System::IndexList{3, 5}));
  EXPECT_EQ(s->getDynamicStateVariableIndices(), (System::IndexList{3, 4, 5}));
  EXPECT_EQ(s->getDynamicDoubleVariableIndices(), (System::IndexList{4}));
  // The ordinary lists stay free of dynamic ids.
  EXPECT_EQ(s->getStateVariableIndices(), (System::IndexList{0, 1, 2}));
  EXPECT_EQ(s->getVariable(3), dyn);
  EXPECT_EQ(s->getVariable(4), dynD);
  // 3 ordinary and 3 dynamic variables end at id 5, so 6 yields null.
  EXPECT_EQ(s->getVariable(6), nullptr);
  // Lookup by name covers the ordinary variables; q is registered but dynamic.
  EXPECT_EQ(s->findVariable("q"), nullptr);
  EXPECT_EQ(s->findVariable("b"), s->getVariable(1));
}

TEST(System, BitArraysPackThirtyTwoCellsPerInteger) {
  ObjectRef<System> s(new System);
  // 33 bits are one more than an integer holds. Bits 31 and 32 are set because they lie on either
  // side of the boundary.
  std::vector<bool> bits(33, false);
  bits[31] = true;
  bits[32] = true;
  std::vector<Variable*> cells = s->addBitArray("a", 0, bits);
  ASSERT_EQ(cells.size(), 33u);
  EXPECT_EQ(s->getIntegerCount(), 2u);
  EXPECT_EQ(cells[0]->getName(), "a[0]");
  EXPECT_EQ(describe(cells[31]), "31:var:0:1:1:0:a[31]");
  // Bit 32 is the first of the second integer, hence cell 1.
  EXPECT_EQ(describe(cells[32]), "32:var:0:1:1:1:a[32]");

  // The next array takes a new cell although the second one has free bits; names follow the
  // array's first index.
  std::vector<Variable*> more = s->addBitArray("b", 2, {true});
  EXPECT_EQ(more[0]->getName(), "b[2]");
  EXPECT_EQ(static_cast<StateBitVariable*>(more[0])->getIndex(), 2u);
  EXPECT_EQ(s->getIntegerCount(), 3u);
  // Each bit is a variable of its own: 33 + 1 variables share 3 integers.
  EXPECT_EQ(s->getStateVariableIndices().size(), 34u);

  TestState state;
  // Bit 32 sits at position 32 - 32 = 0 of its integer, so setting it turns ints[1] into 1. The
  // same holds for the first bit of the second array.
  cells[32]->setValue(state, 1);
  more[0]->setValue(state, 1);
  EXPECT_EQ(state.ints[1], 1);
  EXPECT_EQ(state.ints[2], 1);
}

TEST(System, SystemMetaRegistrations) {
  ObjectRef<System> s(new System);
  s->addVariable("a", 0, 1, 0, false);
  Variable* sm = s->addSystemMetaVariable("sm", -1, 4, 2, false);
  s->addSystemMetaVariable("dsm", 0, 1, 0, true);
  // The array takes its initial values from the bits and its names from the first index, here 0.
  std::vector<Variable*> arr = s->addSystemMetaArray("f", 0, {true, false});
  EXPECT_EQ(describe(sm), "1:sys_meta:-1:4:sm");
  EXPECT_EQ(arr[0]->getName(), "f[0]");
  EXPECT_EQ(arr[0]->getInitialValue(), 1);
  EXPECT_EQ(arr[1]->getInitialValue(), 0);
  // A dynamic registration records the ordinary count, not its own index.
  EXPECT_EQ(s->getSystemMetaVariableIndices(), (System::IndexList{1, 2, 2, 3}));
  // Integer registrations, dynamic ones included, do not turn the flag on; the floating point one
  // below does.
  EXPECT_FALSE(s->usesFloatingPoint);
  s->addSystemMetaFPVariable("sf", false, 0.5);
  EXPECT_TRUE(s->usesFloatingPoint);
}

// The values no state holds go to their declared values (an integer's lower bound where its
// declared value is out of range), in ordinary and dynamic registrations alike, and so does every
// initial state. State cells are left alone.
TEST(System, RestartingSystemValues) {
  ObjectRef<System> s(new System);
  Variable* a = s->addVariable("a", 0, 9, 0, false);
  Variable* sm = s->addSystemMetaVariable("sm", -1, 4, 2, false);
  Variable* dsm = s->addSystemMetaVariable("dsm", 3, 7, 5, true);
  Variable* wide = s->addSystemMetaVariable("wide", 0, 3, 8, false);
  Variable* sf = s->addSystemMetaFPVariable("sf", false, 0.5);
  Variable* dsf = s->addSystemMetaFPVariable("dsf", true, -2.25);
  TestState state;
  // Each value is first moved away from its declared one, so a restart that did nothing would be
  // noticed.
  ASSERT_TRUE(a->setValue(state, 6));
  ASSERT_TRUE(sm->setValue(state, 4));
  ASSERT_TRUE(dsm->setValue(state, 7));
  sf->setDouble(state, 8.5);
  dsf->setDouble(state, 1e9);
  s->restartSystemValues();
  // The value of a lives in the state, which the restart does not receive, so 6 stays.
  EXPECT_EQ(a->getValue(state), 6);
  EXPECT_EQ(sm->getValue(state), 2);
  EXPECT_EQ(dsm->getValue(state), 5);
  EXPECT_EQ(wide->getValue(state), 0);
  EXPECT_EQ(sf->getDouble(state), 0.5);
  EXPECT_EQ(dsf->getDouble(state), -2.25);
  // Repeats the check through makeInitialState, whose result is not needed. The value can be read
  // back with the unrelated test state because it is held by the variable itself.
  ASSERT_TRUE(sm->setValue(state, 4));
  s->makeInitialState(nullptr);
  EXPECT_EQ(sm->getValue(state), 2);
}

TEST(System, ClocksAndTheirAccessor) {
  ObjectRef<System> s(new System);
  // Clock indices run separately from ids: n takes id 1, so x has id 2 but clock index 1.
  s->addClock("t(0)", false, 0.0);
  s->addVariable("n", 0, 1, 0, false);
  Variable* x = s->addClock("x", false, 0.0);
  Variable* time = s->addTimeClock();
  // A dynamic clock follows the 3 ordinary ones, time clock included, and gets index 3 and id 4.
  Variable* z = s->addClock("P(1).z", true, 0.0);
  // This is the clock index of the time clock, not its id, which is 3.
  EXPECT_EQ(s->getTimeClock(), 2);
  EXPECT_EQ(static_cast<ClockVariable*>(time)->getClockIndex(), 2u);
  EXPECT_EQ(static_cast<ClockVariable*>(z)->getClockIndex(), 3u);
  EXPECT_EQ(s->clockVariable(1), x);
  EXPECT_EQ(s->clockVariable(2), time);
  EXPECT_EQ(s->clockVariable(3), z);
  EXPECT_EQ(s->clockVariable(4), nullptr);
  // The count includes the dynamic clock: 3 + 1.
  EXPECT_EQ(s->clockCount(), 4u);
  EXPECT_EQ(describe(x), "2:clock:1:x");
  EXPECT_EQ(describe(z), "4:clock:3:P(1).z");

  // Only clock variables count: variable 1 is an integer, 9 does not exist.
  EXPECT_EQ(s->mapVariables({0, 1, 2, 3, 4, 9}), (System::ClockSet{0, 1, 2, 3}));

  TestState state;
  // The accessor looks names up by clock index; index 2 gives the time clock's name although its
  // id is 3.
  ObjectRef<SystemClockAccessor> names(new SystemClockAccessor(*s, state));
  EXPECT_EQ(names->getClockName(0), "t(0)");
  EXPECT_EQ(names->getClockName(1), "x");
  EXPECT_EQ(names->getClockName(2), "#time");
  EXPECT_EQ(names->getClockName(3), "P(1).z");
  EXPECT_EQ(names->getClockName(7), "");
}

TEST(System, ImplicitVariablesAreAddedOnce) {
  ObjectRef<System> s(new System);
  // The second call of each pair must change nothing, neither the variable list nor the update
  // chain.
  s->addDepthVariable();
  s->addDepthVariable();
  s->addDistVariable();
  s->addDistVariable();
  ASSERT_EQ(s->getVariables().size(), 2u);
  Variable* depth = s->findVariable("#depth");
  Variable* dist = s->findVariable("#dist");
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(dist, nullptr);
  // The depth variable starts at 0 and cannot go below it, while the other one spans the full
  // 32-bit range.
  EXPECT_EQ(describe(depth), "0:meta:0:2147483647:0:0:#depth");
  EXPECT_EQ(describe(dist), "1:meta:-2147483648:2147483647:0:1:#dist");
  // One increment in the after-update chain: evaluating it adds one to "#depth".
  ASSERT_TRUE(s->getAfterUpdate());
  EXPECT_NE(dynamic_cast<IncrementVariable*>(s->getAfterUpdate().get()), nullptr);
  TestState state;
  s->getAfterUpdate()->evaluate(state);
  // Two increments in the chain would leave 2 here.
  EXPECT_EQ(state.metaCells[0], 1);
}

TEST(System, UpdateChainsRunInAppendOrder) {
  ObjectRef<System> s(new System);
  Variable* n = s->addVariable("n", 0, 100, 0, false);
  ObjectRef<Expression> first = fake(1);
  s->appendBeforeUpdate(first);
  // A chain with a single link is that expression itself, not a wrapper around it.
  EXPECT_EQ(s->getBeforeUpdate(), first);
  // Puts an increment of its own into the after chain, so the two explicit ones have to be added
  // behind it without displacing it.
  s->addDepthVariable();
  s->appendAfterUpdate(ObjectRef<Expression>(new IncrementVariable(n)));
  s->appendAfterUpdate(ObjectRef<Expression>(new IncrementVariable(n)));
  TestState state;
  s->getAfterUpdate()->evaluate(state);
  // All three links ran: two increments of n and one of the depth cell.
  EXPECT_EQ(state.ints[0], 2);
  EXPECT_EQ(state.metaCells[0], 1);
}

TEST(System, RemoveVariableErasesOneEntryOnly) {
  ObjectRef<System> s(new System);
  s->addVariable("a", 0, 1, 0, false);
  s->addVariable("b", 0, 1, 0, false);
  s->addVariable("d", 0, 1, 0, true);
  // The position counts ordinary variables first and dynamic ones after them. With b gone, the
  // dynamic d moves from position 2 to 1, so the same call removes it next.
  s->removeVariable(1);
  ASSERT_EQ(s->getVariables().size(), 1u);
  // The index lists are not adjusted, so code that walks them has to cope with an index whose
  // variable is gone.
  EXPECT_EQ(s->getIntegerVariableIndices(), (System::IndexList{0, 1}));
  s->removeVariable(1);  // now the dynamic variable
  EXPECT_TRUE(s->getDynamicVariables().empty());
  s->removeVariable(5);  // nothing there
  EXPECT_EQ(s->getVariables().size(), 1u);
}

TEST(System, ProcessesAreNumberedAndGetAConstant) {
  ObjectRef<System> s(new System);
  s->reserveLocations(4);
  ObjectRef<Process> pp(new Process(0, "P"));
  ObjectRef<Process> qp(new Process(0, "Q"));
  ObjectRef<Process> dp(new Process(0, "D"));
  // A process has no number until it is added to a System.
  EXPECT_EQ(pp->getNumber(), -1);
  // Adding a process also registers a variable that carries its number, so ordinary processes can
  // be used as values in expressions.
  Variable* pc = s->addProcess(pp.get(), false);
  Variable* qc = s->addProcess(qp.get(), false);
  Variable* dc = s->addProcess(dp.get(), true);
  EXPECT_EQ(pp->getNumber(), 0);
  EXPECT_EQ(qp->getNumber(), 1);
  // Dynamic processes continue the numbering after the ordinary ones: 2 + 0.
  EXPECT_EQ(dp->getNumber(), 2);
  TestState state;
  EXPECT_EQ(pc->getValue(state), 0);
  EXPECT_EQ(qc->getValue(state), 1);
  EXPECT_TRUE(dc->isDynamic());
  // The variable of a dynamic process is no constant, unlike those of P and Q.
  EXPECT_FALSE(dc->isConstant());
  EXPECT_EQ(s->getProcess(2), dp.get());
  EXPECT_EQ(s->getProcess(3), nullptr);
  // The request is 2^24 + 1 locations and is refused with a RuntimeError.
  EXPECT_THROW(s->reserveLocations(16777217), RuntimeError);
}

TEST(System, LocationVariables) {
  ObjectRef<System> s(new System);
  s->reserveLocations(4);
  LocationTable& table = s->getLocationTable();
  // The first flag makes a location committed and the second urgent, as the descriptions below
  // show. With both set, "urgent" is the kind that is printed.
  Location* plain = table.add(0, 0, "idle", false, false, false);
  Location* both = table.add(0, 1, "rush", true, true, false);
  Location* committed = table.add(1, 0, "c", true, false, false);
  Variable* vPlain = s->addLocationVariable(0, plain, false);
  Variable* vBoth = s->addLocationVariable(0, both, false);
  Variable* vCommitted = s->addLocationVariable(1, committed, false);
  EXPECT_EQ(describe(vPlain), "0:location::idle");
  EXPECT_EQ(describe(vBoth), "1:location:urgent:rush");
  EXPECT_EQ(describe(vCommitted), "2:location:committed:c");
  EXPECT_EQ(s->addCostVariable(), nullptr);

  // Process 0 is in "rush" and process 1 in "c". A location variable is 1 while its process is in
  // that location, so "idle" reads 0.
  model_test::LocationState state({both, committed});
  EXPECT_EQ(vPlain->getValue(state), 0);
  EXPECT_EQ(vBoth->getValue(state), 1);
  EXPECT_EQ(vCommitted->getValue(state), 1);
  // The value follows from the current locations, so writing it is an error rather than a refused
  // assignment.
  EXPECT_THROW(vBoth->setValue(state, 1), Bug);
}

TEST(System, ListsForLaterStages) {
  ObjectRef<System> s(new System);
  // The guard of a progress measure is optional; the entry is kept with a null guard.
  s->addProgressMeasure(nullptr, fake(3));
  s->addProgressMeasure(fake(1), fake(4));
  s->addGanttChart({"row", 0, {{fake(1), fake(2)}}});
  ASSERT_EQ(s->getProgressMeasures().size(), 2u);
  EXPECT_FALSE(s->getProgressMeasures()[0].guard);
  EXPECT_TRUE(s->getProgressMeasures()[1].guard);
  ASSERT_EQ(s->getGanttCharts().size(), 1u);
  EXPECT_EQ(s->getGanttCharts()[0].mappings.size(), 1u);
  // Null entries keep their place in the list, so the template numbers stay aligned; spawnProcess
  // refuses to create from one.
  s->setDynamicTemplates({nullptr, nullptr});
  EXPECT_EQ(s->getDynamicTemplates().size(), 2u);
}

}  // namespace

namespace {

// Two processes synchronising over an urgent and a broadcast channel, with arrays and meta
// variables, assembled the way the compiler does it, then finalised, visited and printed.
TEST(System, AssembledNetwork) {
  // The channel table is shared by all Systems in the process, so it is emptied here and again at
  // the end of the test.
  clearChannels();
  ObjectRef<System> s(new System);
  s->addClock("t(0)", false, 0.0);
  Variable* x = s->addClock("x", false, 0.0);
  // Numbers start at 1, so go is 1 and tick is 2. That leaves the sign free to tell the two ends
  // of a synchronisation apart: go on the sending edge, -go on the receiving one.
  const int32_t go = addChannel(true, false, "go");
  s->addConstant(go, false);
  const int32_t tick = addChannel(true, true, "tick");
  s->addConstant(tick, false);
  s->addMetaVariable("m", 0, 3, 0);
  std::vector<Variable*> flags = s->addBitArray("flag", 0, {true, false});
  Variable* n = s->addVariable("n", 0, 5, 1, false);
  s->reserveLocations(4);

  model_test::ProcessBuilder sender(*s, "Sender", {"idle", "sent"});
  Edge* send = sender.edge(0, 1, nullptr, nullptr, {go});
  const auto resetX = model_test::fake(0, {}, {static_cast<uint32_t>(x->getId())});
  Edge* shout = sender.edge(1, 0, nullptr, resetX, {tick});
  sender.finish();
  // Finishing the builder registers the process and its constant, which is therefore last in the
  // list. It has to be fetched before the receiver adds its own.
  Variable* senderConstant = s->getVariables().back().get();
  model_test::ProcessBuilder receiver(*s, "Receiver", {"wait", "got"});
  receiver.location(1)->setInvariant(
      ObjectRef<Expression>(new SimpleConstraintExpr({1, 0, dbm_boundFromValue(4, true)})),
      "x <= 4");
  Edge* receive = receiver.edge(0, 1, nullptr, nullptr, {-go});
  receiver.edge(1, 0, nullptr, nullptr, {-tick});
  receiver.finish();
  s->addLocationVariable(1, receiver.location(1), false);
  // Needs all edges and invariants in place; the urgent edges, loop entries and bounds checked
  // below are available after it.
  s->finalizeProcesses();

  // Numbering: variables in registration order, cells per kind.
  EXPECT_EQ(senderConstant->getId(), 8u);
  // Of ids 0 to 10 only these have cells: m, the two flags and n. Clocks, constants and the
  // location variable are left out.
  EXPECT_EQ(s->getStateVariableIndices(), (System::IndexList{4, 5, 6, 7}));
  // Both flags share integer 0 and n has integer 1.
  EXPECT_EQ(s->getIntegerCount(), 2u);
  EXPECT_EQ(static_cast<StateVariable*>(n)->getIndex(), 1u);
  EXPECT_EQ(flags[1]->getId(), 6u);
  EXPECT_EQ(s->getProcesses()[1]->getNumber(), 1);

  // Analysis: urgent data in the source locations, loop entries, bounds of the invariant.
  EXPECT_EQ(sender.location(0)->getUrgentEdges()[0].get(), send);
  EXPECT_EQ(receiver.location(0)->getUrgentEdges()[0].get(), receive);
  // One side offers go and the other -go, so together they can take the urgent synchronisation.
  EXPECT_TRUE(
      sender.location(0)->urgentSignature.complementary(receiver.location(0)->urgentSignature));
  // Edges on an urgent broadcast channel are kept in a list of their own.
  EXPECT_EQ(sender.location(1)->getUrgentBroadcastEdges()[0].get(), shout);
  // Each process is a two-location cycle that is entered at its initial location.
  EXPECT_TRUE(sender.location(0)->isLoopEntry());
  EXPECT_TRUE(receiver.location(0)->isLoopEntry());
  EXPECT_EQ(receiver.location(1)->extrapolation.getUpperBounds().at(1), 4);
  // "wait" has no invariant of its own, but x can run on from there into "got" without a reset, so
  // the bound 4 has to hold in "wait" as well.
  EXPECT_EQ(receiver.location(0)->extrapolation.getUpperBounds().at(1), 4);

  // Used as a visitor, the same type gathers the bounds of the whole System.
  ExtrapolationInfo whole;
  s->accept(whole);
  EXPECT_EQ(whole.getUpperBounds().at(1), 4);

  // Printing.
  model_test::LocationState state({sender.location(1), receiver.location(0)});
  // Value 1 in the shared integer sets bit 0 alone, so flag[0] prints as 1 and flag[1] as 0.
  state.ints[0] = 1;
  state.ints[1] = 1;
  std::ostringstream line;
  s->printStateLine(state, line, nullptr);
  EXPECT_EQ(line.str(), "( Sender.sent Receiver.wait ) m=0 flag[0]=1 flag[1]=0 n=1 \n");
  std::ostringstream table;
  // Lists every id in order: 2 and 3 are the channel numbers, 8 and 9 the process numbers 0 and 1.
  s->printVariableTable(table);
  EXPECT_EQ(table.str(),
            "0:clock:0:t(0)\n1:clock:1:x\n2:const:1\n3:const:2\n4:meta:0:3:0:0:m\n"
            "5:var:0:1:1:0:flag[0]\n6:var:0:1:0:0:flag[1]\n7:var:0:5:1:1:n\n8:const:0\n"
            "9:const:1\n10:location::got\n");
  clearChannels();
}

}  // namespace
