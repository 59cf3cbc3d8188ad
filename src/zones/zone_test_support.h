#pragma once
// Test support for the zone tests: random zones, an independent closure, and exact membership of
// grid points, so that zone operations can be checked against brute force.
//
// Grid points are integer vectors in units of 1/scale (point[0], the reference clock, is 0).
// With integer constants and k clocks every non-empty zone has a point on the grid of multiples
// of 1/(k + 1) within [0, B + 1] per clock, B the largest bound of its closed form. Existential
// conditions along a line (a delay, a reset value) are decided exactly by `reachable`.

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "zones/bound.h"
#include "zones/dbm.h"

namespace zone_test {

using Matrix = std::vector<dbm::raw_bound_t>;
using Point = std::vector<int64_t>;

// Raw bounds "<= c" and "< c".
constexpr dbm::raw_bound_t le(int32_t c) { return dbm_boundFromValue(c, true); }
constexpr dbm::raw_bound_t lt(int32_t c) { return dbm_boundFromValue(c, false); }

// The closed matrix of all non-negative clock valuations.
inline Matrix initial(uint32_t n) {
  Matrix m(n * n);
  dbm_init(m.data(), n);
  return m;
}

inline dbm::raw_bound_t at(const Matrix& m, uint32_t n, uint32_t i, uint32_t j) {
  return m[i * n + j];
}

// x_i - x_j of the point (in units of 1/scale) satisfies raw bound b.
inline bool satisfies(int64_t difference, dbm::raw_bound_t b, int64_t scale) {
  if (dbm_isInfinite(b)) return true;
  const int64_t limit = int64_t{dbm_rawToValue(b)} * scale;
  return dbm_isWeak(b) ? difference <= limit : difference < limit;
}

// Membership by the constraints themselves; the matrix need not be closed.
inline bool contains(const dbm::raw_bound_t* d, uint32_t n, const Point& p, int64_t scale) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      if (!satisfies(p[i] - p[j], d[i * n + j], scale)) return false;
    }
  }
  return true;
}
inline bool contains(const Matrix& m, uint32_t n, const Point& p, int64_t scale) {
  return contains(m.data(), n, p, scale);
}

// Calls f on every point with p[0] = 0 and coordinates 0, step, 2 step, ..., up to `limit`
// (all in units of 1/scale).
inline void forEachPoint(uint32_t n, int64_t step, int64_t limit,
                         const std::function<void(const Point&)>& f) {
  Point p(n, 0);
  while (true) {
    f(p);
    uint32_t k = 1;
    while (k < n && p[k] + step > limit) p[k++] = 0;
    if (k >= n) return;
    p[k] += step;
  }
}

// Some t >= 0 puts p + t * direction into the zone (direction entries -1, 0 or 1, entry 0 zero):
// every constraint bounds t from one side, and the bounds must leave a non-empty interval.
inline bool reachable(const dbm::raw_bound_t* d, uint32_t n, const Point& p,
                      const std::vector<int>& direction, int64_t scale) {
  int64_t low = 0, high = INT64_MAX;
  bool lowStrict = false, highStrict = false;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      const dbm::raw_bound_t b = d[i * n + j];
      if (dbm_isInfinite(b)) continue;
      const int a = direction[i] - direction[j];
      const int64_t rest = int64_t{dbm_rawToValue(b)} * scale - (p[i] - p[j]);  // a t ≺ rest
      const bool strict = dbm_isStrict(b);
      if (a == 0) {
        if (strict ? rest <= 0 : rest < 0) return false;
      } else if (a == 1) {
        if (rest < high || (rest == high && strict)) high = rest, highStrict = strict;
      } else {
        if (-rest > low || (-rest == low && strict)) low = -rest, lowStrict = strict;
      }
    }
  }
  return low < high || (low == high && !lowStrict && !highStrict);
}
inline bool reachable(const std::vector<dbm::raw_bound_t>& m, uint32_t n, const Point& p,
                      const std::vector<int>& direction, int64_t scale) {
  return reachable(m.data(), n, p, direction, scale);
}

// Independent Floyd-Warshall with strictness over 64-bit sums; false when a negative cycle
// appears (the matrix is then left as computed).
inline bool floydWarshall(Matrix& m, uint32_t n) {
  auto sum = [](int64_t a, int64_t b) -> int64_t {
    const int64_t value = (a >> 1) + (b >> 1);
    return value * 2 + ((a & 1) & (b & 1));
  };
  for (uint32_t k = 0; k < n; ++k) {
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t j = 0; j < n; ++j) {
        const int64_t ik = m[i * n + k];
        const int64_t kj = m[k * n + j];
        if (dbm_isInfinite(static_cast<int32_t>(ik)) || dbm_isInfinite(static_cast<int32_t>(kj)))
          continue;
        const int64_t s = sum(ik, kj);
        if (s < m[i * n + j]) m[i * n + j] = static_cast<dbm::raw_bound_t>(s);
      }
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (m[i * n + i] < RAW_ZERO_WEAK) return false;
  }
  return true;
}

class RandomZones {
 public:
  explicit RandomZones(uint32_t seed) : rng(seed) {}

  int32_t uniform(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
  }
  bool coin() { return uniform(0, 1) == 1; }

  // A random constraint x_i - x_j ≺ c with |c| <= maxConstant (lower bounds are non-positive).
  dbm::ClockConstraint constraint(uint32_t n, int32_t maxConstant) {
    int32_t i = uniform(0, static_cast<int32_t>(n) - 1);
    int32_t j = uniform(0, static_cast<int32_t>(n) - 2);
    if (j >= i) ++j;
    int32_t c = uniform(-maxConstant, maxConstant);
    if (i == 0) c = -std::abs(c);
    if (j == 0) c = std::abs(c);
    return {i, j, dbm_boundFromValue(c, coin())};
  }

  std::vector<dbm::ClockConstraint> constraints(uint32_t n, int32_t maxConstant, uint32_t count) {
    std::vector<dbm::ClockConstraint> list;
    for (uint32_t c = 0; c < count; ++c) list.push_back(constraint(n, maxConstant));
    return list;
  }

  // A closed, non-empty zone built from a few random constraints.
  Matrix zone(uint32_t n, int32_t maxConstant) {
    while (true) {
      Matrix m(n * n);
      dbm_init(m.data(), n);
      const uint32_t count =
          n < 2 ? 0 : static_cast<uint32_t>(uniform(0, static_cast<int32_t>(2 * n)));
      bool ok = true;
      for (const dbm::ClockConstraint& c : constraints(n, maxConstant, count)) {
        ok = ok && dbm_constrainBound(m.data(), n, c.i, c.j, c.bound);
      }
      if (ok) return m;
    }
  }

 private:
  std::mt19937 rng;
};

}  // namespace zone_test
