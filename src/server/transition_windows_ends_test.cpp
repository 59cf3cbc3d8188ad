// Where the windows of a concrete listing end, held against the steps a client takes there: ends
// of code without a closed form decided on the clock values a client sends at the delay as
// written, windows far out cut at their own turns whatever other transitions turn inside them,
// guards that read the processes created at run time, guards that fail to evaluate at every delay
// the listing reaches, and successors whose clocks leave the doubles. Served on small models as
// the command loop serves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "server/command_loop.h"
#include "server/simulation_test_support.h"
#include "server/written_values.h"

namespace {

using server_test::escaped;
using server_test::label;
using server_test::line;
using server_test::load;
using server_test::readWindow;
using server_test::serve;
using server_test::transitionLines;
using server_test::WrittenWindow;

bool taken(const std::string& answer) { return answer.rfind("ok\n", 0) == 0; }

// A value in as many digits as it takes to read back the same double.
std::string fullDigits(double value) {
  std::ostringstream digits;
  digits.precision(17);
  digits << value;
  return digits.str();
}

// The value a client sends for a clock at `start` after `delay`: the sum as written.
std::string sent(double start, double delay) { return fullDigits(asWritten(start + delay)); }

// One process P in H (edge 0 to A); A, under the invariant, has an edge to B under the guard
// (edge 1); one gantt row G shows 1 where the row's condition holds.
std::string endsModel(const std::string& invariant, const std::string& guard,
                      const std::string& row) {
  return "<nta><declaration>clock x;</declaration><template><name>P</name>"
         "<location id=\"h\"><name>H</name></location><location id=\"a\"><name>A</name>" +
         label("invariant", invariant) +
         "</location><location id=\"b\"><name>B</name></location><init ref=\"h\"/>"
         "<transition><source ref=\"h\"/><target ref=\"a\"/></transition>"
         "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
         label("guard", guard) +
         "</transition></template><system>system P;\ngantt {\n  G: " + escaped(row) +
         " -> 1;\n}</system></nta>";
}

// A probed end: the listing from x = `x` ends the window of `bound` after `end`, strict or not.
struct ProbedEnd {
  const char* bound;
  double x;
  double end;
  bool strict;
};

// The end as the listing writes it: the delay in six digits and its strictness flag.
std::string endAsListed(const ProbedEnd& c) {
  std::ostringstream end;
  end << std::fixed;
  end.precision(6);
  end << c.end << (c.strict ? " 1 " : " 0 ");
  return end.str();
}

// ---------------------------------------------------------------------------------------------
// A probed end at a delay as written is decided on the clock values a client sends there, written
// in six digits, not on the state's value plus the delay: from x = 1.269, x * x < 1.69 fails after
// 0.031, where the client sends x = 1.3 (1.3 * 1.3 is 1.6900000000000002), though 1.269 + 0.031 is
// 1.2999999999999998. The largest delay, the guard and admissible windows and the gantt row end
// alike, and the step and the wait at the end answer as the flag says.

TEST(ProbedEnds, AnUpperBoundEndsAsTheValuesSentAtTheDelayAsWrittenAnswer) {
  const ProbedEnd cases[] = {
      {"x * x < 1.69", 1.269, 0.031, true},
      {"x * x < 1.69", 0, 1.3, true},
      {"x * x <= 1.69", 1.297, 0.003, true},
      {"x * x <= 0.48999999999999994", 0.683, 0.017, false},
      {"pow(x, 2.0) < 1.69", 1.295, 0.005, true},
      {"x * x * x < 2.197", 0.7, 0.6, true},
      {"pow(x, 3.0) < 2.197", 1.1, 0.2, true},
      {"x * x < 7.29", 2.699, 0.001, true},
  };
  for (const ProbedEnd& c : cases) {
    SCOPED_TRACE(std::string(c.bound) + " from " + std::to_string(c.x));
    ServerState state;
    load(state, endsModel(c.bound, c.bound, c.bound));
    const std::string end = endAsListed(c);
    std::ostringstream written;
    written << std::fixed;
    written.precision(6);
    written << c.x;
    const std::string window = "0.000000 0 " + end;
    EXPECT_EQ(
        serve(state, "concreteGetSuccessor", "0\n1 0 2 0 " + fullDigits(c.x) + "\n1 0 0 0\n.\n"),
        "ok\n1 1 2 0 0 " + written.str() + " 1 " + end + "ok\n" + line(window, window, "1 0 1 ; ") +
            "\n.\n1 0 1 " + window + "\n.\n");
    for (const double offset : {-1e-6, 0.0, 1e-6}) {
      const bool inside = offset < 0 || (offset == 0 && !c.strict);
      const std::string at = "1 1 2 0 " + sent(c.x, c.end + offset);
      EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", "0\n" + at + "\n0\n.\n")), inside)
          << "waiting " << offset << " beside the end";
      EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", "0\n" + at + "\n1 0 1 0\n.\n")), inside)
          << "stepping " << offset << " beside the end";
    }
  }
}

// The same of a guard that opens: x * x >= 1.69 holds after 0.031 from 1.269, where x = 1.3;
// x * x >= 0.49 fails after 0.017 from 0.683, where x = 0.7 (0.48999999999999994), and opens just
// past it.
TEST(ProbedEnds, AGuardOpensAsTheValuesSentAtTheDelayAsWrittenAnswer) {
  const ProbedEnd cases[] = {
      {"x * x >= 1.69", 1.269, 0.031, false}, {"x * x > 1.69", 1.269, 0.031, false},
      {"x * x >= 0.49", 0.683, 0.017, true},  {"pow(x, 3.0) >= 2.197", 0.7, 0.6, false},
      {"x * x >= 7.29", 2.695, 0.005, false},
  };
  for (const ProbedEnd& c : cases) {
    SCOPED_TRACE(std::string(c.bound) + " from " + std::to_string(c.x));
    ServerState state;
    load(state, endsModel("", c.bound, c.bound));
    const std::string answer =
        serve(state, "concreteGetSuccessor", "0\n1 0 2 0 " + fullDigits(c.x) + "\n1 0 0 0\n.\n");
    const std::string window = endAsListed(c) + "inf 1 ";
    EXPECT_NE(
        answer.find("ok\n" + line(window, window, "1 0 1 ; ") + "\n.\n1 0 1 " + window + "\n.\n"),
        std::string::npos)
        << answer;
    for (const double offset : {-1e-6, 0.0, 1e-6}) {
      const bool inside = offset > 0 || (offset == 0 && !c.strict);
      const std::string at = "1 1 2 0 " + sent(c.x, c.end + offset);
      EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", "0\n" + at + "\n1 0 1 0\n.\n")), inside)
          << "stepping " << offset << " beside the end";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A window that a guard, an invariant or a gantt row's condition leaves between two looks that
// both hold it is found where the values it compares come closer to their bound at one look than
// at the looks on either side: fabs(x * x - 2.0) > 0.001 fails from 1.413860 to 1.414567, inside
// two looks one hundredth apart. The guard has two windows, the invariant ends at the first, the
// row shows two entries, and steps, and the states sent alone under the invariant, at and beside
// every end answer as they say.

TEST(ProbedGaps, AWindowBetweenTwoLooksIsFoundWhereTheComparisonComesClose) {
  struct Case {
    const char* condition;
    double step;
    std::vector<std::string> windows;
  };
  const Case cases[] = {
      {"fabs(x * x - 2.0) > 0.001", 0.01, {"0.000000 0 1.413860 1 ", "1.414567 1 inf 1 "}},
      {"fabs(x * x - 2.0) > 0.001", 0.1, {"0.000000 0 1.413860 1 ", "1.414567 1 inf 1 "}},
      {"fabs(x * x - 2.0) > 0.001", 1, {"0.000000 0 1.413860 1 ", "1.414567 1 inf 1 "}},
      {"fabs(x * x - 2.0) > 0.5", 1, {"0.000000 0 1.224745 1 ", "1.581139 0 inf 1 "}},
      {"(x - 2.4) * (x - 2.4) > 0.0001", 1, {"0.000000 0 2.390000 1 ", "2.410000 0 inf 1 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.condition) + " at the time step " + std::to_string(c.step));
    ServerState state;
    state.options.timeStep = c.step;
    load(state, endsModel("", c.condition, c.condition));
    std::string lines;
    std::string row = std::to_string(c.windows.size()) + " ";
    std::vector<server_test::WrittenEnds> windows;
    for (const std::string& window : c.windows) {
      lines += line(window, window, "1 0 1 ; ");
      row += "0 1 " + window;
      std::istringstream in(window);
      windows.push_back(server_test::readEnds(in));
    }
    const std::string answer = serve(state, "concreteGetSuccessor", "0\n1 0 2 0 0\n1 0 0 0\n.\n");
    EXPECT_NE(answer.find("ok\n" + lines + "\n.\n" + row + "\n.\n"), std::string::npos) << answer;
    // The condition as A's invariant: the largest delay is the end of the first window.
    ServerState bounded;
    bounded.options.timeStep = c.step;
    load(bounded, endsModel(c.condition, "", c.condition));
    EXPECT_EQ(serve(bounded, "concreteGetSuccessor", "0\n1 0 2 0 0\n1 0 0 0\n.\n")
                  .rfind("ok\n1 1 2 0 0 0.000000 1 " + c.windows[0].substr(11), 0),
              0u);
    for (const server_test::WrittenEnds& window : windows) {
      for (const int64_t end : {window.lower, window.upper.value_or(0)}) {
        for (const int64_t offset : {-1, 0, 1}) {
          const int64_t delay = end + offset;
          if (delay < 0) continue;
          const bool inside = std::any_of(windows.begin(), windows.end(),
                                          [&](const auto& w) { return w.contains(delay); });
          const std::string at = "1 1 2 0 " + server_test::decimal(delay);
          EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", "0\n" + at + "\n1 0 1 0\n.\n")),
                    inside)
              << "stepping after " << server_test::decimal(delay);
          EXPECT_EQ(taken(serve(bounded, "concreteGetSuccessor", "0\n" + at + "\n0\n.\n")),
                    inside)
              << "the state sent alone after " << server_test::decimal(delay);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Far out, a window is cut only at its own transition's turns. A turn of another transition, a
// closed bound or one a probe found, that lands inside a window lying between two looks of the
// probes, narrows the window from there to its own ends: sqrt(x) >= 50000 && sqrt(x) <= 56234 is
// listed from 2500000000 to 3162262756 beside x >= 1000000000 and sqrt(x) >= 51815 (whose turn
// 2684794225 lies inside it), at every time step.

// P in A with one edge to B per guard (edges 0, 1, ...), from every clock at 0.
std::string farModel(const std::vector<std::string>& guards) {
  std::string edges;
  for (const std::string& guard : guards) {
    edges += "<transition><source ref=\"a\"/><target ref=\"b\"/>" + label("guard", guard) +
             "</transition>";
  }
  return "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name>"
         "</location><init ref=\"a\"/>" +
         edges + "</template><system>system P;</system></nta>";
}

TEST(FarWindows, AreCutOnlyAtTheirOwnTurns) {
  struct Case {
    std::vector<std::string> guards;
    std::vector<std::string> windows;  // of each edge, guard and admissible alike
  };
  const Case cases[] = {
      {{"x >= 1000000000", "sqrt(x) >= 51815", "sqrt(x) >= 50000 && sqrt(x) <= 56234"},
       {"1000000000.000000 0 inf 1 ", "2684794225.000000 0 inf 1 ",
        "2500000000.000000 0 3162262756.000000 0 "}},
      {{"x * 0.5 >= 1600000000.0", "sqrt(x) <= 55000", "sqrt(x) >= 50000 && y * y <= 1e19"},
       {"3200000000.000000 0 inf 1 ", "0.000000 0 3025000000.000000 0 ",
        "2500000000.000000 0 3162277660.168380 1 "}},
      {{"sqrt(x) >= 54500", "sqrt(x) >= 54000 && sqrt(x) <= 55000"},
       {"2970250000.000000 0 inf 1 ", "2916000000.000000 0 3025000000.000000 0 "}},
      {{"x >= 3000000000.0", "sqrt(x) >= 54000 && sqrt(x) <= 55000"},
       {"3000000000.000000 0 inf 1 ", "2916000000.000000 0 3025000000.000000 0 "}},
  };
  for (const double step : {0.01, 0.1, 1.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.guards.back() + " at the time step " + std::to_string(step));
      ServerState state;
      state.options.timeStep = step;
      load(state, farModel(c.guards));
      std::string expected;
      for (size_t e = 0; e < c.windows.size(); ++e) {
        expected += line(c.windows[e], c.windows[e], "1 0 " + std::to_string(e) + " ; ");
      }
      ASSERT_EQ(transitionLines(serve(state, "concreteGetSuccessor", "0\n1 0 3 0 0 0\n0\n.\n")),
                expected);
      for (size_t e = 0; e < c.windows.size(); ++e) {
        std::istringstream in(c.windows[e]);
        const WrittenWindow window = readWindow(in);
        for (const double end : {window.lower, window.upper}) {
          if (!std::isfinite(end) || end == 0) continue;
          for (const double offset : {-1e-6, 0.0, 1e-6}) {
            std::ostringstream request;
            request.precision(17);
            request << "0\n1 0 3 0 " << end + offset << ' ' << end + offset << "\n1 0 " << e
                    << " 0\n.\n";
            EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", request.str())),
                      window.contains(end + offset))
                << "edge " << e << " after " << end + offset;
          }
        }
      }
    }
  }
}

// Far out, a probed end is decided as the step at the delay as written decides it: a client sends
// each clock as its written value plus the delay, added in decimal, which the sum of the doubles
// misses by a millionth past about 2^31 (1102677074.765516 + 2482235771.366081 is
// 3584912846.131597, whose logarithm is 22.0, but 3584912846.1315975 in doubles, written
// ...131598), and past 2^33 many delays as written share one clock value, where the answer turns
// only between doubles. At and beside every end the step is taken exactly inside the listed window:
// logarithms, square roots, exponentials and powers against constants from 1e6 to 1e12, both
// strictnesses, from starts with six digits, at the time steps 0.01 and 1.
TEST(ProbedEnds, FarEndsAreDecidedAsTheStepsAtTheDelaysAsWrittenAnswer) {
  struct Case {
    const char* guard;
    const char* x;  // y starts at 0
  };
  const Case cases[] = {
      {"ln(x) <= 22.0", "1102677074.765516"},
      {"ln(x) < 22.194", "1922575190.991119"},
      {"sqrt(x) >= 66000.5", "2.438271"},
      {"sqrt(x) >= 1000.5", "0.123457"},
      {"ln(x) <= 16.0", "1234567.891234"},
      {"ln(x) < 22.945692", "7953771144.764523"},
      {"ln(x) <= 22.198", "716618528.223444"},
      {"ln(x) >= 23.590211107115", "17229897111.794460"},
      {"ln(x) > 27.827183699", "1213782058383.549072"},
      {"sqrt(x) < 241915.5", "57698247140.081413"},
      {"sqrt(x) <= 65870.773", "32498358.006147"},
      {"sqrt(x) >= 1054702.6", "1108067493340.471924"},
      {"sqrt(x) > 82405.83258", "3501004913.707079"},
      {"exp(x / 10000000000.0) < 29360.032219", "100086135575.429077"},
      {"exp(x / 100000000.0) <= 3.982155892470032e+20", "611965895.838483"},
      {"exp(x / 1000000000.0) >= 3865.473511", "4381261099.836865"},
      {"exp(x / 100000000000.0) > 31233.409636", "1030694942643.147461"},
      {"x * x < 2.864371607228088e+22", "166673883965.685242"},
      {"x * x <= 1.086918635893416e+24", "1040938840867.458740"},
      {"x * x >= 7.483944543059576e+19", "7102414092.917742"},
      {"x * x > 7.090107164047431e+21", "79901527007.212997"},
      {"pow(x, 3.0) < 9.812766581427434e+29", "9598842446.494392"},
      {"pow(x, 3.0) <= 1.540746887421142e+36", "1150657120873.773682"},
      {"pow(x, 3.0) >= 2.144768221343604e+34", "276642682709.966797"},
      {"pow(x, 3.0) > 4.7060961667270186e+30", "14420979095.056442"},
  };
  for (const double step : {0.01, 1.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.guard) + " from " + c.x + " at the time step " +
                   std::to_string(step));
      ServerState state;
      state.options.timeStep = step;
      load(state, farModel({c.guard}));
      const int64_t start = server_test::millionths(c.x);
      const auto at = [&](int64_t delay) {
        return "1 0 3 0 " + server_test::decimal(start + delay) + " " + server_test::decimal(delay);
      };
      std::istringstream listed(
          transitionLines(serve(state, "concreteGetSuccessor", "0\n" + at(0) + "\n0\n.\n")));
      int uncontrollable = 0;
      listed >> uncontrollable;
      const server_test::WrittenEnds guard = server_test::readEnds(listed);
      const server_test::WrittenEnds admissible = server_test::readEnds(listed);
      ASSERT_TRUE(listed) << listed.str();
      EXPECT_EQ(admissible.lower, guard.lower);
      EXPECT_EQ(admissible.upper, guard.upper);
      int ends = 0;
      for (const std::optional<int64_t> end : {std::optional<int64_t>(guard.lower), guard.upper}) {
        if (!end || *end == 0) continue;
        ++ends;
        for (const int64_t offset : {-1, 0, 1}) {
          EXPECT_EQ(taken(serve(state, "concreteGetSuccessor",
                                "0\n" + at(*end + offset) + "\n1 0 0 0\n.\n")),
                    guard.contains(*end + offset))
              << "after " << server_test::decimal(*end + offset) << " in " << listed.str();
        }
      }
      EXPECT_EQ(ends, 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// An edge whose guard reads the processes created at run time is listed with the windows its
// steps show, the guard evaluated on the concrete state: the state a client holds carries no
// created process, so forall holds, exists fails and a sum is 0, before a creation and after one,
// in a location where time passes and in a committed one.

// The state a client sends back from a state line: the counts, the locations and each value
// without its flag; the largest delay is left out. Every meta variable of these models is written.
std::string sentBack(const std::string& stateLine) {
  std::istringstream in(stateLine);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  const size_t processes = std::stoul(tokens[0]);
  std::string text;
  for (size_t k = 0; k < processes + 2; ++k) text += tokens[k] + " ";
  for (size_t k = processes + 2; k + 2 < tokens.size(); k += 2) text += tokens[k] + " ";
  return text;
}

// The state line of an answer.
std::string stateLineOf(const std::string& answer) {
  const size_t start = answer.find('\n') + 1;
  return answer.substr(start, answer.find(" ok\n", start) - start);
}

TEST(DynamicGuards, AreListedAsTheirStepsAnswerOnTheConcreteState) {
  struct Case {
    const char* guard;
    const char* window;  // the guard window; none where the edge is never enabled
  };
  const Case cases[] = {
      {"forall (ch : Child) false", "0.000000 0 inf 1 "},
      {"exists (ch : Child) true", nullptr},
      {"!exists (ch : Child) (ch.c < 2)", "0.000000 0 inf 1 "},
      {"(sum (ch : Child) (ch.k)) == 0", "0.000000 0 inf 1 "},
      {"(sum (ch : Child) (ch.k)) >= 1", nullptr},
      {"x >= 1 || forall (ch : Child) false", "0.000000 0 inf 1 "},
      {"x >= 1 && forall (ch : Child) false", "1.000000 0 inf 1 "},
      {"x < 2 && !exists (ch : Child) (ch.c < 2)", "0.000000 0 2.000000 1 "},
  };
  for (const char* kind : {"", "<committed/>"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.guard) + (*kind != 0 ? " in a committed location" : ""));
      ServerState state;
      // Edges: 0 H to A, 1 H to A creating a child, 2 A to B under the guard.
      load(state,
           "<nta><declaration>clock x; dynamic Child(const int[0,3] k);</declaration>"
           "<template><name>Child</name><parameter>const int[0,3] k</parameter>"
           "<declaration>clock c;</declaration><location id=\"k\"><name>K</name>" +
               label("invariant", "c <= 2") +
               "</location><init ref=\"k\"/></template><template><name>P</name>"
               "<location id=\"h\"><name>H</name></location><location id=\"a\"><name>A</name>" +
               kind +
               "</location><location id=\"b\"><name>B</name></location><init ref=\"h\"/>"
               "<transition><source ref=\"h\"/><target ref=\"a\"/></transition>"
               "<transition><source ref=\"h\"/><target ref=\"a\"/>" +
               label("assignment", "spawn Child(1)") +
               "</transition><transition><source ref=\"a\"/><target ref=\"b\"/>" +
               label("guard", c.guard) +
               "</transition></template><system>system P;</system></nta>");
      const std::string initial = serve(state, "concreteGetInitial", "");
      const std::string from = sentBack(initial.substr(3, initial.find('\n', 3) - 3));
      for (const int entry : {0, 1}) {
        SCOPED_TRACE(entry == 1 ? "after a creation" : "without one");
        const std::string answer =
            serve(state, "concreteGetSuccessor",
                  "0\n" + from + "\n1 0 " + std::to_string(entry) + " 0\n.\n");
        std::string expected;
        if (c.window != nullptr) {
          const bool atOnce = std::string(c.window).rfind("0.000000 0 ", 0) == 0;
          const std::string admissible = *kind == 0 ? c.window
                                         : atOnce   ? "0.000000 0 0.000000 0 "
                                                    : "0.000000 1 -1.000000 0 ";
          expected = line(c.window, admissible, "1 0 2 ; ");
        }
        ASSERT_EQ(transitionLines(answer), expected);
        // The step of the edge from A after 0, 0.5 and 1.5, as a client sends it.
        std::istringstream in(c.window != nullptr ? c.window : "0 1 -1 0");
        const WrittenWindow window = readWindow(in);
        const std::string inA = sentBack(stateLineOf(answer));
        for (const double delay : {0.0, 0.5, 1.5}) {
          std::string delayed = inA;
          const size_t clock = delayed.rfind(' ', delayed.size() - 2) + 1;
          std::ostringstream value;
          value << delay;
          delayed.replace(clock, delayed.size() - clock, value.str() + " ");
          EXPECT_EQ(taken(serve(state, "concreteGetSuccessor", "0\n" + delayed + "\n1 0 2 0\n.\n")),
                    window.contains(delay))
              << "after " << delay;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A guard that fails to evaluate at every delay the listing reaches (up to the first end of the
// invariants) is the listing's answer, as the step of its edge answers it at any of them; a guard
// that evaluates at some delay leaves its edge out where it fails, and a target invariant that
// fails at every delay leaves the edge without an admissible delay.

// P in H (edge 0 to A); A, of the kind given and under the invariant, has an edge to B under each
// guard (edges 1, ...); B has its own invariant.
std::string failingModel(const std::vector<std::string>& guards, const std::string& kind,
                         const std::string& invariant, const std::string& target) {
  std::string edges;
  for (const std::string& guard : guards) {
    edges += "<transition><source ref=\"a\"/><target ref=\"b\"/>" + label("guard", guard) +
             "</transition>";
  }
  return "<nta><declaration>clock x;</declaration><template><name>P</name>"
         "<location id=\"h\"><name>H</name></location><location id=\"a\"><name>A</name>" +
         label("invariant", invariant) + kind + "</location><location id=\"b\"><name>B</name>" +
         label("invariant", target) +
         "</location><init ref=\"h\"/><transition><source ref=\"h\"/><target ref=\"a\"/>"
         "</transition>" +
         edges + "</template><system>system P;</system></nta>";
}

TEST(GuardErrors, AGuardThatFailsAtEveryDelayReachedIsTheListingsAnswer) {
  struct Case {
    std::vector<std::string> guards;
    const char* kind;
    const char* invariant;
    const char* target;
    const char* x;
    std::string answer;  // of the listing, after the state line, or its error
    const char* step;    // the answer of the first edge's step at delay 0: "ok" or its error
  };
  const char* kSqrt = "error\nSqrt of negative number.\n";
  const char* kLog = "error\nLog of non-positive number.\n";
  const Case cases[] = {
      {{"sqrt(-1.0 - x) > 0", "x >= 1"}, "", "", "", "0", kSqrt, kSqrt},
      {{"ln(3.0 - x) > 0", "x >= 1"}, "", "", "", "5", kLog, kLog},
      {{"ln(3.0 - x) > 0"}, "<committed/>", "", "", "5", kLog, kLog},
      {{"ln(3.0 - x) > 0"}, "<urgent/>", "", "", "5", kLog, kLog},
      {{"ln(x - 3.0) < 0.5"}, "", "x <= 2", "", "0", kLog, kLog},
      {{"1.0 / (2.0 - x) > 0"},
       "",
       "x <= 2",
       "",
       "2",
       "error\nDivision by zero.\n",
       "error\nDivision by zero.\n"},
      // Evaluated at some delays: listed where it holds, the step at 0 refused by its error.
      {{"ln(x - 3.0) < 0.5"},
       "",
       "x <= 4",
       "",
       "0",
       line("3.000000 1 4.000000 0 ", "3.000000 1 4.000000 0 ", "1 0 1 ; "),
       kLog},
      {{"sqrt(x - 3.0) <= 2"},
       "",
       "x <= 3",
       "",
       "0",
       line("3.000000 0 3.000000 0 ", "3.000000 0 3.000000 0 ", "1 0 1 ; "),
       kSqrt},
      {{"x >= 1 && ln(x - 3.0) < 0.5"},
       "",
       "x <= 2",
       "",
       "0",
       "",
       "error\n$State_does_not_satisfy_guards_of_transition.\n"},
      // A target invariant failing at every delay: no admissible delay, the step its error.
      {{""},
       "",
       "",
       "ln(3.0 - x) >= 0",
       "5",
       line("0.000000 0 inf 1 ", "0.000000 1 -1.000000 0 ", "1 0 1 ; "),
       kLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guards.front() + " from " + c.x + " " + c.kind + " " + c.invariant);
    ServerState state;
    load(state, failingModel(c.guards, c.kind, c.invariant, c.target));
    const std::string listed =
        serve(state, "concreteGetSuccessor", "0\n1 0 2 0 " + std::string(c.x) + "\n1 0 0 0\n.\n");
    if (c.answer.rfind("error\n", 0) == 0) {
      EXPECT_EQ(listed, c.answer);
    } else {
      EXPECT_EQ(transitionLines(listed), c.answer);
    }
    const std::string step =
        serve(state, "concreteGetSuccessor", "0\n1 1 2 0 " + std::string(c.x) + "\n1 0 1 0\n.\n");
    EXPECT_EQ(std::string(c.step) == "ok" ? step.substr(0, 3) : step, c.step);
    // The model stays loaded and the server answers on.
    EXPECT_EQ(serve(state, "concreteGetInitial", "").rfind("ok\n1 0 2 0 0 ", 0), 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// A step whose successor holds a clock that is no finite number is refused as the reader refuses
// the state it would write ("inf", "nan"), and the listing does not hold it admissible; where the
// clock leaves the doubles past some delay, the admissible window ends there.

TEST(InfiniteSuccessors, AreRefusedAsTheReaderRefusesThem) {
  struct Case {
    const char* update;
    double x;
    double y;
    const char* admissible;      // of the edge from A to B, listed from the state
    std::vector<double> delays;  // steps at which the edge is taken, then refused
  };
  const Case cases[] = {
      {"x = x * 2.0", 1.7976931348623157e308, 0, "0.000000 1 -1.000000 0 ", {}},
      {"x = exp(1000.0)", 1, 0, "0.000000 1 -1.000000 0 ", {}},
      {"x = exp(1000.0) - exp(1000.0)", 1, 0, "0.000000 1 -1.000000 0 ", {}},
      {"x = exp(y)", 0, 709, "0.000000 0 0.782713 1 ", {0.782712, 0.782713}},
      {"x = y * 1e300",
       0,
       100000000,
       "0.000000 0 79769313.486232 1 ",
       {79769313.486231, 79769313.486232}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    ServerState state;
    load(state,
         "<nta><declaration>clock x, y;</declaration><template><name>P</name>"
         "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name>"
         "</location><init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"b\"/>" +
             label("assignment", c.update) +
             "</transition></template><system>system P;</system></nta>");
    const auto after = [&](double delay) {
      std::ostringstream text;
      text.precision(17);
      text << "1 0 3 0 " << c.x + delay << ' ' << c.y + delay;
      return text.str();
    };
    EXPECT_EQ(transitionLines(serve(state, "concreteGetSuccessor", "0\n" + after(0) + "\n0\n.\n")),
              line("0.000000 0 inf 1 ", c.admissible, "1 0 0 ; "));
    if (c.delays.empty()) {
      EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n" + after(0) + "\n1 0 0 0\n.\n"),
                "error\nBad number value.\n");
      continue;
    }
    EXPECT_TRUE(
        taken(serve(state, "concreteGetSuccessor", "0\n" + after(c.delays[0]) + "\n1 0 0 0\n.\n")));
    EXPECT_EQ(serve(state, "concreteGetSuccessor", "0\n" + after(c.delays[1]) + "\n1 0 0 0\n.\n"),
              "error\nBad number value.\n");
  }
}

}  // namespace
