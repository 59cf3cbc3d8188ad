#pragma once
// Debug printers of word arrays, bit vectors and bit matrices, the memory-size printer, the
// progress spinner and a few bit-vector generators. Output forms are fixed; every printer has a
// ...ToFile counterpart that writes to a FILE stream through io::FileStreamBuffer and flushes it.
//
//   base_printIntArray(std::cerr, values, 3);     // (3)[ 1 2 3 ]
//   base_printMemorySize(std::cerr, 1048576);     // 1.0MB
//   base_printBitSet(std::cerr, &bits, 1);        // (1){ 0 5 }

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>

std::ostream& base_printIntArray(std::ostream& out, const int32_t* values, size_t n);
std::ostream& base_printPointerArray(std::ostream& out, const void* const* pointers, size_t n);
// The positions of the set bits, ascending.
std::ostream& base_printBitSet(std::ostream& out, const uint32_t* bits, size_t words);
// Both arrays on two lines, entries that differ in bold red.
std::ostream& base_printIntArraysDiff(std::ostream& out, const int32_t* a, const int32_t* b,
                                      size_t n);
// Each word as 32 characters '0' or '1', least significant bit first, nibbles coloured.
std::ostream& base_printBitString(std::ostream& out, const uint32_t* words, size_t n);
std::ostream& base_printWordBits(std::ostream& out, uint32_t word);
// The bits of a, those that differ from b in red.
std::ostream& base_printWordDiff(std::ostream& out, uint32_t a, uint32_t b);
std::ostream& base_printWordsDiff(std::ostream& out, const uint32_t* a, const uint32_t* b,
                                  size_t n);
// n lines of n digits, bit (i, j) = bit i * n + j; each line is flushed.
std::ostream& base_printBitMatrix(std::ostream& out, const uint32_t* bits, size_t n);
// "999B", "1.0kB", "1.5MB", ...: a number, one digit after the point (truncated) and the unit.
// Beyond the terabytes the unit is left out and the stream is set bad.
std::ostream& base_printMemorySize(std::ostream& out, uint64_t bytes);

void base_printIntArrayToFile(std::FILE* file, const int32_t* values, size_t n);
void base_printPointerArrayToFile(std::FILE* file, const void* const* pointers, size_t n);
void base_printBitSetToFile(std::FILE* file, const uint32_t* bits, size_t words);
void base_printIntArraysDiffToFile(std::FILE* file, const int32_t* a, const int32_t* b, size_t n);
void base_printBitStringToFile(std::FILE* file, const uint32_t* words, size_t n);
void base_printWordBitsToFile(std::FILE* file, uint32_t word);
void base_printWordDiffToFile(std::FILE* file, uint32_t a, uint32_t b);
void base_printWordsDiffToFile(std::FILE* file, const uint32_t* a, const uint32_t* b, size_t n);
void base_printBitMatrixToFile(std::FILE* file, const uint32_t* bits, size_t n);
void base_printMemorySizeToFile(std::FILE* file, uint64_t bytes);

// Draws the next character of "|/-\" and a backspace on a terminal that can take it; nothing on
// a dumb terminal, a pipe or a file.
void progressSpinner(std::FILE* file);

// The last components of a path for messages: the last two, or the last three when the one
// before the last begins with `prefix`; the whole path when it has no more components.
const char* base_pathSuffix(const char* path, const char* prefix);

// Fills the words with rand().
void base_randomWords(uint32_t* words, size_t n);
// Fills n words with exactly k set bits (fewer only when n * 32 < k): each word is mask | rand(),
// trimmed from its top bit down once the count would pass k.
void base_randomBitsWithCount(uint32_t* words, size_t n, uint32_t k, uint32_t mask);
// Clears the set bits at or above `position` and sets as many clear bits below it, highest
// first; returns how many found no place (position / 32 when the position lies beyond the
// vector).
uint32_t base_moveBitsBelow(uint32_t* words, size_t n, uint32_t position);
// The table numbers the set bits 0, 1, 2, ... in order and there are exactly n of them.
bool base_checkIndexTable(const uint32_t* bits, size_t words, const uint32_t* table, size_t n);
