// Reading encoded DBMs: size, decoding, equality, relation, origin test and convex union. Equality
// and inclusion are answered from the stored values and positions without decoding.
#include <alloca.h>

#include <cstdio>
#include <cstdlib>

#include "base/version.h"
#include "base/words.h"
#include "zones/dbm.h"
#include "zones/encoding.h"
#include "zones/encoding_format.h"
#include "zones/mingraph.h"

using dbm::raw_bound_t;
using namespace dbm::encoding;

namespace dbm::encoding {

#define KORVEL_INVALID_ENCODING_LINE(words)                                             \
  "\033[1;31mKORVEL " KORVEL_VERSION_TEXT " fatal error: invalid encoded DBM to " words \
  "\033[0;0m\n"

void failInvalidEncoding(Operation operation) {
  static constexpr char kCompare[] = KORVEL_INVALID_ENCODING_LINE("compare with");
  static constexpr char kRead[] = KORVEL_INVALID_ENCODING_LINE("read");
  static constexpr char kTest[] = KORVEL_INVALID_ENCODING_LINE("test");
  static constexpr char kRelation[] = KORVEL_INVALID_ENCODING_LINE("compute relation with");
  const char* line = kRead;
  // The lengths leave out the terminating zero, which fwrite would otherwise send to the terminal
  // as well.
  size_t length = sizeof kRead - 1;
  switch (operation) {
    case Operation::kCompare:
      line = kCompare;
      length = sizeof kCompare - 1;
      break;
    case Operation::kRead: break;
    case Operation::kTest:
      line = kTest;
      length = sizeof kTest - 1;
      break;
    case Operation::kRelation:
      line = kRelation;
      length = sizeof kRelation - 1;
      break;
  }
  std::fwrite(line, 1, length, stderr);
  std::exit(2);
}

#undef KORVEL_INVALID_ENCODING_LINE

}  // namespace dbm::encoding

namespace {

// The parts of a readable encoding with more than the header word.
struct View {
  uint32_t n;
  uint32_t type;
  bool values16;
  bool minimalGraph;
  uint32_t count;             // stored constraints (minimal-graph types)
  const uint32_t* values;     // value area
  const uint32_t* positions;  // bit matrix or couples (minimal-graph types)
  uint32_t indexBits;         // couple types
};

View viewOf(const uint32_t* encoded, Operation operation) {
  const uint32_t header = encoded[0];
  View v{};
  v.n = dimensionOf(header);
  v.type = checkedType(header, operation);
  v.values16 = (header & kValues16) != 0;
  v.minimalGraph = (header & kMinGraph) != 0;
  // Copies have neither a count nor positions; those fields keep the zeros of the initializer and
  // must not be read for them.
  if (!v.minimalGraph) {
    v.values = encoded + 1;
    return v;
  }
  v.count = countOf(encoded);
  v.values = encoded + headerWords(header);
  // The positions follow the values, which are padded to whole words. With a one-word header and
  // three 16-bit values, the values take words 1 and 2 and the positions start at word 3.
  v.positions = v.values + valueWords(v.count, v.values16);
  v.indexBits = coupleIndexBits(header);
  return v;
}

// Tests header bit 17, which is set in types 6 and 7 and clear in 4 and 5. Types 2 and 3 have it
// too, but viewOf has already ended the process for them.
bool isCouples(const View& v) { return (v.type & 2) != 0; }

// Calls f(position i * n + j, stored value) for every stored constraint of a minimal-graph
// encoding, in bit order, until f returns false. Returns false when f stopped the walk.
template <typename F>
bool forEachConstraint(const View& v, F f) {
  if (isCouples(v)) {
    for (uint32_t m = 0; m < v.count; ++m) {
      uint32_t i, j;
      couplePosition(v.positions, m, v.indexBits, i, j);
      if (!f(i * v.n + j, storedValue(v.values, m, v.values16))) return false;
    }
    return true;
  }
  uint32_t m = 0;
  for (uint32_t w = 0; w < bitMatrixWords(v.n); ++w) {
    // Values carry no position of their own: value m belongs to the m-th set bit, counted from the
    // lowest. Bits 1 and 3 of word 1 are positions 33 and 35 and take two consecutive values.
    // Another bit order would pair values with the wrong entries.
    for (uint32_t bits = v.positions[w]; bits != 0; bits &= bits - 1) {
      const uint32_t position = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
      if (!f(position, storedValue(v.values, m++, v.values16))) return false;
    }
  }
  return true;
}

// Calls f(entry index, stored value) for every value of a copy encoding, in layout order, until f
// returns false.
template <typename F>
bool forEachCopyValue(const View& v, F f) {
  uint32_t m = 0;
  for (uint32_t i = 0; i < v.n; ++i) {
    for (uint32_t j = 0; j < v.n; ++j) {
      // The diagonal is not stored, and the short circuit keeps m from advancing there. For n = 3,
      // value 3 therefore lands on entry (1, 2), index 5.
      if (i != j && !f(i * v.n + j, copyValue(v.values, m++, v.values16))) return false;
    }
  }
  return true;
}

// Writes the stored constraints of a minimal-graph encoding over the initial DBM and closes
// through the clocks they touch.
void decodeMinGraph(raw_bound_t* dbm, const View& v) {
  const uint32_t n = v.n;
  dbm_init(dbm, n);
  auto* touched = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * dbm_bitWords(n)));
  base_fillWords(touched, dbm_bitWords(n), 0u);
  forEachConstraint(v, [&](uint32_t position, int32_t value) {
    dbm[position] = value;
    const uint32_t i = position / n;
    // A clock matters as an intermediate step only if a finite entry leaves it, and a stored entry
    // in its own row marks it then. Row 0 entries thus need no mark. For n = 4, position 9 marks
    // clocks 2 and 1, and position 8, an upper bound, marks clock 2 and the reference clock 0.
    if (i != 0) {
      dbm_setBit(touched, i);
      dbm_setBit(touched, position % n);
    }
    return true;
  });
  dbm_closeTouched(dbm, n, touched);
}

