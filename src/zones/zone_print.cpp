/*
 * Turns bounds, matrices, differences and constraint lists into text. The stream printers do the
 * formatting, and raw bounds all end up in printBoundText, so operator and value look the same
 * everywhere. The FILE variants wrap the matching stream printer in a lambda for io::writeToFile
 * and add no format of their own. The line prefix and the matrix format flag are process-wide
 * settings; the prefix shows up in matrix rows here, while the flag is only stored and returned.
 */
#include "zones/zone_print.h"

#include <vector>

#include "zones/dbm.h"

using dbm::raw_bound_t;

namespace {

const char* linePrefix = "";
bool matrixFormat = false;

constexpr const char* kRed = "\033[1;31m";
constexpr const char* kReset = "\033[0;0m";

// Operator and value of a raw bound without the "illegal" range of whole raw values.
std::ostream& printBoundText(std::ostream& out, raw_bound_t bound) {
  // The operator goes out before the value is classified, so the special values carry one too:
  // INT32_MIN prints as "<illegal". For finite bounds the raw form is twice the value, plus one
  // when weak: 11 is "<=5" and -4 is "<-2".
  out << (dbm_isWeak(bound) ? "<=" : "<");
  if (dbm_isInfinite(bound)) return out << "INF";
  if (dbm_rawToValue(bound) == VALUE_MINUS_INFINITY) return out << "-INF";
  // Just two raw values lie below this limit, -0x7fffffff and INT32_MIN.
  if (bound < -0x7ffffffe) return out << "illegal";
  return out << dbm_rawToValue(bound);
}

// Prints one side of a diff, marking entries of shown that differ from other. The comparison is on
// raw bounds, so "<3" and "<=3" count as different. Tabs stand between entries, not after each as
// in dbm_printMatrix, and the line prefix is not used.
void printDiffRows(std::ostream& out, const raw_bound_t* shown, const raw_bound_t* other,
                   uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      if (j > 0) out << '\t';
      const bool differs = shown[i * n + j] != other[i * n + j];
      if (differs) out << kRed;
      printBoundText(out, shown[i * n + j]);
      if (differs) out << kReset;
    }
    out << '\n';
  }
  out << '\n';
}

}  // namespace

// Only the pointer is kept. Mapping null to "" lets the row printer stream the prefix without a
// check.
void dbm_setLinePrefix(const char* prefix) { linePrefix = prefix != nullptr ? prefix : ""; }
const char* dbm_linePrefix() { return linePrefix; }
void dbm_setMatrixFormat(int on) { matrixFormat = on != 0; }
bool dbm_matrixFormat() { return matrixFormat; }

std::ostream& dbm_printRawBound(std::ostream& out, raw_bound_t bound) {
  return printBoundText(out, bound);
}

std::ostream& dbm_printBoundValue(std::ostream& out, int32_t value) {
  if (value == VALUE_INFINITY) return out << "INF";
  if (value == VALUE_MINUS_INFINITY) return out << "-INF";
  // Both infinities have returned by now, so what remains is either a finite value or out of
  // range, such as 0x40000000.
  if (value < -VALUE_INFINITY || value > VALUE_INFINITY) return out << "illegal";
  return out << value;
}

std::ostream& dbm_printConstraint(std::ostream& out, uint32_t i, uint32_t j, raw_bound_t bound) {
  out << 'x' << i << "-x" << j;
  return dbm_printRawBound(out, bound);
}

std::ostream& dbm_printMatrix(std::ostream& out, const raw_bound_t* dbm, uint32_t n) {
  // A null matrix or dimension 0 writes nothing at all, not even the prefix.
  if (dbm == nullptr || n == 0) return out;
  for (uint32_t i = 0; i < n; ++i) {
    out << linePrefix;
    for (uint32_t j = 0; j < n; ++j) dbm_printRawBound(out, dbm[i * n + j]) << '\t';
    out << "\\\n";
  }
  return out;
}

std::ostream& dbm_printDiff(std::ostream& out, const raw_bound_t* a, const raw_bound_t* b,
                            uint32_t n) {
  out << "DBM diff " << n << 'x' << n << ":\n";
  // Without this return, the two printDiffRows calls would each write an empty line; dimension 0
  // gets a single one.
  if (n == 0) return out << '\n';
  printDiffRows(out, a, b, n);
  printDiffRows(out, b, a, n);
  return out;
}

