#include "base/random_generator.h"

#include <cmath>
#include <stdexcept>

namespace {

// Process-wide and unsynchronised, like everything in the single-threaded server.
uint32_t randomSeedCounter = 42;

}  // namespace

void setRandomSeed(uint32_t seed) { randomSeedCounter = seed; }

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
