/*
 * Checks the generator's streams against std::mt19937 and the draw formulas at chosen engine
 * outputs. The stream tests recover the raw engine output from a uniform01 draw, so a generator
 * can be compared word for word with a reference engine of the expected seed. The formula tests
 * call base::draw directly with values at the ends and the middle of the 32-bit range. Two
 * generators are created during static initialisation, because the starting seed shows only before
 * a test moves the process-wide counter.
 */
#include "base/random_generator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>

namespace {

// The engine output behind a uniform01 draw: u / 2^32 is exact in a double.
uint32_t nextOutput(RandomGenerator& generator) {
  // Dividing by 2^32 changes only the exponent, so multiplying back restores u exactly and the
  // cast drops no fraction.
  return static_cast<uint32_t>(generator.uniform01() * 4294967296.0);
}

// Taken at static initialisation, before any test can touch the seed counter.
RandomGenerator firstCreated = RandomGenerator::create();
// Objects of one source file are initialised in the order of their definitions, so this one gets
// the seed after that of firstCreated: 43 after 42.
RandomGenerator secondCreated = RandomGenerator::create();

TEST(MersenneTwister, MatchesTheStandardEngine) {
  for (uint32_t seed : {0U, 1U, 42U, 5489U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(seed);
    base::MersenneTwister engine(seed);
    std::mt19937 reference(seed);
    // Past two state regenerations.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(engine.next(), reference()) << "output " << i;
  }
  // The first output for seed 5489 is a known constant, so this check does not lean on the
  // library's engine.
  base::MersenneTwister published(5489);
  EXPECT_EQ(published.next(), 3499211612U);
}

TEST(RandomGenerator, UntouchedCounterStartsAt42) {
  EXPECT_EQ(nextOutput(firstCreated), std::mt19937(42)());
  EXPECT_EQ(nextOutput(secondCreated), std::mt19937(43)());
}

TEST(RandomGenerator, KthGeneratorAfterSetRandomSeed) {
  // The last start value crosses the wrap: its four generators get the seeds 0xFFFFFFFE,
  // 0xFFFFFFFF, 0 and 1.
  for (uint32_t t : {0U, 1000U, 0xFFFFFFFEU}) {
    SCOPED_TRACE(t);
    setRandomSeed(t);
    for (uint32_t k = 1; k <= 4; ++k) {
      RandomGenerator generator = RandomGenerator::create();
      std::mt19937 reference(t + k - 1);  // wraps past 2^32 - 1 to 0
      for (int i = 0; i < 3; ++i) EXPECT_EQ(nextOutput(generator), reference()) << "k " << k;
    }
  }
}

TEST(RandomGenerator, SeedRestartsTheStream) {
  RandomGenerator generator = RandomGenerator::create();
  generator.seed(7);
  std::mt19937 reference(7);
  EXPECT_EQ(nextOutput(generator), reference());
  EXPECT_EQ(nextOutput(generator), reference());
  // Two outputs are already consumed here, so a seed() that merely carried on with the stream
  // would give the third one and fail.
  generator.seed(7);
  EXPECT_EQ(nextOutput(generator), std::mt19937(7)());
}

TEST(RandomGenerator, EveryDrawTakesOneOutput) {
  setRandomSeed(2024);
  RandomGenerator generator = RandomGenerator::create();
  std::mt19937 reference(2024);
  // The reference advances once per draw. A draw that took no output or two would shift the
  // comparisons after it, whatever its own value.
  for (int round = 0; round < 200; ++round) {
    EXPECT_EQ(generator.uniform01(), base::draw::uniform01(reference()));
    EXPECT_EQ(generator.uniformRange(-3.0, 8.5), base::draw::uniformRange(reference(), -3.0, 8.5));
    EXPECT_EQ(generator.uniformUpTo(12.0), base::draw::uniformUpTo(reference(), 12.0));
    EXPECT_EQ(generator.exponential(0.5), base::draw::exponential(reference(), 0.5));
    EXPECT_EQ(generator.uniformIndex(9), base::draw::uniformIndex(reference(), 9));
    EXPECT_EQ(generator.uniformInt(-5, 5), base::draw::uniformInt(reference(), -5, 5));
  }
}

TEST(FreshRandomSeed, DiffersBetweenCalls) {
  // Sixteen seeds of 32 bits share a value by chance with a probability below 1e-7.
  std::set<uint32_t> seeds;
  for (int i = 0; i < 16; ++i) seeds.insert(freshRandomSeed());
  EXPECT_EQ(seeds.size(), 16U);
}

constexpr uint32_t kMax = 0xFFFFFFFFU;

TEST(RandomDraw, Uniform01Bounds) {
  EXPECT_EQ(base::draw::uniform01(0), 0.0);
  EXPECT_EQ(base::draw::uniform01(kMax), 4294967295.0 / 4294967296.0);
  EXPECT_LT(base::draw::uniform01(kMax), 1.0);
  EXPECT_EQ(base::draw::uniform01(0x80000000U), 0.5);
}

TEST(RandomDraw, UniformRangeFormula) {
  for (uint32_t u : {0U, 1U, 0x80000000U, kMax}) {
    SCOPED_TRACE(u);
    // With a == b the factor b - a is 0, so the result is exactly a for each u.
    EXPECT_EQ(base::draw::uniformRange(u, 2.5, 2.5), 2.5);
  }
  EXPECT_EQ(base::draw::uniformRange(0, -1.0, 1.0), -1.0);
  // For u = 2^31, e is 2147483647.5; 10 * e / 4294967295 is exactly 5.
  EXPECT_EQ(base::draw::uniformRange(0x80000000U, 0.0, 10.0), 5.0);
  EXPECT_LT(base::draw::uniformRange(kMax, 0.0, 1.0), 1.0);
  EXPECT_EQ(base::draw::uniformUpTo(0, 3.0), 0.0);
  EXPECT_EQ(base::draw::uniformUpTo(0x80000000U, 10.0), 5.0);

  // The scaled form is not the same double as the direct a + (b - a) * u / 2^32 for every u.
  std::mt19937 reference(3);
  int differences = 0;
  for (int i = 0; i < 10000; ++i) {
    const uint32_t u = reference();
    const double direct = 0.1 + (0.7 - 0.1) * (u / 4294967296.0);
    if (base::draw::uniformRange(u, 0.1, 0.7) != direct) ++differences;
  }
  EXPECT_GT(differences, 0);
}

TEST(RandomDraw, ExponentialSigns) {
  const double zero = base::draw::exponential(0, 2.0);
  EXPECT_EQ(zero, 0.0);
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(zero));
  EXPECT_GT(base::draw::exponential(1, 2.0), 0.0);
  // Here 1 - u / 2^32 is 2^-32, whose negated logarithm is 32 * log 2, about 22.18: the largest
  // draw at rate 1.
  EXPECT_DOUBLE_EQ(base::draw::exponential(kMax, 1.0), 32 * std::log(2.0));
  EXPECT_DOUBLE_EQ(base::draw::exponential(0x80000000U, 4.0), std::log(2.0) / 4.0);
}

TEST(RandomDraw, IntegerDrawBounds) {
  for (uint32_t u : {0U, 1U, 0x7FFFFFFFU, 0x80000000U, kMax}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(base::draw::uniformIndex(u, 0), 0U);
    EXPECT_EQ(base::draw::uniformInt(u, -7, -7), -7);
    // The width is 2, so (u * 2) >> 32 leaves just the top bit of u.
    EXPECT_EQ(base::draw::uniformInt(u, 0, 1), static_cast<int32_t>(u >> 31));
    EXPECT_EQ(base::draw::uniformIndex(u, kMax), u);
    EXPECT_EQ(base::draw::uniformInt(u, INT_MIN, INT_MAX),
              static_cast<int32_t>(INT_MIN + static_cast<int64_t>(u)));
  }
  EXPECT_EQ(base::draw::uniformIndex(kMax, 9), 9U);
  EXPECT_EQ(base::draw::uniformIndex(0, 9), 0U);
  EXPECT_EQ(base::draw::uniformInt(kMax, -3, 4), 4);
  EXPECT_EQ(base::draw::uniformInt(0, -3, 4), -3);
  // The width is 8: (2^31 * 8) >> 32 is 4, and -3 + 4 is 1.
  EXPECT_EQ(base::draw::uniformInt(0x80000000U, -3, 4), 1);
  EXPECT_THROW(base::draw::uniformInt(0, 2, 1), std::invalid_argument);
}

}  // namespace
