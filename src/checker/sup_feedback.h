#pragma once
// SupFeedbackEntry: the running bound of one listed expression of a "sup" or "inf" query. The
// model checker owns one entry per listed expression (the job's pairs 1..) for the whole run; the
// reachability search's sup and inf stages update them as states are reached, and the result text
// is read from them afterwards.
//
// For a sup query `supValue` is the running maximum and `infValue` the largest value the
// expression can take (the search stops once every maximum reaches it); an inf query swaps the
// two roles. For a clock both fields are raw bounds (dbm::raw_bound_t): "x <= v" or "x < v" for a
// sup, "x >= v" or "x > v" (the same raw numbers, read as lower bounds) for an inf. Upper bounds
// order as their raw numbers; of two lower bounds at one value the weak one is the lower, though
// its raw number is the larger.
//
//   std::vector<SupFeedbackEntry> feedback(job.getExpressionCount() - 1);
//   feedback[0] = {range.lower, range.upper, false};     // sup over an int[lower,upper]
//   search->setProperty(pipeline::kPropertySupFeedback, feedback.data());

#include <cstdint>

struct SupFeedbackEntry {
  int32_t supValue = 0;
  int32_t infValue = 0;
  bool valid = false;  // a reached state gave a value
};
