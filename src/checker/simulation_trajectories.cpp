/*
 * Records sampled values of observed expressions over simulation runs and writes them as one plot.
 * Samples are thinned as they arrive: one that continues a straight line moves the end of the last
 * segment instead of adding a point. Each series stores its runs in ascending order, creating a
 * run's record at its first use, and both the lookup and the dropping of later runs depend on that
 * order. Writing goes through every series and run number, and a run without samples still gets
 * its line.
 */
#include "checker/simulation_trajectories.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string_view>

#include "base/wire_number.h"
#include "checker/abstract_job.h"
#include "model/exceptions.h"
#include "model/plot_records.h"
#include "model/trivial_expressions.h"

namespace {

// Two samples closer than this in both coordinates are the same point.
constexpr double kSamePoint = 1e-9;

using Point = std::pair<double, double>;

double dot(const Point& a, const Point& b) { return a.first * b.first + a.second * b.second; }

// Whether the last two points of `points` and (x, y) lie on one line, or all three within
// `tolerance` in x; then the new sample either falls on the last segment (dropped), extends it
// (its end moves) or, doubling back within the tolerance, replaces the segment's end.
enum class Merge { kNone, kDropped, kMerged };

// Needs at least two points. With (0,0) and (1,1) stored, (2,2) has cross 0 and lies farther out,
// so the end moves to (2,2), while (0.5,0.5) lies within the segment and is dropped.
Merge mergeCollinear(std::vector<Point>& points, double x, double y, double tolerance) {
  const size_t n = points.size();
  const Point& p0 = points[n - 2];
  const Point& p1 = points[n - 1];
  const Point d1{p1.first - p0.first, p1.second - p0.second};
  const Point d2{x - p0.first, y - p0.second};
  const double cross = d2.second * d1.first - d2.first * d1.second;
  const bool narrow = std::abs(d1.first) <= tolerance && std::abs(d2.first) <= tolerance;
  if (std::abs(cross) > kSamePoint && !narrow) return Merge::kNone;
  if (dot(d2, d1) >= 0) {
    if (dot(d2, d2) <= dot(d1, d1)) return Merge::kDropped;
    points[n - 1] = {x, y};
    return Merge::kMerged;
  }
  // The sample lies on the far side of p0, so replacing p1 would lose the turn. p0 can go only if
  // a point before it shares the narrow x range: (0,0), (0,5), (0,8) with the sample (0,2) become
  // (0,0), (0,8), (0,2), which keeps the peak and the latest value.
  if (n < 3) return Merge::kNone;
  const double before = points[n - 3].first;
  const double spread =
      std::max({std::abs(x - before), std::abs(p1.first - before), std::abs(p0.first - before)});
  if (spread > tolerance) return Merge::kNone;
  points[n - 2] = points[n - 1];
  points[n - 1] = {x, y};
  return Merge::kMerged;
}

// Null means that the bound is neither steps nor time; writePlot then labels the axis with the
// job's last formula.
const char* xLabelKind(int32_t boundKind) {
  if (boundKind == 0) return "steps";
  return boundKind == 1 || boundKind < 0 ? "time" : nullptr;
}

void writeRun(std::ostream& out, std::string_view name, uint32_t colour,
              const Trajectory& trajectory) {
  // Six digits and the terminator take seven bytes.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06x", colour);
  out << "D '" << name << "' l 0x" << hex << ' ' << trajectory.points.size();
  for (const Point& p : trajectory.points) {
    out << ' ' << wireNumber(p.first) << ' ' << wireNumber(p.second);
  }
  out << ' ' << kPlotLineEnd;
}

}  // namespace

// True when the stored points changed, by an added point or a moved end; false when the sample was
// dropped.
bool Trajectory::addPoint(Trajectory& t, const PendingSample& pending, double x, double y,
                          double tolerance) {
  // Holds for an infinity of either sign.
  if (std::abs(y) > std::numeric_limits<double>::max()) {
    throw CannotEvaluateExpression("Overflow on observed variable", QELT::position_t());
  }
  std::vector<Point>& points = t.points;
  if (!points.empty()) {
    const Point& last = points.back();
    if (std::abs(x - last.first) < kSamePoint && std::abs(y - last.second) < kSamePoint) {
      return false;
    }
  }
  if (points.size() >= 2) {
    const Merge merge = mergeCollinear(points, x, y, tolerance);
    if (merge != Merge::kNone) return merge == Merge::kMerged;
  }
  // Here the sample leaves the last line. A pending sample that was not stored goes in first, so
  // that the bend sits where it was taken and not at the older stored end.
  if (!pending.recorded) points.emplace_back(pending.x, pending.y);
  points.emplace_back(x, y);
  return true;
}

Trajectory& SimulationSeries::trajectoryOf(int64_t run) {
  if (recorded.empty() || recorded.back().run != run) {
    // trajectoryAt searches by bisection, so runs must arrive in ascending order; only the latest
    // run can be continued.
    assert(recorded.empty() || recorded.back().run < run);
    recorded.push_back({run, Trajectory()});
  }
  return recorded.back().trajectory;
}

// A run without a record yields a shared empty trajectory.
const Trajectory& SimulationSeries::trajectoryAt(int64_t run) const {
  static const Trajectory kEmpty;
  const auto found = std::lower_bound(
      recorded.begin(), recorded.end(), run,
      [](const RecordedRun& stored, int64_t wanted) { return stored.run < wanted; });
  return found != recorded.end() && found->run == run ? found->trajectory : kEmpty;
}

// The runs to drop form the tail of the ordered list, so removing from the back is enough.
void SimulationSeries::forgetFrom(int64_t run) {
  while (!recorded.empty() && recorded.back().run >= run) recorded.pop_back();
}

void SimulationTrajectories::addSeries(ObjectRef<Expression> expression, bool clock,
                                       std::string label) {
  SimulationSeries added;
  added.label = std::move(label);
  added.clock = clock;
  // Taken before the move below empties the reference. It is null for any other kind of
  // expression, and the reference stored in the series keeps the object alive.
  added.perInstance = dynamic_cast<ForeachExpr*>(expression.get());
  added.expression = std::move(expression);
  series.push_back(std::move(added));
}

void SimulationTrajectories::writePlot(std::ostream& out, const AbstractJob& job) const {
  // Also keeps the two divisions below from dividing by zero.
  if (series.empty() || trajectoriesPerSeries <= 0) return;
  PlotFormat format(out);
  const char* kind = xLabelKind(job.boundKind);
  const std::string xLabel = kind != nullptr ? kind : job.lastFormula().toString();
  out << "P 'Simulations (" << trajectoriesPerSeries << ")' '" << xLabel << "' 'value'"
      << kPlotLineEnd;
  const float hueStep = 360.0f / static_cast<float>(series.size());
  // Three series get the hues 0, 120 and 240. With four runs each, the brightness falls by 0.1
  // from 1.0 to 0.7, and it stays above 0.6 for any number of runs.
  const float fade = 0.4f / static_cast<float>(trajectoriesPerSeries);
  for (size_t k = 0; k < series.size(); ++k) {
    const SimulationSeries& s = series[k];
    const float hue = static_cast<float>(k) * hueStep;
    float brightness = 1.0f;
    for (int64_t run = 0; run < trajectoriesPerSeries; ++run) {
      // Only the first run carries the label, so a series is named once however many lines it has.
      writeRun(out, run == 0 ? std::string_view(s.label) : std::string_view(),
               hsvToRgb(hue, brightness), s.trajectoryAt(run));
      brightness -= fade;
    }
  }
}
