#pragma once
// Job: the server's AbstractJob. It carries one query through ModelChecker::run and turns the
// search's ticks (one per explored or simulated state) into progress reports on the protocol
// output, about one per second of search.
//
// Invariant: a tick normally costs a decrement and a comparison. Every so many ticks it reads a
// cheap steady clock, and the stride adapts so that the clock is read a few dozen times a second
// whatever a state costs; the operating system's figures are read only for a report, when a whole
// second has passed since the last one. `fail` refuses the request with a ProtocolError.
//
//   ObjectRef<Job> job(new Job({property.line, property.number, property.kind},
//                              property.formula, session.out));
//   checker->run(*job);          // the search calls job->tick() once per state
//   job->resetLoadStatistic();   // the next report looks "Load" up again

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "base/memory_info.h"
#include "base/process_stat.h"
#include "checker/abstract_job.h"
#include "storage/statistics.h"

// Reads the machine's memory figures and the process's figures, the wall-clock time of the sample
// included (ProcessStat::timestamp, in milliseconds).
using ProgressSampler = std::function<void(MemoryInfo&, ProcessStat&)>;

// The operating system's figures: readMemoryInfo and readProcessStat.
void sampleSystemFigures(MemoryInfo& memory, ProcessStat& process);

// Milliseconds on a clock that never goes back; only differences are meaningful.
using ProgressClock = std::function<uint64_t()>;

// std::chrono::steady_clock in milliseconds.
uint64_t steadyClockMilliseconds();

class Job : public AbstractJob {
 public:
  // Reports go to `progressStream`, which must outlive the job.
  Job(const PropertyHeader& header, const QELT::expression_t& propertyFormula,
      std::ostream& progressStream, ProgressSampler figureSampler = sampleSystemFigures,
      ProgressClock progressClock = steadyClockMilliseconds);

  void resetLoadStatistic() override { loadEntry.reset(); }
  // Counts one state. The first report of a run comes at its second tick, the next ones at the
  // first clock reading a whole second or more after the last report.
  void tick() override;
  // Throws ProtocolError with `message` as its text.
  [[noreturn]] void fail(const std::string& message) override;

  // Samples the figures now and writes a report, whatever the time of the last one; the time of
  // the last report is left as it was.
  void sampleAndReport();

 private:
  // The entry of the "Load" statistic as the collector listed it when it was looked up.
  struct LoadEntry {
    int32_t id;
    StatisticsProvider* provider;  // not owned; null when the entry has none
  };

  // Makes the clock readings about kClockReadingMs apart from the time the last stride took.
  void adaptStride(uint64_t now);
  void sample();
  // Writes one report from the current samples and flushes.
  void writeProgress();
  // The load figure of the next report: 0 until the entry was found by an earlier report.
  int64_t currentLoad();

  std::optional<LoadEntry> loadEntry;
  // Ticks until the clock is read next, and the ticks between two readings.
  int64_t ticksToClockReading = 2;
  int64_t clockStride = 1;
  std::optional<uint64_t> lastClockReading;
  // The steady-clock time of the last report of the run; none before the first.
  std::optional<uint64_t> lastReportClock;
  std::ostream& progressOut;
  ProgressSampler sampler;
  ProgressClock clock;
};
