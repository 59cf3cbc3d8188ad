/*
 * Checks the text form in which symbolic states and transitions are exchanged: a state written and
 * read back stays the same, malformed text is refused with an exact message, and a transition
 * prints as a counted list of edges. The text of a state has three parts, location indices, zone
 * constraints and variable values, each closed by a line holding a dot. Tests get a state from
 * makeState or read, compare it, and hand it back with recycle(), since both helpers release the
 * owning pointer.
 */
#include "server/symbolic_wire.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/edge.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "server/protocol_error.h"

namespace {

using model_test::SmallNetwork;

// A bound on the pair (i, j) limits clock i minus clock j, with index 0 as the reference clock at
// zero. So {1, 0, weak(3)} is x <= 3, {0, 1, weak(-1)} is x >= 1, and strict excludes the limit
// itself.
dbm::raw_bound_t weak(int32_t v) { return dbm_boundFromValue(v, true); }
dbm::raw_bound_t strict(int32_t v) { return dbm_boundFromValue(v, false); }

// The small network (clocks x, y; integers a, b; meta m and "#hidden"; processes P and Q) with
// one edge in P and a synchronising pair between P and Q.
class SymbolicWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pIdleBusy = net.p->edge(0, 1);
    pBusyIdle = net.p->edge(1, 0);
    qStep = net.q->edge(0, 1);
    pIdleBusy->addId(3, {});
    pBusyIdle->addId(4, {2});
    qStep->addId(5, {2});
    // A second id on the same edge, with two numbers of its own, lets the transition line test
    // tell a count of edges from a count of ids.
    qStep->addId(6, {-1, 7});
    net.finish();
  }

  System& system() { return *net.system; }

  // A state in locations (busy, q1) with the zone narrowed by the constraints and values set.
  SymbolicState* makeState(const std::vector<dbm::ClockConstraint>& constraints) {
    // release() passes ownership to the caller, who must call recycle() on the result.
    SymbolicState* s = system().makeInitialState(nullptr).release();
    s->setLocation(0, net.p->location(1));
    s->setLocation(1, net.q->location(1));
    // The zone is reset first because constraints can only narrow it; whatever the initial state's
    // zone excluded would otherwise stay excluded.
    s->zone.setInit();
    for (const dbm::ClockConstraint& c : constraints) s->zone.constrainBound(c.i, c.j, c.bound);
    // These three values are the "9 0 5" of the texts below, so a state read from them can be
    // compared with one built here.
    net.a->setValue(*s, 9);
    net.b->setValue(*s, 0);
    net.m->setValue(*s, 5);
    return s;
  }

  // Text after the state is dropped with the local stream. A ProtocolError passes through to the
  // test, and on success the caller must recycle the state.
  SymbolicState* read(const std::string& text) {
    std::istringstream in(text);
    return readSymbolicState(in, system()).release();
  }

  SmallNetwork net;
  Edge* pIdleBusy = nullptr;
  Edge* pBusyIdle = nullptr;
  Edge* qStep = nullptr;
};

TEST_F(SymbolicWireTest, WriteThenReadGivesTheSameState) {
  // No constraints; x in [1, 3]; x < 4 with y - x < -2 and y >= 1, which mixes strict, weak and
  // diagonal bounds; and x = y up to 7.
  const std::vector<std::vector<dbm::ClockConstraint>> zones = {
      {},
      {{1, 0, weak(3)}, {0, 1, weak(-1)}},
      {{1, 0, strict(4)}, {2, 1, strict(-2)}, {0, 2, weak(-1)}},
      {{1, 2, weak(0)}, {2, 1, weak(0)}, {1, 0, weak(7)}},
  };
  for (int32_t format : {0, 1}) {
    for (const auto& zone : zones) {
      SCOPED_TRACE("format " + std::to_string(format) + ", " + std::to_string(zone.size()) +
                   " constraints");
      SymbolicState* original = makeState(zone);
      std::ostringstream out;
      writeSymbolicState(out, *original, format);
      SymbolicState* copy = read(out.str());
      EXPECT_EQ(original->relation(*copy), 3) << out.str();
      // The meta variable is compared by itself, so the check does not depend on relation()
      // covering it.
      EXPECT_EQ(net.m->getValue(*copy), 5);
      // Written again it is the same text.
      std::ostringstream again;
      writeSymbolicState(again, *copy, format);
      EXPECT_EQ(again.str(), out.str());
      original->recycle();
      copy->recycle();
    }
  }
}