std::ostream& dbm_printClosureDiff(std::ostream& out, const raw_bound_t* dbm, uint32_t n) {
  // dbm_close works in place, so it runs on a copy and the caller's matrix stays as it was for the
  // comparison.
  std::vector<raw_bound_t> closed(dbm, dbm + size_t{n} * n);
  dbm_close(closed.data(), n);
  // A negative diagonal entry after closure means that the constraints contradict each other. The
  // warning ends in a space, not a newline, and the diff follows on the same line.
  if (dbm_hasNegativeDiagonal(closed.data(), n)) {
    out << kRed << "Warning: empty DBM!" << kReset << ' ';
  }
  return dbm_printDiff(out, dbm, closed.data(), n);
}

std::ostream& dbm_printRawBoundArray(std::ostream& out, const raw_bound_t* values, uint32_t count) {
  out << '[';
  for (uint32_t k = 0; k < count; ++k) {
    // The separator precedes each element but the first, so a count of 0 gives "[]".
    if (k > 0) out << ' ';
    dbm_printRawBound(out, values[k]);
  }
  return out << ']';
}

std::ostream& dbm_printBoundValueArray(std::ostream& out, const int32_t* values, uint32_t count) {
  out << '[';
  for (uint32_t k = 0; k < count; ++k) {
    if (k > 0) out << ' ';
    dbm_printBoundValue(out, values[k]);
  }
  return out << ']';
}

std::ostream& dbm_printConstraintList(std::ostream& out, const dbm::ClockConstraint* constraints,
                                      uint32_t count) {
  // Unlike the arrays, the list has no brackets, so a count of 0 writes nothing.
  for (uint32_t k = 0; k < count; ++k) {
    if (k > 0) out << ' ';
    out << '(' << constraints[k].i << ")-(" << constraints[k].j << ')';
    dbm_printRawBound(out, constraints[k].bound);
  }
  return out;
}

std::ostream& dbm_printMatrixChain(std::ostream& out, DbmMatrixRecord* first, uint32_t n) {
  out << "{\n";
  // One n applies to the whole chain, so each record must be followed by n * n entries. A null
  // first record gives just the two brace lines.
  for (DbmMatrixRecord* record = first; record != nullptr; record = record->next) {
    if (record != first) out << '\n';
    dbm_printMatrix(out, record->matrix(), n);
  }
  return out << "}\n";
}

std::ostream& dbm::dbm_t::print(std::ostream& out) const {
  // An empty zone writes nothing and returns before its matrix is asked for.
  if (isEmpty()) return out;
  return dbm_printMatrix(out, getMatrix(), getDimension());
}

void dbm_printRawBoundToFile(std::FILE* file, raw_bound_t bound) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printRawBound(out, bound); });
}
void dbm_printBoundValueToFile(std::FILE* file, int32_t value) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printBoundValue(out, value); });
}
void dbm_printMatrixToFile(std::FILE* file, const raw_bound_t* dbm, uint32_t n) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printMatrix(out, dbm, n); });
}
void dbm_printDiffToFile(std::FILE* file, const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printDiff(out, a, b, n); });
}
void dbm_printClosureDiffToFile(std::FILE* file, const raw_bound_t* dbm, uint32_t n) {
  // The colour escape codes are written whatever the destination, so they end up in a plain file
  // as well.
  io::writeToFile(file, [&](std::ostream& out) { dbm_printClosureDiff(out, dbm, n); });
}
void dbm_printRawBoundArrayToFile(std::FILE* file, const raw_bound_t* values, uint32_t count) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printRawBoundArray(out, values, count); });
}
void dbm_printBoundValueArrayToFile(std::FILE* file, const int32_t* values, uint32_t count) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printBoundValueArray(out, values, count); });
}
void dbm_printConstraintListToFile(std::FILE* file, const dbm::ClockConstraint* constraints,
                                   uint32_t count) {
  io::writeToFile(file,
                  [&](std::ostream& out) { dbm_printConstraintList(out, constraints, count); });
}
void dbm_printMatrixChainToFile(std::FILE* file, DbmMatrixRecord* first, uint32_t n) {
  io::writeToFile(file, [&](std::ostream& out) { dbm_printMatrixChain(out, first, n); });
}
