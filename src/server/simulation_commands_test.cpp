// The simulation commands served on small models, as the command loop serves them: the windows a
// concrete step lists (guards and invariants with integer and double bounds, broadcasts with
// guarded receivers, priorities, an edge that creates a process), answers written whole, the
// transitions symbolic simulation offers, requests that answer the same however often they are
// asked (meta variables and created processes, which the wire does not carry, included), and the
// clock values a request may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "model/system.h"
#include "server/command_loop.h"
#include "server/simulation_test_support.h"

namespace {

using server_test::line;
using server_test::load;
using server_test::serve;
using server_test::transitionLines;

// ---------------------------------------------------------------------------------------------
// Guards and invariants with integer and double bounds. P goes from A to B with x = 0.3 and lists
// the edge from B to C.

std::string boundsModel(const std::string& guard, const std::string& invariantB,
                        const std::string& invariantC) {
  const auto invariant = [](const std::string& text) {
    return text.empty() ? "" : "<label kind=\"invariant\">" + text + "</label>";
  };
  return "<nta><declaration>clock x; double d = 1.5; const double c = 2.5;</declaration>"
         "<template><name>P</name>"
         "<location id=\"a\"><name>A</name></location>"
         "<location id=\"b\"><name>B</name>" +
         invariant(invariantB) +
         "</location>"
         "<location id=\"c\"><name>C</name>" +
         invariant(invariantC) +
         "</location><init ref=\"a\"/>"
         "<transition><source ref=\"a\"/><target ref=\"b\"/></transition>"
         "<transition><source ref=\"b\"/><target ref=\"c\"/>"
         "<label kind=\"guard\">" +
         guard +
         "</label></transition>"
         "</template><system>system P;</system></nta>";
}

TEST(ConcreteWindows, GuardsAndInvariantsWithIntegerAndDoubleBounds) {
  struct Case {
    const char* guard;
    const char* invariantB;
    const char* invariantC;
    const char* guardWindow;
    const char* admissible;  // null: the guard window
  };
  constexpr const char* kEmpty = "0.000000 1 -1.000000 0 ";
  const Case cases[] = {
      // Integer bounds.
      {"x &gt;= 2", "", "", "1.700000 0 inf 1 ", nullptr},
      {"x &gt; 2", "", "", "1.700000 1 inf 1 ", nullptr},
      {"x &lt;= 2", "", "", "0.000000 0 1.700000 0 ", nullptr},
      {"x &lt; 2", "", "", "0.000000 0 1.700000 1 ", nullptr},
      // Double constants: a lower bound is a value read by compiled code, an upper one a bound.
      {"x &gt;= 1.5", "", "", "1.200000 0 inf 1 ", nullptr},
      {"x &gt; 1.5", "", "", "1.200000 1 inf 1 ", nullptr},
      {"1.5 &lt;= x", "", "", "1.200000 0 inf 1 ", nullptr},
      {"x &lt;= 1.5", "", "", "0.000000 0 1.200000 0 ", nullptr},
      {"x &lt; 1.5", "", "", "0.000000 0 1.200000 1 ", nullptr},
      {"x &gt;= c", "", "", "2.200000 0 inf 1 ", nullptr},
      {"x &lt; c", "", "", "0.000000 0 2.200000 1 ", nullptr},
      // A double variable.
      {"x &gt;= d", "", "", "1.200000 0 inf 1 ", nullptr},
      {"x &gt; d", "", "", "1.200000 1 inf 1 ", nullptr},
      {"x &lt;= d", "", "", "0.000000 0 1.200000 0 ", nullptr},
      {"x &lt; d", "", "", "0.000000 0 1.200000 1 ", nullptr},
      {"x &gt;= 1 &amp;&amp; x &lt; 2.5", "", "", "0.700000 0 2.200000 1 ", nullptr},
      // The invariant of B bounds both windows.
      {"x &gt;= 1", "x &lt;= 2", "", "0.700000 0 1.700000 0 ", nullptr},
      {"x &gt;= 1", "x &lt; 2", "", "0.700000 0 1.700000 1 ", nullptr},
      {"x &gt;= 1", "x &lt;= 2.5", "", "0.700000 0 2.200000 0 ", nullptr},
      {"x &gt;= 1", "x &lt; 2.5", "", "0.700000 0 2.200000 1 ", nullptr},
      {"x &gt;= 1", "x &lt;= d", "", "0.700000 0 1.200000 0 ", nullptr},
      {"x &gt;= 1", "x &lt; d", "", "0.700000 0 1.200000 1 ", nullptr},
      {"x &gt;= 1", "x &lt;= c", "", "0.700000 0 2.200000 0 ", nullptr},
      // The invariant of C bounds the admissible one.
      {"x &gt;= 1", "", "x &lt;= 2", "0.700000 0 inf 1 ", "0.700000 0 1.700000 0 "},
      {"x &gt;= 1", "", "x &lt; 2.5", "0.700000 0 inf 1 ", "0.700000 0 2.200000 1 "},
      {"x &gt;= 1", "", "x &lt;= d", "0.700000 0 inf 1 ", "0.700000 0 1.200000 0 "},
      {"x &gt;= 2", "", "x &lt;= 1.5", "1.700000 0 inf 1 ", kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.guard) + " / " + c.invariantB + " / " + c.invariantC);
    ServerState state;
    load(state, boundsModel(c.guard, c.invariantB, c.invariantC));
    const std::string answer = serve(state, "concreteGetSuccessor", "0\n1 0 2 0 0.3\n1 0 0 0\n.\n");
    const std::string admissible = c.admissible != nullptr ? c.admissible : c.guardWindow;
    EXPECT_EQ(transitionLines(answer), line(c.guardWindow, admissible, "1 0 1 ; "));
  }
}

