/*
 * Checks the text exchanged with a client in both directions: a state is written as a line, cut
 * down to the form a request has, and read back; hand-written requests cover refusals and the
 * lookup of transitions. The fixture builds a network of two processes and one initial state
 * afresh for each of its tests, so a test may change that state freely. Helpers pass text straight
 * to a ConcreteRequest, whereas the payload tests start from a stream and also look at what is
 * left in it. Expected lines are compared character by character, trailing blank included, so a
 * change of format shows up here first.
 */
#include "server/concrete_wire.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/small_network_test_support.h"
#include "model/system.h"
#include "model/transition.h"
#include "model/variable.h"
#include "server/protocol_error.h"

namespace {

using model_test::clockGuard;

// The request form of a written state line: its counts and location numbers as they are, each
// value without its flag, the delay bound left out.
std::string requestFromLine(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  const std::size_t processes = std::stoul(tokens.at(0));
  // Skips the process count, one location per process and the value count: for "2 0 1 7 3 0 ..."
  // the values start at token 4. The value count of 7 can't drive the next loop, because it
  // includes the hidden meta variable, for which the line holds no pair.
  const std::size_t valuesStart = processes + 2;
  std::string request;
  for (std::size_t k = 0; k < valuesStart; ++k) request += tokens[k] + ' ';
  // Value and flag pairs up to the delay bound, the last two tokens.
  for (std::size_t k = valuesStart; k + 2 < tokens.size(); k += 2) request += tokens[k] + ' ';
  return request;
}

std::string written(System& system, ConcreteState& state) {
  std::ostringstream out;
  // The time step of 0.01 is the same in every test, so two lines can differ only through the
  // system or the state.
  writeConcreteState(out, system, state, largestDelay(system, state, 0.01));
  return out.str();
}

// P: idle (x <= 5) and busy; Q: q0 and q1. P's edge idle -> busy stands for model edge 3 with the
// select values 1 and for model edge 3 with 2; Q has edges 5 and 6.
class ConcreteWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pBoth = net.p->edge(0, 1);
    // The two identities are added with select value 2 before 1, so a match can't depend on the
    // order in which an edge got them.
    pBoth->addId(3, {2});
    pBoth->addId(3, {1});
    // Joins the same two locations as pBoth and shares its identity 3 with value 1. A lookup that
    // accepted an edge for merely containing the entries given could confuse the two; only an
    // exact match tells them apart.
    pOne = net.p->edge(0, 1);
    pOne->addId(3, {1});
    qFive = net.q->edge(0, 1, clockGuard(2, 0, 1, false));
    qFive->addId(5, {});
    qSix = net.q->edge(1, 0);
    qSix->addId(6, {});
    net.finish();
    hidden = net.system->findVariable("#hidden");
    state = system().makeInitialConcreteState();
  }

  System& system() { return *net.system; }

  std::unique_ptr<ConcreteState> read(const std::string& text) {
    // The text starts at the process count, without the leading number of a full request, so
    // readState must be the first call here.
    ConcreteRequest request(text);
    return request.readState(system());
  }

  Edge* const* transition(const std::string& text) {
    ConcreteRequest request(text);
    return request.readTransition(system());
  }

  // Declared before the state, so it is destroyed after it: the state goes while the system it was
  // made from still exists.
  model_test::SmallNetwork net;
  Edge* pBoth = nullptr;
  Edge* pOne = nullptr;
  Edge* qFive = nullptr;
  Edge* qSix = nullptr;
  Variable* hidden = nullptr;
  std::unique_ptr<ConcreteState> state;
};

