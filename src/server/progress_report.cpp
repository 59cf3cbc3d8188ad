#include "server/progress_report.h"

void writeProgressReport(std::ostream& out, int64_t load, const MemoryInfo& memory,
                         const ProcessStat& process) {
  out << "progress\n"
      << load << ' ' << process.virtualSize << ' ' << process.residentSize << ' ' << memory.cached
      << ' ' << memory.physFree << ' ' << process.swapSize << ' ' << memory.swapFree << ' '
      << process.userTime << ' ' << process.systemTime << ' ' << process.timestamp << " .\n";
  out.flush();
}
