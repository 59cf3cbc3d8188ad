#pragma once
// SupFeedbackEntry: one record per listed expression of a "sup" or "inf" query. The search keeps
// the running bound in one field and the limit at which it may stop in the other; `valid` says
// whether any state gave a value at all. Clock expressions record raw bounds, which order as the
// bounds do.
//
//   std::unique_ptr<SupFeedbackEntry[]> records(new SupFeedbackEntry[count]);
//   records[0] = {range.lower, range.upper, false};   // a sup over an int[lower, upper]
//   stage->setProperty(pipeline::kPropertySupFeedback, records.get());

#include <cstdint>

struct SupFeedbackEntry {
  int32_t supValue = 0;
  int32_t infValue = 0;
  bool valid = false;
};
