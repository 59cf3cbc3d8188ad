// Read-only questions about raw DBMs: inclusion, relation, intersection, point membership and
// the canonical-form tests, plus the entry-wise convex union.
#include <cstdint>
#include <cstring>

#include "zones/dbm.h"

using dbm::raw_bound_t;

void dbm_convexUnion(raw_bound_t* destination, const raw_bound_t* source, uint32_t n) {
  // Also keeps n * n - 1 from wrapping to a huge count when n is 0.
  if (n < 2) return;
  const uint32_t last = n * n - 1;  // entries (0, 0) and (n-1, n-1) are left alone
  for (uint32_t k = 1; k < last; ++k) {
    // RAW_INFINITY exceeds every finite bound, so a bound absent from either zone is absent from
    // the result.
    if (source[k] > destination[k]) destination[k] = source[k];
  }
}

namespace {

// True when no entry in [from, last) has a[k] < b[k].
bool noEntryBelow(const raw_bound_t* a, const raw_bound_t* b, uint32_t from, uint32_t last) {
  for (uint32_t k = from; k < last; ++k) {
    if (a[k] < b[k]) return false;
  }
  return true;
}

constexpr uint32_t kBelow = 1;  // some a[k] < b[k]
constexpr uint32_t kAbove = 2;  // some a[k] > b[k]

// Which of kBelow and kAbove occur among the entries in [from, last). Four lanes at a time,
// with a look at the answer after every 32 entries: a comparison of two zones that turn out
// different stops there.
uint32_t orderSigns(const raw_bound_t* a, const raw_bound_t* b, uint32_t from, uint32_t last) {
  using Lanes = int32_t __attribute__((vector_size(16)));
  // kLook must stay a multiple of kWidth so that a full block ends exactly at its stop.
  constexpr uint32_t kWidth = 4;
  constexpr uint32_t kLook = 32;
  Lanes below = {0, 0, 0, 0};
  Lanes above = {0, 0, 0, 0};
  uint32_t k = from;
  auto signs = [&] {
    // Each 16-byte accumulator is viewed as two 64-bit halves, so one OR per accumulator tells
    // whether any lane was ever set.
    uint64_t halves[4];
    std::memcpy(halves, &below, sizeof below);
    std::memcpy(halves + 2, &above, sizeof above);
    return ((halves[0] | halves[1]) != 0 ? kBelow : 0) |
           ((halves[2] | halves[3]) != 0 ? kAbove : 0);
  };
  // For n = 4 the range is 1 to 14: vector steps start at 1, 5 and 9, and the scalar loop below
  // takes 13 and 14. The condition guarantees at least one step per round, so k always advances.
  while (k + kWidth <= last) {
    const uint32_t stop = k + kLook <= last ? k + kLook : last;
    for (; k + kWidth <= stop; k += kWidth) {
      Lanes va, vb;
      // Copied with memcpy because the range starts at entry 1, so the address need not be 16-byte
      // aligned.
      std::memcpy(&va, a + k, sizeof va);
      std::memcpy(&vb, b + k, sizeof vb);
      // A vector comparison gives all ones in each lane where it holds, and OR keeps that result
      // across steps.
      below |= va < vb;
      above |= va > vb;
    }
    if (signs() == (kBelow | kAbove)) return kBelow | kAbove;
  }
  // Needed even when no vector step ran, as for n = 2, where only entries 1 and 2 are compared.
  uint32_t found = signs();
  for (; k < last; ++k) found |= (a[k] < b[k] ? kBelow : 0) | (a[k] > b[k] ? kAbove : 0);
  return found;
}

}  // namespace

// Smaller entries mean a smaller zone: if a has x <= 3 and b has x <= 5 with all else equal, only
// kBelow occurs and a is the Subset. Both zones should be closed and non-empty, because entry (0,
// 0), where an empty result is marked, is not compared.
dbm::Relation dbm_relation(const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  if (n < 2 || a == b) return dbm::Equal;
  switch (orderSigns(a, b, 1, n * n - 1)) {
    case 0: return dbm::Equal;
    case kBelow: return dbm::Subset;
    case kAbove: return dbm::Superset;
    default: return dbm::Different;
  }
}

bool dbm_isSubsetEq(const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  if (n <= 1 || a == b) return true;
  // The arguments are swapped on purpose: a lies within b when no entry of b is below that of a.
  return noEntryBelow(b, a, 1, n * n - 1);
}

