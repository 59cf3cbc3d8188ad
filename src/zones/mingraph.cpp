/*
 * Finds which entries of a closed DBM are enough to rebuild it and marks them in a bit matrix.
 * Clocks are first grouped into classes; entries between representatives are then tested against
 * paths through a third one, and each larger class adds a cycle. Cleaning and restoring edit row 0
 * of the result and keep the count in step with the bits. They read the DBM again, so it must be
 * the one that was analyzed.
 */
#include "zones/mingraph.h"

#include <alloca.h>

#include "base/words.h"

using dbm::raw_bound_t;

namespace {

constexpr uint32_t kEndOfClass = UINT32_MAX;

inline void setBit(uint32_t* bits, uint32_t n, uint32_t i, uint32_t j) {
  dbm_setBit(bits, i * n + j);
}
inline bool testBit(const uint32_t* bits, uint32_t n, uint32_t i, uint32_t j) {
  return dbm_testBit(bits, i * n + j);
}
// Sets the bit and tells whether it was clear.
inline bool addBit(uint32_t* bits, uint32_t n, uint32_t i, uint32_t j) {
  if (testBit(bits, n, i, j)) return false;
  setBit(bits, n, i, j);
  return true;
}

// Clocks with a fixed difference form a class. `next` chains each class in increasing order
// (kEndOfClass ends it); `reps` lists the representatives (smallest members) in increasing
// order. Both arrays have room for n entries; returns the number of representatives.
uint32_t findClasses(const raw_bound_t* dbm, uint32_t n, uint32_t* next, uint32_t* reps) {
  for (uint32_t k = 0; k < n; ++k) next[k] = 0;  // 0: not in a class yet (0 never follows)
  uint32_t repCount = 0;
  // With x = y + 1 over clocks 0, 1 and 2, clock 0 stands alone and reps becomes {0, 1}, while
  // next[1] is 2 and next[2] ends the class. Comparing j with k alone is enough, since fixed
  // differences carry over from member to member.
  for (uint32_t k = 0; k < n; ++k) {
    if (next[k] != 0) continue;
    reps[repCount++] = k;
    uint32_t last = k;
    for (uint32_t j = k + 1; j < n; ++j) {
      if (next[j] != 0) continue;
      const raw_bound_t kj = dbm[k * n + j];
      const raw_bound_t jk = dbm[j * n + k];
      if (dbm_isInfinite(kj) || dbm_isInfinite(jk)) continue;
      if (dbm_rawToValue(kj) + dbm_rawToValue(jk) != 0) continue;
      next[last] = j;
      last = j;
      next[j] = kEndOfClass;  // provisional end; also marks j as taken
    }
    next[last] = kEndOfClass;
  }
  return repCount;
}

// Some representative m other than s and t gives a path s -> m -> t as tight as D[s][t].
bool impliedByThird(const raw_bound_t* dbm, uint32_t n, const uint32_t* reps, uint32_t repCount,
                    uint32_t s, uint32_t t) {
  const raw_bound_t st = dbm[s * n + t];
  // Only representatives are tried. Between members of one class a detour costs nothing, so two
  // entries could each be dropped on account of the other.
  for (uint32_t r = 0; r < repCount; ++r) {
    const uint32_t m = reps[r];
    if (m == s || m == t) continue;
    const raw_bound_t sm = dbm[s * n + m];
    const raw_bound_t mt = dbm[m * n + t];
    if (dbm_isInfinite(sm) || dbm_isInfinite(mt)) continue;
    if (st >= dbm_addRaw(sm, mt)) return true;
  }
  return false;
}

}  // namespace

