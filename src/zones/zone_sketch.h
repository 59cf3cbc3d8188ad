#pragma once
// dbm::ZoneSketch: a 32-byte summary of a closed zone that refutes most inclusion tests without
// reading the zone itself.
//
// Lane t holds a coarse, order-preserving code of one off-diagonal entry of the closed matrix
// (the entries are taken at an even stride when there are more than 32; spare lanes are 0).
// Since a closed zone A lies within a closed zone B of the same dimension exactly when every
// entry of A is at most B's, and the code never reverses an order, A within B forces every lane
// of A to be at most B's. Two sketches with one lane larger and another smaller therefore belong
// to zones of which neither includes the other; any other outcome proves nothing.
//
//   dbm::ZoneSketch a = dbm_sketch(za, n), b = dbm_sketch(zb, n);
//   if (dbm_sketchesApart(a, b)) {
//     // dbm_relation(za, zb, n) is dbm::Different: no need to look at the matrices
//   }

#include <cstdint>

#include "zones/bound.h"

namespace dbm {

struct ZoneSketch {
  static constexpr uint32_t kLanes = 32;
  int8_t lanes[kLanes];
};

// Which matrix entry each lane of a sketch of dimension n codes; lanes from `count` on are 0.
struct SketchLayout {
  uint32_t dimension = 0;
  uint32_t count = 0;
  uint32_t positions[ZoneSketch::kLanes] = {};
};

}  // namespace dbm

// The code of one raw bound: exact for |b| < 64, then four steps per doubling up to +-126;
// infinity is 127. Never decreases as b grows.
int8_t dbm_sketchCode(dbm::raw_bound_t b);
dbm::SketchLayout dbm_sketchLayout(uint32_t n);
// The sketch of a closed, non-empty DBM of the layout's dimension.
dbm::ZoneSketch dbm_sketch(const dbm::raw_bound_t* dbm, const dbm::SketchLayout& layout);
// As above, working the layout out on the way.
dbm::ZoneSketch dbm_sketch(const dbm::raw_bound_t* dbm, uint32_t n);

// True when one lane of a is above b's and another below: the zones behind the two sketches
// (closed, of one dimension) are then Different.
inline bool dbm_sketchesApart(const dbm::ZoneSketch& a, const dbm::ZoneSketch& b) {
  // Branch-free over all lanes so that the compiler compares them as vectors.
  int8_t above = 0;
  int8_t below = 0;
  for (uint32_t t = 0; t < dbm::ZoneSketch::kLanes; ++t) {
    above |= static_cast<int8_t>(a.lanes[t] > b.lanes[t]);
    below |= static_cast<int8_t>(a.lanes[t] < b.lanes[t]);
  }
  return (above & below) != 0;
}
