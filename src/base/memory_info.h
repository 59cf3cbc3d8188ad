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

// a * b, or UINT64_MAX when the product does not fit: the size of an expansion over several
// ranges.
constexpr uint64_t saturatingProduct(uint64_t a, uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// Throws std::bad_alloc when `count` items of `bytesEach` bytes cannot fit in the memory the
// machine has available to a process: free and cached physical memory and free swap, read from
// the meminfo file at path. Called before an expansion whose size the input chooses (array cells,
// edge selects, quantifier instances, process sets), so that the process answers an error instead
// of growing until the kernel ends it. Figures that cannot be read refuse nothing.
void requireMemoryFor(uint64_t count, uint64_t bytesEach, const char* path = "/proc/meminfo");