uint32_t dbm_analyzeMinimalGraph(const raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix) {
  base_fillWords(bitMatrix, dbm_bitMatrixWords(n), 0u);
  if (n <= 1) return 0;
  if (n == 2) {
    setBit(bitMatrix, n, 0, 1);
    // dbm[2] is D[1][0], the upper bound of the single clock; when it is infinite only the lower
    // bound is marked.
    if (dbm_isInfinite(dbm[2])) return 1;
    setBit(bitMatrix, n, 1, 0);
    return 2;
  }
  auto* next = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * n));
  auto* reps = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * n));
  const uint32_t repCount = findClasses(dbm, n, next, reps);
  uint32_t count = 0;
  for (uint32_t a = 0; a < repCount; ++a) {
    for (uint32_t b = 0; b < repCount; ++b) {
      const uint32_t s = reps[a];
      const uint32_t t = reps[b];
      if (s == t || dbm_isInfinite(dbm[s * n + t])) continue;
      if (impliedByThird(dbm, n, reps, repCount, s, t)) continue;
      setBit(bitMatrix, n, s, t);
      ++count;
    }
  }
  // One cycle through each class fixes all differences inside it.
  for (uint32_t a = 0; a < repCount; ++a) {
    const uint32_t first = reps[a];
    if (next[first] == kEndOfClass) continue;
    uint32_t member = first;
    for (; next[member] != kEndOfClass; member = next[member]) {
      setBit(bitMatrix, n, member, next[member]);
      ++count;
    }
    setBit(bitMatrix, n, member, first);
    ++count;
  }
  return count;
}

uint32_t dbm_cleanMinimalGraph(const raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                               uint32_t count) {
  for (uint32_t k = 1; k < n; ++k) {
    // A strict bound x > 0 keeps its bit, as it rules out x = 0.
    if (dbm[k] > 0 && testBit(bitMatrix, n, 0, k)) {
      // Row 0 starts at bit 0, so word and bit come straight from k: k = 35 is bit 3 of word 1.
      bitMatrix[k >> 5] &= ~(1u << (k & 31));
      --count;
    }
  }
  return count;
}

uint32_t dbm_restoreTrivialLowerBounds(const raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                                       uint32_t count) {
  if (n <= 1) return count;
  auto* next = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * n));
  auto* reps = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * n));
  const uint32_t repCount = findClasses(dbm, n, next, reps);
  for (uint32_t b = 1; b < repCount; ++b) {  // reps[0] is clock 0
    const uint32_t t = reps[b];
    // A bit comes back only where the full analysis would have set it: the entry is (0, <=) and no
    // path 0 -> s -> t over another representative is as tight.
    if (dbm[t] != RAW_ZERO_WEAK || testBit(bitMatrix, n, 0, t)) continue;
    bool implied = false;
    for (uint32_t a = 1; a < repCount && !implied; ++a) {
      const uint32_t s = reps[a];
      if (s == t || dbm_isInfinite(dbm[s]) || dbm_isInfinite(dbm[s * n + t])) continue;
      implied = dbm_addRaw(dbm[s], dbm[s * n + t]) <= RAW_ZERO_WEAK;
    }
    if (!implied && addBit(bitMatrix, n, 0, t)) ++count;
  }
  // The cycle through clock 0's class begins with the entry (0, next[0]), which cleaning clears
  // when it is (0, <=). addBit counts it only if it was missing.
  if (next[0] != kEndOfClass && addBit(bitMatrix, n, 0, next[0])) ++count;
  return count;
}

void dbm_bitMatrixToCouples(const uint32_t* bitMatrix, uint32_t n, uint32_t count,
                            uint32_t* couples) {
  const uint32_t words = dbm_bitMatrixWords(n);
  for (uint32_t w = 0; w < words && count > 0; ++w) {
    for (uint32_t bits = bitMatrix[w]; bits != 0 && count > 0; bits &= bits - 1) {
      // For n = 3, position 5 is entry (1, 2) and is packed as 1 | (2 << 16). Each index gets 16
      // bits, so n may be at most 65536.
      const uint32_t position = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
      *couples++ = (position / n) | ((position % n) << 16);
      --count;
    }
  }
}
