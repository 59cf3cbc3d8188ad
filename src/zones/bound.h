#pragma once
// Raw clock bounds: the value types every zone operation shares.
//
// A bound (c, <) or (c, <=) on a clock difference x_i - x_j is one signed 32-bit integer,
// (c << 1) | weak. A smaller raw value is a tighter bound: (c, <) < (c, <=) < (c + 1, <).
// RAW_INFINITY (and anything above 0x7ffffffd) means "no bound"; sums never take an infinite
// operand, every caller tests for infinity first.
//
//   dbm::raw_bound_t b = dbm_boundFromValue(3, true);   // x - y <= 3, raw 7
//   dbm_addRaw(b, dbm_boundFromValue(2, false));         // (5, <), raw 10
//   dbm_negateRaw(b);                                    // y - x < -3, raw -6
//   dbm::ClockConstraint c{1, 0, b};                     // x_1 <= 3

#include <compare>
#include <cstdint>

namespace dbm {

using raw_bound_t = int32_t;

// x_i - x_j bounded by `bound`; clock 0 is the reference clock, always 0. Ordered by i, then j,
// then the raw bound, so constraints can be kept in ordered sets.
struct ClockConstraint {
  int32_t i;
  int32_t j;
  raw_bound_t bound;

  friend auto operator<=>(const ClockConstraint&, const ClockConstraint&) = default;
};

// Result of comparing two zones; Superset | Subset == Equal.
enum Relation : int32_t { Different = 0, Superset = 1, Subset = 2, Equal = 3 };

}  // namespace dbm

inline constexpr dbm::raw_bound_t RAW_INFINITY = 0x7ffffffe;
// Largest finite raw bound: every raw value above it counts as infinite.
inline constexpr dbm::raw_bound_t RAW_FINITE_MAX = 0x7ffffffd;
inline constexpr dbm::raw_bound_t RAW_ZERO_WEAK = 1;
inline constexpr dbm::raw_bound_t RAW_ZERO_STRICT = 0;
inline constexpr int32_t VALUE_INFINITY = 0x3fffffff;
inline constexpr int32_t VALUE_MINUS_INFINITY = -0x3fffffff;

inline constexpr bool dbm_isInfinite(dbm::raw_bound_t b) { return b > RAW_FINITE_MAX; }
inline constexpr bool dbm_isWeak(dbm::raw_bound_t b) { return (b & 1) != 0; }
inline constexpr bool dbm_isStrict(dbm::raw_bound_t b) { return (b & 1) == 0; }

// Bound value with an arithmetic shift: raw -9, (-5, <=), gives -5.
inline constexpr int32_t dbm_rawToValue(dbm::raw_bound_t b) { return b >> 1; }

inline constexpr dbm::raw_bound_t dbm_boundFromValue(int32_t value, bool weak) {
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(value) << 1) | (weak ? 1 : 0);
}

// Sum of two finite bounds: values add, weak only if both are weak. Computed in unsigned
// arithmetic so that an out-of-contract operand wraps instead of being undefined.
inline constexpr dbm::raw_bound_t dbm_addRaw(dbm::raw_bound_t a, dbm::raw_bound_t b) {
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b) -
                                       static_cast<uint32_t>((a | b) & 1));
}

// The negated constraint: not (x_i - x_j < c) is x_j - x_i <= -c, and so on.
inline constexpr dbm::raw_bound_t dbm_negateRaw(dbm::raw_bound_t b) { return 1 - b; }

// Number of 32-bit words of a bit vector with one bit per clock of a dimension-n DBM.
inline constexpr uint32_t dbm_bitWords(uint32_t n) { return (n + 31) / 32; }

inline void dbm_setBit(uint32_t* bits, uint32_t k) { bits[k >> 5] |= 1u << (k & 31); }
inline bool dbm_testBit(const uint32_t* bits, uint32_t k) {
  return (bits[k >> 5] >> (k & 31)) & 1u;
}