// A guard that reads the clock's value opens where an invariant with a double bound closes: the
// two meet at one delay, which their floating-point forms miss by units of the last place
// (8.25 - 8.17 is above 0.08, and 8.17 + 0.08 is 8.25). The edge is offered there only when the
// invariant lets the delay be reached.
TEST(ConcreteWindows, AGuardThatOpensWhereTheInvariantClosesMeetsItExactly) {
  struct Case {
    const char* guard;
    const char* invariantB;
    const char* lines;
  };
  const Case cases[] = {
      {"x &gt;= 8.25", "x &lt; 8.25", ""},
      {"x &gt; 8.25", "x &lt;= 8.25", ""},
      {"x &gt;= 8.25", "x &lt;= 8.25",
       "0 0.080000 0 0.080000 0 0.080000 0 0.080000 0 0 1 0 1 ; \n.\n "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.guard) + " / " + c.invariantB);
    ServerState state;
    load(state, boundsModel(c.guard, c.invariantB, ""));
    const std::string answer =
        serve(state, "concreteGetSuccessor", "0\n1 0 2 0 8.17\n1 0 0 0\n.\n");
    EXPECT_EQ(transitionLines(answer), c.lines);
  }
}

// ---------------------------------------------------------------------------------------------
// Broadcasts. T ticks (the transition each request takes); S sends b, receivers listen under
// their guards; with `a`, Q hears a from S when x >= 2 and a outranks b.

