#pragma once
// SimulationTrajectories: what a simulation query records, and the plot it becomes. The query
// compilation sets the run count, the accepted-run limit, the observed expressions (one
// `SimulationSeries` each) and, for the form with an accepting predicate, that predicate; the
// simulator fills the trajectories and writes the two run counts.
//
// Every series holds one `Trajectory` per run of the record (`trajectoriesPerSeries`: one per
// kept run once the experiment is over), and the plot shows every one of them, empty ones
// included. Only the trajectories that hold points are stored: a per-instance expression (foreach
// over a dynamic template) is a prototype series, instance id -1, that records nothing itself, and
// the simulator adds a copy of it for every instance that becomes live during a run, a copy that
// records in that run only. So the list of series grows during an experiment, and the memory it
// takes follows the points recorded, not the series times the runs; the empty trajectories are
// made up as the plot is written.
//
// A trajectory is a polyline of (x, y) points, x non-decreasing along the run (steps or the bound
// measure), y the observed value. `Trajectory::addPoint` keeps it small: a sample equal to the last
// point is dropped, and a sample collinear with the last segment moves its end instead of adding a
// point. A dropped sample is remembered as pending and re-added before the next point that is kept,
// so the drawn shape stays exact.
//
//   Trajectory t;
//   PendingSample pending;
//   pending.recorded = Trajectory::addPoint(t, pending, 0, 1, 0.025);   // (0, 1)
//   pending.recorded = Trajectory::addPoint(t, pending, 1, 2, 0.025);   // (0, 1) (1, 2)
//   Trajectory::addPoint(t, pending, 2, 3, 0.025);                      // (0, 1) (2, 3)

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "base/object.h"
#include "model/expression.h"

class AbstractJob;
class ForeachExpr;

// The last sample offered to a series' current trajectory, and whether it added or moved a point.
struct PendingSample {
  bool recorded = true;
  double x = 0;
  double y = 0;
};

struct Trajectory {
  // Offers (x, y) to `t`; false when the sample adds no shape and was dropped. Samples that lie
  // within `tolerance` in x of the last two points count as collinear with them. Throws
  // CannotEvaluateExpression "Overflow on observed variable" for an infinite y.
  static bool addPoint(Trajectory& t, const PendingSample& pending, double x, double y,
                       double tolerance);

  std::vector<std::pair<double, double>> points;
};

// The trajectory of one run of a series, stored because it holds points.
struct RecordedRun {
  int64_t run = 0;
  Trajectory trajectory;
};

struct SimulationSeries {
  std::string label;  // the text of the observed expression
  bool clock = false;
  ObjectRef<Expression> expression;  // its floating-point result is the observed value
  // The trajectories of the runs the series recorded in, in increasing run order; the trajectory
  // of every other run of the record is empty.
  std::vector<RecordedRun> recorded;
  // `expression` itself when it is a per-instance expression, else null.
  ForeachExpr* perInstance = nullptr;
  int32_t instanceId = -1;  // the observed dynamic instance of a per-instance series, or -1
  bool ended = false;       // the observed instance is gone: nothing more is recorded

  // A per-instance series that observes no instance: it records nothing.
  bool isPrototype() const { return perInstance != nullptr && instanceId == -1; }
  // The trajectory of `run`, stored empty first when it is not stored yet. Precondition: no later
  // run is stored (a series records its runs in order).
  Trajectory& trajectoryOf(int64_t run);
  // The trajectory of `run`: the stored one, or an empty one.
  const Trajectory& trajectoryAt(int64_t run) const;
  // Forgets the trajectories of `run` and of every later run.
  void forgetFrom(int64_t run);
};

class SimulationTrajectories {
 public:
  // Appends an observed expression with no trajectory yet.
  void addSeries(ObjectRef<Expression> expression, bool clock, std::string label);
  // Forgets the observed expressions and their trajectories (a new compilation of the query lists
  // them again).
  void clearSeries() {
    series.clear();
    trajectoriesPerSeries = 0;
  }

  // The trajectory plot: one "P" record, then one "D" record per run of every series, the series
  // label on its first run. Nothing when there is no series or the series hold no run. The x label
  // follows the job's run bound: "steps", "time", or the text of its bound clock.
  void writePlot(std::ostream& out, const AbstractJob& job) const;

  // The size of the plot as the answer carries it, which an experiment charges as it grows. The
  // record of an empty trajectory is "D '' l 0x", six hexadecimal digits, " 0", a blank, the
  // backslash and the line feed: 20 bytes exactly, without a dot to double (the first record of a
  // series carries its label as well).
  static constexpr uint64_t kEmptyRunBytes = 20;
  // A point shows as two numbers of six significant digits, a blank before each, every dot doubled
  // in the answer: from 4 bytes (" 0 0") to 30 (" -1..23457e-100" twice). A run bounded in time
  // mostly has a time with six digits and a value of a digit or two (" 2..01541 6",
  // " 16..7104 17": 11 or 12 bytes); the figure leaves room above that, so that an answer of
  // longer values is charged short by less.
  static constexpr uint64_t kPointBytes = 16;

  int64_t runs = 0;
  int64_t acceptedRunLimit = 0;  // 0: no limit
  std::vector<SimulationSeries> series;
  // Trajectories every series holds, one per run: the planned runs during an experiment, the
  // kept runs after it (unless a report stopped it). Never a size of anything stored.
  int64_t trajectoriesPerSeries = 0;
  ObjectRef<Expression> predicate;
  bool hasPredicate = false;
  int64_t keptRuns = 0;   // runs kept by the last experiment (with a predicate: the accepting ones)
  int64_t totalRuns = 0;  // runs made by the last experiment
};
