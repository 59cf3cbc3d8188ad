/*
 * Maps a symbolic state and one member of its zone to a bit index by chained hashes, and keeps the
 * bits packed in 32-bit words. An empty word vector is the only sign that no table exists, so
 * allocation and the check before each bit access both rest on it.
 */
#include "storage/bit_table.h"

#include <algorithm>

#include "base/hash.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"

void BitTable::setExponent(uint32_t value) {
  if (value == n) return;
  words.clear();
  words.shrink_to_fit();
  // At least 5, so that `n - 5` in `allocate` cannot wrap and the table has one word or more.
  n = std::clamp(value, 5u, 32u);
}

void BitTable::allocate() {
  if (words.empty()) words.assign(size_t{1} << (n - 5), 0);
}

void BitTable::zero() { std::fill(words.begin(), words.end(), 0); }

uint32_t BitTable::discreteHash(const SymbolicState& state) {
  const auto locations = static_cast<uint32_t>(
      hashBytes(state.locationVector(), state.getProcessCount() * sizeof(Location*), 0));
  const IntVector& integers = state.integerVector();
  return static_cast<uint32_t>(
      hashBytes(integers.cells, integers.count * sizeof(int32_t), locations));
}

uint32_t BitTable::indexOf(uint32_t discrete, const dbm::dbm_t& member) const {
  uint32_t h;
  if (member.isEmpty()) {
    h = static_cast<uint32_t>(member.word());
  } else {
    const size_t dim = member.getDimension();
    h = static_cast<uint32_t>(
        hashBytes(member.getMatrix(), dim * dim * sizeof(dbm::raw_bound_t), discrete));
  }
  return n == 32 ? h : h >> (32 - n);
}

void BitTable::check() const {
  if (words.empty()) throw Bug("Bit-state table used before prepare");
}

bool BitTable::test(uint32_t bit) const {
  check();
  return (words[bit / 32] >> (bit % 32) & 1u) != 0;
}

void BitTable::set(uint32_t bit) {
  check();
  // Bit 70, for example, is bit 6 of word 2.
  words[bit / 32] |= 1u << (bit % 32);
}