TEST_F(ConcreteWireTest, WritesTheStateLine) {
  state->setLocation(1, net.q->location(1));
  net.a->setValue(*state, 3);
  net.b->setValue(*state, 10);
  net.m->setValue(*state, 5);
  // Index 0 is the reference clock, so x is clock 1 and the other running clock is 2.
  state->clockValues()[1] = 1.5;
  state->clockValues()[2] = 0.25;
  // Two integers, two meta variables ("#hidden" counted, not written), three clocks; idle's
  // invariant x <= 5 leaves 3.5.
  EXPECT_EQ(written(system(), *state),
            "2 0 1 7 3 0 10 0 5 0 0 0 1.500000 1 0.250000 1 3.500000 0 ");
  state->setLocation(0, net.p->location(1));  // busy: no invariant
  EXPECT_EQ(written(system(), *state), "2 1 1 7 3 0 10 0 5 0 0 0 1.500000 1 0.250000 1 inf 1 ");
  // A clock at a zero of either sign is at 0.
  state->clockValues()[2] = -0.0;
  EXPECT_EQ(written(system(), *state), "2 1 1 7 3 0 10 0 5 0 0 0 1.500000 1 0.000000 1 inf 1 ");
}

TEST_F(ConcreteWireTest, StatesReadBackAsWritten) {
  struct Case {
    const char* name;
    int location0, location1, a, b, m;
    double x, y;
  };
  // The last two cases together touch both ends of each declared range: 0 and 10 for a and b, 0
  // and 5 for m. With x at 5 in idle, the last one also has no delay left.
  const Case cases[] = {
      {"initial", 0, 0, 2, 7, 1, 0, 0},
      {"bounds of every range", 1, 1, 0, 10, 5, 4.75, 1000.125},
      {"at the invariant's bound", 0, 1, 10, 0, 0, 5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that no case inherits values from the one before it.
    ConcreteState original(*state);
    original.setLocation(0, net.p->location(c.location0));
    original.setLocation(1, net.q->location(c.location1));
    net.a->setValue(original, c.a);
    net.b->setValue(original, c.b);
    net.m->setValue(original, c.m);
    hidden->setValue(original, 2);  // not on the wire: reads back as its initial value 4
    original.clockValues()[1] = c.x;
    original.clockValues()[2] = c.y;
    const std::string line = written(system(), original);
    std::unique_ptr<ConcreteState> back = read(requestFromLine(line));
    EXPECT_EQ(back->getLocation(0), original.getLocation(0));
    EXPECT_EQ(back->getLocation(1), original.getLocation(1));
    for (Variable* v : {net.a, net.b, net.m}) {
      EXPECT_EQ(v->getValue(*back), v->getValue(original)) << v->getName();
    }
    EXPECT_EQ(hidden->getValue(*back), 4);
    // Exact equality works only because each clock value in the table survives six decimals:
    // 1000.125 is written 1000.125000 and reads back as the same double. A case with 1.0 / 3 would
    // come back as 0.333333 and fail here.
    EXPECT_EQ(back->clockVector().values, original.clockVector().values);
    EXPECT_EQ(written(system(), *back), line);
    // The state the client holds is the state a request reads from the line.
    std::unique_ptr<ConcreteState> held = heldByClient(original);
    EXPECT_EQ(held->getLocation(0), original.getLocation(0));
    EXPECT_EQ(held->getLocation(1), original.getLocation(1));
    EXPECT_EQ(hidden->getValue(*held), 4);
    EXPECT_EQ(held->clockVector().values, back->clockVector().values);
    EXPECT_EQ(written(system(), *held), line);
  }
}

TEST_F(ConcreteWireTest, IntegerValuesKeepTheirIntegerPart) {
  // The fractions tell cutting off from rounding: 3.9 and 4.99 would round to 4 and 5, but 3 and 4
  // are expected. The clock sent as 1.25 keeps its fraction.
  std::unique_ptr<ConcreteState> s = read("2 0 0 7 3.9 0.2 4.99 0 1.25 2");
  EXPECT_EQ(net.a->getValue(*s), 3);
  EXPECT_EQ(net.b->getValue(*s), 0);
  EXPECT_EQ(net.m->getValue(*s), 4);
  EXPECT_EQ(s->clockValues()[1], 1.25);
}

// A number written with a point and no digits after it ends a line of the request like any other.
TEST_F(ConcreteWireTest, ANumberThatEndsWithItsPointIsThatNumber) {
  // Both "0." and "2." stand directly before a newline. Ending the payload at either would lose
  // the rest of the request, and the lines after it would be left in the stream as commands.
  std::istringstream in("0.\n2 0 0 7 3. 7 1 0 0 2.\n1 1 5 0\n.\nquit\n");
  ConcreteRequest request(readConcretePayload(in));
  EXPECT_EQ(request.readNumber(), 0);
  std::unique_ptr<ConcreteState> s = request.readState(system());
  EXPECT_EQ(net.a->getValue(*s), 3);
  EXPECT_EQ(s->clockValues()[2], 2);
  // The null pointer ends the list for internEdgeVector. The comparison below is of pointers,
  // which works because equal edge lists are interned to one array.
  std::vector<Edge*> edges{qFive, nullptr};
  EXPECT_EQ(request.readTransition(system()), internEdgeVector(edges.data()));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "quit\n");
}

