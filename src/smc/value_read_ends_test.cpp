// Invariants that read a clock's value, at their ends: a run in steps comes up to the end short of
// it by what its steps rounded away, and leaves there by an edge whose guard holds at the same
// bound, at every bound and time step, whether the invariant compares a line in the delay
// (x * 1.0 <= c, !(x * 1.0 > c)) or reads a value no line gives (x * x, sqrt(x)); beside a loop,
// an invariant read by value, strict or not, answers every query as its constraint form does, at
// every clock rate, and never leaves its invariant.
#include <gtest/gtest.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::ZenoStepsLowered;

// P stays in A under @I (@C its bound, @S its square) and leaves by a guard at the same bound.
const char* const kEnd = R"(
clock x;
process P() { state A { @I }, B; init A; trans A -> B { guard x >= @C; }; }
system P;
)";

struct End {
  const char* invariant;
  const char* bound;
  double timeStep;
};

std::string endModel(const End& end) {
  const double c = std::stod(end.bound);
  std::ostringstream square;
  square.precision(17);
  square << c * c;
  return replaced(replaced(replaced(kEnd, "@I", end.invariant), "@C", end.bound), "@S",
                  square.str());
}

// Every run leaves: by the bound, within its steps, and in a simulation.
void expectEveryRunLeaves(const End& end) {
  VerifierOptions options;
  options.timeStep = end.timeStep;
  StatisticalSession session(endModel(end).c_str(), options);
  const std::string t = std::to_string(static_cast<int>(std::stod(end.bound) / 0.3) + 2);
  expectInterval(*session.run("Pr[<=" + t + "](<> P.B)"), 1);
  expectInterval(*session.run("Pr[#<=5](<> P.B)"), 1);
  ObjectRef<QueryJob> job = session.run("simulate 1 [<=" + t + "] {P.B}");
  ASSERT_EQ(job->status, JobStatus::kSatisfied) << session.checker->getMessage();
  EXPECT_EQ(job->trajectories.series.at(0).trajectoryAt(0).points.back().second, 1);
}

TEST(ValueReadEnds, ARunLeavesAtTheEndOfAnInvariantReadByValue) {
  // The bounds where runs in steps came up to the end short by more than the guard's tolerance,
  // or within it while the end still lay ahead, and bounds far out; each where the run may only
  // leave at the end.
  const End ends[] = {
      {"x * 1.0 <= @C", "0.01", 0.01},
      {"x * 1.0 <= @C", "3", 0.1},
      {"x * 1.0 <= @C", "2.49", 0.01},
      {"x * 1.0 <= @C", "2.5", 0.01},
      {"x * 1.0 <= @C", "2.47", 0.01},
      {"x * 1.0 <= @C", "4.64", 0.01},
      {"x * 1.0 <= @C", "8.46", 0.01},
      {"x * 1.0 <= @C", "11.54", 0.01},
      {"x * 1.0 <= @C", "65.9", 0.1},
      {"x * 1.0 <= @C", "226.5", 0.1},
      {"x * 1.0 <= @C", "999.99", 0.1},
      {"x * 1.0 <= @C", "1000", 0.1},
      {"!(x * 1.0 > @C)", "2.5", 0.01},
      {"x * 1.0 <= @C && x' == 0.3", "2.5", 0.01},
      {"x * x <= @S", "2.5", 0.01},
      {"x * x <= @S", "2.25", 0.01},
      {"x * x <= @S", "3.75", 0.1},
      {"sqrt(x) <= sqrt(@C)", "2.75", 0.01},
      {"x * x <= @S && x' == 0.3", "2.25", 0.01},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(endModel(end) + "at time step " + std::to_string(end.timeStep));
    try {
      expectEveryRunLeaves(end);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// P stays in A under @I by an unguarded loop.
const char* const kLoop = R"(
clock x;
process P() { state A { @I }; init A; trans A -> A { }; }
system P;
)";

// The answers of a session to each query: status and message.
std::vector<std::string> answers(const std::string& invariant,
                                 const std::vector<std::string>& queries) {
  StatisticalSession session(replaced(kLoop, "@I", invariant).c_str());
  std::vector<std::string> all;
  for (const std::string& query : queries) {
    try {
      ObjectRef<QueryJob> job = session.run(query);
      all.push_back(std::to_string(static_cast<int>(job->status)) + " " +
                    session.checker->getMessage());
    } catch (const std::exception& e) {
      all.push_back(std::string("error ") + e.what());
    }
  }
  return all;
}

TEST(ValueReadEnds, InvariantsReadByValueBesideLoopsAnswerAsTheirConstraintForms) {
  // The loop is taken at the end of the invariant, again and again once the clock stands there:
  // every query bounded in time ends with the Zeno report, one bounded in steps at its bound.
  const ZenoStepsLowered lowered(500);
  const char* const rates[] = {"0.01", "0.05", "0.25", "1.0", "3.0"};
  const char* const bounds[] = {"1", "2.5"};
  for (const char* rate : rates) {
    for (const char* bound : bounds) {
      for (const char* op : {"<", "<="}) {
        const std::string constraint = std::string("x ") + op + " " + bound + " && x' == " + rate;
        SCOPED_TRACE(constraint);
        const std::string t =
            std::to_string(static_cast<int>(std::stod(bound) / std::stod(rate)) + 2);
        const std::vector<std::string> queries = {
            "Pr[<=" + t + "](<> false)", "E[<=" + t + "; 5](max: x)",
            "simulate 1 [<=" + t + "] {x}", "Pr(<>[0;" + t + "] false)",
            std::string("Pr[#<=50]([] x ") + op + " " + bound + ")"};
        const std::vector<std::string> read = answers("x * 1.0 " + constraint.substr(2), queries);
        EXPECT_EQ(read, answers(constraint, queries));
        EXPECT_NE(read.front().find("probably Zeno behavior."), std::string::npos) << read.front();
      }
    }
  }
}

}  // namespace
