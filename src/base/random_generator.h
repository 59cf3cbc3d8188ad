#pragma once
// RandomGenerator: the pseudo-random source of the stochastic parts of Korvel.
//
// A move-only handle that owns one MT19937 engine. Every draw takes exactly one 32-bit engine
// output u and maps it by a fixed formula (see base::draw), which simulation results follow bit for
// bit. Each RandomGenerator::create() seeds its engine with the process-wide seed counter and then
// increments it: after setRandomSeed(t), the k-th generator created produces the MT19937 stream of
// seed t + k - 1 (mod 2^32). Without setRandomSeed the counter starts at 42.
//
//   setRandomSeed(freshRandomSeed());   // once, at server start
//   RandomGenerator random = RandomGenerator::create();
//   double delay = lower + random.exponential(rate);
//   uint32_t pick = random.uniformIndex(candidates.size() - 1);

#include <cstdint>
#include <memory>

#include "base/mersenne_twister.h"

// Sets the seed counter from which the next generator is seeded.
void setRandomSeed(uint32_t seed);

// A seed that differs between processes, even between processes started at the same moment, and
// between calls: the system's entropy source (std::random_device) mixed with a high-resolution
// clock and the process id. Without an entropy source the clock and the process id remain.
uint32_t freshRandomSeed();

namespace base::draw {

// The draw formulas as functions of one engine output u. Doubles are IEEE, evaluated as written.
constexpr double kTwoTo32 = 4294967296.0;
constexpr double kTwoTo32Minus1 = 4294967295.0;

// u / 2^32, in [0, 1); at most 4294967295 / 4294967296.
inline double uniform01(uint32_t u) { return u / kTwoTo32; }

// a + ((b - a) * e) / (2^32 - 1) with e = (u / 2^32) * (2^32 - 1). Not the same double as
// a + (b - a) * u / 2^32; kept as written because simulations depend on it.
inline double uniformRange(uint32_t u, double a, double b) {
  const double e = (u / kTwoTo32) * kTwoTo32Minus1;
  return a + ((b - a) * e) / kTwoTo32Minus1;
}

// (x * e) / (2^32 - 1), e as in uniformRange.
inline double uniformUpTo(uint32_t u, double x) {
  const double e = (u / kTwoTo32) * kTwoTo32Minus1;
  return (x * e) / kTwoTo32Minus1;
}

// -log(1 - u / 2^32) / rate; -0.0 for u = 0, positive otherwise (for rate > 0).
double exponential(uint32_t u, double rate);

// (u * (n + 1)) >> 32 with a 64-bit product: in [0, n]. For n = 2^32 - 1 the width 2^32 is taken
// in 64 bits and the result is u itself.
inline uint32_t uniformIndex(uint32_t u, uint32_t n) {
  return static_cast<uint32_t>((static_cast<uint64_t>(u) * (static_cast<uint64_t>(n) + 1)) >> 32);
}

// a + ((u * (b - a + 1)) >> 32) with a 64-bit product: in [a, b]. The width is taken in 64 bits,
// so the full 32-bit range (width 2^32) works too. Requires a <= b.
int32_t uniformInt(uint32_t u, int32_t a, int32_t b);

}  // namespace base::draw

class RandomGenerator {
 public:
  // A new generator seeded with the current seed counter, which then goes up by one.
  static RandomGenerator create();

  RandomGenerator(RandomGenerator&&) noexcept = default;
  RandomGenerator& operator=(RandomGenerator&&) noexcept = default;
  ~RandomGenerator() = default;

  // Frees the engine. Nothing may be drawn from the handle afterwards.
  void destroy() { engine.reset(); }

  // Restarts the stream of the given seed.
  void seed(uint32_t seed) { engine->seed(seed); }

  double uniform01() { return base::draw::uniform01(engine->next()); }
  double uniformRange(double a, double b) { return base::draw::uniformRange(engine->next(), a, b); }
  double uniformUpTo(double x) { return base::draw::uniformUpTo(engine->next(), x); }
  // The rate must be positive.
  double exponential(double rate) { return base::draw::exponential(engine->next(), rate); }
  uint32_t uniformIndex(uint32_t n) { return base::draw::uniformIndex(engine->next(), n); }
  // Throws std::invalid_argument when a > b.
  int32_t uniformInt(int32_t a, int32_t b) { return base::draw::uniformInt(engine->next(), a, b); }

 private:
  explicit RandomGenerator(uint32_t seed);

  std::unique_ptr<base::MersenneTwister> engine;
};
