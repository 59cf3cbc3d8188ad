/*
 * Seeds the 624-word state and rewrites it in place, one whole pass at a time. Seeding leaves the
 * index at the end, so the first draw regenerates before a word is handed out.
 */
#include "base/mersenne_twister.h"

namespace base {

namespace {

constexpr uint32_t kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfU;
constexpr uint32_t kUpperBit = 0x80000000U;
constexpr uint32_t kLowerBits = 0x7fffffffU;

uint32_t twist(uint32_t current, uint32_t following, uint32_t shifted) {
  const uint32_t y = (current & kUpperBit) | (following & kLowerBits);
  return shifted ^ (y >> 1) ^ ((y & 1U) != 0 ? kMatrix : 0U);
}

}  // namespace

void MersenneTwister::initialize(uint32_t seed) {
  state[0] = seed;
  for (uint32_t i = 1; i < kStateWords; ++i) {
    state[i] = 1812433253U * (state[i - 1] ^ (state[i - 1] >> 30)) + i;
  }
  index = kStateWords;
}

void MersenneTwister::regenerate() {
  // Ascending order matters: from i = 227 on, (i + 397) % 624 wraps to words this pass has already
  // rewritten.
  for (uint32_t i = 0; i < kStateWords; ++i) {
    const uint32_t following = state[(i + 1) % kStateWords];
    const uint32_t shifted = state[(i + kShift) % kStateWords];
    state[i] = twist(state[i], following, shifted);
  }
  index = 0;
}

}  // namespace base
