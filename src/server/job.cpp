#include "server/job.h"

#include <limits>
#include <utility>

#include "server/progress_report.h"
#include "server/protocol_error.h"

void sampleSystemFigures(MemoryInfo& memory, ProcessStat& process) {
  readMemoryInfo(memory);
  readProcessStat(process);
}

Job::Job(const PropertyHeader& header, const QELT::expression_t& propertyFormula,
         std::ostream& progressStream, ProgressSampler figureSampler)
    : AbstractJob(header, propertyFormula),
      progressOut(progressStream),
      sampler(std::move(figureSampler)) {}

void Job::tick() {
  if (ticksSinceSample <= threshold) {
    ++ticksSinceSample;
    return;
  }
  sample();
  const int64_t seconds = (static_cast<int64_t>(processSample.timestamp) - lastReport) / 1000;
  if (seconds > 0) {
    // The states of about one second pass before the next sample.
    threshold = static_cast<int32_t>(ticksSinceSample / seconds);
    writeProgress();
    lastReport = static_cast<int64_t>(processSample.timestamp);
  } else if (threshold <= std::numeric_limits<int32_t>::max() / 2) {
    // A threshold of 0 stays 0: every tick samples until a whole second has passed.
    threshold *= 2;
  }
  ticksSinceSample = 1;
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
