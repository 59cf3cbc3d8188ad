/*
 * Reports how an allocator's memory divides into live blocks, the current pool's rest and free
 * blocks. The figures come from walking the pool chain and every free list, so the cost grows with
 * the number of free blocks.
 */
#include "base/data_allocator.h"

#include "base/debug_print.h"
#include "base/file_stream_buffer.h"

namespace base {

namespace {

constexpr uint64_t kBytesPerWord = 8;

// "label: <bytes>B", and the readable size behind a tab once it passes a kilobyte.
void printFigure(std::ostream& out, const char* label, uint64_t bytes) {
  out << label << ": " << bytes << 'B';
  if (bytes > 1024) {
    out << "\t= ";
    base_printMemorySize(out, bytes);
  }
  out << '\n';
}

}  // namespace

std::ostream& DataAllocator::printStats(std::ostream& out) const {
  const uint64_t pools = poolCount();
  const uint64_t totalBytes = poolWords() * kBytesPerWord;
  const uint64_t restBytes = currentPoolRest() * kBytesPerWord;
  uint64_t freeBytes = 0;
  for (size_t k = 0; k < freeListArrayLength; ++k) freeBytes += k * freeBlocks(k) * kBytesPerWord;

  out << "DataAllocator stats: " << pools << " pools allocated\n";
  printFigure(out, "Total memory             ", totalBytes);
  // Live bytes are what remains: 32768 in total, less 32704 of rest and 32 on free lists, leaves
  // 32. Pool headers are not counted, but rounding to 64-bit words is.
  printFigure(out, "Memory allocated         ", totalBytes - restBytes - freeBytes);
  printFigure(out, "Available in current pool", restBytes);
  printFigure(out, "Deallocated available    ", freeBytes);
  out << "Details of deallocated memory:";
  for (size_t k = 0; k < freeListArrayLength; ++k) {
    const uint64_t listBytes = k * freeBlocks(k) * kBytesPerWord;
    // Empty lists are left out, as is list 0, whose size is zero.
    if (listBytes == 0) continue;
    out << " [" << k << "]=";
    base_printMemorySize(out, listBytes);
  }
  return out << '\n';
}

void DataAllocator::printStatsToFile(const DataAllocator& allocator, std::FILE* file) {
  io::writeToFile(file, [&](std::ostream& out) { allocator.printStats(out); });
}

}  // namespace base
