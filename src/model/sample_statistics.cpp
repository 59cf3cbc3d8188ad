#include "model/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/format.hpp>

#include "model/confidence_bounds.h"
#include "model/exceptions.h"

namespace {

// The width of a histogram whose values are all equal, and the smallest width ever used.
constexpr double kTinyWidth = 2.220446049250313e-16;  // 2^-52
// More buckets than this can only come from a requested width far below the span of the values.
constexpr double kMaxBuckets = 1e8;

uint64_t bucketsFor(double span, double width) {
  const double count = std::ceil(span / width);
  if (!(count <= kMaxBuckets)) {
    throw RuntimeError(
        (boost::format(
             "The histogram bucket width %1% is too small for the span %2% of the values") %
         width % span)
            .str());
  }
  return static_cast<uint64_t>(count);
}

}  // namespace

SampleStatistics::SampleStatistics(bool valuesAreReal, uint64_t requestedBuckets,
                                   const std::vector<double>& values, uint64_t runCount,
                                   std::string valueLabel, double requestedWidth) {
  if (values.empty()) return;
  minimum = maximum = sum = values.front();
  sumOfSquares = values.front() * values.front();
  for (size_t i = 1; i < values.size(); ++i) {
    const double v = values[i];
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    sum += v;
    sumOfSquares += v * v;
  }
  // A caller that reports fewer runs than values would make the count of values wrap.
  runsWithoutValue = runCount > values.size() ? runCount - values.size() : 0;
  this->totalRuns = runsWithoutValue + values.size();
  this->realValued = valuesAreReal;
  this->label = std::move(valueLabel);
  chooseBuckets(requestedBuckets, requestedWidth, values.size());
  fillBuckets(values);
}

void SampleStatistics::chooseBuckets(uint64_t requestedBuckets, double requestedWidth, uint64_t n) {
  const double span = maximum - minimum;
  uint64_t k;
  if (requestedWidth > 0) {
    k = bucketsFor(span, requestedWidth);
  } else if (requestedBuckets > 0) {
    k = requestedBuckets;
  } else {
    k = static_cast<uint64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  }
  if (k == 0) k = 1;

  if (requestedWidth > 0) {
    width = requestedWidth;
  } else if (realValued) {
    width = span / static_cast<double>(k);
    if (width == 0) width = kTinyWidth;
  } else {
    width = std::max(1.0, std::round(span / static_cast<double>(k)));
  }

  if (span < kTinyWidth) {
    width = kTinyWidth;
    bucketCount = 1;
  } else {
    bucketCount = bucketsFor(span, width);
  }
}

void SampleStatistics::fillBuckets(const std::vector<double>& values) {
  buckets.assign(bucketCount, 0);
  for (double v : values) {
    // The maximum lands on the upper edge of the last bucket; rounding cannot push it further.
    const double index = std::floor((v - minimum) / width);
    const uint64_t b = std::min(static_cast<uint64_t>(std::max(index, 0.0)), bucketCount - 1);
    ++buckets[b];
  }
  largestCount = *std::max_element(buckets.begin(), buckets.end());
}

double SampleStatistics::confidenceHalfWidth(double alpha) const {
  const uint64_t count = getValueCount();
  const double n = static_cast<double>(count);
  // Rounding can make the difference of the sums slightly negative for equal values.
  const double variance = std::max(0.0, (sumOfSquares - sum * sum / n) / (n - 1));
  return studentHalfWidth(count, std::sqrt(variance), alpha);
}
