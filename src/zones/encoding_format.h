#pragma once
// Layout of encoded DBMs, shared by the encoder and the readers. Internal to the zone library.

#include <cstdint>

#include "zones/bound.h"

namespace dbm::encoding {

inline constexpr uint32_t kValues16 = 1u << 16;
inline constexpr uint32_t kCouples = 1u << 17;
inline constexpr uint32_t kMinGraph = 1u << 18;
inline constexpr uint32_t kWidthShift = 19;
inline constexpr uint32_t kLongCount = 1u << 21;
inline constexpr uint32_t kCountShift = 22;
inline constexpr uint32_t kMaxShortCount = 1023;
// The initial zone's encoding (type 6, count 0) without its dimension.
inline constexpr uint32_t kInitialZone = kMinGraph | kCouples;
// 16-bit storage of RAW_INFINITY in copy encodings.
inline constexpr uint16_t kInfinity16 = 32766;
inline constexpr int32_t kMaxMagnitude16 = 32765;

enum Type : uint32_t {
  kCopy32 = 0,
  kCopy16 = 1,
  kMinGraphBits32 = 4,
  kMinGraphBits16 = 5,
  kMinGraphCouples32 = 6,
  kMinGraphCouples16 = 7,
};

inline uint32_t typeOf(uint32_t header) { return (header >> 16) & 7; }
inline uint32_t dimensionOf(uint32_t header) { return header & 0xffff; }
inline uint32_t coupleIndexBits(uint32_t header) { return 4u << ((header >> kWidthShift) & 3); }
inline uint32_t countOf(const uint32_t* encoded) {
  return (encoded[0] & kLongCount) ? encoded[1] : encoded[0] >> kCountShift;
}
inline uint32_t headerWords(uint32_t header) { return (header & kLongCount) ? 2 : 1; }
inline uint32_t copyValueCount(uint32_t n) { return n * (n - 1); }
inline uint32_t valueWords(uint32_t count, bool values16) {
  return values16 ? (count + 1) / 2 : count;
}
inline uint32_t bitMatrixWords(uint32_t n) { return (n * n + 31) / 32; }
inline uint32_t coupleWords(uint32_t count, uint32_t indexBits) {
  return static_cast<uint32_t>((uint64_t{count} * 2 * indexBits + 31) / 32);
}

// Value number m of a value area (32-bit words, or 16-bit halves with the first in the low half).
inline int32_t storedValue(const uint32_t* values, uint32_t m, bool values16) {
  if (!values16) return static_cast<int32_t>(values[m]);
  return static_cast<int16_t>(values[m >> 1] >> ((m & 1) * 16));
}
// A copy value: in 16 bits, kInfinity16 stands for RAW_INFINITY.
inline raw_bound_t copyValue(const uint32_t* values, uint32_t m, bool values16) {
  const int32_t v = storedValue(values, m, values16);
  return values16 && v == kInfinity16 ? RAW_INFINITY : v;
}
// Position (i, j) of couple m.
inline void couplePosition(const uint32_t* couples, uint32_t m, uint32_t indexBits, uint32_t& i,
                           uint32_t& j) {
  const uint32_t coupleBits = 2 * indexBits;
  const uint32_t offset = m * coupleBits;
  const uint32_t word = couples[offset / 32] >> (offset % 32);
  const uint32_t mask = indexBits == 16 ? 0xffffu : (1u << indexBits) - 1;
  i = word & mask;
  j = (word >> indexBits) & mask;
}

// What the reader was doing when it met a corrupt encoding; picks the fatal line.
enum class Operation { kCompare, kRead, kTest, kRelation };

// Writes the fatal line for a corrupt encoding to standard error and exits with status 2.
[[noreturn]] void failInvalidEncoding(Operation operation);

// The type of a readable encoding; types 2 and 3 end the process.
inline uint32_t checkedType(uint32_t header, Operation operation) {
  const uint32_t type = typeOf(header);
  if (type == 2 || type == 3) failInvalidEncoding(operation);
  return type;
}

}  // namespace dbm::encoding
