#include "model/sample_statistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/format.hpp>

#include "model/confidence_bounds.h"
#include "model/exceptions.h"
#include "model/plot_records.h"

namespace {

// The width of a histogram whose values are all equal, and the smallest width ever used.
constexpr double kTinyWidth = 2.220446049250313e-16;  // 2^-52
// More buckets than this can only come from a requested width far below the span of the values,
// or from a requested count beyond anything a plot shows.
constexpr double kMaxBuckets = 1e8;

// The refusal of a histogram of more than kMaxBuckets buckets: it names what the client set, the
// width or else the count (the width is then derived from the count).
RuntimeError tooManyBuckets(uint64_t requestedBuckets, double requestedWidth, double span) {
  if (requestedWidth > 0) {
    return RuntimeError(
        (boost::format(
             "The histogram bucket width %1% is too small for the span %2% of the values") %
         requestedWidth % span)
            .str());
  }
  return RuntimeError((boost::format("The histogram bucket count %1% gives more buckets than the "
                                     "%2% a histogram may have") %
                       requestedBuckets % static_cast<uint64_t>(kMaxBuckets))
                          .str());
}

}  // namespace

SampleStatistics::SampleStatistics(bool valuesAreReal, uint64_t requestedBuckets,
                                   const std::vector<double>& values, uint64_t runCount,
                                   std::string valueLabel, double requestedWidth,
                                   const BucketCharge& charge) {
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
  if (charge.budget != nullptr) {
    charge.budget->charge(bucketCount, sizeof(uint64_t) + charge.plotPoints * kHeldPlotPointBytes);
  }
  fillBuckets(values);
}

void SampleStatistics::chooseBuckets(uint64_t requestedBuckets, double requestedWidth, uint64_t n) {
  const double span = maximum - minimum;
  if (requestedWidth > 0) {
    width = requestedWidth;
  } else {
    uint64_t k = requestedBuckets > 0
                     ? requestedBuckets
                     : static_cast<uint64_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    if (k == 0) k = 1;
    if (realValued) {
      width = span / static_cast<double>(k);
      if (width == 0) width = kTinyWidth;
    } else {
      width = std::max(1.0, std::round(span / static_cast<double>(k)));
    }
  }
  countBuckets(requestedBuckets, requestedWidth, span);
}

void SampleStatistics::countBuckets(uint64_t requestedBuckets, double requestedWidth, double span) {
  if (span < kTinyWidth) {
    width = kTinyWidth;
    bucketCount = 1;
    return;
  }
  const double count = std::ceil(span / width);
  if (!(count <= kMaxBuckets)) throw tooManyBuckets(requestedBuckets, requestedWidth, span);
  bucketCount = static_cast<uint64_t>(count);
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
