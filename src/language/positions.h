#pragma once
// Source positions and diagnostics of a parsed model.
//
// Every node carries a range of offsets into one running count of characters over all texts parsed
// for a system. The front ends register a lineRecord wherever a text or a line begins; Positions
// keeps them in non-decreasing position order and maps an offset back to the last record at or
// before it. An error_t stores the records of both ends of its range, so it prints as path, line
// and column:
//
//   QELT::Positions table;
//   table.add(0, 0, 1, "/nta/declaration");
//   table.add(12, 12, 2, "/nta/declaration");
//   table.find(15).line;   // 2

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "language/position.h"

namespace QELT {

struct lineRecord {
  uint32_t position = 0;  // running position at which the line or text begins
  uint32_t offset = 0;    // passed by the front end; kept and printed only
  uint32_t line = 0;
  std::string path;  // empty for plain text, else the path of the XML element
};

class Positions {
 public:
  // Throws std::logic_error "Positions must be monotonically increasing" when `position` lies below
  // the last record's; the table is then unchanged.
  void add(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);
  // The last record at or before `position` (the first record for a position before it). Throws
  // std::logic_error "No positions have been added" on an empty table.
  const lineRecord& find(uint32_t position) const;
  // The search step of find over the records [first, end); precondition: first < end <= size.
  const lineRecord& lookup(uint32_t position, uint32_t first, uint32_t end) const;

  size_t size() const { return records.size(); }

 private:
  std::vector<lineRecord> records;
};

struct error_t {
  lineRecord start;
  lineRecord end;
  position_t position;
  std::string message;
};

// "<message>[ in <path>] at line L column C to line L column C".
std::ostream& operator<<(std::ostream& o, const error_t& error);

}  // namespace QELT
