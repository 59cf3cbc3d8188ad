#pragma once
// BitTable: the 2^n-bit table of the bit-state lists, with the hash that picks a zone member's bit.
//
// A member's bit is the top n bits of a 32-bit hash chained over the state's location pointers
// (seed 0), its integer variables (seed: the location hash) and the member's matrix (seed: the
// integer hash); a member that is the empty zone of its dimension has no matrix and its handle
// word stands in for the last hash. The table exists only between `allocate` and a change of
// size; collisions make the lists skip states they never saw.
//
//   BitTable table;                 // n = 27
//   table.setExponent(20);          // frees the table; the next allocate makes 2^15 words
//   table.allocate();
//   uint32_t bit = table.indexOf(BitTable::discreteHash(*state), member);
//   if (!table.test(bit)) table.set(bit);

#include <cstdint>
#include <vector>

#include "zones/dbm_handle.h"

class SymbolicState;

class BitTable {
 public:
  static constexpr uint32_t kDefaultExponent = 27;

  // When the value differs from the exponent, frees the table and takes the value, raised to at
  // least 5 and (a size the hash cannot address) lowered to at most 32.
  void setExponent(uint32_t value);
  uint32_t exponent() const { return n; }
  // 2^(n - 5) zero words, unless a table exists.
  void allocate();
  bool allocated() const { return !words.empty(); }
  void zero();

  // The hash of the state's discrete part that seeds the member hashes.
  static uint32_t discreteHash(const SymbolicState& state);
  uint32_t indexOf(uint32_t discrete, const dbm::dbm_t& member) const;
  // Both throw Bug when no table is allocated.
  bool test(uint32_t bit) const;
  void set(uint32_t bit);

 private:
  void check() const;

  uint32_t n = kDefaultExponent;
  std::vector<uint32_t> words;
};
