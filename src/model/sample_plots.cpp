// The seven sample plots of `SampleStatistics` and their comment records.
#include "model/sample_statistics.h"

#include <algorithm>
#include <sstream>

#include "base/wire_number.h"
#include "model/confidence_bounds.h"
#include "model/plot_records.h"

namespace {

// Series colours, passed to writeDataRecord. They carry the same role across the plots: green is
// the average line, black a cumulative curve, blue the plain bars or the lower limits, pale blue
// the upper limits of bars, and dark blue and dark red the upper and lower limits around the
// cumulative curve.
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00DD00;
constexpr uint32_t kPaleBlue = 0xA0A0FF;
constexpr uint32_t kDarkBlue = 0x0000DD;
constexpr uint32_t kDarkRed = 0xDD0000;

// A bucket count never exceeds totalRuns, so plain count ratios are already in range and pass
// through unchanged.
double clamp01(double p) { return std::clamp(p, 0.0, 1.0); }

// Walks the buckets (or the bucket edges, with `edges`) and builds one point per position.
template <class F>
PlotPoints pointsOver(const SampleStatistics& s, bool edges, F y) {
  // Bars need one x per bucket, curves one per edge, which is one more. The values 1, 2, 3, 4 in
  // two buckets of width 2 give bars at 1 and 3 but edges at 1, 3 and 5, so the last edge can lie
  // beyond the maximum. With `edges` set, y is also called with b equal to the bucket count, so it
  // must not index the buckets directly.
  PlotPoints points;
  const uint64_t count = s.getBucketCount() + (edges ? 1 : 0);
  for (uint64_t b = 0; b < count; ++b) {
    // Each x is computed from the minimum afresh, so rounding does not build up over many buckets
    // as repeated addition would.
    points.emplace_back(s.getMinimum() + static_cast<double>(b) * s.getWidth(), y(b));
  }
  return points;
}

// The cumulative counts C_0 = 0, C_b = c_0 + ... + c_(b-1), for b = 0 .. N.
std::vector<uint64_t> cumulativeCounts(const SampleStatistics& s) {
  // The leading 0 makes the result one entry longer than the buckets, matching the positions
  // pointsOver visits with `edges` set. Buckets 2, 2 give 0, 2, 4.
  std::vector<uint64_t> cumulative(1, 0);
  for (uint64_t c : s.getBuckets()) cumulative.push_back(cumulative.back() + c);
  return cumulative;
}

// Draws a vertical line at the mean from 0 up to `height`, which callers take from their own
// plot's scale. The mean divides by the number of values, so runs without a value do not shift it.
void writeAverage(std::ostream& out, const SampleStatistics& s, double height) {
  const double mean = s.getMean();
  writeDataRecord(out, "average", "pl", kGreen, PlotPoints{{mean, 0.0}, {mean, height}});
}

}  // namespace

// The series written here must stay in step with plotPointsPerBucket, which sizes the memory
// charge: one each for density, probability, cumulative and histogram plus three for the
// cumulative band make 7, and the two optional band plots add two each for 11. The cumulative band
// is written whatever `bands` says.
void SampleStatistics::writePlots(std::ostream& out, double alpha, double epsilon,
                                  bool bands) const {
  writeDensityDistribution(out, alpha, epsilon);
  if (bands) writeDensityConfidenceIntervals(out, alpha, epsilon);
  writeProbabilityDistribution(out, alpha, epsilon);
  if (bands) writeProbabilityConfidenceIntervals(out, alpha, epsilon);
  writeCumulativeDistribution(out, alpha, epsilon);
  writeCumulativeConfidenceIntervals(out, alpha, epsilon);
  writeFrequencyHistogram(out, alpha, epsilon);
}

void SampleStatistics::writeComments(std::ostream& out, double alpha, double epsilon) const {
  PlotFormat format(out);
  const double runs = static_cast<double>(totalRuns);
  const double remaining = static_cast<double>(runsWithoutValue);
  // An alpha of 0 or less leaves out both the parameters and the confidence interval of the mean.
  if (alpha > 0) {
    std::ostringstream text;
    text << "Parameters: \u03b1=" << alpha << ", \u03b5=" << epsilon << ", bucket width=" << width
         << ", bucket count=" << bucketCount;
    writeCommentRecord(out, text.str());
  }
  {
    std::ostringstream text;
    // Both percentages are shares of all runs: 4 values from 10 runs read 40% displayed and 60%
    // remaining.
    text << "Runs: " << totalRuns << " in total, " << getValueCount() << " ("
         << 100 - 100 * remaining / runs << "%) displayed, " << runsWithoutValue << " ("
         << 100 * remaining / runs << "%) remaining";
    writeCommentRecord(out, text.str());
  }
  {
    std::ostringstream text;
    text << "Span of displayed sample: [" << wireNumber(minimum) << ", " << wireNumber(maximum)
         << "]";
    writeCommentRecord(out, text.str());
  }
  // confidenceHalfWidth divides by n - 1 and throws for fewer than two values, so this test has to
  // come before the call.
  if (getValueCount() >= 2 && alpha > 0) {
    std::ostringstream text;
    text << "Mean of displayed sample: " << wireNumber(getMean()) << " \u00b1 "
         << confidenceHalfWidth(alpha) << " (" << 100 - 100 * alpha << "% CI)";
    writeCommentRecord(out, text.str());
  }
}