std::string broadcastModel(const std::vector<std::string>& receiverGuards, bool priorities) {
  std::string text =
      "<nta><declaration>clock x; broadcast chan b; chan a;" +
      std::string(priorities ? " chan priority b &lt; a;" : "") +
      "</declaration>"
      "<template><name>T</name><location id=\"t\"><name>t</name></location><init ref=\"t\"/>"
      "<transition><source ref=\"t\"/><target ref=\"t\"/></transition></template>"
      "<template><name>S</name><location id=\"s\"><name>s</name></location><init ref=\"s\"/>"
      "<transition><source ref=\"s\"/><target ref=\"s\"/>"
      "<label kind=\"synchronisation\">b!</label></transition>";
  if (priorities) {
    text +=
        "<transition><source ref=\"s\"/><target ref=\"s\"/>"
        "<label kind=\"synchronisation\">a!</label></transition>";
  }
  text += "</template>";
  std::string system = "system T, S";
  for (size_t k = 0; k < receiverGuards.size(); ++k) {
    const std::string name = "R" + std::to_string(k + 1);
    text += "<template><name>" + name + "</name><location id=\"r\"><name>r</name></location>" +
            "<init ref=\"r\"/><transition><source ref=\"r\"/><target ref=\"r\"/>" +
            "<label kind=\"guard\">" + receiverGuards[k] + "</label>" +
            "<label kind=\"synchronisation\">b?</label></transition></template>";
    system += ", " + name;
  }
  if (priorities) {
    text +=
        "<template><name>Q</name><location id=\"q\"><name>q</name></location><init ref=\"q\"/>"
        "<transition><source ref=\"q\"/><target ref=\"q\"/>"
        "<label kind=\"guard\">x &gt;= 2</label>"
        "<label kind=\"synchronisation\">a?</label></transition></template>";
    system += ", Q";
  }
  return text + "<system>" + system + ";</system></nta>";
}

// The state of `processes` processes in their only locations with x at `x`, ticking.
std::string tick(size_t processes, const std::string& x) {
  std::string request = "0\n" + std::to_string(processes);
  for (size_t p = 0; p < processes; ++p) request += " 0";
  return request + " 2 0 " + x + "\n1 0 0 0\n.\n";
}

