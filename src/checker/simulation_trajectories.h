#pragma once
// SimulationTrajectories: what a simulation query records, and the plot it becomes. The query
// compilation sets the run count, the accepted-run limit, the observed expressions (one
// `SimulationSeries` each) and, for the form with an accepting predicate, that predicate; the
// simulator fills one `Trajectory` per series and kept run and writes the two run counts.
//
// A per-instance expression (foreach over a dynamic template) is a prototype series, instance id
// -1, that records nothing itself: the simulator adds a copy of it for every instance that becomes
// live during a run, so the list of series grows during an experiment.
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

struct SimulationSeries {
  std::string label;  // the text of the observed expression
  bool clock = false;
  ObjectRef<Expression> expression;      // its floating-point result is the observed value
  std::vector<Trajectory> trajectories;  // one per kept run
  // `expression` itself when it is a per-instance expression, else null.
  ForeachExpr* perInstance = nullptr;
  int32_t instanceId = -1;  // the observed dynamic instance of a per-instance series, or -1
  bool ended = false;       // the observed instance is gone: nothing more is recorded

  // A per-instance series that observes no instance: it records nothing.
  bool isPrototype() const { return perInstance != nullptr && instanceId == -1; }
};

class SimulationTrajectories {
 public:
  // Appends an observed expression with no trajectory yet.
  void addSeries(ObjectRef<Expression> expression, bool clock, std::string label);
  // Forgets the observed expressions (a new compilation of the query lists them again).
  void clearSeries() { series.clear(); }

  // The trajectory plot: one "P" record, then one "D" record per run of every series, the series
  // label on its first run. Nothing when there is no series or the first holds no run. The x label
  // follows the job's run bound: "steps", "time", or the text of its bound clock.
  void writePlot(std::ostream& out, const AbstractJob& job) const;

  int64_t runs = 0;
  int64_t acceptedRunLimit = 0;  // 0: no limit
  std::vector<SimulationSeries> series;
  ObjectRef<Expression> predicate;
  bool hasPredicate = false;
  int64_t keptRuns = 0;   // runs kept by the last experiment (with a predicate: the accepting ones)
  int64_t totalRuns = 0;  // runs made by the last experiment
};
