// Races in which another process's invariant cuts the delay short of the winner's sample: a ticker
// T whose invariant reads its clock's value turns every 0.7 (and makes runs go in steps), while P
// leaves at an exponential or uniform time. Cut at T's turn, P does not act there; its delay runs
// on, so P's leaving time keeps its own distribution whether or not the time step divides 0.7 or
// the query's bound. Answers are checked against closed forms and a leaving time that falls on one
// of T's turns (probability 0) is looked for directly.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::expectInterval;
using smc_test::expectNever;
using smc_test::QueryJob;
using smc_test::replaced;
using smc_test::StatisticalSession;
using smc_test::strictOptions;

const double kSteps[] = {1, 0.3, 0.7, 0.01};

// P leaves s as @S says, noting in `at` how far T's clock had gone; T ticks every 0.7, resetting w.
const char* const kRace = R"(
clock x, w;
double at = -1.0;
process P() { state s@S, done; init s;
  trans s -> done { @G assign at = w; }; }
process T() { state t { w * 1.0 <= 0.7 }; init t;
  trans t -> t { guard w * 1.0 >= 0.7; assign w = 0; }; }
system P, T;
)";

struct Race {
  const char* name;
  const char* location;  // P's rate or invariant
  const char* guard;     // P's edge
  int bound;             // of the queries, in time
  double leftBy;         // the probability that P has left by `bound`
};

const Race kRaces[] = {
    {"exponential of rate 1/5", "[1:5]", "", 5, 1 - std::exp(-1.0)},
    {"uniform on [0, 2) read by value", " { x * 1.0 <= 2 }", "", 1, 0.5},
    {"uniform on [0, 2) as a constraint", " { x <= 2 }", "", 1, 0.5},
    {"uniform on [1, 3) read by value", " { x * 1.0 <= 3 }", "guard x >= 1;", 2, 0.5},
};

std::string raceModel(const Race& race) {
  return replaced(replaced(kRace, "@S", race.location), "@G", race.guard);
}

std::string within(int bound, const std::string& formula) {
  return "Pr[<=" + std::to_string(bound) + "](" + formula + ")";
}

TEST(CutDelayRaces, TheWinnerCutAtAnotherProcesssTurnDoesNotActThere) {
  // With alpha 1e-4 an interval misses its value about once in ten thousand runs of a case; the
  // answers of the fault (0.76, 0.62) lie 0.1 or more away.
  const VerifierOptions options = strictOptions(0.03);
  for (const Race& race : kRaces) {
    for (double step : kSteps) {
      SCOPED_TRACE(std::string(race.name) + ", step " + std::to_string(step));
      VerifierOptions stepped = options;
      stepped.timeStep = step;
      StatisticalSession session(raceModel(race).c_str(), stepped);
      expectInterval(*session.run(within(race.bound, "<> P.done")), race.leftBy);
      // P never leaves at T's turn, where w has reached 0.7 and T has yet to act.
      expectNever(*session.run(within(race.bound, "<> at > 0.6999999")));
      // The same leaving time seen through a hypothesis test and an MITL formula.
      ObjectRef<QueryJob> test =
          session.run(within(race.bound, "<> P.done") + " >= " + std::to_string(race.leftBy + 0.1));
      EXPECT_EQ(test->status, JobStatus::kNotSatisfied) << session.checker->getMessage();
      ObjectRef<QueryJob> mitl =
          session.run("Pr (<>[0;" + std::to_string(race.bound) + "] P.done)");
      EXPECT_NEAR(mitl->probability, race.leftBy, options.epsilon);
    }
  }
}

TEST(CutDelayRaces, AStopConditionCutsTheDelayWithoutTheWinner) {
  // The run stops where x passes 2.5; P, exponential of rate 1/5, has left by then with probability
  // 1 - e^-0.5, whether or not its sample lies in the step the stop condition cut.
  const VerifierOptions options = strictOptions(0.03);
  for (double step : kSteps) {
    SCOPED_TRACE(step);
    VerifierOptions stepped = options;
    stepped.timeStep = step;
    StatisticalSession session(raceModel(kRaces[0]).c_str(), stepped);
    expectInterval(*session.run("Pr[<=5](x * 1.0 <= 2.5 U P.done)"), 1 - std::exp(-0.5));
  }
}

}  // namespace
