#include "server/progress_report.h"

void writeProgressReport(std::ostream& out, int64_t load, const MemoryInfo& memory,
                         const ProcessStat& process) {
  out << "progress\n"
      << load << ' ' << process.virtualSize << ' ' << process.residentSize << ' ' << memory.cached
      << ' ' << memory.physFree << ' ' << process.swapSize << ' ' << memory.swapFree << ' '
      << process.userTime << ' ' << process.systemTime << ' ' << process.timestamp << " .\n";
  out.flush();
}

void getSystemInfo(Session& session) {
  MemoryInfo memory;
  readMemoryInfo(memory);
  if (memory.virtTotal != 0) session.state.options.progress = true;
  session.out << "ok\n"
              << memory.virtTotal << ' ' << memory.physTotal << ' ' << memory.swapTotal << "\n.\n";
  session.out.flush();
}
