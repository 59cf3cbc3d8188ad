#include "zones/zone_sketch.h"

#include <bit>
#include <cstdlib>

namespace {

constexpr int32_t kExactLimit = 64;
constexpr int32_t kLargestCode = 126;
constexpr int8_t kInfinityCode = 127;

// The code of a magnitude a >= 64: a small float with the exponent above 6 and the three bits
// after the leading one, saturated at kLargestCode.
int32_t magnitudeCode(uint32_t a) {
  const int32_t exponent = std::bit_width(a) - 1;
  const auto mantissa = static_cast<int32_t>((a >> (exponent - 3)) & 7u);
  const int32_t code = kExactLimit + (exponent - 6) * 8 + mantissa;
  return code < kLargestCode ? code : kLargestCode;
}

}  // namespace

int8_t dbm_sketchCode(dbm::raw_bound_t b) {
  if (dbm_isInfinite(b)) return kInfinityCode;
  const uint32_t a = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  const int32_t code = a < kExactLimit ? static_cast<int32_t>(a) : magnitudeCode(a);
  return static_cast<int8_t>(b < 0 ? -code : code);
}

dbm::SketchLayout dbm_sketchLayout(uint32_t n) {
  dbm::SketchLayout layout;
  layout.dimension = n;
  if (n < 2) return layout;
  const uint64_t entries = uint64_t{n} * (n - 1);
  layout.count =
      static_cast<uint32_t>(entries < dbm::ZoneSketch::kLanes ? entries : dbm::ZoneSketch::kLanes);
  for (uint64_t t = 0; t < layout.count; ++t) {
    // Off-diagonal entry k sits in row k / (n - 1), at column k % (n - 1) skipping the diagonal.
    const uint64_t k = t * entries / layout.count;
    const uint64_t row = k / (n - 1);
    uint64_t column = k % (n - 1);
    if (column >= row) ++column;
    layout.positions[t] = static_cast<uint32_t>(row * n + column);
  }
  return layout;
}

dbm::ZoneSketch dbm_sketch(const dbm::raw_bound_t* dbm, const dbm::SketchLayout& layout) {
  dbm::ZoneSketch sketch{};
  for (uint32_t t = 0; t < layout.count; ++t) {
    sketch.lanes[t] = dbm_sketchCode(dbm[layout.positions[t]]);
  }
  return sketch;
}

dbm::ZoneSketch dbm_sketch(const dbm::raw_bound_t* dbm, uint32_t n) {
  return dbm_sketch(dbm, dbm_sketchLayout(n));
}