void decodeView(raw_bound_t* dbm, const View& v) {
  if (v.minimalGraph) {
    decodeMinGraph(dbm, v);
    return;
  }
  // The layout leaves the diagonal out, so it is filled in here. No closure follows, because the
  // copied matrix was closed when it was encoded.
  for (uint32_t i = 0; i < v.n; ++i) dbm[i * v.n + i] = RAW_ZERO_WEAK;
  forEachCopyValue(v, [&](uint32_t position, raw_bound_t value) {
    dbm[position] = value;
    return true;
  });
}

bool isInitialZone(const View& v) { return v.minimalGraph && v.count == 0; }

// The DBM equals a minimal-graph encoding, given the DBM's cleaned minimal graph and count.
bool equalsCleanedGraph(const raw_bound_t* dbm, const View& v, const uint32_t* graph,
                        uint32_t count) {
  // With equal counts it is enough to check one way, that each stored position is in the graph
  // with the same value; the graph then has no room for a further constraint.
  if (count != v.count) return false;
  if (isInitialZone(v)) return dbm_isInit(dbm, v.n);
  if (!isCouples(v) && !base_equalWords(v.positions, graph, bitMatrixWords(v.n))) return false;
  return forEachConstraint(v, [&](uint32_t position, int32_t value) {
    return dbm_testBit(graph, position) && dbm[position] == value;
  });
}

bool equalsWithGraph(const raw_bound_t* dbm, uint32_t n, uint32_t* graph, uint32_t* count,
                     const uint32_t* encoded) {
  const uint32_t header = encoded[0];
  // A header of 0 or 1 is the dimension itself and has no value area behind it, so it is settled
  // before a view is built.
  if (header <= 1) return n == header && (n == 0 || dbm[0] == RAW_ZERO_WEAK);
  // Comes before viewOf, so an encoding of another dimension is merely unequal, even if its type
  // is one that would end the process.
  if (dimensionOf(header) != n) return false;
  const View v = viewOf(encoded, Operation::kCompare);
  if (!v.minimalGraph) {
    return forEachCopyValue(
        v, [&](uint32_t position, raw_bound_t value) { return dbm[position] == value; });
  }
  uint32_t scratchCount = 0;
  // Graph and count come as a pair, both null or both the caller's. The substitute graph lives on
  // this function's stack, which suffices because it is not used after the return.
  if (graph == nullptr) {
    graph = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * bitMatrixWords(n)));
    count = &scratchCount;
    *count = dbm_analyzeMinimalGraph(dbm, n, graph);
  }
  *count = dbm_cleanMinimalGraph(dbm, n, graph, *count);
  return equalsCleanedGraph(dbm, v, graph, *count);
}

// Copy encodings with a scratch matrix: the exact relation from the stored values.
dbm::Relation exactCopyRelation(const raw_bound_t* dbm, const View& v) {
  dbm::Relation result = dbm::Equal;
  forEachCopyValue(v, [&](uint32_t position, raw_bound_t stored) {
    const raw_bound_t own = dbm[position];
    if (own == stored) return true;
    const dbm::Relation direction = stored < own ? dbm::Superset : dbm::Subset;
    // The first differing entry fixes the direction, and a later one the other way makes the zones
    // incomparable. Own 11 against stored 15 gives Subset; own 7 against stored 5 after that gives
    // Different.
    if (result == dbm::Equal) {
      result = direction;
      return true;
    }
    if (result != direction) {
      result = dbm::Different;
      return false;
    }
    return true;
  });
  return result;
}

