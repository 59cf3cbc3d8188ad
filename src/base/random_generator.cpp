#include "base/random_generator.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <exception>
#include <random>
#include <stdexcept>

namespace {

// Process-wide and unsynchronised, like everything in the single-threaded server.
uint32_t randomSeedCounter = 42;

// The finaliser of SplitMix64: every input bit reaches every output bit, so sources that differ
// in a few low bits (process ids, clock ticks) give seeds that differ throughout.
uint64_t mixBits(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t systemEntropy() {
  try {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void setRandomSeed(uint32_t seed) { randomSeedCounter = seed; }

uint32_t freshRandomSeed() {
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  uint64_t seed = mixBits(systemEntropy());
  seed = mixBits(seed ^ static_cast<uint64_t>(ticks));
  seed = mixBits(seed ^ static_cast<uint64_t>(getpid()));
  return static_cast<uint32_t>(seed ^ (seed >> 32));
}

namespace base::draw {

double exponential(uint32_t u, double rate) { return -std::log(1.0 - u / kTwoTo32) / rate; }

int32_t uniformInt(uint32_t u, int32_t a, int32_t b) {
  if (a > b) throw std::invalid_argument("uniformInt: empty range");
  const uint64_t width = static_cast<uint64_t>(static_cast<int64_t>(b) - a + 1);
  const uint64_t offset = (static_cast<uint64_t>(u) * width) >> 32;
  return static_cast<int32_t>(a + static_cast<int64_t>(offset));
}

}  // namespace base::draw

RandomGenerator::RandomGenerator(uint32_t seed)
    : engine(std::make_unique<base::MersenneTwister>(seed)) {}

RandomGenerator RandomGenerator::create() { return RandomGenerator(randomSeedCounter++); }