TEST_F(SymbolicWireTest, ReadsTheWriterFormAndTheSplitConstraintForm) {
  // x in [1, 3]: once with i, j and b on one line, once with i alone and j, b on the next lines.
  SymbolicState* expected = makeState({{1, 0, weak(3)}, {0, 1, weak(-1)}});
  // On the wire a weak bound is twice its number: 6 is x <= 3, and -2 on (0, 1) is x >= 1. A dot
  // follows each constraint, and one more dot ends the zone.
  for (const char* zoneText : {"1 0 6\n.\n0 1 -2\n.\n.\n", "1\n0\n6\n.\n0\n1\n-2\n.\n.\n"}) {
    SCOPED_TRACE(zoneText);
    SymbolicState* s = read(std::string("1 1 \n.\n") + zoneText + "9 0 5 \n.\n");
    EXPECT_EQ(expected->relation(*s), 3);
    s->recycle();
  }
  expected->recycle();
}

TEST_F(SymbolicWireTest, AnEmptyZonePartKeepsTheInitialZoneAndHiddenMetasKeepTheirValue) {
  // The second dot comes straight after the first, so the zone part has no constraints. The
  // carriage returns check that such line ends are accepted too.
  SymbolicState* s = read("0 1\r\n.\r\n.\r\n2 7 1 \n.\n");
  EXPECT_EQ(s->getLocation(0), net.p->location(0));
  EXPECT_EQ(s->getLocation(1), net.q->location(1));
  dbm::fed_t init(s->zone.getDimension());
  init.setInit();
  EXPECT_EQ(s->zone.relation(init), dbm::Equal);
  // "#hidden" is not on the wire; it keeps its initial value rather than a pooled state's.
  Variable* hidden = system().findVariable("#hidden");
  if (hidden != nullptr) {
    EXPECT_EQ(hidden->getValue(*s), 4);
  }
  s->recycle();
}

