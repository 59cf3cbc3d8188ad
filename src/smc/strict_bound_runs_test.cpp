// Runs that come up to the end of an invariant and stay there, under every query kind: a strict
// invariant beside a loop that repeats without time passing once the clock stands at the end of
// its margin, a location whose edge opens only where its invariant has ended, and strict bounds
// far from 0, where the margin of 1e-9 is lost in rounding. No run leaves its invariants, every
// run ends (by its bound, by the Zeno guard or by a time-lock report) and every answer is the one
// the model gives by hand; a session answers its next query after each.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "model/exceptions.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;

// The Zeno guard at a few thousand steps: a run at its invariant's end repeats its loop without
// time passing, and each such experiment would otherwise take a hundred thousand steps.
constexpr int64_t kFewZenoSteps = 2000;

// P stays in A by its loop (@G its guard, @U its update, @R A's exit rate) under A's invariant @I;
// Q, in the system when @S is ", Q", does the same on its own clock w.
const char* const kLoopDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>clock x, y, w;</declaration>
  <template>
    <name>P</name>
    <location id="a"><name>A</name><label kind="invariant">@I</label>@R</location>
    <init ref="a"/>
    <transition><source ref="a"/><target ref="a"/>@G@U</transition>
  </template>
  <template>
    <name>Q</name>
    <location id="q"><name>L</name><label kind="invariant">w &lt; @B</label></location>
    <init ref="q"/>
    <transition><source ref="q"/><target ref="q"/></transition>
  </template>
  <system>system P@S;</system>
</nta>
)";

struct LoopVariant {
  const char* name;
  const char* invariant;  // @B is the bound
  const char* guard;
  const char* update;
  const char* rate;
  const char* system;
  const char* clock;  // the clock that comes up to the bound
  double speed;       // its rate
};

const LoopVariant kLoopVariants[] = {
    {"an unguarded loop", "x &lt; @B", "", "", "", "", "x", 1},
    {"an exit rate", "x &lt; @B", "", "", R"(<label kind="exponentialrate">2</label>)", "", "x", 1},
    {"a guarded loop", "x &lt; @B", R"(<label kind="guard">x &gt; 0</label>)", "", "", "", "x", 1},
    {"the invariant on another clock", "y &lt; @B", "", R"(<label kind="assignment">x = 0</label>)",
     "", "", "y", 1},
    {"a clock at rate 0.05", "x &lt; @B &amp;&amp; x' == 0.05", "", "", "", "", "x", 0.05},
    {"a clock at rate 2", "x &lt; @B &amp;&amp; x' == 2", "", "", "", "", "x", 2},
    {"two processes", "x &lt; @B", "", "", "", ", Q", "x", 1},
};

std::string loopModel(const LoopVariant& variant, const std::string& bound) {
  std::string text = replaced(kLoopDocument, "@I", variant.invariant);
  text = replaced(text, "@G", variant.guard);
  text = replaced(text, "@U", variant.update);
  text = replaced(text, "@R", variant.rate);
  text = replaced(text, "@S", variant.system);
  return replaced(text, "@B", bound);
}

// A query ended by a report of the Zeno guard.
void expectZenoReport(StatisticalSession& session, const std::string& query) {
  SCOPED_TRACE(query);
  ObjectRef<QueryJob> job = session.run(query);
  EXPECT_NE(job->status, JobStatus::kSatisfied);
  EXPECT_NE(session.checker->getMessage().find("probably Zeno behavior."), std::string::npos)
      << session.checker->getMessage();
}

