#pragma once
// Job: the server's AbstractJob. It carries one query through ModelChecker::run and turns the
// search's ticks (one per explored or simulated state) into progress reports on the protocol
// output, about one per second of search.
//
// Invariant: the figures are sampled only when the ticks since the last sample pass the threshold,
// and the threshold adapts to the states of about one second, so a tick normally costs an
// increment and a comparison. `fail` refuses the request with a ProtocolError.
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

class Job : public AbstractJob {
 public:
  // Reports go to `progressStream`, which must outlive the job.
  Job(const PropertyHeader& header, const QELT::expression_t& propertyFormula,
      std::ostream& progressStream, ProgressSampler figureSampler = sampleSystemFigures);

  void resetLoadStatistic() override { loadEntry.reset(); }
  // Counts one state; samples the figures when the ticks since the last sample pass the
  // threshold, and reports when a whole second has passed since the last report.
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

  void sample();
  // Writes one report from the current samples and flushes.
  void writeProgress();
  // The load figure of the next report: 0 until the entry was found by an earlier report.
  int64_t currentLoad();

  std::optional<LoadEntry> loadEntry;
  int32_t ticksSinceSample = 0;
  int32_t threshold = 0;
  std::ostream& progressOut;
  ProgressSampler sampler;
};