TEST(ConcreteWindows, BroadcastsSplitByTheReceiversThatCanListen) {
  const std::string tickLine = line("0.000000 0 inf 1 ", "0.000000 0 inf 1 ", "1 0 0 ; ");
  struct Case {
    const char* name;
    std::vector<std::string> receivers;
    bool priorities;
    const char* x;
    // After T's tick: the transitions the successor stages take at once, then the broadcasts they
    // keep until the end of the state, each with every receiver first, then with fewer, in the
    // order of the delays at which they are enabled.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no receiver",
       {},
       false,
       "0.5",
       {line("0.000000 0 inf 1 ", "0.000000 0 inf 1 ", "1 1 0 ; ")}},
      {"one guarded receiver",
       {"x &lt;= 1"},
       false,
       "0.5",
       {line("0.000000 0 0.500000 0 ", "0.000000 0 0.500000 0 ", "2 1 0 ; 2 0 ; "),
        line("0.500000 1 inf 1 ", "0.500000 1 inf 1 ", "1 1 0 ; ")}},
      {"two guarded receivers, x = 0.5",
       {"x &lt;= 1", "x &gt;= 2"},
       false,
       "0.5",
       {line("0.000000 0 0.500000 0 ", "0.000000 0 0.500000 0 ", "2 1 0 ; 2 0 ; "),
        line("0.500000 1 1.500000 1 ", "0.500000 1 1.500000 1 ", "1 1 0 ; "),
        line("1.500000 0 inf 1 ", "1.500000 0 inf 1 ", "2 1 0 ; 3 0 ; ")}},
      {"two guarded receivers, x = 1.5",
       {"x &lt;= 1", "x &gt;= 2"},
       false,
       "1.5",
       {line("0.000000 0 0.500000 1 ", "0.000000 0 0.500000 1 ", "1 1 0 ; "),
        line("0.500000 0 inf 1 ", "0.500000 0 inf 1 ", "2 1 0 ; 3 0 ; ")}},
      {"an unguarded and a guarded receiver",
       {"true", "x &gt;= 2"},
       false,
       "0.5",
       {line("1.500000 0 inf 1 ", "1.500000 0 inf 1 ", "3 1 0 ; 2 0 ; 3 0 ; "),
        line("0.000000 0 1.500000 1 ", "0.000000 0 1.500000 1 ", "2 1 0 ; 2 0 ; ")}},
      // a outranks b: b goes only until Q can hear a.
      {"under a priority",
       {"x &lt;= 1", "x &gt;= 3"},
       true,
       "0.5",
       {line("1.500000 0 inf 1 ", "1.500000 0 inf 1 ", "2 1 1 ; 4 0 ; "),
        line("0.000000 0 0.500000 0 ", "0.000000 0 0.500000 0 ", "2 1 0 ; 2 0 ; "),
        line("0.500000 1 1.500000 1 ", "0.500000 1 1.500000 1 ", "1 1 0 ; ")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    load(state, broadcastModel(c.receivers, c.priorities));
    const size_t processes = 2 + c.receivers.size() + (c.priorities ? 1 : 0);
    std::string expected = tickLine;
    for (const std::string& l : c.lines) expected += l;
    EXPECT_EQ(transitionLines(serve(state, "concreteGetSuccessor", tick(processes, c.x))),
              expected);
  }
}

// ---------------------------------------------------------------------------------------------
// An edge that creates a process, and answers written whole.

const std::string kSpawningModel =
    "<nta><declaration>dynamic Child(); int[0,3] k;</declaration>"
    "<template><name>Child</name><declaration>clock z;</declaration>"
    "<location id=\"c\"><name>C</name><label kind=\"invariant\">z &lt;= 2</label></location>"
    "<init ref=\"c\"/></template>"
    "<template><name>Parent</name><declaration>clock x;</declaration>"
    "<location id=\"s\"><name>Start</name></location>"
    "<location id=\"w\"><name>Wait</name><label kind=\"invariant\">x &lt;= 4</label></location>"
    "<location id=\"d\"><name>Done</name></location><init ref=\"s\"/>"
    "<transition><source ref=\"s\"/><target ref=\"w\"/>"
    "<label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"w\"/><target ref=\"d\"/><label kind=\"guard\">x &gt;= 1</label>"
    "<label kind=\"assignment\">spawn Child()</label></transition>"
    "<transition><source ref=\"w\"/><target ref=\"s\"/><label kind=\"guard\">x &gt;= 3</label>"
    "<label kind=\"assignment\">k = k + 3</label></transition>"
    "</template><system>system Parent;</system></nta>";

TEST(ConcreteWindows, AnEdgeThatCreatesAProcessIsListedWithItsGuardWindow) {
  ServerState state;
  load(state, kSpawningModel);
  const std::string request = "0\n1 0 3 0 0 0.5\n1 0 0 0\n.\n";
  const std::string answer = serve(state, "concreteGetSuccessor", request);
  EXPECT_EQ(transitionLines(answer),
            line("1.000000 0 4.000000 0 ", "1.000000 0 4.000000 0 ", "1 0 1 ; ") +
                line("3.000000 0 4.000000 0 ", "3.000000 0 4.000000 0 ", "1 0 2 ; "));
  // Listing created nothing: the same request reads the same state and answers the same.
  EXPECT_EQ(serve(state, "concreteGetSuccessor", request), answer);
}

TEST(ConcreteWindows, AWindowThatCannotBeComputedIsAnErrorAlone) {
  ServerState state;
  load(state, kSpawningModel);
  // With k = 1 the edge back to Start would set k to 4, outside its range.
  const std::string answer = serve(state, "concreteGetSuccessor", "0\n1 0 3 1 0 0.5\n1 0 0 0\n.\n");
  EXPECT_EQ(answer.rfind("error\n", 0), 0u) << answer;
  EXPECT_EQ(answer.find("ok"), std::string::npos) << answer;
  // The model stays loaded.
  EXPECT_EQ(serve(state, "concreteGetInitial", ""), "ok\n1 0 3 0 0 0 0 0.000000 1 inf 1 \n.\n");
}

// ---------------------------------------------------------------------------------------------
// Symbolic simulation: a transition whose target the delay stage drops is answered as a "2" block,
// a broadcast as well, which the successor stage takes only after the state's last transition.

TEST(SymbolicTransitions, DroppedTargetsAreAnsweredWithTheirSourcePart) {
  // From 2 <= x <= 3, S broadcasts to R (x >= 2) into t, and U moves to v, both under x <= 1.
  const std::string model =
      "<nta><declaration>clock x; broadcast chan b;</declaration>"
      "<template><name>S</name><location id=\"s\"><name>s</name></location>"
      "<location id=\"t\"><name>t</name><label kind=\"invariant\">x &lt;= 1</label></location>"
      "<init ref=\"s\"/><transition><source ref=\"s\"/><target ref=\"t\"/>"
      "<label kind=\"synchronisation\">b!</label></transition></template>"
      "<template><name>R</name><location id=\"r\"><name>r</name></location><init ref=\"r\"/>"
      "<transition><source ref=\"r\"/><target ref=\"r\"/><label kind=\"guard\">x &gt;= 2</label>"
      "<label kind=\"synchronisation\">b?</label></transition></template>"
      "<template><name>U</name><location id=\"u\"><name>u</name></location>"
      "<location id=\"v\"><name>v</name><label kind=\"invariant\">x &lt;= 1</label></location>"
      "<init ref=\"u\"/><transition><source ref=\"u\"/><target ref=\"v\"/></transition>"
      "</template><system>system S, R, U;</system></nta>";
  ServerState state;
  load(state, model);
  const std::string source = "0 0 0 \n.\n0 1 -4\n.\n1 0 6\n.\n.\n\n.\n";
  EXPECT_EQ(serve(state, "getTransitions", "0 0 0 \n.\n1 0 6\n.\n0 1 -4\n.\n.\n\n.\n"),
            "ok\n2\n" + source + "1 2 0 ; \n.\n2\n" + source + "2 0 0 ; 1 0 ; \n.\n1\n" + source +
                "\n.\n");
}

// ---------------------------------------------------------------------------------------------
// The same request answers the same, however often and after whatever was asked before.

TEST(SimulationRequests, AnswerTheSameWhenRepeated) {
  const std::string doubles =
      "<nta><declaration>double d; int k;</declaration>"
      "<template><name>P</name><location id=\"a\"><name>A</name></location><init ref=\"a\"/>"
      "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">d &lt; 0.5</label>"
      "<label kind=\"assignment\">d = d + 1.0, k = (d &gt; 1.5 ? 1 : 0)</label></transition>"
      "</template><system>system P;</system></nta>";
  ServerState state;
  load(state, doubles);
  const std::string first = serve(state, "getTransitions", "0 \n.\n.\n0 \n.\n");
  // The edge is offered, and its target keeps k at 0.
  EXPECT_EQ(first, "ok\n0\n0 \n.\n.\n0 \n.\n1 0 0 ; \n.\n0 \n.\n.\n0 \n.\n\n.\n");
  // The successor's d is 1, but what follows is listed from the state as the client holds it,
  // without d, as a request from it reads it: the loop again.
  const std::string step = "0\n1 0 2 0 0\n1 0 0 0\n.\n";
  const std::string concrete = serve(state, "concreteGetSuccessor", step);
  EXPECT_EQ(transitionLines(concrete), line("0.000000 0 inf 1 ", "0.000000 0 inf 1 ", "1 0 0 ; "));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(serve(state, "getTransitions", "0 \n.\n.\n0 \n.\n"), first);
    EXPECT_EQ(serve(state, "concreteGetSuccessor", step), concrete);
  }
}

