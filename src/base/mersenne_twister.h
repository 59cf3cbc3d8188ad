#pragma once
// base::MersenneTwister: the MT19937 engine of Matsumoto and Nishimura, 32-bit outputs.
//
// Standard initialisation from one 32-bit seed (init_genrand) and standard tempering, so a seed
// gives the published stream: seed 5489 starts 3499211612, 581869302, ... The state is regenerated
// in one pass every 624 outputs; nothing is allocated.
//
//   base::MersenneTwister mt(42);
//   uint32_t u = mt.next();

#include <array>
#include <cstdint>

namespace base {

class MersenneTwister {
 public:
  static constexpr uint32_t kStateWords = 624;

  explicit MersenneTwister(uint32_t seed) { initialize(seed); }

  // Restarts the stream of the given seed.
  void seed(uint32_t seed) { initialize(seed); }

  uint32_t next() {
    if (index == kStateWords) regenerate();
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
  }

 private:
  void initialize(uint32_t seed);
  void regenerate();

  std::array<uint32_t, kStateWords> state;
  uint32_t index = kStateWords;
};

}  // namespace base
