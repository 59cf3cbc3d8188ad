#pragma once
// MemoryInfo: the machine's memory figures from Linux's /proc/meminfo, all in KiB.
//
// The system-information answer prints the totals and the progress reports the free figures. A
// missing or unreadable file, or one that lacks any of the six lines read, gives a record of zeros;
// nothing is thrown.
//
//   MemoryInfo info;
//   readMemoryInfo(info);
//   out << info.physTotal << " KiB physical, " << info.swapFree << " KiB swap free";

#include <cstdint>

struct MemoryInfo {
  uint64_t physTotal = 0;  // MemTotal
  uint64_t physFree = 0;   // MemFree + Buffers
  uint64_t cached = 0;     // Cached
  uint64_t swapTotal = 0;  // SwapTotal
  uint64_t swapFree = 0;   // SwapFree
  uint64_t virtTotal = 0;  // physTotal + swapTotal
  uint64_t virtFree = 0;   // physFree + swapFree
};

// Fills the record from the meminfo file at path. The lines MemTotal, MemFree, Buffers, Cached,
// SwapTotal and SwapFree must come in this order (Linux lists them so); values in kB stand as they
// are, "B" is divided by 1024, "mB" and "gB" (any case) multiplied by 1024 and 1024^2.
void readMemoryInfo(MemoryInfo& info, const char* path = "/proc/meminfo");