TEST_F(SymbolicWireTest, MalformedStatesAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // The valid parts are shared, so that each case breaks one thing and its message can be traced
  // to it.
  const std::string zone = "1 0 6\n.\n.\n";
  const std::string values = "9 0 5 \n.\n";
  // The cases keep c_str() pointers into these messages, so the strings must be named locals that
  // outlive the table.
  const std::string inconsistent = "$State_inconsistent_with_current_system";
  const std::string badInteger = "Bad integer value";
  const std::string endOfInput = "Unexpected end of input in a symbolic state";
  // Several inputs sit just past a limit. Clock index 3 equals the dimension (reference, x, y),
  // and 4294967297 is 2^32 + 1, which would pass as location 1 if it were cut to 32 bits.
  const Case cases[] = {
      {"location index equal to the count", "1 2 \n.\n" + zone + values, inconsistent.c_str()},
      {"negative location index", "-1 0 \n.\n" + zone + values, inconsistent.c_str()},
      {"too few locations", "1 \n.\n" + zone + values, inconsistent.c_str()},
      {"too many locations", "1 1 0 \n.\n" + zone + values, inconsistent.c_str()},
      {"location not a number", "1 x \n.\n" + zone + values, badInteger.c_str()},
      {"number with trailing junk", "1 1x \n.\n" + zone + values, badInteger.c_str()},
      {"number too large", "1 4294967297 \n.\n" + zone + values, badInteger.c_str()},
      {"very long number", "1 " + std::string(5000, '1') + "\n.\n" + zone + values,
       badInteger.c_str()},
      {"constraint line not a number", "1 1 \n.\nx 0 6\n.\n.\n" + values, badInteger.c_str()},
      {"empty constraint line", "1 1 \n.\n\n.\n.\n" + values, badInteger.c_str()},
      {"constraint bound not a number", "1 1 \n.\n1 0 six\n.\n.\n" + values, badInteger.c_str()},
      {"two numbers in a constraint line", "1 1 \n.\n1 0\n.\n.\n" + values,
       "Malformed zone constraint"},
      {"four numbers in a constraint line", "1 1 \n.\n1 0 6 8\n.\n.\n" + values,
       "Malformed zone constraint"},
      {"clock index equal to the dimension", "1 1 \n.\n3 0 6\n.\n.\n" + values,
       inconsistent.c_str()},
      {"negative clock index", "1 1 \n.\n1 -1 6\n.\n.\n" + values, inconsistent.c_str()},
      {"bound out of range", "1 1 \n.\n1 0 2000000000\n.\n.\n" + values,
       "Clock bound out of range: 2000000000"},
      {"constraint line too long", "1 1 \n.\n1 0 6" + std::string(200, ' ') + "\n.\n.\n" + values,
       "Zone constraint line too long"},
      {"constraint without its dot line", "1 1 \n.\n1 0 6\n0 1 -2\n.\n.\n" + values,
       inconsistent.c_str()},
      {"value out of range", "1 1 \n.\n" + zone + "11 0 5 \n.\n", inconsistent.c_str()},
      {"too few values", "1 1 \n.\n" + zone + "9 0 \n.\n", inconsistent.c_str()},
      {"too many values", "1 1 \n.\n" + zone + "9 0 5 5 \n.\n", inconsistent.c_str()},
      {"value not a number", "1 1 \n.\n" + zone + "9 - 5 \n.\n", badInteger.c_str()},
      {"no input", "", endOfInput.c_str()},
      {"end inside the locations", "1", endOfInput.c_str()},
      {"end after the locations", "1 1 \n.", endOfInput.c_str()},
      {"end inside the zone", "1 1 \n.\n1 0 6\n.\n", endOfInput.c_str()},
      {"end inside a split constraint", "1 1 \n.\n1\n0\n", endOfInput.c_str()},
      {"end inside an unterminated zone line", "1 1 \n.\n1 0 6", endOfInput.c_str()},
      {"end inside the values", "1 1 \n.\n" + zone + "9 0", endOfInput.c_str()},
      {"end before the last dot line", "1 1 \n.\n" + zone + "9 0 5 \n", endOfInput.c_str()},
  };
  system().allocateState();  // the pool is not empty from here on
  for (const Case& c : cases) {
    // Counted before the read: a reader that takes a pooled state and loses it on an error leaves
    // the count one lower. With an empty pool that loss would not show.
    const uint64_t pooled = system().pooledStateCount();
    SCOPED_TRACE(c.name);
    try {
      SymbolicState* s = read(c.text);
      // An accepted state is recycled before the failure is recorded, so the pool check below
      // still compares like with like.
      s->recycle();
      ADD_FAILURE() << "accepted";
    } catch (const ProtocolError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // The partly read state went back to the pool.
    EXPECT_EQ(system().pooledStateCount(), pooled);
  }
}

TEST_F(SymbolicWireTest, TheHiddenClockCannotBeConstrained) {
  // As if the model checker had added its extra clock as the last clock of the zone.
  const auto last = static_cast<int32_t>(system().clockCount()) - 1;
  // The setting outlives the reader call, so it must be put back to -1 before the test ends.
  // EXPECT_THROW does not leave the test on failure, so the reset below is still reached.
  setExcludedClock(last);
  const std::string zone = std::to_string(last) + " 0 6\n.\n";
  EXPECT_THROW(read("1 1 \n.\n" + zone + ".\n9 0 5 \n.\n")->recycle(), ProtocolError);
  setExcludedClock(-1);
  // The same text is accepted once no clock is excluded, which shows that the exclusion alone
  // caused the refusal.
  read("1 1 \n.\n" + zone + ".\n9 0 5 \n.\n")->recycle();
}

TEST_F(SymbolicWireTest, AConstraintThatEmptiesTheZoneGivesAStateWithAnEmptyZone) {
  // The first bound puts x below 0, which no clock can satisfy. The second zone joins x <= 3 with
  // a lower bound that lies above 3.
  for (const char* zone : {"1 0 1\n.\n", "1 0 6\n.\n0 1 -7\n.\n"}) {
    SCOPED_TRACE(zone);
    SymbolicState* s = read(std::string("1 1 \n.\n") + zone + ".\n9 0 5 \n.\n");
    EXPECT_TRUE(s->zone.isEmpty());
    // An empty zone is a valid result, not an error, and it must keep the system's dimension.
    EXPECT_EQ(s->zone.getDimension(), system().clockCount());
    s->recycle();
  }
}

TEST_F(SymbolicWireTest, ReadingStopsAtTheEndOfTheState) {
  std::istringstream in("1 1 \n.\n1 0 6\n.\n.\n9 0 5 \n.\nnextCommand\n");
  SymbolicState* s = readSymbolicState(in, system()).release();
  std::string rest;
  // The reader has to consume the newline of the last dot line and nothing more: a newline left
  // behind would give an empty line here, and reading ahead would lose part of the command.
  std::getline(in, rest);
  EXPECT_EQ(rest, "nextCommand");
  s->recycle();
}

TEST_F(SymbolicWireTest, InitialStateIsDelayedUnderItsInvariants) {
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    std::ostringstream out;
    writeInitialSymbolicState(out, system(), format);
    // An assertion that ends the test, because substr(3) below relies on the three characters of
    // "ok\n" being there.
    ASSERT_EQ(out.str().rfind("ok\n", 0), 0u) << out.str();
    SymbolicState* s = read(out.str().substr(3));
    EXPECT_EQ(s->getLocation(0), net.p->location(0));
    EXPECT_EQ(net.a->getValue(*s), 2);
    // Time passed up to idle's x <= 5; x and y stay equal.
    const double points[][3] = {{0, 0, 0}, {0, 5, 5}, {0, 5.5, 5.5}, {0, 1, 2}};
    // Each point starts with the reference clock. (5, 5) lies on the inclusive limit, (5.5, 5.5)
    // is past it, and (1, 2) is within the limit but breaks x = y.
    const bool inside[] = {true, true, false, false};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s->zone.containsRealPoint(points[k], 3), inside[k]);
    s->recycle();
  }
}

