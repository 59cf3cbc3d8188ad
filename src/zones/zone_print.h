#pragma once
// Debugging printers of raw bounds, matrices, matrix differences and constraint lists, to an
// output stream or to a FILE stream (through io::FileStreamBuffer). The forms are fixed: a raw
// bound prints as its operator and value ("<=3", "<INF"), a matrix row by row after the line
// prefix, entries followed by a tab, each row ending "\\\n".
//
//   dbm_printRawBound(std::cout, RAW_INFINITY);        // <INF
//   dbm_printConstraint(std::cout, 1, 2, 11);          // x1-x2<=5
//   dbm_printMatrixToFile(stderr, d, 3);

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "base/file_stream_buffer.h"
#include "zones/bound.h"
#include "zones/dbm_handle.h"

// The text printed at the start of every matrix row (and by the federation printer); a null
// argument restores the empty text. The text must outlive its use.
void dbm_setLinePrefix(const char* prefix);
const char* dbm_linePrefix();
// Selects the bracketed matrix form of the federation printer (nonzero: on).
void dbm_setMatrixFormat(int on);
bool dbm_matrixFormat();

std::ostream& dbm_printRawBound(std::ostream& out, dbm::raw_bound_t bound);
std::ostream& dbm_printBoundValue(std::ostream& out, int32_t value);
std::ostream& dbm_printConstraint(std::ostream& out, uint32_t i, uint32_t j,
                                  dbm::raw_bound_t bound);
std::ostream& dbm_printMatrix(std::ostream& out, const dbm::raw_bound_t* dbm, uint32_t n);
// Both matrices, entries that differ from the other one in bold red.
std::ostream& dbm_printDiff(std::ostream& out, const dbm::raw_bound_t* a, const dbm::raw_bound_t* b,
                            uint32_t n);
// The matrix against its own closure, with a warning when the closure is empty.
std::ostream& dbm_printClosureDiff(std::ostream& out, const dbm::raw_bound_t* dbm, uint32_t n);
std::ostream& dbm_printRawBoundArray(std::ostream& out, const dbm::raw_bound_t* values,
                                     uint32_t count);
std::ostream& dbm_printBoundValueArray(std::ostream& out, const int32_t* values, uint32_t count);
std::ostream& dbm_printConstraintList(std::ostream& out, const dbm::ClockConstraint* constraints,
                                      uint32_t count);
// A chain of records, each a next pointer followed by an n x n matrix.
struct DbmMatrixRecord {
  DbmMatrixRecord* next;
  dbm::raw_bound_t* matrix() { return reinterpret_cast<dbm::raw_bound_t*>(this + 1); }
};
std::ostream& dbm_printMatrixChain(std::ostream& out, DbmMatrixRecord* first, uint32_t n);

void dbm_printRawBoundToFile(std::FILE* file, dbm::raw_bound_t bound);
void dbm_printBoundValueToFile(std::FILE* file, int32_t value);
void dbm_printMatrixToFile(std::FILE* file, const dbm::raw_bound_t* dbm, uint32_t n);
void dbm_printDiffToFile(std::FILE* file, const dbm::raw_bound_t* a, const dbm::raw_bound_t* b,
                         uint32_t n);
void dbm_printClosureDiffToFile(std::FILE* file, const dbm::raw_bound_t* dbm, uint32_t n);
void dbm_printRawBoundArrayToFile(std::FILE* file, const dbm::raw_bound_t* values, uint32_t count);
void dbm_printBoundValueArrayToFile(std::FILE* file, const int32_t* values, uint32_t count);
void dbm_printConstraintListToFile(std::FILE* file, const dbm::ClockConstraint* constraints,
                                   uint32_t count);
void dbm_printMatrixChainToFile(std::FILE* file, DbmMatrixRecord* first, uint32_t n);