TEST_F(ConcreteWireTest, RefusesStatesOfAnotherShape) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const char* inconsistent = "$State_inconsistent_with_current_system";
  // The right value count is 7: two integers, two meta variables and three clocks, though only six
  // values follow it. A count of 8 is refused even with a value supplied for the hidden variable.
  // Note that 5e12 is a well-formed number and so fails as out of range, while 0.5 as a location
  // fails as a bad integer.
  const Case cases[] = {
      {"three processes", "3 0 0 0 7 2 7 1 0 0 0", inconsistent},
      {"location out of range", "2 0 2 7 2 7 1 0 0 0", inconsistent},
      {"negative location", "2 -1 0 7 2 7 1 0 0 0", inconsistent},
      {"values with the hidden one", "2 0 0 8 2 7 1 4 0 0 0", inconsistent},
      {"value out of range", "2 0 0 7 11 7 1 0 0 0", inconsistent},
      {"meta out of range", "2 0 0 7 2 7 6 0 0 0", inconsistent},
      {"value beyond 32 bits", "2 0 0 7 5e12 7 1 0 0 0", inconsistent},
      {"location not an integer", "2 0.5 0 7 2 7 1 0 0 0", "Bad integer value"},
      {"value not a number", "2 0 0 7 2 seven 1 0 0 0", "Bad number value"},
      {"infinite clock", "2 0 0 7 2 7 1 0 inf 0", "Bad number value"},
      {"cut short", "2 0 0 7 2 7 1 0 0", "Incomplete concrete step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read(c.text);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const ProtocolError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ConcreteWireTest, TransitionsAreFoundByTheirEntries) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Edge*> edges;
  };
  // Each text starts with the number of entries, not of edges: "2 0 3 1 1 0 3 1 2" holds two
  // entries for process 0 which together name the single edge pBoth. In the last case process 1
  // comes first, so qSix leads the expected list although its process number is higher.
  const Case cases[] = {
      {"one entry", "1 1 5 0", {qFive}},
      {"one of two identities is another edge", "1 0 3 1 1", {pOne}},
      {"both identities in order", "2 0 3 1 1 0 3 1 2", {pBoth}},
      {"both identities in reverse", "2 0 3 1 2 0 3 1 1", {pBoth}},
      {"processes in the order of their first entry", "3 1 6 0 0 3 1 2 0 3 1 1", {qSix, pBoth}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Edge*> edges = c.edges;
    edges.push_back(nullptr);
    EXPECT_EQ(transition(c.text), internEdgeVector(edges.data()));
  }
}

TEST_F(ConcreteWireTest, RefusesTransitionsThatNameNoEdge) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // A repeated entry is not ignored: 1, 2 and 2 again don't name pBoth, which has 1 and 2 once
  // each. The value 4294967297 is 2^32 + 1; cut to 32 bits it would become 1 and wrongly select
  // pOne, so it must be refused while it is read. "2 1 5 0" announces two entries and supplies
  // one.
  const Case cases[] = {
      {"process beyond the system", "1 2 5 0", "Invalid process number"},
      {"negative process", "1 -1 5 0", "Invalid process number"},
      {"unknown edge number", "1 1 7 0", "Invalid edge!!!"},
      {"select value of no edge", "1 0 3 1 3", "Invalid edge!!!"},
      {"one identity too many", "3 0 3 1 1 0 3 1 2 0 3 1 2", "Invalid edge!!!"},
      {"negative edge number", "1 1 -5 0", "Invalid edge!!!"},
      {"cut short", "2 1 5 0", "Incomplete concrete step"},
      {"select value beyond 32 bits", "1 0 3 1 4294967297", "Bad integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      transition(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ProtocolError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(ConcreteWireTest, LargestDelay) {
  // Inside the tolerance of x <= 5 the invariant holds, and time may pass no further.
  state->clockValues()[1] = 5.000000000000001;
  EXPECT_TRUE(system().checkInvariants(*state, nullptr));
  DelayLimit limit = largestDelay(system(), *state, 0.01);
  EXPECT_LT(limit.value, 1e-13);
  EXPECT_FALSE(limit.strict);
  // The last 11 characters are the delay bound: eight for "0.000000", then a blank, the flag and a
  // blank.
  EXPECT_EQ(written(system(), *state).substr(written(system(), *state).size() - 11), "0.000000 0 ");
  state->clockValues()[1] = 4;
  limit = largestDelay(system(), *state, 0.01);
  // From x = 4 the bound x <= 5 leaves a delay of 1, compared with a margin because the computed
  // limit may differ from it by rounding or the bound's tolerance.
  EXPECT_NEAR(limit.value, 1, 1e-13);
  EXPECT_FALSE(limit.strict);
}

TEST(ConcreteWireCommitted, AStateThatCannotDelayAnswersZero) {
  ObjectRef<System> system(new System);
  // Added first so that it takes index 0 as the reference clock; x then has index 1, which is set
  // below.
  system->addClock("t(0)", false, 0.0);
  system->addClock("x", false, 0.0);
  system->reserveLocations(1);
  model_test::ProcessBuilder r(*system, "R", {"c0"}, false, "c");
  r.finish();
  system->finalizeProcesses();
  std::unique_ptr<ConcreteState> state = system->makeInitialConcreteState();
  state->clockValues()[1] = 2;
  // The clock keeps its rate flag 1 even though no time may pass; only the closing "0.000000 0"
  // says so. The value count of 2 is the two clocks, as this system has no variables.
  EXPECT_EQ(written(*system, *state), "1 0 2 0 0 2.000000 1 0.000000 0 ");
}

TEST(ConcretePayload, EndsAtTheFirstDotOfItsOwnBeforeANewline) {
  struct Case {
    const char* name;
    const char* input;
    const char* payload;
    const char* rest;
  };
  // White space before the dot stays in the payload, while the dot and its newline belong to
  // neither the payload nor the rest. In ".\r\n" the dot still counts as directly followed by a
  // newline, since the carriage return is dropped.
  const Case cases[] = {
      {"dot line", "0 2 0 0\n1 0 3 0\n.\nversion\n", "0 2 0 0\n1 0 3 0\n", "version\n"},
      {"dot after the numbers", "1 2.500000 3 .\nquit\n", "1 2.500000 3 ", "quit\n"},
      {"carriage returns", "1 2\r\n.\r\nquit\n", "1 2\n", "quit\n"},
      {"decimal points inside numbers", "1.5 2.\t.\n", "1.5 2.\t", ""},
      {"a number that ends a line with its point", "1 0 2 0 2.\n1 0 0 0\n.\nquit\n",
       "1 0 2 0 2.\n1 0 0 0\n", "quit\n"},
      {"a negative one", "0\n-2.\r\n.\n", "0\n-2.\n", ""},
      {"nothing before the dot", ".\nquit\n", "", "quit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    EXPECT_EQ(readConcretePayload(in), c.payload);
    // Reads the raw characters left in the stream, white space included, so a newline wrongly left
    // behind would show up.
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, c.rest);
  }
  // Ends with a newline but has no dot of its own, so the reader runs into the end of input and
  // must throw instead of returning the part it has.
  std::istringstream cut("1 2 3\n");
  try {
    readConcretePayload(cut);
    ADD_FAILURE() << "accepted";
  } catch (const ProtocolError& e) {
    EXPECT_STREQ(e.what(), "Unexpected end of input in a concrete step");
  }
}

}  // namespace