// ---------------------------------------------------------------------------------------------
// What the wire does not carry: a request steps from the state as the client sent it, with the
// meta variables (kept in the System, not in states) at their initial values and no process
// created at run time, however often it is asked and whatever was asked before.

// m counts the loop's turns; B and C are entered only with m at 0, and hold m at 1.
const std::string kMetaModel =
    "<nta><declaration>meta int[0,9] m;</declaration>"
    "<template><name>P</name><location id=\"a\"><name>A</name></location>"
    "<location id=\"b\"><name>B</name><label kind=\"invariant\">m == 1</label></location>"
    "<location id=\"c\"><name>C</name><label kind=\"invariant\">m == 1</label></location>"
    "<init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">m &lt; 9</label>"
    "<label kind=\"assignment\">m++</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">m == 0</label>"
    "<label kind=\"assignment\">m++</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"c\"/><label kind=\"guard\">m == 0</label>"
    "<label kind=\"assignment\">m++</label></transition>"
    "</template><system>system P;</system></nta>";

TEST(SimulationRequests, MetaVariablesStartEachRequestAtTheirInitialValues) {
  ServerState state;
  load(state, kMetaModel);
  const std::string always = "0.000000 0 inf 1 ";
  const std::string never = "0.000000 1 -1.000000 0 ";
  // From A with m at 0 every edge is enabled: no edge listed reads what another one's update
  // wrote. B and C hold m at 1 right after the update, but the state the client then holds has m
  // at 0 again, which a step refuses: neither is admissible.
  const std::string loop = serve(state, "concreteGetSuccessor", "0\n1 0 1 0\n1 0 0 0\n.\n");
  EXPECT_EQ(loop, "ok\n1 0 1 0 0 inf 1 ok\n" + line(always, always, "1 0 0 ; ") +
                      line(always, never, "1 0 1 ; ") + line(always, never, "1 0 2 ; ") +
                      "\n.\n0 \n.\n");
  EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n1 0 1 0\n1 0 1 0\n.\n"),
            "error\n$State_violates_invariant.\n");
  const std::string stateA = "0 \n.\n.\n.\n";
  const std::string transitions = serve(state, "getTransitions", stateA);
  const std::string source = "0 \n.\n.\n\n.\n";
  EXPECT_EQ(transitions, "ok\n0\n" + source + "1 0 0 ; \n.\n" + source + "0\n" + source +
                             "1 0 1 ; \n.\n1 \n.\n.\n\n.\n0\n" + source +
                             "1 0 2 ; \n.\n2 \n.\n.\n\n.\n\n.\n");
  // More often than the loop could turn if m kept its value from one request to the next.
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n1 0 1 0\n1 0 0 0\n.\n"), loop);
    EXPECT_EQ(serve(state, "getTransitions", stateA), transitions);
  }
}

