#pragma once
// SimulationCharge: the memory a simulation experiment needs, charged to the memory budget of the
// model's compilation (MemoryBudget) as it grows, so that an experiment that cannot fit is refused
// with std::bad_alloc (answered "$memory_exhausted", the server serving on) before it takes the
// memory instead of after. It counts what the experiment holds (its series, the trajectories it
// stored and their points) and what its answer will take as text: every trajectory of every
// series, the empty ones included. The server makes the empty ones up as it writes them, but the
// client must hold the whole answer.
//
// The charge follows the high-water mark of that need: what a run that was not kept gave back is
// used again by the runs after it, not charged a second time.
//
//   SimulationCharge charge(job.budget);
//   charge.setRunsPerSeries(record.runs);   // before the experiment holds anything
//   charge.addSeries(series.label);        // std::bad_alloc when the answer cannot fit
//   charge.addStored(1, 2);                // a trajectory stored with two points

#include <cstdint>
#include <string>

#include "base/memory_info.h"

class SimulationCharge {
 public:
  // Charges `target`, which is not owned and may be null (nothing is charged then).
  explicit SimulationCharge(MemoryBudget* target = nullptr) : budget(target) {}

  // Each series will show `runs` trajectories in the answer. Throws std::bad_alloc when that does
  // not fit (the count is taken as it is, nothing is sized from it).
  void setRunsPerSeries(int64_t runs);
  // One series more, with its label. Throws std::bad_alloc when it does not fit.
  void addSeries(const std::string& label);
  // `trajectories` newly stored and `points` added to stored trajectories. Throws std::bad_alloc
  // when they do not fit.
  void addStored(uint64_t trajectories, uint64_t points);
  // Stored trajectories and points that were given back.
  void dropStored(uint64_t trajectories, uint64_t points);

 private:
  using Bytes = unsigned __int128;  // series x runs x bytes may pass 2^64

  // Charges the need above the high-water mark. Throws std::bad_alloc when it does not fit.
  void chargeGrowth();
  Bytes need() const;

  MemoryBudget* budget;
  uint64_t runsPerSeries = 0;
  uint64_t series = 0;
  uint64_t seriesBytes = 0;  // labels and records of the series, beside their trajectories
  uint64_t stored = 0;
  uint64_t points = 0;
  Bytes charged = 0;
};