// Minimal-graph encodings: Different as soon as a stored constraint is tighter than the DBM,
// else Subset; `tighter` tells whether the DBM was strictly tighter at some stored constraint.
dbm::Relation walkMinGraph(const raw_bound_t* dbm, const View& v, bool& tighter) {
  tighter = false;
  const bool included = forEachConstraint(v, [&](uint32_t position, int32_t stored) {
    // Checking the stored constraints alone proves inclusion: the other bounds of the encoded zone
    // are sums of these along paths, and in a closed DBM no entry exceeds such a sum.
    if (stored < dbm[position]) return false;
    tighter |= stored > dbm[position];
    return true;
  });
  return included ? dbm::Subset : dbm::Different;
}

dbm::Relation relationEncoded(const raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                              raw_bound_t* scratch, bool fast) {
  const uint32_t header = encoded[0];
  if (header <= 1) {
    if (n != header || (n == 1 && dbm[0] != RAW_ZERO_WEAK)) return dbm::Different;
    // Without a scratch matrix even equal zones are reported as Subset, in line with the other
    // encodings.
    return scratch != nullptr ? dbm::Equal : dbm::Subset;
  }
  if (dimensionOf(header) != n) return dbm::Different;
  const View v = viewOf(encoded, Operation::kRelation);
  if (!v.minimalGraph) {
    if (scratch != nullptr) return exactCopyRelation(dbm, v);
    const bool included = forEachCopyValue(
        v, [&](uint32_t position, raw_bound_t stored) { return dbm[position] <= stored; });
    return included ? dbm::Subset : dbm::Different;
  }
  bool tighter = false;
  const dbm::Relation walked = walkMinGraph(dbm, v, tighter);
  // With `tighter` set the answer is already exact: Subset is then proper, and Different means
  // each side is tighter somewhere. Without it, Subset may hide Equal and Different may hide
  // Superset, since the walk stops at the first tighter stored constraint. Only the decoded matrix
  // can tell these apart.
  if (scratch == nullptr || tighter || (fast && walked == dbm::Subset)) return walked;
  decodeMinGraph(scratch, v);
  return dbm_relation(dbm, scratch, n);
}

}  // namespace

uint32_t dbm_encodedDimension(const uint32_t* encoded) { return dimensionOf(encoded[0]); }

uint32_t dbm_encodedSize(const uint32_t* encoded) {
  const uint32_t header = encoded[0];
  if (header <= 1) return 1;
  const View v = viewOf(encoded, Operation::kRead);
  if (!v.minimalGraph) return 1 + valueWords(copyValueCount(v.n), v.values16);
  const uint32_t positions = isCouples(v) ? coupleWords(v.count, v.indexBits) : bitMatrixWords(v.n);
  // Five 16-bit values with 4-bit indices take 1 + 3 + 2 = 6 words, the couples filling 40 bits.
  // With a count of 0 and couples, as for the initial zone, only the header is left.
  return headerWords(header) + valueWords(v.count, v.values16) + positions;
}

uint32_t dbm_decode(raw_bound_t* dbm, const uint32_t* encoded) {
  const uint32_t header = encoded[0];
  if (header <= 1) {
    // Header 0 stands for a zone without even the reference clock: nothing to write.
    if (header == 1) dbm[0] = RAW_ZERO_WEAK;
    return header;
  }
  const View v = viewOf(encoded, Operation::kRead);
  decodeView(dbm, v);
  return v.n;
}

bool dbm_equalsEncoded(const raw_bound_t* dbm, uint32_t n, const uint32_t* encoded) {
  return equalsWithGraph(dbm, n, nullptr, nullptr, encoded);
}

bool dbm_equalsEncodedMinGraph(const raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                               uint32_t& count, const uint32_t* encoded) {
  return equalsWithGraph(dbm, n, bitMatrix, &count, encoded);
}

bool dbm_equalsEncodedScratch(const raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                              raw_bound_t* scratch) {
  const uint32_t header = encoded[0];
  if (header <= 1 || dimensionOf(header) != n)
    return equalsWithGraph(dbm, n, nullptr, nullptr, encoded);
  const View v = viewOf(encoded, Operation::kCompare);
  if (!v.minimalGraph) return equalsWithGraph(dbm, n, nullptr, nullptr, encoded);
  decodeMinGraph(scratch, v);
  // Comparing words is enough because a non-empty zone has just one closed DBM.
  return base_equalWords(dbm, scratch, size_t{n} * n);
}