// Parent creates a Child every 2 time units; each Child has a clock of its own.
const std::string kCreatingModel =
    "<nta><declaration>int[0,9] n; dynamic Child(const int[0,9] id);</declaration>"
    "<template><name>Child</name><parameter>const int[0,9] id</parameter>"
    "<declaration>clock y;</declaration>"
    "<location id=\"c\"><name>C</name><label kind=\"invariant\">y &lt;= 3</label></location>"
    "<init ref=\"c\"/></template>"
    "<template><name>Parent</name><declaration>clock x;</declaration>"
    "<location id=\"p\"><name>P</name><label kind=\"invariant\">x &lt;= 2</label></location>"
    "<init ref=\"p\"/><transition><source ref=\"p\"/><target ref=\"p\"/>"
    "<label kind=\"guard\">x == 2</label>"
    "<label kind=\"assignment\">spawn Child(n), n = n + 1, x = 0</label></transition>"
    "</template><system>system Parent;</system></nta>";

TEST(SimulationRequests, AStepThatCreatesAProcessLeavesTheModelAsLoaded) {
  ServerState state;
  load(state, kCreatingModel);
  const std::string initial = serve(state, "concreteGetInitial", "");
  EXPECT_EQ(initial, "ok\n1 0 3 0 0 0 0 0.000000 1 2.000000 0 \n.\n");
  // The successor as the client holds it: n is 1, x is 0 and the child is not on the wire, nor
  // in what follows.
  const std::string at2 = "2.000000 0 2.000000 0 ";
  const std::string expected =
      "ok\n1 0 3 1 0 0 0 0.000000 1 2.000000 0 ok\n" + line(at2, at2, "1 0 0 ; ") + "\n.\n0 \n.\n";
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n1 0 3 0 0 2\n1 0 0 0\n.\n"), expected);
    // The child compiled for the step is no part of the model the next command finds.
    EXPECT_TRUE(state.modelChecker.get() == nullptr ||
                state.modelChecker->getSystem()->getDynamicProcesses().empty());
    EXPECT_EQ(serve(state, "concreteGetInitial", ""), initial);
  }
  // The successor's line, sent back, steps on.
  EXPECT_EQ(
      serve(state, "concreteGetSuccessor", "0\n1 0 3 1 0 2\n1 0 0 0\n.\n"),
      "ok\n1 0 3 2 0 0 0 0.000000 1 2.000000 0 ok\n" + line(at2, at2, "1 0 0 ; ") + "\n.\n0 \n.\n");
  // A step refused after its child was created leaves the model as loaded too: n would leave
  // its range.
  const std::string refused = serve(state, "concreteGetSuccessor", "0\n1 0 3 9 0 2\n1 0 0 0\n.\n");
  EXPECT_EQ(refused.rfind("error\n", 0), 0u) << refused;
  EXPECT_EQ(serve(state, "concreteGetInitial", ""), initial);
}