bool dbm_haveIntersection(const raw_bound_t* a, const raw_bound_t* b, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t j = 0; j < i; ++j) {
      const raw_bound_t aij = a[i * n + j];
      const raw_bound_t bij = b[i * n + j];
      // With j < i, these two tests pair each bound of one zone with the opposite bound of the
      // other, in both directions. For a with x <= 3, raw 7, and b with x > 3, raw -6, the
      // negation is -6 and the zones are disjoint.
      if (!dbm_isInfinite(aij) && b[j * n + i] <= dbm_negateRaw(aij)) return false;
      if (!dbm_isInfinite(bij) && a[j * n + i] <= dbm_negateRaw(bij)) return false;
    }
  }
  return true;
}

bool dbm_hasZero(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t k = 1; k < n; ++k) {
    // Raw 1 is x_k >= 0, while raw 0 is x_k > 0 and excludes the origin. Row 0 suffices for a
    // closed non-empty DBM, since closure then keeps every other entry at or above RAW_ZERO_WEAK.
    if (dbm[k] <= 0) return false;
  }
  return true;
}

bool dbm_isUnbounded(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {
    if (!dbm_isInfinite(dbm[i * n])) return false;
  }
  return true;
}

bool dbm_isClosed(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    for (uint32_t i = 0; i < n; ++i) {
      const raw_bound_t ik = dbm[i * n + k];
      if (dbm_isInfinite(ik)) continue;
      for (uint32_t j = 0; j < n; ++j) {
        const raw_bound_t kj = dbm[k * n + j];
        if (!dbm_isInfinite(kj) && dbm_addRaw(ik, kj) < dbm[i * n + j]) return false;
      }
    }
  }
  return true;
}

bool dbm_isValid(const raw_bound_t* dbm, uint32_t n) {
  if (!dbm_isClosed(dbm, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // The diagonal needs its own test: a strict zero, raw 0, added to itself stays 0 and can pass
    // the closure check. The row 0 test requires every clock to be non-negative.
    if (dbm[i * n + i] < RAW_ZERO_WEAK || dbm[i] > RAW_ZERO_WEAK) return false;
  }
  return true;
}

bool dbm_isDiagonalWithinZero(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Negative entries pass as well; together with a false dbm_hasNegativeDiagonal this means the
    // diagonal is exactly RAW_ZERO_WEAK.
    if (dbm[i * n + i] > RAW_ZERO_WEAK) return false;
  }
  return true;
}

bool dbm_hasNegativeDiagonal(const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (dbm[i * n + i] < RAW_ZERO_WEAK) return true;
  }
  return false;
}

bool dbm_containsIntPoint(const int32_t* point, const raw_bound_t* dbm, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      // This is the raw form of (point[i] - point[j], <=), in 64 bits so it cannot overflow. A
      // difference of 3 gives 7, which (3, <=), raw 7, admits and (3, <), raw 6, rejects. Infinite
      // entries need no separate test while differences stay below VALUE_INFINITY.
      const int64_t weakDifference = 2 * (int64_t{point[i]} - point[j]) + 1;
      if (dbm[i * n + j] < weakDifference) return false;
    }
  }
  return true;
}

bool dbm_containsRealPoint(const double* point, const raw_bound_t* dbm, uint32_t n) {
  constexpr double kTolerance = 1e-14;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      const raw_bound_t b = dbm[i * n + j];
      if (dbm_isInfinite(b)) continue;
      const double limit = point[j] + static_cast<double>(dbm_rawToValue(b));
      // The tolerance is absolute. From 64 upwards neighbouring doubles lie more than 1e-14 apart,
      // so there it no longer widens or narrows a bound beyond exact equality.
      const bool fails =
          dbm_isWeak(b) ? point[i] - limit >= kTolerance : limit - point[i] <= kTolerance;
      if (fails) return false;
    }
  }
  return true;
}

// Takes a plain integer so that values outside the enum can be named too. The strings are literals
// and must not be freed.
const char* dbm_relationName(int32_t relation) {
  switch (relation) {
    case dbm::Different: return "Different";
    case dbm::Superset: return "Superset";
    case dbm::Subset: return "Subset";
    case dbm::Equal: return "Equal";
    default: return "Error";
  }
}
