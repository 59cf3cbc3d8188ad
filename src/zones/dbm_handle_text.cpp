// The text of a zone, as the client shows it: its minimal constraints (or every finite bound)
// joined by " && ", equalities folded into one "==" constraint.
#include <alloca.h>

#include <cstdio>
#include <string>

#include "base/words.h"
#include "zones/dbm_handle.h"
#include "zones/mingraph.h"

namespace dbm {

namespace {

const char* op(raw_bound_t b) { return dbm_isWeak(b) ? "<=" : "<"; }

// The entry and its opposite fix the difference: both finite and adding up to (0, <=).
bool isEquality(raw_bound_t b, raw_bound_t opposite) {
  // Raw bounds 5 (<= 2) and -3 (<= -2) add up to 1, which is RAW_ZERO_WEAK. Infinite entries are
  // ruled out first because a sum with them is no meaningful bound.
  return !dbm_isInfinite(b) && !dbm_isInfinite(opposite) &&
         dbm_addRaw(b, opposite) == RAW_ZERO_WEAK;
}

std::string formatOpFirst(const char* text, int32_t value) {
  // An int32_t takes at most 11 characters, so 32 bytes hold it with a short operator and the
  // terminator; snprintf would cut off longer text.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%d", text, value);
  return buffer;
}

std::string formatValueFirst(int32_t value, const char* text) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d%s", value, text);
  return buffer;
}

std::string formatEquals(int32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "==%d", value);
  return buffer;
}

}  // namespace

std::string dbm_t::toString(const ClockAccessor& accessor, bool full) const {
  if (isEmpty()) return "false";
  const uint32_t n = getDimension();
  const raw_bound_t* d = getMatrix();
  const uint32_t words = dbm_bitMatrixWords(n);
  auto* bits = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * words));
  uint32_t count;
  if (full) {
    base_fillWords(bits, words, 0u);
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t j = 0; j < n; ++j) {
        if (i != j && !dbm_isInfinite(d[i * n + j])) dbm_setBit(bits, i * n + j);
      }
    }
    // An upper limit rather than a tally: infinite entries got no bit, so the loops below may run
    // to the end instead of stopping at zero. With n = 1 it is 0 and the text is "true".
    count = n * (n - 1);
  } else {
    count = dbm_analyzeMinimalGraph(d, n, bits);
    count = dbm_cleanMinimalGraph(d, n, bits, count);
  }
  if (count == 0) return "true";

  // Drops the mirrored entry (j, i) once an equality has stated both directions. The bit is tested
  // first so that count falls only for a bit that was set.
  auto clearOpposite = [&](uint32_t i, uint32_t j) {
    const uint32_t position = j * n + i;
    if (dbm_testBit(bits, position)) {
      bits[position >> 5] &= ~(1u << (position & 31));
      --count;
    }
  };
  std::string text = "(";
  bool first = true;
  for (uint32_t i = 0; i < n && count > 0; ++i) {
    for (uint32_t j = 0; j < n && count > 0; ++j) {
      if (!dbm_testBit(bits, i * n + j)) continue;
      if (!first) text += " && ";
      first = false;
      const raw_bound_t b = d[i * n + j];
      const int32_t v = dbm_rawToValue(b);
      const bool equality = isEquality(b, d[j * n + i]);
      if (i == 0) {
        if (equality) {
          // Row 0 bounds 0 minus the clock, so the sign flips: raw -3 means 0 - x <= -2 and prints
          // as x==2, or as 2<=x below when it is no equality.
          text += accessor.getClockName(j) + formatEquals(-v);
          clearOpposite(i, j);
        } else {
          text += formatValueFirst(-v, op(b)) + accessor.getClockName(j);
        }
      } else if (j == 0) {
        if (equality) {
          text += accessor.getClockName(i) + formatEquals(v);
          clearOpposite(i, j);
        } else {
          text += accessor.getClockName(i) + formatOpFirst(op(b), v);
        }
      } else if (equality) {
        text += accessor.getClockName(i);
        // A zero difference reads x==y, while raw 7 opposite raw -5 gives x-y==3.
        text += b == RAW_ZERO_WEAK ? "==" + accessor.getClockName(j)
                                   : "-" + accessor.getClockName(j) + formatEquals(v);
        clearOpposite(i, j);
      } else if (b == RAW_ZERO_STRICT || b == RAW_ZERO_WEAK) {
        text += accessor.getClockName(i) + op(b) + accessor.getClockName(j);
      } else {
        text += accessor.getClockName(i) + "-" + accessor.getClockName(j) + formatOpFirst(op(b), v);
      }
      --count;
    }
  }
  return text + ")";
}

}  // namespace dbm
