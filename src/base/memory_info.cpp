#include "base/memory_info.h"

#include <strings.h>
#include <sys/resource.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <new>

#include "base/process_stat.h"

namespace {

uint64_t processMemoryBudgetCap = UINT64_MAX;

constexpr int kNameCount = 6;
constexpr const char* kNames[kNameCount] = {"MemTotal", "MemFree",   "Buffers",
                                            "Cached",   "SwapTotal", "SwapFree"};

// Index of the first name from `from` on that equals the key, or kNameCount.
int matchName(const char* key, size_t keyLength, int from) {
  for (int i = from; i < kNameCount; ++i) {
    if (std::strlen(kNames[i]) == keyLength && std::strncmp(kNames[i], key, keyLength) == 0) {
      return i;
    }
  }
  return kNameCount;
}

uint64_t scaleByUnit(uint64_t value, const char* unit, size_t unitLength) {
  auto is = [&](const char* name) {
    return std::strlen(name) == unitLength && strncasecmp(unit, name, unitLength) == 0;
  };
  if (is("b")) return value >> 10;
  if (is("mb")) return value * 1024;
  if (is("gb")) return value * 1048576;
  return value;
}

// Reads the value after the ':' of a line: the first run of digits, scaled by the unit that
// follows it up to the end of the line. False when the value has no digit.
bool parseValue(const char* text, uint64_t& value) {
  while (*text != '\0' && !std::isdigit(static_cast<unsigned char>(*text))) ++text;
  if (*text == '\0') return false;
  char* end = nullptr;
  const unsigned long long number = std::strtoull(text, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  const size_t unitLength = std::strcspn(end, "\n");
  value = scaleByUnit(number, end, unitLength);
  return true;
}

void store(MemoryInfo& info, int name, uint64_t value) {
  switch (name) {
    case 0: info.physTotal = value; break;
    case 1: info.physFree = value; break;
    case 2: info.physFree += value; break;
    case 3: info.cached = value; break;
    case 4: info.swapTotal = value; break;
    case 5: info.swapFree = value; break;
  }
}

// Reads the six lines in order; false when the file ends before six were found. The search for a
// line starts at the name after the number found so far, so a name listed out of order is stored
// but leaves an earlier one unfound.
bool readLines(std::FILE* file, MemoryInfo& info) {
  char line[256];
  int found = 0;
  while (found < kNameCount && std::fgets(line, sizeof line, file) != nullptr) {
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr) continue;
    const int name = matchName(line, static_cast<size_t>(colon - line), found);
    uint64_t value = 0;
    if (name == kNameCount || !parseValue(colon + 1, value)) continue;
    store(info, name, value);
    ++found;
  }
  return found == kNameCount;
}

// The bytes the process may still map under its address-space limit: the limit less its present
// size; UINT64_MAX without a limit.
uint64_t addressSpaceLeft() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  ProcessStat stat;
  readProcessStat(stat);
  const uint64_t used = saturatingProduct(stat.virtualSize, 1024);
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

void readMemoryInfo(MemoryInfo& info, const char* path) {
  MemoryInfo read;
  bool complete = false;
  if (std::FILE* file = std::fopen(path, "r")) {
    complete = readLines(file, read);
    std::fclose(file);
  }
  if (!complete) {
    info = MemoryInfo{};
    return;
  }
  read.virtTotal = read.physTotal + read.swapTotal;
  read.virtFree = read.physFree + read.swapFree;
  info = read;
}

uint64_t memoryBudgetCap() { return processMemoryBudgetCap; }

void setMemoryBudgetCap(uint64_t bytes) { processMemoryBudgetCap = bytes; }

MemoryBudget::MemoryBudget(const char* path) {
  MemoryInfo info;
  readMemoryInfo(info, path);
  const uint64_t availableKiB = info.physFree + info.cached + info.swapFree;
  const uint64_t cap = std::min(memoryBudgetCap(), addressSpaceLeft());
  known = availableKiB != 0 || cap != UINT64_MAX;
  bytesLeft = availableKiB != 0 ? std::min(saturatingProduct(availableKiB, 1024), cap) : cap;
}

void MemoryBudget::require(uint64_t count, uint64_t bytesEach) const {
  // In 128 bits: a count chosen by the input may be anything up to 2^64 - 1.
  using Wide = unsigned __int128;
  if (known && Wide(count) * bytesEach > bytesLeft) throw std::bad_alloc();
}

void MemoryBudget::charge(uint64_t count, uint64_t bytesEach) {
  require(count, bytesEach);
  if (known) bytesLeft -= count * bytesEach;  // no wrap: it fits in bytesLeft
}
