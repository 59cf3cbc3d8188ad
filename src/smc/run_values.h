#pragma once
// RunValues: the values a statistical experiment samples, at most one per run (the times at which
// runs satisfied a probability estimate, the extremes of an expected value, the durations of the
// satisfied runs of an MITL formula), in a list whose room is charged to the job's memory budget
// before it is taken. How many runs there are is the client's choice (the run count of an expected
// value, or the alpha and epsilon that decide when an estimate ends), so an experiment whose
// values cannot fit is refused with std::bad_alloc, answered "$memory_exhausted" with the server
// serving on: at once when the count is known before the first run, otherwise as soon as the list
// outgrows the budget, never after taking the memory.
//
//   RunValues values(job.budget);
//   values.reserve(runs);   // std::bad_alloc when `runs` values cannot fit
//   values.add(3.5);        // room doubled, and charged, when the list is full

#include <cstdint>
#include <vector>

#include "base/memory_info.h"

class RunValues {
 public:
  // Charges `target`, which is not owned and may be null (nothing is charged then).
  explicit RunValues(MemoryBudget* target = nullptr) : budget(target) {}

  // Room for `count` values. Throws std::bad_alloc, taking nothing, when it cannot fit.
  void reserve(uint64_t count);
  // Appends a value; a full list first doubles its room. Throws std::bad_alloc, taking nothing,
  // when that room cannot fit.
  void add(double value);

  const std::vector<double>& values() const { return list; }

 private:
  // The list moves to room for `wanted` values; while it moves it holds the old room and the new,
  // so the new room is charged whole (the old one was charged when it was taken).
  void makeRoom(uint64_t wanted);

  MemoryBudget* budget;
  std::vector<double> list;
  uint64_t room = 0;  // the values the list has room for, all charged
};
