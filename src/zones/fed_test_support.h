#pragma once
// Test support for the federation tests: federations built from bound lists, their member
// matrices and texts, a structural invariant check and grid membership.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "zones/dbm.h"
#include "zones/fed.h"
#include "zones/zone_test_support.h"

namespace fed_test {

constexpr dbm::raw_bound_t le(int32_t c) { return dbm_boundFromValue(c, true); }
constexpr dbm::raw_bound_t lt(int32_t c) { return dbm_boundFromValue(c, false); }

class Names : public dbm::ClockAccessor {
 public:
  std::string getClockName(uint32_t clock) const override {
    static const char* const names[] = {"t0", "x", "y", "z", "w"};
    return clock < 5 ? names[clock] : "c" + std::to_string(clock);
  }
};

// The initial zone of dimension n narrowed by the constraints (which must leave it non-empty).
inline dbm::dbm_t zone(uint32_t n, std::initializer_list<dbm::ClockConstraint> cs) {
  dbm::dbm_t z(n);
  z.setInit();
  for (const dbm::ClockConstraint& c : cs) EXPECT_TRUE(z.constrainBound(c.i, c.j, c.bound));
  return z;
}

// One clock x in [lo, hi] with the given strictness of each end (hi < 0: unbounded).
inline dbm::dbm_t interval(int32_t lo, int32_t hi, bool loStrict = false, bool hiStrict = false) {
  dbm::dbm_t z(2);
  z.setInit();
  EXPECT_TRUE(z.constrainBound(0, 1, dbm_boundFromValue(-lo, !loStrict)));
  if (hi >= 0) {
    EXPECT_TRUE(z.constrainBound(1, 0, dbm_boundFromValue(hi, !hiStrict)));
  }
  return z;
}

// A federation listing the zones in the given order (no reduction).
inline dbm::fed_t fedOf(uint32_t n, const std::vector<dbm::dbm_t>& zones) {
  dbm::fed_t f(n);
  for (auto it = zones.rbegin(); it != zones.rend(); ++it) f.pushFront(*it);
  return f;
}

inline std::vector<const dbm::DbmBlock*> blocksOf(const dbm::fed_t& f) {
  std::vector<const dbm::DbmBlock*> blocks;
  for (const dbm::MemberNode* m = f.first(); m != dbm::fed_t::endMarker; m = m->next) {
    blocks.push_back(m->dbm.block());
  }
  return blocks;
}

inline std::vector<zone_test::Matrix> matricesOf(const dbm::fed_t& f) {
  std::vector<zone_test::Matrix> out;
  const uint32_t n = f.getDimension();
  for (const dbm::MemberNode* m = f.first(); m != nullptr; m = m->next) {
    out.emplace_back(m->dbm.getMatrix(), m->dbm.getMatrix() + n * n);
  }
  return out;
}

inline std::string text(const dbm::fed_t& f) { return f.toString(Names()); }

// Every member non-empty, closed and of the federation's dimension; the count is the length.
inline void expectWellFormed(const dbm::fed_t& f) {
  uint64_t count = 0;
  for (const dbm::MemberNode* m = f.first(); m != nullptr; m = m->next, ++count) {
    ASSERT_FALSE(m->dbm.isEmpty());
    ASSERT_EQ(m->dbm.getDimension(), f.getDimension());
    ASSERT_TRUE(dbm_isClosed(m->dbm.getMatrix(), f.getDimension()));
  }
  ASSERT_EQ(count, f.size());
}

inline bool contains(const dbm::fed_t& f, const zone_test::Point& p, int64_t scale) {
  for (const dbm::MemberNode* m = f.first(); m != nullptr; m = m->next) {
    if (zone_test::contains(m->dbm.getMatrix(), f.getDimension(), p, scale)) return true;
  }
  return false;
}

// The largest finite bound value (in absolute terms) of any member of the federations.
inline int32_t largestConstant(std::initializer_list<const dbm::fed_t*> feds) {
  int32_t largest = 0;
  for (const dbm::fed_t* f : feds) {
    const uint32_t n = f->getDimension();
    for (const dbm::MemberNode* m = f->first(); m != nullptr; m = m->next) {
      for (uint32_t k = 0; k < n * n; ++k) {
        const dbm::raw_bound_t b = m->dbm.getMatrix()[k];
        if (!dbm_isInfinite(b)) largest = std::max(largest, std::abs(dbm_rawToValue(b)));
      }
    }
  }
  return largest;
}

}  // namespace fed_test