TEST(StrictBoundRuns, StrictInvariantsBesideLoopsEndTheirRunsAsTheZenoGuardDoes) {
  // The loop is taken at a time uniform up to 1e-9 before the bound, so the clock comes up to
  // the end of that margin in a few dozen steps; there the loop must be taken at once, again and
  // again. Every query bounded in time (or following an MITL formula) ends with the Zeno report,
  // as it does for bounds above 1; a run bounded in steps ends at its bound, the clock short of
  // the bound at every step.
  const ZenoStepsLowered lowered(kFewZenoSteps);
  const char* const bounds[] = {"0.01", "0.05", "0.1", "0.2",   "0.25", "0.3", "0.5",
                                "0.6",  "0.75", "0.9", "0.999", "1",    "1.5", "10"};
  for (const LoopVariant& variant : kLoopVariants) {
    for (const char* bound : bounds) {
      SCOPED_TRACE(std::string(variant.name) + ", bound " + bound);
      StatisticalSession session(loopModel(variant, bound).c_str(), VerifierOptions(), 20240601,
                                 smc_test::ModelSyntax::kXml);
      const std::string c = variant.clock;
      const std::string reached = c + " >= " + bound;
      // Long enough for the slowest clock to come up to the bound.
      const std::string t =
          std::to_string(static_cast<int>(std::ceil(40 * std::stod(bound) / variant.speed)) + 5);
      try {
        expectZenoReport(session, "Pr[<=" + t + "](<> " + reached + ")");
        expectZenoReport(session, "Pr[<=" + t + "](<> " + reached + ") >= 0.5");
        expectZenoReport(session, "Pr[<=" + t + "]([] " + c + " < " + bound + ")");
        expectZenoReport(session, "E[<=" + t + "; 10](max: " + c + ")");
        expectZenoReport(session,
                         "Pr[<=" + t + "](<> " + reached + ") >= Pr[<=1](<> " + reached + ")");
        expectZenoReport(session, "simulate 1 [<=" + t + "] {" + c + "}");
        expectZenoReport(session, "Pr(<>[0;" + t + "] " + reached + ")");
        expectNever(*session.run("Pr[#<=60](<> " + reached + ")"));
        expectInterval(*session.run("Pr[#<=60]([] " + c + " < " + bound + ")"), 1);
        ObjectRef<QueryJob> job = session.run("simulate 1 [#<=60] {" + c + "}");
        ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
        for (const auto& [step, value] : job->trajectories.series.at(0).trajectoryAt(0).points) {
          EXPECT_LT(value, std::stod(bound)) << "at step " << step;
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

// P leaves A for B by @E once its guard holds; A's invariant @I may end before that. B has an
// exit rate and no edge.
const char* const kEndOfInvariant = R"(
clock x, y;
process P() { state A { @I }, B[1]; init A;
  trans A -> B { guard @E; }; }
system P;
)";

TEST(StrictBoundRuns, RunsThatOnlyDelayTowardsAnInvariantsEndReportTheTimeLock) {
  // Nothing can leave A before its invariant ends: every run delays up to the end and must leave
  // there, but cannot. Bounded in steps (which no step of such a run ever counts), in time or by
  // an MITL formula, the run ends at once with the time-lock report that a non-strict invariant
  // gives; the session answers its next query.
  struct Case {
    const char* name;
    const char* invariant;
    const char* guard;
  };
  const Case cases[] = {
      {"strict", "x < 3", "x >= 3"},
      {"non-strict, a strict guard", "x <= 3", "x > 3"},
      {"strict, at 0.25", "x < 0.25", "x >= 0.25"},
      {"strict, on another clock", "y < 3", "x >= 3"},
      {"strict, two bounds", "x < 3 && y < 5", "y >= 4"},
      {"strict, read by value", "x * 1.0 < 3", "x >= 3"},
      {"strict, far out", "x < 268435455", "x >= 268435455"},
      {"strict, a difference with a stopped clock", "x - y < 1 && y' == 0", "x >= 2"},
  };
  const char* const queries[] = {
      "Pr[#<=10](<> P.B)",
      "Pr[#<=10](<> P.B) >= 0.5",
      "E[#<=10; 5](max: x)",
      "simulate 1 [#<=1] {x}",
      "Pr[#<=10](<> P.B) >= Pr[#<=5](<> P.B)",
      "Pr[<=300000000](<> P.B)",
      "Pr(<>[0;300000000] P.B)",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string model = replaced(replaced(kEndOfInvariant, "@I", c.invariant), "@E", c.guard);
    StatisticalSession session(model.c_str());
    for (const char* query : queries) {
      SCOPED_TRACE(query);
      try {
        ObjectRef<QueryJob> job = session.run(query);
        EXPECT_NE(job->status, JobStatus::kSatisfied);
        EXPECT_NE(session.checker->getMessage().find("is time-locked."), std::string::npos)
            << session.checker->getMessage();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    }
    expectNever(*session.run("Pr[<=0.2](<> P.B)"));
  }
}

// One location, no edge: nothing happens, and x is the time.
const char* const kStill = R"(
clock x;
process P() { state A; init A; }
system P;
)";

TEST(StrictBoundRuns, AStrictBoundMovesTheClockPastItAtEveryMagnitude) {
  // Past 2^24 the next double lies farther than 1e-9 from a bound: a run that steps 1e-9 past it
  // stands still. It must reach the double past the bound, so that a box fails and a diamond holds
  // there, as they do below 2^24; the bound's own value is still within a non-strict one.
  const char* const bounds[] = {"16777215", "16777216", "16777217", "1099511627776.0",
                                "1e16",     "3e16",     "1e300"};
  StatisticalSession session(kStill);
  for (const char* bound : bounds) {
    SCOPED_TRACE(bound);
    const std::string c = bound;
    const std::string t = "1.7976931348623157e308";
    try {
      expectNever(*session.run("Pr[<=" + t + "]([] x <= " + c + ")"));
      expectInterval(*session.run("Pr[<=" + t + "](<> x > " + c + ")"), 1);
      expectInterval(*session.run("Pr[x<=" + t + "](<> x > " + c + ")"), 1);
      expectInterval(*session.run("Pr[<=" + t + "](true U x > " + c + ")"), 1);
      expectInterval(*session.run("Pr[<=" + t + "](<> x >= " + c + ")"), 1);
      EXPECT_EQ(session.run("Pr[<=" + t + "](<> x > " + c + ") >= 0.5")->status,
                JobStatus::kSatisfied);
      // A simulation's bound is an integer.
      if (std::stod(c) < 2e9) {
        ObjectRef<QueryJob> job = session.run("simulate 1 [<=2147483647] {x} : x > " + c);
        EXPECT_EQ(job->trajectories.keptRuns, 1) << session.checker->getMessage();
      }
      // A run bounded just past the bound reaches it; one bounded at the bound does not pass it.
      const double past = std::nextafter(std::stod(c), 2 * std::stod(c));
      std::ostringstream beyond;
      beyond << std::scientific << std::setprecision(17) << past * 1.5 + 1;
      expectInterval(*session.run("Pr[<=" + beyond.str() + "](<> x > " + c + ")"), 1);
      expectNever(*session.run("Pr[<=" + c + "](<> x > " + c + ")"));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(StrictBoundRuns, StrictBoundsFarOutOnGuardsAndInvariants) {
  // Where the clock's doubles lie 6e-8 apart: a strict guard opens and the edge is taken, a strict
  // invariant beside a loop ends its runs as the Zeno guard does, and a non-strict one too.
  const ZenoStepsLowered lowered(kFewZenoSteps);
  struct Case {
    const char* model;
    const char* query;
    bool zeno;
  };
  const char* const guarded = R"(
clock x;
process P() { state A { x <= 268435455 }, B; init A;
  trans A -> B { guard x > 268435454; }; }
system P;
)";
  const char* const strictLoop = R"(
clock x;
process P() { state A { x < 268435455 }; init A; trans A -> A { }; }
system P;
)";
  const char* const weakLoop = R"(
clock x;
process P() { state A { x <= 268435455 }; init A; trans A -> A { }; }
system P;
)";
  const Case cases[] = {
      {guarded, "Pr[<=268435456](<> P.B)", false},
      {strictLoop, "Pr[<=268435456](<> x >= 268435455)", true},
      {weakLoop, "Pr[<=268435456](<> x > 268435455)", true},
      {strictLoop, "E[<=268435456; 5](max: x)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " on" + c.model);
    StatisticalSession session(c.model);
    try {
      if (c.zeno) {
        expectZenoReport(session, c.query);
      } else {
        expectInterval(*session.run(c.query), 1);
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(StrictBoundRuns, InvariantsReadByValueAtSlowRatesEndWhereTheirClocksStand) {
  // x * 1.0 <= b with x at a rate below 1 goes in steps of 0.01, each rounding x a little: the end
  // kept from an earlier step is found again before a step could carry x past it, and x standing
  // on a whole b (where a delay shorter than 1e-10 / rate snaps it back) is at the end. A guard
  // x >= b leaves there; a guard x > b never opens, and the run is time-locked.
  const char* const rates[] = {"0.25", "0.3", "0.1", "0.05"};
  const char* const bounds[] = {"4.12", "2.2", "9.58", "3"};
  for (const char* rate : rates) {
    for (const char* bound : bounds) {
      for (const char* guard : {">=", ">"}) {
        const std::string b = bound;
        const std::string model =
            replaced(replaced(kEndOfInvariant, "@I", "x * 1.0 <= " + b + " && x' == " + rate), "@E",
                     std::string("x ") + guard + " " + b);
        SCOPED_TRACE(model);
        StatisticalSession session(model.c_str());
        const std::string t = std::to_string(static_cast<int>(std::stod(b) / std::stod(rate)) + 2);
        try {
          ObjectRef<QueryJob> job = session.run("Pr[<=" + t + "](<> P.B)");
          if (std::string(guard) == ">=") {
            expectInterval(*job, 1);
          } else {
            EXPECT_NE(session.checker->getMessage().find("is time-locked."), std::string::npos)
                << session.checker->getMessage();
          }
        } catch (const std::exception& e) {
          ADD_FAILURE() << e.what();
        }
      }
    }
  }
}

}  // namespace
