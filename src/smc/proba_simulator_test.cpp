#include "smc/proba_simulator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "checker/start_state.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "smc/statistical_test_support.h"

namespace {

using smc_test::kSometimesZeno;
using smc_test::kSpawning;
using smc_test::QueryJob;
using smc_test::StatisticalSession;

// Leaves "wait" at a time uniform on [2, 10]; x is never reset, so it always equals model time.
const char* const kUniform = R"(
clock x;
int n;
process P() { state wait { x <= 10 }, done; init wait;
  trans wait -> done { guard x >= 2; assign n = 1; }; }
system P;
)";

using Points = std::vector<std::pair<double, double>>;

// Every trajectory of a series, one per run, the empty ones included.
std::vector<Trajectory> trajectoriesOf(const SimulationTrajectories& record, size_t series) {
  std::vector<Trajectory> all;
  for (int64_t run = 0; run < record.trajectoriesPerSeries; ++run) {
    all.push_back(record.series[series].trajectoryAt(run));
  }
  return all;
}

TEST(ProbaSimulator, TrajectoriesFollowTheModelWithinTheBound) {
  StatisticalSession session(kUniform);
  ObjectRef<QueryJob> job = session.run("simulate 25 [<=12] {x, n}");
  EXPECT_EQ(job->status, JobStatus::kSatisfied);
  const SimulationTrajectories& record = job->trajectories;
  EXPECT_EQ(record.totalRuns, 25);
  EXPECT_EQ(record.keptRuns, 25);
  ASSERT_EQ(record.series.size(), 2u);
  EXPECT_EQ(record.series[0].label, "x");
  EXPECT_EQ(record.series[1].label, "n");
  ASSERT_EQ(record.trajectoriesPerSeries, 25);
  for (size_t k = 0; k < record.series.size(); ++k) {
    const SimulationSeries& series = record.series[k];
    SCOPED_TRACE(series.label);
    for (const Trajectory& t : trajectoriesOf(record, k)) {
      ASSERT_FALSE(t.points.empty());
      EXPECT_EQ(t.points.front(), (std::pair<double, double>(0, 0)));
      double previous = 0;
      for (const auto& [time, value] : t.points) {
        EXPECT_GE(time, previous);
        // The delay that ends a run stops a little past the bound (0.1), where the last sample
        // after it is taken.
        EXPECT_LE(time, 12.1 + 1e-9);
        previous = time;
        if (series.label == "x") {
          // The clock is model time.
          EXPECT_NEAR(value, time, 1e-9);
        } else {
          // n becomes 1 only by the transition, which cannot fire before time 2.
          EXPECT_TRUE(value == 0 || (value == 1 && time >= 2)) << time << " " << value;
        }
      }
    }
  }
  // n jumps once in every run: the jump is a vertical segment at the transition's time.
  for (const Trajectory& t : trajectoriesOf(record, 1)) {
    ASSERT_GE(t.points.size(), 3u);
    EXPECT_EQ(t.points[1].second, 0);
    EXPECT_EQ(t.points[2].second, 1);
    EXPECT_EQ(t.points[1].first, t.points[2].first);
  }
}

TEST(ProbaSimulator, StepBoundedRunsTakeTheirStepsAsX) {
  StatisticalSession session(kUniform);
  ObjectRef<QueryJob> job = session.run("simulate 5 [#<=3] {n}");
  for (const Trajectory& t : trajectoriesOf(job->trajectories, 0)) {
    for (const auto& [step, value] : t.points) {
      EXPECT_TRUE(step == 0 || step == 1) << step;
      EXPECT_EQ(value, step);
    }
  }
}

