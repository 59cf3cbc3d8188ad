// Leave times against leave times: a guard or an invariant over a dynamic instance's clock must
// let a process leave its location at the same times, in distribution, as the same condition over
// a static clock, and an invariant that reads a clock's value (1.705 > x) as its constraint form
// (x < 1.705). The clocks of the model are never reset, so each form is equivalent to its
// reference at every instant; each is simulated under a seed of its own and compared with its
// reference by a two-sample Kolmogorov-Smirnov test.
#include <gtest/gtest.h>

#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::ksDistance;
using smc_test::ksThreshold;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;

constexpr double kNever = std::numeric_limits<double>::infinity();

// Parent spawns Child(1) at time 0 and waits in `wait` (@W: an exit rate "[r]" or an invariant
// "{ I }") until its guard @G lets it leave. The child's y, the global x, the array element a[1]
// and Parent's own w read model time; the child's z and the global v run at rate 2. The child's
// locations (@C) and extra processes (@E, listed in @S) make the variants.
const char* const kModel = R"(
clock x, v, q;
clock a[2];
dynamic Child(const int[0,3] id);
process Child(const int[0,3] id) { clock y, z; @C }
process Parent() { clock w; state start, wait @W, out; urgent start; init start;
  trans start -> wait { assign spawn Child(1); },
        wait -> out { guard @G; }; }
