#pragma once
// The progress report that a running query writes about once a second: the line "progress", then
// ten figures on one line closed by " .": the search's load, the process's virtual and resident
// sizes, the machine's cached and free physical memory, the process's swap, the machine's free
// swap, the process's user and system time and the wall-clock time of the sample.
//
//   MemoryInfo memory; readMemoryInfo(memory);
//   ProcessStat process; readProcessStat(process);
//   writeProgressReport(std::cout, load, memory, process);   // flushes

#include <cstdint>
#include <ostream>

#include "base/memory_info.h"
#include "base/process_stat.h"
#include "server/server_state.h"

// Writes one report from the given samples and flushes the stream. Sizes are in KiB, times in
// milliseconds; `load` is 0 while the search's load figure is not known.
void writeProgressReport(std::ostream& out, int64_t load, const MemoryInfo& memory,
                         const ProcessStat& process);

// The handler of "getSystemInfo": "ok", then the machine's virtual, physical and swap totals
// (KiB) on one line, and a line ".". Readable figures switch progress reports on for good.
void getSystemInfo(Session& session);

// The answer of "getSystemInfo" for the given figures. A virtual total other than 0 sets the
// progress option; when that changes it, the current model checker is dropped, since only a model
// checker built with the option set lets its searches report.
void answerSystemInfo(Session& session, const MemoryInfo& memory);