// Here alpha and epsilon only reach the closing comment records; the bars do not depend on them.
void SampleStatistics::writeFrequencyHistogram(std::ostream& out, double alpha,
                                               double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Frequency Histogram", label, "count");
  // Counts stay integers because six significant digits would turn a double 1234567 into
  // 1.23457e+06.
  std::vector<std::pair<double, uint64_t>> counts;
  for (uint64_t b = 0; b < bucketCount; ++b) {
    counts.emplace_back(minimum + static_cast<double>(b) * width, buckets[b]);
  }
  writeDataRecord(out, "count", "b", kBlue, counts);
  writeAverage(out, *this, static_cast<double>(largestCount));
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeCumulativeDistribution(std::ostream& out, double alpha,
                                                   double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Cumulative Probability Distribution", label, "probability");
  const std::vector<uint64_t> cumulative = cumulativeCounts(*this);
  const double runs = static_cast<double>(totalRuns);
  writeDataRecord(out, "cumulative", "l", kBlack, pointsOver(*this, true, [&](uint64_t b) {
                    return static_cast<double>(cumulative[b]) / runs;
                  }));
  // The curve ends at the share of runs that gave a value, not at 1: with 4 values from 10 runs it
  // reaches 0.4, and so does the average line.
  writeAverage(out, *this, 1 - static_cast<double>(runsWithoutValue) / runs);
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeProbabilityDistribution(std::ostream& out, double alpha,
                                                    double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Probability Distribution", label, "probability");
  const double runs = static_cast<double>(totalRuns);
  writeDataRecord(out, "probability", "b", kBlue, pointsOver(*this, false, [&](uint64_t b) {
                    return clamp01(static_cast<double>(buckets[b]) / runs);
                  }));
  writeAverage(out, *this, static_cast<double>(largestCount) / runs);
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeDensityDistribution(std::ostream& out, double alpha,
                                                double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Probability Density Distribution", label, "probability density");
  const double runs = static_cast<double>(totalRuns);
  writeDataRecord(out, "density", "b", kBlue, pointsOver(*this, false, [&](uint64_t b) {
                    // Dividing by the width makes the bar areas sum to the share of runs with a
                    // value: two bars of 2 / (10 * 2) = 0.1, each 2 wide, cover 0.4. A density may
                    // exceed 1 when buckets are narrow, so it is only bounded below.
                    return std::max(0.0, static_cast<double>(buckets[b]) / (runs * width));
                  }));
  writeAverage(out, *this, static_cast<double>(largestCount) / runs / width);
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeCumulativeConfidenceIntervals(std::ostream& out, double alpha,
                                                          double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Cumulative Probability Confidence Intervals", label, "probability");
  const std::vector<uint64_t> cumulative = cumulativeCounts(*this);
  const double runs = static_cast<double>(totalRuns);
  writeDataRecord(out, "upper limit", "k", kDarkBlue, pointsOver(*this, true, [&](uint64_t b) {
                    // Each edge gets its own Clopper-Pearson limit, treating the runs with a value
                    // counted up to that edge as successes among all runs.
                    return clopperPearsonUpper(cumulative[b], totalRuns, alpha);
                  }));
  writeDataRecord(out, "cumulative probability", "l", kBlack,
                  pointsOver(*this, true, [&](uint64_t b) {
                    return static_cast<double>(cumulative[b]) / runs;
                  }));
  writeDataRecord(out, "lower limit", "k", kDarkRed, pointsOver(*this, true, [&](uint64_t b) {
                    return clopperPearsonLower(cumulative[b], totalRuns, alpha);
                  }));
  writeAverage(out, *this, 1 - static_cast<double>(runsWithoutValue) / runs);
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeDensityConfidenceIntervals(std::ostream& out, double alpha,
                                                       double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Probability Density Confidence Intervals", label, "probability density");
  writeDataRecord(out, "upper limit", "b", kPaleBlue, pointsOver(*this, false, [&](uint64_t b) {
                    // The limits are computed for the bucket's probability and then divided by the
                    // width, which puts them on the scale of the density plot.
                    return clopperPearsonUpper(buckets[b], totalRuns, alpha) / width;
                  }));
  writeDataRecord(out, "lower limit", "b", kBlue, pointsOver(*this, false, [&](uint64_t b) {
                    return clopperPearsonLower(buckets[b], totalRuns, alpha) / width;
                  }));
  // The upper limit grows with the count, so the fullest bucket has the tallest bar and the
  // average line reaches its top.
  writeAverage(out, *this, clopperPearsonUpper(largestCount, totalRuns, alpha) / width);
  writeComments(out, alpha, epsilon);
}

void SampleStatistics::writeProbabilityConfidenceIntervals(std::ostream& out, double alpha,
                                                           double epsilon) const {
  PlotFormat format(out);
  writePlotRecord(out, "Probability Confidence Intervals", label, "probability");
  writeDataRecord(out, "upper limit", "b", kPaleBlue, pointsOver(*this, false, [&](uint64_t b) {
                    return clamp01(clopperPearsonUpper(buckets[b], totalRuns, alpha));
                  }));
  writeDataRecord(out, "lower limit", "b", kBlue, pointsOver(*this, false, [&](uint64_t b) {
                    return clamp01(clopperPearsonLower(buckets[b], totalRuns, alpha));
                  }));
  // The line takes the height of the tallest upper-limit bar, not of the observed probability.
  writeAverage(out, *this, clopperPearsonUpper(largestCount, totalRuns, alpha));
  writeComments(out, alpha, epsilon);
}
