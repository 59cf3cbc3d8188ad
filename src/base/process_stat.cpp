/*
 * Turns the text of a process stat file into sizes in KiB and times in milliseconds. A
 * forward-only reader walks the fields, so skips and reads must stay in field order; the raw ticks
 * and pages are then scaled by two process-wide units. The clock is read before the file is
 * opened, so the timestamp is stored even when the open fails.
 */
#include "base/process_stat.h"

#include <sys/time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {

int32_t systemMsPerTick() {
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<int32_t>(1000 / ticks) : 0;
}

int32_t systemPageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<int32_t>(size) : 0;
}

uint64_t wallClockMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_usec) / 1000;
}

// Reads blank-separated fields from a stat file.
class StatFields {
 public:
  explicit StatFields(std::FILE* statFile) : file(statFile) {}

  void skip(int count) {
    for (int i = 0; i < count; ++i) {
      skipBlanks();
      int c;
      while ((c = std::getc(file)) != EOF && c != ' ') {
      }
    }
  }

  // The next field (at most 63 characters) as a base-10 number; 0 when the file has ended.
  uint64_t read() {
    skipBlanks();
    char text[64];
    size_t length = 0;
    int c;
    // The length is tested first, so a full buffer stops without taking another character and
    // keeps room for the terminator.
    while (length < sizeof text - 1 && (c = std::getc(file)) != EOF) {
      if (c == ' ') break;
      text[length++] = static_cast<char>(c);
    }
    text[length] = '\0';
    return static_cast<uint64_t>(std::strtol(text, nullptr, 10));
  }

 private:
  void skipBlanks() {
    int c;
    while ((c = std::getc(file)) == ' ') {
    }
    // This character already belongs to the next field, so it goes back for the caller to read.
    if (c != EOF) std::ungetc(c, file);
  }

  std::FILE* file;
};

}  // namespace

int32_t processStatMsPerTick = systemMsPerTick();
int32_t processStatPageSize = systemPageSize();

void initProcessStatUnits() {
  processStatMsPerTick = systemMsPerTick();
  processStatPageSize = systemPageSize();
}

void readProcessStat(ProcessStat& stat, const char* path) {
  const uint64_t now = wallClockMs();
  if (std::FILE* file = std::fopen(path, "r")) {
    StatFields fields(file);
    // Passes fields 1 to 13, so the four reads take fields 14 to 17. Skipping 5 more leads to
    // vsize at field 23 and rss at 24, and skipping 11 leads to nswap at field 36.
    fields.skip(13);
    const uint64_t utime = fields.read();
    const uint64_t stime = fields.read();
    const uint64_t cutime = fields.read();
    const uint64_t cstime = fields.read();
    fields.skip(5);
    const uint64_t vsize = fields.read();
    const uint64_t rss = fields.read();
    fields.skip(11);
    const uint64_t nswap = fields.read();
    const uint64_t cnswap = fields.read();
    std::fclose(file);

    const auto msPerTick = static_cast<uint64_t>(processStatMsPerTick);
    const auto pageSize = static_cast<uint64_t>(processStatPageSize);
    stat.virtualSize = vsize >> 10;
    stat.residentSize = (rss * pageSize) >> 10;
    stat.swapSize = (pageSize * (nswap + cnswap)) >> 10;
    stat.userTime = msPerTick * (utime + cutime);
    stat.systemTime = msPerTick * (stime + cstime);
  }
  stat.timestamp = now;
}
