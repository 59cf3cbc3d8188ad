#include "server/job.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "server/progress_report.h"
#include "server/protocol_error.h"

namespace {

// The clock is read about this often; while states cost about the same, a report comes at most
// a few such periods after its second.
constexpr uint64_t kClockReadingMs = 10;
// Readings further apart than this shrink the stride at once: the states became slower.
constexpr uint64_t kSlowReadingMs = 4 * kClockReadingMs;
// Bounds how late the first reading after a sudden slow-down can come: this many slow states.
constexpr int64_t kMaxClockStride = 4096;
constexpr uint64_t kReportIntervalMs = 1000;

}  // namespace

void sampleSystemFigures(MemoryInfo& memory, ProcessStat& process) {
  readMemoryInfo(memory);
  readProcessStat(process);
}

uint64_t steadyClockMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

Job::Job(const PropertyHeader& header, const QELT::expression_t& propertyFormula,
         std::ostream& progressStream, ProgressSampler figureSampler, ProgressClock progressClock)
    : AbstractJob(header, propertyFormula),
      progressOut(progressStream),
      sampler(std::move(figureSampler)),
      clock(std::move(progressClock)) {}

// Reading the figures from /proc costs tens of microseconds, far more than a state may cost, so a
// steady clock read every few milliseconds decides when a report is due and the figures are read
// for the report alone.
void Job::tick() {
  if (--ticksToClockReading > 0) return;
  const uint64_t now = clock();
  adaptStride(now);
  ticksToClockReading = clockStride;
  if (lastReportClock && now - *lastReportClock < kReportIntervalMs) return;
  lastReportClock = now;
  sample();
  writeProgress();
  lastReport = static_cast<int64_t>(processSample.timestamp);
}

void Job::adaptStride(uint64_t now) {
  if (lastClockReading) {
    const uint64_t elapsed = now - *lastClockReading;
    if (elapsed < kClockReadingMs) {
      clockStride = std::min(clockStride * 2, kMaxClockStride);
    } else if (elapsed > kSlowReadingMs) {
      const auto scaled = static_cast<uint64_t>(clockStride) * kClockReadingMs / elapsed;
      clockStride = std::max<int64_t>(1, static_cast<int64_t>(scaled));
    }
  }
  lastClockReading = now;
}

void Job::fail(const std::string& message) { throw ProtocolError("%s", message.c_str()); }

void Job::sampleAndReport() {
  sample();
  writeProgress();
}

void Job::sample() { sampler(memorySample, processSample); }

void Job::writeProgress() {
  writeProgressReport(progressOut, currentLoad(), memorySample, processSample);
}

int64_t Job::currentLoad() {
  if (loadEntry) {
    return loadEntry->provider != nullptr ? loadEntry->provider->get(loadEntry->id) : 0;
  }
  // The job's collector is the DefaultStatisticsCollector it was built with.
  const auto* collector = dynamic_cast<const DefaultStatisticsCollector*>(statistics.get());
  if (collector == nullptr) return 0;
  if (const StatisticsDescriptor* load = collector->find("Load")) {
    loadEntry = LoadEntry{load->id, load->provider};
  }
  return 0;
}
