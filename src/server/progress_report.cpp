/*
 * Writes sampled figures as the text a client reads, and splits the system query into taking the
 * sample and answering for it, so the answer works with any figures.
 */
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
  answerSystemInfo(session, memory);
}

void answerSystemInfo(Session& session, const MemoryInfo& memory) {
  ServerState& state = session.state;
  // Asking again while the option is set keeps the model checker; a total of 0 changes neither,
  // though the answer is still sent.
  if (memory.virtTotal != 0 && !state.options.progress) {
    state.releaseCurrentModelChecker();
    state.options.progress = true;
  }
  session.out << "ok\n"
              << memory.virtTotal << ' ' << memory.physTotal << ' ' << memory.swapTotal << "\n.\n";
  session.out.flush();
}
