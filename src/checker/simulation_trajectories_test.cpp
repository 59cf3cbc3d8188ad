/*
 * Checks how samples become polyline points and how recorded series become plot text. The
 * trajectory tests pass samples through `offer`, which carries the pending sample from one
 * `addPoint` call to the next. The plot tests run no simulation: they build a job, fill the series
 * of its `trajectories` by hand and compare what `writePlot` gives. The number of runs must also
 * be set by hand, since a series stores only some of its runs and the plot shows them all.
 */
#include "checker/simulation_trajectories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/abstract_job.h"
#include "model/exceptions.h"
#include "model/trivial_expressions.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// Offers the samples in order as the simulator does: the pending sample follows each offer.
Points offer(const Points& samples, double tolerance) {
  Trajectory t;
  // Starts with `recorded` true, so the first offer has no dropped sample to bring back.
  PendingSample pending;
  for (const auto& [x, y] : samples) {
    // `addPoint` reads the previous sample through its reference before the assignment replaces
    // it. The coordinates are kept even when the sample was dropped, because the next kept point
    // may need them.
    pending = {Trajectory::addPoint(t, pending, x, y, tolerance), x, y};
  }
  return t.points;
}

TEST(Trajectory, KeepsOnlyThePointsThatShapeThePolyline) {
  struct Case {
    const char* name;
    Points samples;
    double tolerance;
    Points expected;
  };
  // The two tolerance cases share their samples: slopes of 100 and then 400 make a bend, but all
  // three points span only 0.02 in x. That lies within 0.025, so the end moves; with 0.001 the
  // bend stays.
  const Case cases[] = {
      {"a repeated sample is dropped", {{0, 1}, {0, 1}}, 0.01, {{0, 1}}},
      {"a constant value moves the last point",
       {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
       0.01,
       {{0, 1}, {3, 1}}},
      {"a line of any slope moves the last point",
       {{0, 0}, {1, 2}, {2, 4}, {3, 6}},
       0.01,
       {{0, 0}, {3, 6}}},
      {"a jump at a transition keeps both points at one x",
       {{0, 1}, {1, 1}, {1, 2}},
       0.01,
       {{0, 1}, {1, 1}, {1, 2}}},
      {"a bend adds a point", {{0, 0}, {1, 1}, {2, 1}}, 0.01, {{0, 0}, {1, 1}, {2, 1}}},
      {"a sample on the last segment adds nothing",
       {{0, 0}, {2, 2}, {1, 1}},
       0.01,
       {{0, 0}, {2, 2}}},
      // After a dropped sample the next kept point brings it back first, so the step stays exact.
      {"a dropped sample returns before the next point",
       {{0, 1}, {1, 1}, {1, 1}, {1, 3}},
       0.01,
       {{0, 1}, {1, 1}, {1, 1}, {1, 3}}},
      // Within the tolerance in x three points count as collinear: the end moves.
      {"samples closer than the tolerance merge",
       {{0, 0}, {0.01, 1}, {0.02, 5}},
       0.025,
       {{0, 0}, {0.02, 5}}},
      {"the same samples beyond the tolerance stay",
       {{0, 0}, {0.01, 1}, {0.02, 5}},
       0.001,
       {{0, 0}, {0.01, 1}, {0.02, 5}}},
      // Doubling back within the tolerance: the last point moves into the one before.
      {"a narrow zigzag keeps its last two samples",
       {{1, 0}, {1.001, 5}, {1.002, -3}, {1.003, 8}},
       0.025,
       {{1, 0}, {1.002, -3}, {1.003, 8}}},
      {"a wide zigzag keeps every sample",
       {{1, 0}, {1.001, 5}, {1.002, -3}, {1.003, 8}},
       0.0001,
       {{1, 0}, {1.001, 5}, {1.002, -3}, {1.003, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison of doubles works here because every expected coordinate is one of the
    // offered literals, never a computed value.
    EXPECT_EQ(offer(c.samples, c.tolerance), c.expected);
  }
}

TEST(Trajectory, RefusesAnInfiniteValue) {
  Trajectory t;
  try {
    Trajectory::addPoint(t, PendingSample(), 0, std::numeric_limits<double>::infinity(), 0.1);
    // Reached only when nothing was thrown. It returns from the test at once, so the check after
    // the catch runs only once the exception was seen, and shows that the refused sample left no
    // point behind.
    FAIL() << "no exception";
  } catch (const CannotEvaluateExpression& e) {
    EXPECT_STREQ(e.what(), "Overflow on observed variable");
  }
  EXPECT_TRUE(t.points.empty());
}

class PlotJob : public AbstractJob {
 public:
  using AbstractJob::AbstractJob;
  void resetLoadStatistic() override {}
  void tick() override {}
  void fail(const std::string&) override {}
};

// `getline` strips the line feed and a final one yields no extra entry, so code that counts bytes
// per line has to add one back.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

TEST(SimulationTrajectories, PlotsOneDataRecordPerRunWithTheLabelOnTheFirst) {
  ObjectRef<PlotJob> job(
      new PlotJob({0, 0, PropertyKind::kSimulate}, QELT::expression_t::createConstant(1)));
  job->boundKind = 1;
  SimulationTrajectories& record = job->trajectories;
  record.addSeries(ObjectRef<Expression>(new Constant(0)), false, "x");
  record.addSeries(ObjectRef<Expression>(new Constant(0)), false, "n + 1");
  // The plot takes its run count from here: 3 gives the title "Simulations (3)" and three data
  // records for each series.
  record.trajectoriesPerSeries = 3;
  for (SimulationSeries& s : record.series) {
    // Runs are filled in increasing order, as `trajectoryOf` requires that no later run is stored.
    // In the records the number after the colour is the point count, here 2, followed by the x and
    // y pairs.
    for (int run = 0; run < 3; ++run) s.trajectoryOf(run).points = {{0, 1.5}, {2, 0.25}};
  }
  std::ostringstream out;
  record.writePlot(out, *job);
  const std::vector<std::string> expected = {
      "P 'Simulations (3)' 'time' 'value'\\",   "D 'x' l 0xff0000 2 0 1.5 2 0.25 \\",
      "D '' l 0xff0000 2 0 1.5 2 0.25 \\",      "D '' l 0xff0000 2 0 1.5 2 0.25 \\",
      "D 'n + 1' l 0x00b4b4 2 0 1.5 2 0.25 \\", "D '' l 0x00b4b4 2 0 1.5 2 0.25 \\",
      "D '' l 0x00b4b4 2 0 1.5 2 0.25 \\",
  };
  EXPECT_EQ(lines(out.str()), expected);
}

// Only the runs a series recorded in are stored; every other run shows as the record of an empty
// trajectory, written as the plot is, in exactly the bytes an experiment charges for it (dots
// doubled, as the answer carries the plot).
TEST(SimulationTrajectories, WritesTheRunsNotStoredAsEmptyRecordsOfTheChargedSize) {
  ObjectRef<PlotJob> job(
      new PlotJob({0, 0, PropertyKind::kSimulate}, QELT::expression_t::createConstant(1)));
  job->boundKind = 1;
  SimulationTrajectories& record = job->trajectories;
  record.addSeries(ObjectRef<Expression>(new Constant(0)), false, "c.id");
  record.addSeries(ObjectRef<Expression>(new Constant(0)), false, "n");
  record.trajectoriesPerSeries = 4;
  // The only stored trajectory among 2 x 4 runs. Runs 0, 1 and 3 of this series and all runs of
  // the first must come out as empty records.
  record.series[1].trajectoryOf(2).points = {{0.5, 1}, {1, 2}};
  std::ostringstream out;
  record.writePlot(out, *job);
  const std::vector<std::string> expected = {
      "P 'Simulations (4)' 'time' 'value'\\",
      "D 'c.id' l 0xff0000 0 \\",
      "D '' l 0xff0000 0 \\",
      "D '' l 0xff0000 0 \\",
      "D '' l 0xff0000 0 \\",
      "D 'n' l 0x00b4b4 0 \\",
      "D '' l 0x00b4b4 0 \\",
      "D '' l 0x00b4b4 2 0.5 1 1 2 \\",
      "D '' l 0x00b4b4 0 \\",
  };
  const std::vector<std::string> written = lines(out.str());
  EXPECT_EQ(written, expected);
  size_t empty = 0;
  for (const std::string& line : written) {
    // An unlabelled record whose point count, after the colour, is 0.
    const size_t colour = line.find("' l 0x");
    // The searched text has 6 characters and the colour 6 digits, so `colour + 12` is the position
    // just after the colour. The prefix test must come first: the title line has no colour, and
    // its `npos` would wrap around in the sum.
    if (line.rfind("D ''", 0) != 0 || line.compare(colour + 12, std::string::npos, " 0 \\") != 0) {
      continue;
    }
    ++empty;
    const auto dots = static_cast<uint64_t>(std::count(line.begin(), line.end(), '.'));
    // For "D '' l 0xff0000 0 \" this is 19 characters, 1 for the stripped line feed and no dots:
    // 20.
    EXPECT_EQ(line.size() + 1 + dots, SimulationTrajectories::kEmptyRunBytes) << line;
  }
  // Runs 1 to 3 of the first series and runs 1 and 3 of the second; run 0 of each carries a label
  // and is skipped. The count also keeps the loop from passing without having measured a record.
  EXPECT_EQ(empty, 5u);
}

TEST(SimulationTrajectories, NamesTheXAxisAfterTheRunBound) {
  struct Case {
    int32_t boundKind;
    const char* label;
  };
  // Kind 2 takes the text of the expression added below, the constant 7, while the other kinds
  // must ignore that expression.
  const Case cases[] = {{0, "steps"}, {1, "time"}, {-1, "time"}, {2, "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ObjectRef<PlotJob> job(
        new PlotJob({0, 0, PropertyKind::kSimulate}, QELT::expression_t::createConstant(1)));
    job->boundKind = c.boundKind;
    // A clock bound is the job's last pair; its text names the axis.
    job->addExpression(QELT::expression_t::createConstant(7), ObjectRef<Expression>());
    job->trajectories.addSeries(ObjectRef<Expression>(new Constant(0)), false, "v");
    job->trajectories.trajectoriesPerSeries = 1;
    job->trajectories.series[0].trajectoryOf(0).points = {{0, 0}};
    std::ostringstream out;
    job->trajectories.writePlot(out, *job);
    EXPECT_EQ(lines(out.str()).front(),
              std::string("P 'Simulations (1)' '") + c.label + "' 'value'\\");
  }
}

TEST(SimulationTrajectories, WritesNothingWithoutARun) {
  ObjectRef<PlotJob> job(
      new PlotJob({0, 0, PropertyKind::kSimulate}, QELT::expression_t::createConstant(1)));
  std::ostringstream out;
  job->trajectories.writePlot(out, *job);
  job->trajectories.addSeries(ObjectRef<Expression>(new Constant(0)), false, "x");
  // The first call had no series; this one has a series but `trajectoriesPerSeries` is still 0.
  // Both write to the same stream, so one check covers the two cases.
  job->trajectories.writePlot(out, *job);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
