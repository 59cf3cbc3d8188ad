/*
 * Folds a byte string into 64 bits: seed and length start the state, each 8-byte word is mixed in,
 * then the tail, and a final shift-and-multiply round spreads the bits.
 */
#include "base/hash.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;

uint64_t loadLittleEndian64(const unsigned char* p) {
  uint64_t word;
  // Copying allows unaligned input, and the swap below gives big-endian machines the same hash
  // values.
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// The 1 to 7 trailing bytes, the first one least significant.
uint64_t loadTail(const unsigned char* p, size_t count) {
  uint64_t tail = 0;
  // Going from the last byte down leaves the first one lowest: 61 62 63 becomes 0x636261.
  for (size_t i = count; i > 0; --i) {
    tail = (tail << 8) | p[i - 1];
  }
  return tail;
}

}  // namespace

uint64_t hashBytes(const void* data, size_t length, uint32_t seed) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t h = static_cast<uint64_t>(seed) ^ (static_cast<uint64_t>(length) * kMultiplier);

  const size_t wholeWords = length / 8;
  for (size_t w = 0; w < wholeWords; ++w) {
    uint64_t k = loadLittleEndian64(bytes + 8 * w);
    k *= kMultiplier;
    k ^= k >> 47;
    h = (h * kMultiplier) ^ (k * kMultiplier);
  }

  const size_t rest = length % 8;
  if (rest != 0) {
    h = (h * kMultiplier) ^ loadTail(bytes + 8 * wholeWords, rest);
  }

  h ^= h >> 45;
  h *= kMultiplier;
  h ^= h >> 47;
  return h;
}
