/*
 * Pins the exact text that a System writes for its states, its variable table and its run
 * statistics, down to blanks and line ends. The tests build small networks by hand and compare
 * whole strings, so a change in order or spacing shows up as a failure. State tests fill the cells
 * of a LocationState directly, while the statistics test sets counters on locations and edges,
 * prints them and then resets them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/channel_table.h"
#include "model/network_test_support.h"
#include "model/system.h"

namespace {

using model_test::LocationState;
using model_test::ProcessBuilder;

TEST(SystemPrint, StateLine) {
  ObjectRef<System> s(new System);
  s->reserveLocations(2);
  ProcessBuilder p(*s, "P", {"start", "end"});
  p.finish();
  s->addVariable("x", 0, 10, 3, false);
  s->addVariable("y", 0, 10, 0, false);
  LocationState state({p.location(0)});
  state.ints[0] = 3;
  std::ostringstream out;
  s->printStateLine(state, out, nullptr);
  EXPECT_EQ(out.str(), "( P.start ) x=3 y=0 \n");
}

TEST(SystemPrint, LocationsWithMasksAndRetiredDynamicSlots) {
  ObjectRef<System> s(new System);
  s->reserveLocations(2);
  ProcessBuilder p(*s, "P", {"idle"});
  p.finish();
  ProcessBuilder q(*s, "Q", {"busy"});
  q.finish();
  ProcessBuilder d1(*s, "D(1)", {"run"}, true);
  d1.finish();
  ProcessBuilder d2(*s, "D(2)", {"run"}, true);
  d2.finish();
  // The first dynamic slot's instance was retired: its slot holds no location.
  LocationState state({p.location(0), q.location(0)}, {nullptr, d2.location(0)});

  struct Case {
    const char* name;
    const uint8_t* mask;
    const char* expected;
  };
  const uint8_t none[] = {0, 0, 0, 0};
  // The mask is indexed by slot, with the dynamic slots following the static ones: 0 is P, 1 is Q,
  // 2 the retired slot and 3 D(2). This mask thus selects Q and D(2).
  const uint8_t second[] = {0, 1, 0, 1};
  const Case cases[] = {
      {"all", nullptr, "( P.idle Q.busy D(2).run )"},
      {"none", none, "( )"},
      {"some", second, "( Q.busy D(2).run )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    s->printLocations(state, out, c.mask);
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(SystemPrint, VariablesOfEveryStateKind) {
  ObjectRef<System> s(new System);
  s->addMetaVariable("m", -5, 5, 0);
  s->addFPVariable("f", false, 0.0);
  s->addVariable("d", 0, 5, 0, true);  // dynamic: not printed
  s->addBitArray("b", 0, {false, true});
  LocationState state({});
  state.metaCells[0] = -4;
  // The value is printed as a whole number, so 2.75 must appear as f=2.
  state.doubleCells[0] = 2.75;
  // The bit array is read from this cell: 2 is binary 10, which gives b[0]=0 and b[1]=1.
  state.ints[0] = 2;
  std::ostringstream out;
  s->printVariables(state, out);
  EXPECT_EQ(out.str(), "m=-4 f=2 b[0]=0 b[1]=1 ");
}

TEST(SystemPrint, VariableTable) {
  ObjectRef<System> empty(new System);
  std::ostringstream none;
  empty->printVariableTable(none);
  EXPECT_EQ(none.str(), "");

  // The leading number of each line runs on across clocks, variables and constants, here from 0 to
  // 2.
  ObjectRef<System> s(new System);
  s->addClock("t(0)", false, 0.0);
  s->addVariable("n", 0, 10, 2, false);
  s->addConstant(4, false);
  std::ostringstream out;
  s->printVariableTable(out);
  EXPECT_EQ(out.str(), "0:clock:0:t(0)\n1:var:0:10:2:0:n\n2:const:4\n");
}

TEST(SystemPrint, StatisticsAndTheirReset) {
  clearChannels();
  ObjectRef<System> s(new System);
  // Room for the two locations of P and the one of Q; D's location gets no place in the count.
  s->reserveLocations(3);
  ProcessBuilder p(*s, "P", {"L", "M"});
  Edge* lm = p.edge(0, 1);
  p.edge(1, 0);
  p.finish();
  ProcessBuilder q(*s, "Q", {"K"});
  q.edge(0, 0)->setSync(model_test::fake(0), {}, "tau");
  q.finish();
  ProcessBuilder d(*s, "D", {"Z"}, true);  // dynamic locations are not counted
  d.finish();
  s->finalizeProcesses();

  p.location(0)->entries = 2;
  p.location(0)->timeSpent = 1.5;
  // With the stream's default of six significant digits, one third prints as 0.333333.
  q.location(0)->timeSpent = 1.0 / 3.0;
  lm->visits = 7;
  // This count must neither show in the report nor be cleared by the reset, since both go through
  // the location table, which doesn't hold D's location.
  d.location(0)->entries = 9;

  std::ostringstream out;
  s->printStatistics(out);
  EXPECT_EQ(out.str(),
            "\nEntered locations:\n"
            "P.L => 2\n"
            "P.M => 0\n"
            "Q.K => 0\n"
            "\nTime spent in locations:\n"
            "P.L => 1.5\n"
            "P.M => 0\n"
            "Q.K => 0.333333\n"
            "\nVisited edges: \n"
            "P.L->P.M { g, tau, u } => 7\n"
            "P.M->P.L { g, tau, u } => 0\n"
            "Q.K->Q.K { g, tau, u } => 0\n");

  s->resetStatistics();
  EXPECT_EQ(p.location(0)->entries, 0u);
  EXPECT_EQ(p.location(0)->timeSpent, 0.0);
  EXPECT_EQ(lm->visits, 0u);
  EXPECT_EQ(d.location(0)->entries, 9u);
}

// The headings are written outside the loops, so they appear even when there is no location or
// edge to list.
TEST(SystemPrint, EmptyLocationTableGivesOnlyTheHeadings) {
  ObjectRef<System> s(new System);
  std::ostringstream out;
  s->printStatistics(out);
  EXPECT_EQ(out.str(), "\nEntered locations:\n\nTime spent in locations:\n\nVisited edges: \n");
}

}  // namespace
