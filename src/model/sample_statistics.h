#pragma once
// SampleStatistics: the summary of the values a statistical query sampled (one value per run that
// produced one) and the plot records the result block sends for them.
//
// The record keeps the extremes, the sum and the sum of squares of the values and a histogram of
// equal-width buckets: bucket b counts the values in [minimum + b * width, minimum + (b + 1) *
// width), the largest values falling into the last bucket. The number of values is always
// totalRuns - runsWithoutValue. A record built from no value keeps its initial contents (label
// "values", no buckets, every number 0).
//
//   SampleStatistics stats(false, 0, {1, 2, 3, 4}, 10, "time", 0);   // 2 buckets of width 2
//   stats.confidenceHalfWidth(0.05);                                  // Student-t half-width
//   stats.writeFrequencyHistogram(out, 0.05, 0.01);                   // "P 'Frequency Histogram'
//   ..."

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "base/memory_info.h"

// What rebuilding a record charges, before it allocates its buckets: per bucket its count and the
// `plotPoints` points the answer draws of it (0 for a record that is not drawn). A null budget
// charges nothing.
struct BucketCharge {
  MemoryBudget* budget = nullptr;
  uint64_t plotPoints = 0;
};

class SampleStatistics {
 public:
  // The points per bucket (or bucket edge) of the sample plots (`writePlots`): seven series, and
  // four more with the confidence bands.
  static constexpr uint64_t plotPointsPerBucket(bool bands) { return bands ? 11 : 7; }

  SampleStatistics() = default;
  // Rebuilds the record from the values. A requested bucket count or width of 0 lets the record
  // choose. Throws RuntimeError, naming the count or width the client requested, when the
  // histogram would need more than 100,000,000 buckets; then std::bad_alloc, charging nothing,
  // when its buckets and their plots do not fit in `charge`'s budget. Nothing is allocated for
  // the buckets before both checks.
  SampleStatistics(bool valuesAreReal, uint64_t requestedBuckets, const std::vector<double>& values,
                   uint64_t runCount, std::string valueLabel, double requestedWidth,
                   const BucketCharge& charge = {});

  // Half the width of the two-sided confidence interval of the mean at level 1 - alpha (Student's
  // t, `studentHalfWidth`): infinite when it exceeds the largest double. Needs at least two values
  // and 0 < alpha <= 1; throws RuntimeException otherwise.
  double confidenceHalfWidth(double alpha) const;

  // The sample plots of a statistical answer, in the order the client expects: the density, the
  // probability, the cumulative distribution with its confidence band and the frequency histogram;
  // with `bands` also the confidence bands of the density and of the probability.
  void writePlots(std::ostream& out, double alpha, double epsilon, bool bands) const;
  // Each sample plot: plot record, series, the average series and the comment records. Numbers are
  // written in the default notation with six significant digits whatever the stream's settings,
  // which are restored afterwards.
  void writeFrequencyHistogram(std::ostream& out, double alpha, double epsilon) const;
  void writeCumulativeDistribution(std::ostream& out, double alpha, double epsilon) const;
  void writeProbabilityDistribution(std::ostream& out, double alpha, double epsilon) const;
  void writeDensityDistribution(std::ostream& out, double alpha, double epsilon) const;
  void writeCumulativeConfidenceIntervals(std::ostream& out, double alpha, double epsilon) const;
  void writeDensityConfidenceIntervals(std::ostream& out, double alpha, double epsilon) const;
  void writeProbabilityConfidenceIntervals(std::ostream& out, double alpha, double epsilon) const;
  // The comment records that close every sample plot.
  void writeComments(std::ostream& out, double alpha, double epsilon) const;

  const std::string& getLabel() const { return label; }
  bool isRealValued() const { return realValued; }
  const std::vector<uint64_t>& getBuckets() const { return buckets; }
  uint64_t getTotalRuns() const { return totalRuns; }
  uint64_t getRunsWithoutValue() const { return runsWithoutValue; }
  uint64_t getValueCount() const { return totalRuns - runsWithoutValue; }
  uint64_t getLargestCount() const { return largestCount; }
  double getMinimum() const { return minimum; }
  double getMaximum() const { return maximum; }
  double getWidth() const { return width; }
  double getSum() const { return sum; }
  double getSumOfSquares() const { return sumOfSquares; }
  uint64_t getBucketCount() const { return bucketCount; }
  double getMean() const { return sum / static_cast<double>(getValueCount()); }

 private:
  void chooseBuckets(uint64_t requestedBuckets, double requestedWidth, uint64_t n);
  // Sets the bucket count for the width; throws RuntimeError when it passes the limit.
  void countBuckets(uint64_t requestedBuckets, double requestedWidth, double span);
  void fillBuckets(const std::vector<double>& values);

  std::string label = "values";
  bool realValued = false;
  std::vector<uint64_t> buckets;
  uint64_t totalRuns = 0;
  uint64_t runsWithoutValue = 0;
  uint64_t largestCount = 0;
  double minimum = 0;
  double maximum = 0;
  double width = 0;
  double sum = 0;
  double sumOfSquares = 0;
  uint64_t bucketCount = 0;
};
