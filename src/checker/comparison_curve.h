#pragma once
// ComparisonCurve: the outcome of a parametric probability comparison, one value per cut point
// along the run bound: 1 where the first probability was found larger (ratio at least u1), 0
// where it was found smaller (at most u0), 0.5 where the two were found equivalent. Cut i lies at
// start + (i + 1) * width; `values` holds `count` entries. The job starts with an empty curve, and
// the result block draws a curve only when it holds values.
//
//   ComparisonCurve curve;
//   curve.label = "time";
//   curve.values = {0.5, 1, 1};      // cuts at 5, 10 and 15
//   curve.width = 5;
//   curve.end = 15;
//   curve.count = 3;

#include <cstdint>
#include <string>
#include <vector>

struct ComparisonCurve {
  std::string label = "values";  // "time" or "steps": what the cuts measure
  std::vector<double> values;
  double start = 0;
  double end = 0;
  double width = 0;
  uint64_t count = 0;
};
