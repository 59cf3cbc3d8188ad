#pragma once
// Test support for the store tests: random integer vectors in chosen value ranges, location
// pointers at chosen record indices, and the hash a caller would give a vector.

#include <cstdint>
#include <random>
#include <vector>

#include "base/hash.h"
#include "model/location.h"

namespace storage_test {

inline uint32_t hashOf(const std::vector<int32_t>& v) {
  return static_cast<uint32_t>(hashBytes(v.data(), v.size() * sizeof(int32_t), 0));
}

// Pointers into a location table are only subtracted from the base and added back by the stores,
// never followed, so a table of any size can be stood in for by addresses alone.
class FakeLocationTable {
 public:
  Location* base() { return reinterpret_cast<Location*>(kBase); }
  Location* at(uint32_t index) {
    return reinterpret_cast<Location*>(kBase + uintptr_t{index} * sizeof(Location));
  }
  std::vector<Location*> pointers(const std::vector<uint32_t>& indices) {
    std::vector<Location*> result;
    for (uint32_t i : indices) result.push_back(at(i));
    return result;
  }

 private:
  static constexpr uintptr_t kBase = uintptr_t{1} << 40;
};

inline uint32_t hashOf(const std::vector<Location*>& v) {
  return static_cast<uint32_t>(hashBytes(v.data(), v.size() * sizeof(Location*), 0));
}

class RandomVectors {
 public:
  explicit RandomVectors(uint32_t seed) : rng(seed) {}

  uint32_t uniform(uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(rng);
  }

  // A vector of the given length whose values fit a signed field of `bits` bits (bits 1 to 32).
  std::vector<int32_t> integers(uint32_t length, uint32_t bits) {
    const int64_t high = (int64_t{1} << (bits - 1)) - 1;
    std::uniform_int_distribution<int64_t> value(-high - 1, high);
    std::vector<int32_t> v(length);
    for (int32_t& x : v) x = static_cast<int32_t>(value(rng));
    return v;
  }

  // Record indices: increasing by small steps when `stepwise`, else anywhere below `limit`.
  std::vector<uint32_t> indices(uint32_t length, uint32_t limit, bool stepwise) {
    std::vector<uint32_t> v(length);
    uint32_t current = uniform(0, limit / 2);
    for (uint32_t& x : v) {
      if (stepwise) {
        current += uniform(0, 3);
        x = current;
      } else {
        x = uniform(0, limit);
      }
    }
    return v;
  }

  // A mask of ceil(n / 32) words selecting each position with probability about `percent`.
  std::vector<uint32_t> mask(uint32_t n, uint32_t percent) {
    std::vector<uint32_t> words((n + 31) / 32, 0);
    for (uint32_t i = 0; i < n; ++i) {
      if (uniform(0, 99) < percent) words[i / 32] |= 1u << (i % 32);
    }
    return words;
  }

 private:
  std::mt19937 rng;
};

}  // namespace storage_test
