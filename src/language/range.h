#pragma once
// A closed interval of 32-bit integers. Any interval with upper < lower is empty; the default one
// is (INT_MAX, INT_MIN), which joins with anything to that thing and intersects with anything to
// itself.
//
//   QELT::range_t r = QELT::range_t(0, 3) & QELT::range_t(5, 7);   // empty, bounds (5, 3)
//   QELT::range_t j = QELT::range_t() | QELT::range_t(2, 4);        // [2, 4]

#include <algorithm>
#include <climits>
#include <cstdint>

namespace QELT {

struct range_t {
  int32_t lower = INT_MAX;
  int32_t upper = INT_MIN;

  range_t() = default;
  explicit range_t(int v) : lower(v), upper(v) {}
  range_t(int l, int u) : lower(l), upper(u) {}

  bool operator==(const range_t& o) const { return lower == o.lower && upper == o.upper; }
  bool operator!=(const range_t& o) const { return !(*this == o); }

  range_t intersect(const range_t& o) const {
    return range_t(std::max(lower, o.lower), std::min(upper, o.upper));
  }
  range_t join(const range_t& o) const {
    return range_t(std::min(lower, o.lower), std::max(upper, o.upper));
  }
  range_t operator&(const range_t& o) const { return intersect(o); }
  range_t operator|(const range_t& o) const { return join(o); }

  bool contains(int32_t v) const { return lower <= v && v <= upper; }
  bool isEmpty() const { return upper < lower; }

  // Number of integers in the range. A width beyond INT32_MAX (only [INT_MIN, INT_MAX]-like ranges)
  // saturates at INT32_MAX rather than wrapping to a negative count.
  int32_t size() const {
    if (isEmpty()) return 0;
    const int64_t width = int64_t(upper) - int64_t(lower) + 1;
    return width > INT32_MAX ? INT32_MAX : int32_t(width);
  }
};

}  // namespace QELT