// Clock values as a request writes them: none below 0, and a number with its point at the end of
// the state's line ("2.") is that number.
TEST(SimulationRequests, ClockValuesOfARequest) {
  const std::string model =
      "<nta><declaration>clock x;</declaration>"
      "<template><name>P</name>"
      "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 5</label></location>"
      "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
      "<label kind=\"guard\">x &lt;= 3</label><label kind=\"assignment\">x = 0</label>"
      "</transition></template><system>system P;</system></nta>";
  ServerState state;
  load(state, model);
  const std::string stepped = serve(state, "concreteGetSuccessor", "0\n1 0 2 0 2\n1 0 0 0\n.\n");
  EXPECT_EQ(stepped.rfind("ok\n1 0 2 0 0 0.000000 1 5.000000 0 ok\n", 0), 0u) << stepped;
  const std::string violates = "error\n$State_violates_invariant.\n";
  struct Case {
    const char* clock;
    std::string answer;
  };
  const Case cases[] = {
      {"-1", violates},
      {"-0.000001", violates},
      {"2.", stepped},
      {"-0", stepped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    const std::string request = std::string("0\n1 0 2 0 ") + c.clock + "\n1 0 0 0\n.\n";
    EXPECT_EQ(serve(state, "concreteGetSuccessor", request), c.answer);
  }
}

// An edge is taken only from its own source location: named from any other location it is
// refused as an edge whose guard fails is, whatever its guard and update, and the request after it
// steps as before.
TEST(SimulationRequests, AnEdgeIsTakenOnlyFromItsSource) {
  const std::string model =
      "<nta><declaration>clock x, y;</declaration>"
      "<template><name>P</name><location id=\"a\"><name>A</name></location>"
      "<location id=\"b\"><name>B</name><label kind=\"invariant\">x &lt;= 3</label></location>"
      "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>"
      "<label kind=\"assignment\">x = y * 2</label></transition>"
      "<transition><source ref=\"b\"/><target ref=\"a\"/></transition>"
      "</template><system>system P;</system></nta>";
  ServerState state;
  load(state, model);
  const std::string refused = "error\n$State_does_not_satisfy_guards_of_transition.\n";
  struct Case {
    const char* request;
    const char* answer;
  };
  const Case cases[] = {
      {"0\n1 1 3 0 1.5 1.5\n1 0 0 0\n.\n", refused.c_str()},
      {"0\n1 0 3 0 1.5 1.5\n1 0 1 0\n.\n", refused.c_str()},
      {"0\n1 0 3 0 1.5 1.5\n1 0 0 0\n.\n", "ok\n1 1 3 0 0 3.000000 1 1.500000 1 0.000000 0 ok\n"},
      {"0\n1 1 3 0 1.5 1.5\n1 0 1 0\n.\n", "ok\n1 0 3 0 0 1.500000 1 1.500000 1 inf 1 ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string answer = serve(state, "concreteGetSuccessor", c.request);
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << answer;
  }
}

}  // namespace
