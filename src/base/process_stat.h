#pragma once
// ProcessStat: the server process's own sizes and times from Linux's /proc/self/stat.
//
// Sizes are in KiB, times in milliseconds. The clock-tick length and page size come from
// initProcessStatUnits(), which every job construction calls before the first reading. A file that
// cannot be opened leaves every field but the timestamp unchanged; nothing is thrown.
//
//   initProcessStatUnits();
//   ProcessStat stat;
//   readProcessStat(stat);
//   out << stat.residentSize << " KiB resident, " << stat.userTime << " ms user";

#include <cstdint>

struct ProcessStat {
  uint64_t virtualSize = 0;   // KiB: vsize (bytes) >> 10
  uint64_t residentSize = 0;  // KiB: (rss pages * page size) >> 10
  uint64_t swapSize = 0;      // KiB: (page size * (nswap + cnswap)) >> 10
  uint64_t userTime = 0;      // ms: ms per tick * (utime + cutime)
  uint64_t systemTime = 0;    // ms: ms per tick * (stime + cstime)
  uint64_t timestamp = 0;     // ms: wall clock at the reading
};

// Milliseconds per clock tick (1000 / ticks per second, integer division) and the page size in
// bytes. Process-wide; initialised from the system at start and again by initProcessStatUnits().
extern int32_t processStatMsPerTick;
extern int32_t processStatPageSize;

void initProcessStatUnits();

// Fills the record from the stat file at path; the timestamp is the wall clock of the call in
// every case. Fields are counted by blanks, so a command name with a blank would shift them (the
// server's own name has none).
void readProcessStat(ProcessStat& stat, const char* path = "/proc/self/stat");
