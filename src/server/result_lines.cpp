#include "server/result_lines.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "base/wire_number.h"
#include "model/confidence_bounds.h"
#include "model/plot_records.h"
#include "model/sample_statistics.h"
#include "server/framing.h"

namespace {

constexpr const char kLineEnd[] = "\\\n";

double clamp01(double p) { return std::clamp(p, 0.0, 1.0); }

void writeMessageLine(std::ostream& out, const std::string& message) {
  if (!message.empty()) out << "M " << message << kLineEnd;
}

// The interval line of an estimation; a formula's probability carries no interval of its own, so
// its line shows the estimate widened by epsilon, as its message does.
void writeInterval(std::ostream& out, const AbstractJob& job, double epsilon) {
  double low = job.intervalLow;
  double high = job.intervalHigh;
  if (job.kind == PropertyKind::kMitl) {
    low = job.probability - epsilon;
    high = job.probability + epsilon;
  }
  out << "R [" << wireNumber(clamp01(low)) << "," << wireNumber(clamp01(high)) << "]" << kLineEnd;
}

// The estimate of an expected value and the half-width of the confidence interval of the mean.
// One value gives no estimate of the spread: its interval is unbounded.
void writeExpectation(std::ostream& out, const AbstractJob& job, double alpha) {
  const double width = job.samples.getValueCount() >= 2 ? job.samples.confidenceHalfWidth(alpha)
                                                        : std::numeric_limits<double>::infinity();
  out << "R " << wireNumber(job.probability) << " \u00b1 " << width << kLineEnd;
}

// The probability of acceptance of a simulation with a predicate: kept runs out of all runs, with
// the Clopper-Pearson interval at confidence 1 - alpha.
void writeAcceptance(std::ostream& out, const SimulationTrajectories& record, double alpha) {
  const auto kept = static_cast<uint64_t>(record.keptRuns);
  const auto total = static_cast<uint64_t>(record.totalRuns);
  out << "R [" << clopperPearsonLower(kept, total, alpha) << ","
      << clopperPearsonUpper(kept, total, alpha) << "]" << kLineEnd;
}

void writeComparisonIfAny(std::ostream& out, const AbstractJob& job) {
  if (!job.comparison.values.empty()) writeProbabilityComparisonPlot(job.comparison, out, 1);
}

}  // namespace

void writeProbabilityComparisonPlot(const ComparisonCurve& curve, std::ostream& out,
                                    double factor) {
  PlotFormat format(out);
  out << "P 'Probability comparison' '" << curve.label << "' 'probability'" << kLineEnd;
  out << "D 'comparison' b 0xA0A0A0 " << curve.values.size();
  for (size_t i = 0; i < curve.values.size(); ++i) {
    out << ' ' << wireNumber(curve.start + static_cast<double>(i) * curve.width) << ' '
        << wireNumber(curve.values[i] * factor);
  }
  out << ' ' << kLineEnd;
  out << "C value 0.0 means less-than is true." << kLineEnd;
  out << "C value 0.5 means probabilities are indistuinguishable." << kLineEnd;
  out << "C value 1.0 means greater-than is true." << kLineEnd;
}

std::string resultLines(const AbstractJob& job, const std::string& message, double alpha,
                        double epsilon) {
  std::ostringstream out;
  writeMessageLine(out, message);
  const SampleStatistics& samples = job.samples;
  if (isSimulationKind(job.kind)) {
    if (job.trajectories.hasPredicate) writeAcceptance(out, job.trajectories, alpha);
  } else if (!samples.getBuckets().empty() && samples.getWidth() > 0) {
    if (isEstimationKind(job.kind) || job.kind == PropertyKind::kMitl)
      writeInterval(out, job, epsilon);
    if (job.kind == PropertyKind::kExpectedValue) writeExpectation(out, job, alpha);
    if (drawsSamplePlots(job.kind)) {
      samples.writePlots(out, alpha, epsilon, drawsConfidenceBands(job.kind));
      writeComparisonIfAny(out, job);
    }
  } else if (job.probability >= 0 && isEstimationKind(job.kind)) {
    writeInterval(out, job, epsilon);
    writeComparisonIfAny(out, job);
  } else {
    writeComparisonIfAny(out, job);
  }
  return out.str();
}

void writeResultField(std::ostream& out, const AbstractJob& job, const std::string& lines) {
  writeDotDoubled(out, lines);
  if (isSimulationKind(job.kind)) {
    DotDoublingStream field(out);
    job.trajectories.writePlot(field, job);
  }
  writeTextField(out, "");
}