dbm::Relation dbm_relationEncoded(const raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                                  raw_bound_t* scratch) {
  return relationEncoded(dbm, n, encoded, scratch, false);
}

dbm::Relation dbm_relationEncodedFast(const raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                                      raw_bound_t* scratch) {
  // The flag matters only for minimal-graph encodings with a scratch matrix; copies take the same
  // path either way.
  return relationEncoded(dbm, n, encoded, scratch, true);
}

bool dbm_encodedHasZero(const uint32_t* encoded) {
  if (encoded[0] <= 1) return false;
  const View v = viewOf(encoded, Operation::kTest);
  if (v.minimalGraph) {
    // At the origin all differences are 0, so a constraint holds there from raw 1 (<= 0) upwards,
    // while raw 0 (< 0) excludes it. Differences between clocks are tested too, because a lower
    // bound that follows from them need not be stored.
    return forEachConstraint(v, [](uint32_t, int32_t stored) { return stored >= RAW_ZERO_WEAK; });
  }
  // Row 0 comes first in the copy layout: D[0][1] ... D[0][n-1].
  for (uint32_t k = 0; k + 1 < v.n; ++k) {
    // Row 0 suffices in a closed matrix: a bound on i - j that excludes 0 would, with D[0][i] at
    // most <= 0, have pushed D[0][j] below RAW_ZERO_WEAK as well.
    if (copyValue(v.values, k, v.values16) < RAW_ZERO_WEAK) return false;
  }
  return true;
}

void dbm_convexUnionEncoded(raw_bound_t* dbm, uint32_t n, const uint32_t* encoded,
                            raw_bound_t* scratch) {
  if (n <= 1) return;
  const View v = viewOf(encoded, Operation::kRead);
  if (!v.minimalGraph) {
    forEachCopyValue(v, [&](uint32_t position, raw_bound_t stored) {
      if (stored > dbm[position]) dbm[position] = stored;
      return true;
    });
    return;
  }
  // The initial zone contains every zone of non-negative clocks, so the union is that zone and
  // `scratch` stays untouched.
  if (isInitialZone(v)) {
    dbm_init(dbm, n);
    return;
  }
  // The maximum needs all entries of the closed matrix, and the encoding holds only some of them.
  decodeMinGraph(scratch, v);
  dbm_convexUnion(dbm, scratch, n);
}

uint32_t dbm_decodeWithMinGraph(uint32_t* bitMatrix, const uint32_t* encoded, bool skipDecode,
                                raw_bound_t* dbm) {
  const uint32_t header = encoded[0];
  if (header <= 1) {
    if (header == 1) bitMatrix[0] = 0;
    return 0;
  }
  const View v = viewOf(encoded, Operation::kRead);
  const uint32_t n = v.n;
  if (!v.minimalGraph) {
    if (!skipDecode) decodeView(dbm, v);
    // A copy has no stored graph, so it is computed from `dbm`. With `skipDecode` the matrix must
    // therefore already hold this very zone.
    return dbm_analyzeMinimalGraph(dbm, n, bitMatrix);
  }
  if (!skipDecode) decodeMinGraph(dbm, v);
  if (isCouples(v)) {
    // Cleared first because dbm_setBit only adds bits, and what the caller's buffer held would
    // otherwise count as constraints.
    base_fillWords(bitMatrix, bitMatrixWords(n), 0u);
    forEachConstraint(v, [&](uint32_t position, int32_t) {
      dbm_setBit(bitMatrix, position);
      return true;
    });
  } else {
    base_copyWords(bitMatrix, v.positions, bitMatrixWords(n));
  }
  // The stored graph is the cleaned one, so the trivial lower bounds are put back, starting from
  // the stored count. This reads `dbm`, which is why the decoding comes earlier.
  return dbm_restoreTrivialLowerBounds(dbm, n, bitMatrix, v.count);
}

uint32_t dbm_encodingKind(const uint32_t* encoded) {
  // Indexed by the type bits: the initial zone's type 6 gives 3. Types 2 and 3 yield 7 here
  // instead of ending the process, so a caller can probe an encoding first.
  static constexpr uint32_t kKinds[8] = {1, 4, 7, 7, 2, 5, 3, 6};
  return encoded[0] <= 1 ? 0 : kKinds[typeOf(encoded[0])];
}
