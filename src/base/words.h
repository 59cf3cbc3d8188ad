#pragma once
// Word utilities: small routines over caller-owned arrays of 32-bit words.
//
// The zone library and the state stores keep matrices of raw bounds, clock bit vectors, encoded
// zones and stored states as plain arrays of 32-bit words; these routines copy, fill, compare, sort
// and index them. Counts are always in 32-bit words. Every routine takes both unsigned words and
// signed raw bounds (the signed overloads treat the bits as unsigned). No routine keeps state.
//
//   int32_t m[9];
//   base_fillWords(m, 9, 1);                       // every bound "<= 0"
//   if (!base_equalWords(m, other, 9)) ...;
//   uint32_t index[64];
//   uint32_t active = base_bitsToIndexTable(clockBits, 2, index);  // rank of every set bit
//
// Also here: the two floating-point steps that move a strict limit just inside a real interval.

#include <cstddef>
#include <cstdint>

// Copies n words from src to dst; the ranges must not overlap.
void base_copyWords(uint32_t* dst, const uint32_t* src, size_t n);

// Writes value into n words; returns dst + n.
uint32_t* base_fillWords(uint32_t* dst, size_t n, uint32_t value);

// True when a and b are the same pointer (two nulls included) or all n words are equal; false
// when exactly one of them is null.
bool base_equalWords(const uint32_t* a, const uint32_t* b, size_t n);

// 0 when every word equals value (also for n = 0); otherwise the OR of (word XOR value).
uint32_t base_differsFromValue(const uint32_t* words, size_t n, uint32_t value);

// For every set bit b of the bit vector (bit b is bit b % 32 of word b / 32), writes
// table[b] = rank of b among the set bits (0 for the lowest). Entries of clear bits are left as
// they are. Returns the number of set bits. The table must have room for 32 * nWords entries.
uint32_t base_bitsToIndexTable(const uint32_t* bits, size_t nWords, uint32_t* table);

// Sorts n words ascending, in unsigned order, in place (quicksort with a middle pivot).
void base_sortWords(uint32_t* words, size_t n);

// The first of x + step, x + 2*step, x + 4*step, ... that is greater than x; an infinite (or NaN)
// x is returned unchanged. Throws std::invalid_argument unless step > 0.
double base_nextDoubleUp(double x, double step);

// The first of x - step, x - 2*step, ... that is less than x; as base_nextDoubleUp otherwise.
double base_nextDoubleDown(double x, double step);

// Signed overloads for raw bounds and other signed word arrays: same bits, same results.
inline void base_copyWords(int32_t* dst, const int32_t* src, size_t n) {
  base_copyWords(reinterpret_cast<uint32_t*>(dst), reinterpret_cast<const uint32_t*>(src), n);
}
inline int32_t* base_fillWords(int32_t* dst, size_t n, int32_t value) {
  base_fillWords(reinterpret_cast<uint32_t*>(dst), n, static_cast<uint32_t>(value));
  return dst + n;
}
inline bool base_equalWords(const int32_t* a, const int32_t* b, size_t n) {
  return base_equalWords(reinterpret_cast<const uint32_t*>(a), reinterpret_cast<const uint32_t*>(b),
                         n);
}
inline uint32_t base_differsFromValue(const int32_t* words, size_t n, int32_t value) {
  return base_differsFromValue(reinterpret_cast<const uint32_t*>(words), n,
                               static_cast<uint32_t>(value));
}