TEST_F(SymbolicWireTest, AnInvalidZoneFormatIsABug) {
  SymbolicState* s = makeState({});
  std::ostringstream out;
  // 0 and 1 are the formats used above, so 2 and -1 test both sides of that range.
  EXPECT_THROW(writeSymbolicState(out, *s, 2), Bug);
  EXPECT_THROW(writeSymbolicState(out, *s, -1), Bug);
  s->recycle();
}

TEST_F(SymbolicWireTest, TransitionLineCountsEdgesNotIdentities) {
  // Edge lists end with a null pointer, so the list holding just that pointer is the empty
  // transition.
  const Edge* single[] = {pIdleBusy, nullptr};
  const Edge* pair[] = {pBusyIdle, qStep, nullptr};
  const Edge* none[] = {nullptr};
  std::ostringstream out;
  writeTransitionLine(out, single);
  writeTransitionLine(out, pair);
  writeTransitionLine(out, none);
  // The count comes first, then a group for each id: process number, id and its numbers. The pair
  // prints 2 although three groups follow, since qStep has two ids, and the one added last comes
  // first.
  EXPECT_EQ(out.str(),
            "1 0 3 ; \n.\n"
            "2 0 4 2 ; 1 6 -1 7 ; 1 5 2 ; \n.\n"
            "0 \n.\n");
}

}  // namespace
