#include "language/positions.h"

#include <ostream>
#include <stdexcept>

namespace QELT {

void Positions::add(uint32_t position, uint32_t offset, uint32_t line, const std::string& path) {
  if (!records.empty() && position < records.back().position) {
    throw std::logic_error("Positions must be monotonically increasing");
  }
  records.push_back(lineRecord{position, offset, line, path});
}

const lineRecord& Positions::find(uint32_t position) const {
  if (records.empty()) throw std::logic_error("No positions have been added");
  return lookup(position, 0, uint32_t(records.size()));
}

const lineRecord& Positions::lookup(uint32_t position, uint32_t first, uint32_t end) const {
  uint32_t lo = first;
  uint32_t hi = end;
  while (lo + 1 < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (position >= records[mid].position) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return records[lo];
}

namespace {

// Column of a position within its line. A position before its record (only possible before the
// first record, e.g. the unset range starting at 0) counts as column 0.
int64_t columnOf(int32_t position, const lineRecord& record) {
  const int64_t column = int64_t(uint32_t(position)) - int64_t(record.position);
  return column < 0 ? 0 : column;
}

}  // namespace

std::ostream& operator<<(std::ostream& o, const error_t& error) {
  o << error.message;
  if (!error.start.path.empty()) o << " in " << error.start.path;
  o << " at line " << error.start.line << " column " << columnOf(error.position.start, error.start)
    << " to line " << error.end.line << " column " << columnOf(error.position.end, error.end);
  return o;
}

}  // namespace QELT
