#pragma once
// MemoryInfo: the machine's memory figures from Linux's /proc/meminfo, all in KiB; MemoryBudget:
// the memory available when it was read, charged by what a computation is about to build.
//
// The system-information answer prints the totals, the progress reports the free figures and the
// compiler charges its budget. A missing or unreadable file, or one that lacks any of the six lines
// read, gives a record of zeros (and a budget that refuses nothing beyond its cap); nothing is
// thrown for it.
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

// The most bytes a budget grants, whatever the machine has: no limit (UINT64_MAX), unless a
// harness that serves thousands of inputs a second lowers it for the whole process (the cheap
// mode of the command-loop fuzz target), so that a model sized to fill the machine is refused in
// milliseconds instead of being built for seconds. Read by every budget when it is made.
uint64_t memoryBudgetCap();
void setMemoryBudgetCap(uint64_t bytes);

// Sets the cap to `bytes` while it lives and lifts it after: a harness or a test that grants what
// it serves less than the machine has.
class ScopedMemoryBudgetCap {
 public:
  explicit ScopedMemoryBudgetCap(uint64_t bytes) { setMemoryBudgetCap(bytes); }
  ~ScopedMemoryBudgetCap() { setMemoryBudgetCap(UINT64_MAX); }
  ScopedMemoryBudgetCap(const ScopedMemoryBudgetCap&) = delete;
  ScopedMemoryBudgetCap& operator=(const ScopedMemoryBudgetCap&) = delete;
};

// The memory the machine had available to a process when the budget was made (free and cached
// physical memory and free swap, read once from the meminfo file at path), charged by what a
// computation is about to build. A compilation charges what the input chooses the size of (array
// cells, edges of select labels, quantifier instances, processes of a set) before allocating it,
// so that the process answers an error instead of growing until the kernel ends it. Figures that
// cannot be read refuse nothing. A budget never grants more than memoryBudgetCap(), nor, under an
// address-space limit (`ulimit -v`), more than the address space the process had left below it.
//
//   MemoryBudget budget;
//   budget.charge(cells, kBytesPerCell);   // std::bad_alloc when they cannot fit
class MemoryBudget {
 public:
  explicit MemoryBudget(const char* path = "/proc/meminfo");
  // Charges `count` items of `bytesEach` bytes. Throws std::bad_alloc, charging nothing, when
  // they do not fit in what is left.
  void charge(uint64_t count, uint64_t bytesEach);
  // Throws std::bad_alloc when `count` items of `bytesEach` bytes do not fit in what is left;
  // charges nothing (for a whole that is charged in parts as it is built).
  void require(uint64_t count, uint64_t bytesEach) const;

 private:
  bool known;
  uint64_t bytesLeft;
};
