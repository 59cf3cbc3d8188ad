#pragma once
// A source range: start and end offsets into the running count of characters over every text parsed
// for one system. The unset range is (0, INT_MAX), which every default-constructed position holds.
//
//   QELT::position_t p(10, 14);
//   assert(QELT::position_t().isUnset());

#include <climits>
#include <cstdint>

namespace QELT {

struct position_t {
  int32_t start = 0;
  int32_t end = INT_MAX;

  position_t() = default;
  position_t(int32_t s, int32_t e) : start(s), end(e) {}

  bool isUnset() const { return start == 0 && end == INT_MAX; }
  bool operator==(const position_t&) const = default;
};

}  // namespace QELT