TEST(ProbaSimulator, PredicateKeepsOnlyAcceptingRuns) {
  struct Case {
    const char* query;
    int64_t total;
    int64_t kept;
    JobStatus status;
    const char* message;
  };
  const Case cases[] = {
      // Nothing is done by time 1: no run is kept.
      {"simulate 10 [<=1] {x} : n == 1", 10, 0, JobStatus::kNotSatisfied,
       "Tried 10 runs in total and found 0 accepting runs."},
      // Every run is done by 12: the limit of 3 ends the experiment after the third.
      {"simulate 100 [<=12] {x} : 3 : n == 1", 3, 3, JobStatus::kSatisfied,
       "Tried 3 runs in total and found 3 accepting runs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(kUniform);
    ObjectRef<QueryJob> job = session.run(c.query);
    EXPECT_EQ(job->status, c.status);
    EXPECT_EQ(job->trajectories.totalRuns, c.total);
    EXPECT_EQ(job->trajectories.keptRuns, c.kept);
    EXPECT_EQ(job->trajectories.trajectoriesPerSeries, c.kept);
    EXPECT_EQ(session.checker->getMessage(), c.message);
  }
}

TEST(ProbaSimulator, AZenoRunStopsTheExperimentAndLeavesTheTrajectoriesUncut) {
  const std::string zeno = "Run exceeds 100000 steps: probably Zeno behavior.\n";
  struct Case {
    const char* query;
    bool predicate;
  };
  const Case cases[] = {{"simulate 20 [<=5] {n} : x >= 3", true}, {"simulate 20 [<=5] {n}", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // With this seed runs end normally before one falls into the loop.
    StatisticalSession session(kSometimesZeno);
    ObjectRef<QueryJob> job = session.run(c.query);
    const SimulationTrajectories& record = job->trajectories;
    ASSERT_GT(record.keptRuns, 0);
    EXPECT_LT(record.totalRuns, 20);
    // No run after a kept one was counted: the Zeno run is in neither count.
    EXPECT_EQ(record.keptRuns, record.totalRuns);
    // The runs kept before the stop are a result.
    EXPECT_EQ(job->status, JobStatus::kSatisfied);
    EXPECT_EQ(session.checker->getMessage(),
              c.predicate
                  ? "Tried " + std::to_string(record.totalRuns) + " runs in total and found " +
                        std::to_string(record.keptRuns) + " accepting runs."
                  : zeno);
    // One trajectory per planned run: the kept ones, then the interrupted one with the samples
    // it took, then empty ones.
    const std::vector<Trajectory> runs = trajectoriesOf(record, 0);
    ASSERT_EQ(runs.size(), 20u);
    const auto kept = static_cast<size_t>(record.keptRuns);
    for (size_t i = 0; i <= kept; ++i) EXPECT_FALSE(runs[i].points.empty()) << i;
    for (size_t i = kept + 1; i < runs.size(); ++i) EXPECT_TRUE(runs[i].points.empty()) << i;
  }
}

TEST(ProbaSimulator, StartsFromAStateSentBeforeTheModelWasCompiledAgain) {
  StatisticalSession session(kUniform);
  // A state of the current System, with P already done, n = 1 and x in [4, 5].
  System& before = *session.checker->getSystem();
  SymbolicState* sent = before.makeInitialState(nullptr).release();
  sent->setLocation(0, before.getProcess(0)->getLocations().at(1));
  before.findVariable("n")->setValue(*sent, 1);
  sent->zone.delay();
  ASSERT_TRUE(sent->zone.constrainBound(1, 0, dbm_boundFromValue(5, true)));
  ASSERT_TRUE(sent->zone.constrainBound(0, 1, dbm_boundFromValue(-4, true)));
  auto start = std::make_unique<StartState>(StartState::capture(*sent, before));
  sent->recycle();

  ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
  builder->parse("simulate 3 [<=10] {x, n}");
  ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
  job->startState = std::move(start);
  session.checker->run(*job);
  ASSERT_EQ(job->status, JobStatus::kSatisfied);
  for (const Trajectory& t : trajectoriesOf(job->trajectories, 0)) {
    EXPECT_GE(t.points.front().second, 4);
    EXPECT_LE(t.points.front().second, 5);
  }
  for (const Trajectory& t : trajectoriesOf(job->trajectories, 1)) {
    for (const auto& point : t.points) EXPECT_EQ(point.second, 1);
  }
}

// Every two time units the parent spawns a child with the next number; a child exits three time
// units after its spawn. Up to time 8: Child(0) lives on [2, 5], Child(1) on [4, 7], Child(2) from
// 6. Child(2) revives the process of Child(0), so it has the same instance id.
const char* const kSpawnAndExit = R"(
int[0,9] n;
dynamic Child(const int[0,9] id);
process Child(const int[0,9] id) { clock y; state A { y <= 3 }; init A;
  trans A -> A { guard y == 3; assign exit(); }; }
process Parent() { clock x; state L { x <= 2 }; init L;
  trans L -> L { guard x == 2; assign spawn Child(n), n = n + 1, x = 0; }; }
system Parent;
)";

TEST(ProbaSimulator, APerInstanceExpressionRecordsOneSeriesPerInstanceOfARun) {
  StatisticalSession session(kSpawnAndExit);
  ObjectRef<QueryJob> job = session.run("simulate 2 [<=7] {foreach (c : Child) (c.id)}");
  ASSERT_EQ(job->status, JobStatus::kSatisfied);
  const std::vector<SimulationSeries>& series = job->trajectories.series;
  // The prototype, then the three instances of each run (the parent is process 0).
  ASSERT_EQ(series.size(), 7u);
  const int32_t ids[] = {-1, 1, 2, 1, 1, 2, 1};
  // The instances of the first run ended when the second began; in the second Child(2) lives on.
  const bool ended[] = {false, true, true, true, true, true, false};
  const Points points[] = {{{2, 0}, {5, 0}}, {{4, 1}, {7, 1}}, {{6, 2}, {8, 2}}};
  for (size_t k = 0; k < series.size(); ++k) {
    SCOPED_TRACE(k);
    const SimulationSeries& s = series[k];
    EXPECT_EQ(s.label, "foreach (c : Child )( c.id)");
    EXPECT_EQ(s.instanceId, ids[k]);
    EXPECT_EQ(s.ended, ended[k]);
    const std::vector<Trajectory> runs = trajectoriesOf(job->trajectories, k);
    ASSERT_EQ(runs.size(), 2u);
    for (size_t run = 0; run < 2; ++run) {
      // A copy records in its own run only, from its spawn to its exit (or the end of the run,
      // at the sample after the last delay).
      const bool own = k > 0 && (k - 1) / 3 == run;
      EXPECT_EQ(runs[run].points, own ? points[(k - 1) % 3] : Points()) << run;
    }
    // Only the run that holds points is stored.
    EXPECT_EQ(s.recorded.size(), k > 0 ? 1u : 0u);
  }
}

TEST(ProbaSimulator, APerInstanceExpressionIsNeverEvaluatedWithoutInstance) {
  StatisticalSession session(kSpawnAndExit);
  // Runs that end before the first spawn, then runs without any accepting one: the prototype
  // alone, respectively one series per instance with every trajectory dropped with its run.
  ObjectRef<QueryJob> job = session.run("simulate 3 [<=1] {foreach (c : Child) (c.y)}");
  EXPECT_EQ(job->status, JobStatus::kSatisfied);
  ASSERT_EQ(job->trajectories.series.size(), 1u);
  EXPECT_EQ(job->trajectories.trajectoriesPerSeries, 3);
  EXPECT_TRUE(job->trajectories.series[0].recorded.empty());

  job = session.run("simulate 2 [<=7] {foreach (c : Child) (c.y)} : n > 5");
  EXPECT_EQ(job->status, JobStatus::kNotSatisfied);
  EXPECT_EQ(job->trajectories.series.size(), 7u);
  EXPECT_EQ(job->trajectories.trajectoriesPerSeries, 0);
  for (const SimulationSeries& s : job->trajectories.series) EXPECT_TRUE(s.recorded.empty());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The files of testdata/ hold the plots these seeded experiments gave when every series stored one
// trajectory for every run, empty or not: the sparse store must give them byte for byte, and store
// only the trajectories that hold points.
TEST(ProbaSimulator, PlotsEveryTrajectoryAsADenseStoreDid) {
  struct Case {
    const char* model;
    const char* query;
    const char* plot;
    int64_t total;
    int64_t kept;
  };
  const Case cases[] = {
      {kSpawning, "simulate 6 [<=10] {foreach (c : Child) (c.id), n}", "per_instance_series.plot",
       6, 6},
      // Eight runs are not kept; each leaves its index to the next run.
      {kSpawning, "simulate 12 [<=10] {foreach (c : Child) (c.k), n} : n >= 20",
       "per_instance_series_accepting.plot", 12, 4},
      // The third accepted run ends the experiment.
      {kSpawning, "simulate 100 [<=10] {n, foreach (c : Child) (c.id)} : 3 : n >= 22",
       "per_instance_series_limited.plot", 7, 3},
      // A Zeno run stops the experiment: every planned run stays in the plot, those after it empty.
      {kSometimesZeno, "simulate 20 [<=5] {n} : x >= 3", "zeno_stop_uncut.plot", 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    StatisticalSession session(c.model);
    ObjectRef<QueryJob> job = session.run(c.query);
    const SimulationTrajectories& record = job->trajectories;
    EXPECT_EQ(record.totalRuns, c.total);
    EXPECT_EQ(record.keptRuns, c.kept);
    std::ostringstream plot;
    record.writePlot(plot, *job);
    const std::string expected = readFile(std::string(KORVEL_SMC_TESTDATA "/") + c.plot);
    EXPECT_EQ(plot.str(), expected);
    size_t stored = 0;
    for (const SimulationSeries& s : record.series) stored += s.recorded.size();
    size_t records = 0;
    size_t empty = 0;
    std::istringstream lines(expected);
    for (std::string line; std::getline(lines, line);) {
      // "D 'label' l 0xrrggbb count ...": the count follows the colour.
      const size_t colour = line.find("' l 0x");
      if (line.rfind("D '", 0) != 0 || colour == std::string::npos) continue;
      ++records;
      if (line.compare(colour + 12, 3, " 0 ") == 0) ++empty;
    }
    EXPECT_EQ(records, record.series.size() * static_cast<size_t>(record.trajectoriesPerSeries));
    EXPECT_EQ(stored, records - empty);
  }
}

TEST(ProbaSimulator, RecordsASeriesPerObservedExpressionWithItsText) {
  StatisticalSession session(kUniform);
  ObjectRef<QueryJob> job = session.run("simulate 2 [<=3] {x * 2, n + 1, P.done}");
  ASSERT_EQ(job->trajectories.series.size(), 3u);
  EXPECT_EQ(job->trajectories.series[0].label, "x * 2");
  EXPECT_TRUE(job->trajectories.series[0].clock == false);
  EXPECT_EQ(job->trajectories.series[2].label, "P.done");
  // A second run of the query compiles the list anew, without doubling it.
  job = session.run("simulate 2 [<=3] {x}");
  EXPECT_EQ(job->trajectories.series.size(), 1u);
  EXPECT_TRUE(job->trajectories.series[0].clock);
}

}  // namespace