process Fast() { state f { v' == 2 }; init f; }
@E
system Parent, Fast@S;
)";

// What else runs beside Parent.
struct Variant {
  const char* name;
  const char* child;      // @C
  const char* processes;  // @E
  const char* system;     // @S
};

const char* const kIdleChild = "state c0 { z' == 2 }; init c0;";
const Variant kAlone = {"alone", kIdleChild, "", ""};
// Another process acts five times per time unit; Parent's drawn delay is kept across its actions.
const Variant kBusy = {"busy", kIdleChild,
                       "process Busy() { state b[5]; init b; trans b -> b { }; }", ", Busy"};
// An invariant that reads a clock's value makes every run go in steps of delta time, each
// drawing every delay afresh.
const Variant kStepped = {"stepped", kIdleChild,
                          "process Steps() { state s { x * 1.0 < 100.0 }; init s; }", ", Steps"};
// The child resets its y at rate 2, as the static process Q does its q: y and q move alike.
const Variant kResets = {
    "resets", "state c0[2]; init c0; trans c0 -> c0 { assign y = 0; };",
    "process Q() { state q0[2]; init q0; trans q0 -> q0 { assign q = 0; }; }", ", Q"};

// The time of each run's leaving, kNever for a run that stays until the bound.
std::vector<double> leaveTimes(const Variant& variant, const std::string& wait,
                               const std::string& guard, int runs, uint32_t seed) {
  std::string text = replaced(replaced(kModel, "@W", wait), "@G", guard);
  text = replaced(replaced(replaced(text, "@C", variant.child), "@E", variant.processes), "@S",
                  variant.system);
  StatisticalSession session(text.c_str(), VerifierOptions(), seed);
  std::vector<double> times;
  try {
    ObjectRef<QueryJob> job =
        session.run("simulate " + std::to_string(runs) + " [<=6] {Parent.out}");
    EXPECT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
    const SimulationSeries& series = job->trajectories.series.at(0);
    for (int64_t run = 0; run < job->trajectories.trajectoriesPerSeries; ++run) {
      double left = kNever;
      for (const auto& [time, value] : series.trajectoryAt(run).points) {
        if (value == 1) {
          left = time;
          break;
        }
      }
      times.push_back(left);
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  EXPECT_EQ(times.size(), static_cast<size_t>(runs));
  return times;
}

// Forms equivalent to a reference: "F" in the wait label or the guard stands for the form.
struct Equivalence {
  const char* wait;
  const char* guard;
  const char* reference;
  std::vector<const char*> forms;
};

const Equivalence kGuards[] = {
    {"[1]",
     "F",
     "x >= 2",
     {"exists (c : Child) (c.y >= 2)", "!exists (c : Child) (c.y < 2)",
      "exists (c : Child) (!(c.y < 2))", "!forall (c : Child) (c.y < 2)",
      "forall (c : Child) (2 <= c.y)", "!exists (c : Child) (2 > c.y)", "w >= 2", "a[1] >= 2",
      "x >= 1 && !exists (c : Child) (c.y < 2)", "!exists (c : Child) (c.y - w < 0 || w < 2)"}},
    {"{ x <= 4 }",
     "F",
     "x >= 2",
     {"exists (c : Child) (c.y >= 2)", "!exists (c : Child) (c.y < 2)",
      "exists (c : Child) (!(c.y < 2))", "!forall (c : Child) (c.y < 2)", "w >= 2"}},
    {"[3]",
     "F",
     "x >= 1 && x < 2",
     {"exists (c : Child) (c.y >= 1 && c.y < 2)", "!exists (c : Child) (c.y < 1 || c.y >= 2)",
      "!forall (c : Child) (!(c.y >= 1 && c.y < 2))", "x >= 1 && exists (c : Child) (c.y < 2)",
      "!exists (c : Child) (c.y < 1) && !exists (c : Child) (c.y >= 2)"}},
    {"[1]",
     "F",
     "x > 1",
     {"exists (c : Child) (c.y > 1)", "!exists (c : Child) (c.y <= 1)",
      "!forall (c : Child) (1 >= c.y)"}},
    {"[2]", "F", "v >= 3", {"!exists (c : Child) (c.z < 3)", "exists (c : Child) (c.z >= 3)"}},
    {"{ v <= 5 }",
     "F",
     "v > 3",
     {"!exists (c : Child) (c.z <= 3)", "!forall (c : Child) (3 >= c.z)"}},
};

const Equivalence kInvariants[] = {
    {"{ F }",
     "x >= 1",
     "x < 1.705",
     {"1.705 > x", "!(x >= 1.705)", "x * 1.0 < 1.705", "1.705 > w", "1.705 > a[1]",
      "exists (c : Child) (1.705 > c.y)", "exists (c : Child) (c.y < 1.705)",
      "!exists (c : Child) (c.y >= 1.705)", "forall (c : Child) (!(c.y >= 1.705))"}},
    {"{ F }",
     "x >= 1",
     "x <= 1.7",
     {"1.7 >= x", "!(x > 1.7)", "x * 1.0 <= 1.7", "exists (c : Child) (1.7 >= c.y)",
      "forall (c : Child) (c.y <= 1.7)"}},
    {"{ F }",
     "x >= 1",
     "x <= 2",
     {"2.0 >= x", "x * 1.0 <= 2", "exists (c : Child) (c.y <= 2)",
      "!exists (c : Child) (c.y > 2)"}},
    {"{ F }",
     "!exists (c : Child) (c.y < 1)",
     "x < 2.505",
     {"2.505 > x", "x * 1.0 < 2.505", "exists (c : Child) (2.505 > c.y)"}},
    {"{ F }",
     "x >= 1",
     "v < 3.41",
     {"3.41 > v", "v * 1.0 < 3.41", "exists (c : Child) (3.41 > c.z)",
      "exists (c : Child) (c.z < 3.41)"}},
};

// Under kResets. (Under an invariant that ends the wait, a guard that q's reset may close again
// leaves runs time-locked: that model has no distribution of leave times.)
const Equivalence kResettingClocks[] = {
    {"[1]",
     "F",
     "q >= 1",
     {"exists (c : Child) (c.y >= 1)", "!exists (c : Child) (c.y < 1)",
      "!forall (c : Child) (1 > c.y)"}},
    {"{ F }",
     "x >= 1",
     "q < 1.5",
     {"1.5 > q", "exists (c : Child) (1.5 > c.y)", "exists (c : Child) (c.y < 1.5)",
      "!exists (c : Child) (c.y >= 1.5)"}},
};

// Compares every form of the tables with its reference under the variant.
void compare(const Variant& variant, const Equivalence* table, size_t size, int runs,
             uint32_t seed) {
  for (const Equivalence* e = table; e != table + size; ++e) {
    const std::vector<double> reference = leaveTimes(
        variant, replaced(e->wait, "F", e->reference), replaced(e->guard, "F", e->reference),
        runs, seed++);
    for (const char* form : e->forms) {
      SCOPED_TRACE(std::string(variant.name) + ": " + form + " as " + e->reference + " (" +
                   e->wait + ", guard " + e->guard + ")");
      const std::vector<double> times = leaveTimes(variant, replaced(e->wait, "F", form),
                                                   replaced(e->guard, "F", form), runs, seed++);
      EXPECT_LE(ksDistance(reference, times), ksThreshold(runs));
    }
  }
}

TEST(LeaveTimeOracle, GuardsOverADynamicClockLeaveAsOverAStaticOne) {
  compare(kAlone, kGuards, std::size(kGuards), 400, 1);
  compare(kBusy, kGuards, 2, 400, 100);
  compare(kResets, kResettingClocks, 1, 400, 200);
}

TEST(LeaveTimeOracle, InvariantsThatReadValuesOrDynamicClocksLeaveAsConstraints) {
  compare(kAlone, kInvariants, std::size(kInvariants), 200, 1000);
  compare(kResets, kResettingClocks + 1, 1, 200, 1100);
}

// Every table under every variant, with more runs: labelled slow in the CTest registry.
TEST(LeaveTimeOracle, DISABLED_Sweep) {
  uint32_t seed = 5000;
  for (const Variant& variant : {kAlone, kBusy, kStepped}) {
    compare(variant, kGuards, std::size(kGuards), 2000, seed);
    compare(variant, kInvariants, std::size(kInvariants), 2000, seed + 500);
    seed += 1000;
  }
  compare(kResets, kResettingClocks, std::size(kResettingClocks), 2000, seed);
}

}  // namespace
