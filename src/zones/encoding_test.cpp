/*
 * Checks the encoded form of zone matrices against the plain matrix operations, which serve as the
 * reference. A matrix comes from random zones or a few constraints, is encoded into a block owned
 * by Blocks, and is then decoded, compared or merged through a pointer that starts kPrefix words
 * into that block. The random tests sweep dimensions and layout flags, while the others pin header
 * words, size limits and tie-breaking with hand-computed numbers. The last test hands bad input to
 * a forked child, because the expected outcome is the end of the process.
 */
#include "zones/encoding.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/version.h"
#include "zones/dbm.h"
#include "zones/mingraph.h"
#include "zones/zone_test_support.h"

using dbm::raw_bound_t;
using zone_test::initial;
using zone_test::le;
using zone_test::Matrix;
using zone_test::RandomZones;

namespace {

// Words reserved in front of an encoding. A nonzero value makes the size checks and the pointer
// arithmetic fail if the prefix is dropped or counted twice.
constexpr uint32_t kPrefix = 3;

// Owns the blocks handed out through the allocation callback.
struct Blocks {
  // Growing the outer vector moves the inner ones, which keep their heap buffers, so pointers
  // handed out earlier stay valid for the life of this object.
  std::vector<std::vector<uint32_t>> blocks;
  static uint32_t* allocate(size_t words, void* context) {
    auto* self = static_cast<Blocks*>(context);
    // The filler is nonzero so that a word or half word the writer forgets to set shows up as a
    // wrong value instead of passing for zero.
    self->blocks.emplace_back(words, 0xdeadbeefu);
    return self->blocks.back().data();
  }
  // Size in words of the latest block, prefix included. At least one allocation must have
  // happened.
  size_t lastSize() const { return blocks.back().size(); }
};

// Narrows the initial zone by one constraint at a time and expects success from each step, so the
// list must describe a non-empty zone.
Matrix constrained(uint32_t n, std::initializer_list<dbm::ClockConstraint> cs) {
  Matrix m = initial(n);
  for (const dbm::ClockConstraint& c : cs)
    EXPECT_TRUE(dbm_constrainBound(m.data(), n, c.i, c.j, c.bound));
  return m;
}

// Skips the prefix, so the result points at the header word. The storage belongs to blocks, which
// must outlive the pointer.
const uint32_t* encode(Blocks& blocks, const Matrix& m, uint32_t n, bool minGraph, bool allow16) {
  return dbm_encode(m.data(), n, minGraph, allow16, kPrefix, &blocks, &Blocks::allocate) + kPrefix;
}

// Bits 16 to 18 of the header: 1 for 16-bit values, 2 for couples, 4 for a minimal graph. The
// header 0x60004 gives 6 and 0x10002 gives 1.
uint32_t typeOf(const uint32_t* encoded) { return (encoded[0] >> 16) & 7; }

// A closed zone with large constants (beyond 16-bit storage) or small ones.
Matrix randomZone(RandomZones& random, uint32_t n, bool large) {
  Matrix m = random.zone(n, 6);
  if (large) {
    // A different shift per clock enlarges the differences between clocks as well as their own
    // bounds. With a shift of 20000, x >= 0 becomes x >= 20000, raw -39999 with magnitude 39998,
    // which 16 bits cannot hold.
    for (uint32_t k = 1; k < n; ++k)
      dbm_shiftClock(m.data(), n, k, 20000 * static_cast<int32_t>(k));
  }
  return m;
}

}  // namespace

TEST(Encoding, RoundTripsInEveryLayout) {
  RandomZones random(31);
  // Bit t is set once an encoding of type t was produced, so the check at the end proves that the
  // random zones reached the layouts the test is about.
  uint32_t seenTypes = 0;
  for (uint32_t n = 1; n <= 9; ++n) {
    for (int round = 0; round < 150; ++round) {
      Blocks blocks;
      const bool large = random.coin();
      const Matrix z = randomZone(random, n, large);
      for (bool minGraph : {false, true}) {
        for (bool allow16 : {false, true}) {
          SCOPED_TRACE("n=" + std::to_string(n) + " minGraph=" + std::to_string(minGraph) +
                       " allow16=" + std::to_string(allow16));
          const uint32_t* encoded = encode(blocks, z, n, minGraph, allow16);
          const uint32_t size = dbm_encodedSize(encoded);
          // The allocated size must equal the size the encoding reports about itself, with no
          // spare words.
          EXPECT_EQ(blocks.lastSize(), kPrefix + size);
          EXPECT_EQ(dbm_encodedDimension(encoded), n);
          // The encoding for n = 1 is the bare word 1, whose type bits read as 0. Counting it
          // would claim a 32-bit copy that was not written.
          if (n > 1) seenTypes |= 1u << typeOf(encoded);
          // The filler exposes entries the decoder leaves alone, notably the diagonal, which the
          // copy layouts do not store.
          Matrix decoded(n * n, 77);
          EXPECT_EQ(dbm_decode(decoded.data(), encoded), n);
          ASSERT_EQ(decoded, z);
          EXPECT_TRUE(dbm_equalsEncoded(z.data(), n, encoded));
          Matrix scratch(n * n);
          EXPECT_TRUE(dbm_equalsEncodedScratch(z.data(), n, encoded, scratch.data()));
          EXPECT_EQ(dbm_relationEncoded(z.data(), n, encoded, scratch.data()), dbm::Equal);
          // Without scratch space the answer is limited to Subset or Different, so an equal zone
          // is reported as Subset.
          EXPECT_EQ(dbm_relationEncoded(z.data(), n, encoded, nullptr), dbm::Subset);
          // For n = 1 the plain encoding reports no zero point, whatever dbm_hasZero says about
          // the matrix.
          EXPECT_EQ(dbm_encodedHasZero(encoded), n > 1 && dbm_hasZero(z.data(), n));
          if (n >= 2) {
            // Four words hold 128 bits, enough for the 81 positions of n = 9. Raising the largest
            // dimension past 11 needs more.
            uint32_t graph[4] = {};
            uint32_t expectedGraph[4] = {};
            Matrix fresh(n * n, 5);
            // The encoder stores the cleaned graph, yet the result is compared with the uncleaned
            // analysis, so decoding has to bring back the trivial lower bounds that cleaning
            // removed.
            const uint32_t count = dbm_decodeWithMinGraph(graph, encoded, false, fresh.data());
            EXPECT_EQ(fresh, z);
            EXPECT_EQ(count, dbm_analyzeMinimalGraph(z.data(), n, expectedGraph));
            for (int w = 0; w < 4; ++w) EXPECT_EQ(graph[w], expectedGraph[w]);
          }
        }
      }
    }
  }
  // Copies and both minimal-graph layouts, in 32 and 16 bits.
  EXPECT_EQ(seenTypes, 0b11110011u);
}

// Uses the relation between the two plain matrices as the truth and expects each encoded operation
// to agree with it, within the looser answers some of them may give.
TEST(Encoding, EqualityAndRelationAgreeWithDecodedZones) {
  RandomZones random(32);
  for (uint32_t n = 2; n <= 7; ++n) {
    for (int round = 0; round < 200; ++round) {
      Blocks blocks;
      const Matrix stored = random.zone(n, 4);
      // Two independent random zones are seldom equal or nested, so about half the probes start as
      // the stored zone itself.
      Matrix probe = random.coin() ? random.zone(n, 4) : stored;
      // A further constraint turns an equal probe into a subset, or leaves it equal if the
      // constraint was already implied. A constraint that empties the probe is undone, since the
      // comparisons need a non-empty zone.
      if (probe == stored && random.coin()) {
        const dbm::ClockConstraint c = random.constraint(n, 4);
        if (!dbm_constrainBound(probe.data(), n, c.i, c.j, c.bound)) probe = stored;
      }
      const dbm::Relation exact = dbm_relation(probe.data(), stored.data(), n);
      for (bool minGraph : {false, true}) {
        const uint32_t* encoded = encode(blocks, stored, n, minGraph, random.coin());
        SCOPED_TRACE("n=" + std::to_string(n) + " type " + std::to_string(typeOf(encoded)));
        EXPECT_EQ(dbm_equalsEncoded(probe.data(), n, encoded), exact == dbm::Equal);
        // Zero marks the scratch as untouched: a decoded matrix has the weak zero bound, raw 1, at
        // position 0, so a nonzero first entry means that decoding took place.
        Matrix scratch(n * n, 0);
        const dbm::Relation withScratch =
            dbm_relationEncoded(probe.data(), n, encoded, scratch.data());
        EXPECT_EQ(withScratch, exact);
        if (scratch[0] != 0) {
          // It decoded: the scratch holds the stored zone.
          EXPECT_EQ(scratch, stored);
        }
        const bool included = (exact & dbm::Subset) != 0;
        EXPECT_EQ(dbm_relationEncoded(probe.data(), n, encoded, nullptr),
                  included ? dbm::Subset : dbm::Different);
        // The fast variant may answer Subset for equal zones. Any other deviation from the exact
        // relation is an error.
        const dbm::Relation fast =
            dbm_relationEncodedFast(probe.data(), n, encoded, scratch.data());
        EXPECT_TRUE(fast == exact || (fast == dbm::Subset && exact == dbm::Equal));

        // Two words give 64 bits, and n = 7 needs 49.
        uint32_t graph[2] = {};
        uint32_t count = dbm_analyzeMinimalGraph(probe.data(), n, graph);
        EXPECT_EQ(dbm_equalsEncodedMinGraph(probe.data(), n, graph, count, encoded),
                  exact == dbm::Equal);

        // The union is written over its first argument, so both ways of computing it start from
        // their own copy of the probe.
        Matrix hull = probe;
        dbm_convexUnionEncoded(hull.data(), n, encoded, scratch.data());
        Matrix expectedHull = probe;
        dbm_convexUnion(expectedHull.data(), stored.data(), n);
        EXPECT_EQ(hull, expectedHull);
      }
    }
  }
}

// The initial zone needs no values: the header alone carries the dimension in its low half and the
// flags 0x60000 above it, so n = 4 gives 0x60004.
TEST(Encoding, InitialZoneIsOneWord) {
  Blocks blocks;
  const Matrix init = initial(4);
  const uint32_t* encoded = encode(blocks, init, 4, true, true);
  EXPECT_EQ(encoded[0], 0x60004u);
  EXPECT_EQ(dbm_encodedSize(encoded), 1u);
  Matrix decoded(16);
  dbm_decode(decoded.data(), encoded);
  EXPECT_EQ(decoded, init);
  EXPECT_TRUE(dbm_encodedHasZero(encoded));
  RandomZones random(33);
  for (int round = 0; round < 50; ++round) {
    const Matrix z = random.zone(4, 5);
    Matrix scratch(16);
    // Every zone lies within the initial one, so Different and Superset cannot occur here.
    EXPECT_EQ(dbm_relationEncoded(z.data(), 4, encoded, scratch.data()),
              z == init ? dbm::Equal : dbm::Subset);
    EXPECT_EQ(dbm_equalsEncoded(z.data(), 4, encoded), z == init);
  }
}

// With at most one clock the layout follows from the zone alone, and the caller's flags make no
// difference.
TEST(Encoding, SmallZoneHeaders) {
  Blocks blocks;
  const Matrix oneClockInit = initial(2);
  for (bool minGraph : {false, true}) {
    for (bool allow16 : {false, true}) {
      EXPECT_EQ(encode(blocks, oneClockInit, 2, minGraph, allow16)[0], 0x60002u);
    }
  }
  // 1 <= x <= 5 fits in 16 bits, so it takes the two-word form even without the 16-bit flag.
  const Matrix bounded = constrained(2, {{0, 1, le(-1)}, {1, 0, le(5)}});
  const uint32_t* encoded = encode(blocks, bounded, 2, false, false);
  EXPECT_EQ(encoded[0], 0x10002u);
  EXPECT_EQ(dbm_encodedSize(encoded), 2u);
  // The bound on (0, 1) goes into the low half and the one on (1, 0) into the high half. Here
  // le(-1) is raw -1, stored as 0xffff, and le(5) is raw 11, so the word is 0x000bffff.
  EXPECT_EQ(encoded[1], (uint32_t{static_cast<uint16_t>(le(-1))}) | (uint32_t{le(5)} << 16));

  // Without clocks: dbm_encode writes 1, dbm_encodeMinGraph the initial-zone form 0x60001.
  const Matrix none = initial(1);
  const uint32_t* plain = encode(blocks, none, 1, true, true);
  EXPECT_EQ(plain[0], 1u);
  uint32_t graph[1] = {};
  // Not const, because dbm_encodeMinGraph takes the count by reference and stores the cleaned
  // count in it.
  uint32_t count = dbm_analyzeMinimalGraph(none.data(), 1, graph);
  const uint32_t* viaGraph =
      dbm_encodeMinGraph(none.data(), 1, graph, count, true, kPrefix, &blocks, &Blocks::allocate) +
      kPrefix;
  EXPECT_EQ(viaGraph[0], 0x60001u);
  // Starts at 0, which differs from RAW_ZERO_WEAK, so the check shows that decoding wrote the
  // single diagonal entry. It is reset before the second form for the same reason.
  raw_bound_t decoded = 0;
  EXPECT_EQ(dbm_decode(&decoded, plain), 1u);
  EXPECT_EQ(decoded, RAW_ZERO_WEAK);
  decoded = 0;
  dbm_decode(&decoded, viaGraph);
  EXPECT_EQ(decoded, RAW_ZERO_WEAK);
  // The two forms decode to the same matrix but answer the zero-point question differently, so
  // callers cannot treat them as interchangeable.
  EXPECT_FALSE(dbm_encodedHasZero(plain));
  EXPECT_TRUE(dbm_encodedHasZero(viaGraph));
}

// The width depends on the OR of the magnitudes and not on their maximum. For 16383 (0x3fff) and
// 16385 (0x4001) the OR is 0x7fff, which is too large, although either value would fit by itself.
TEST(Encoding, SixteenBitDecisionOrsMagnitudes) {
  struct Case {
    const char* name;
    int32_t x;  // x <= value, y <= 1
    int32_t y;
    bool sixteen;
  };
  // Weak bounds x <= v have raw value 2v + 1; the closed matrix also holds x - y and y - x,
  // whose magnitudes stay below the larger of the two.
  const Case cases[] = {
      {"raw 16383 and 16385 OR to 32767", 8191, 8192, false},
      {"raw 16383 and 16381 fit", 8191, 8190, true},
      {"raw 32765 fits", 16382, 0, true},
      {"raw 32767 does not", 16383, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blocks blocks;
    const Matrix m = constrained(3, {{1, 0, le(c.x)}, {2, 0, le(c.y)}});
    const uint32_t* encoded = encode(blocks, m, 3, false, true);
    // Bit 16 of the header says that the values are stored in 16 bits.
    EXPECT_EQ((encoded[0] & 0x10000u) != 0, c.sixteen);
    Matrix decoded(9);
    dbm_decode(decoded.data(), encoded);
    EXPECT_EQ(decoded, m);
  }
  // x >= 16384 (raw -32767, magnitude 32766) forces 32 bits.
  Blocks blocks;
  const Matrix low = constrained(3, {{0, 1, le(-16384)}, {0, 2, le(-1)}});
  const uint32_t* encoded = encode(blocks, low, 3, false, true);
  EXPECT_EQ(encoded[0] & 0x10000u, 0u);
}

// Couple indices take 4, 8 or 16 bits depending on n. The dimensions 16, 17 and 257 sit at the
// edges: the largest index 15 fits 4 bits, 16 needs 8, and 256 needs 16.
TEST(Encoding, CountsAndCoupleWidths) {
  // Many fixed differences between clocks: x_k - x_1 = k for every clock k, with x_1 <= 5, give a
  // cycle of n - 1 constraints plus the bounds of the representative.
  auto chain = [](uint32_t n) {
    // Fixing all the differences leaves few constraints for a large matrix, which makes a list of
    // couples shorter than a bit matrix of n * n positions and so forces type 7.
    Matrix m = initial(n);
    EXPECT_TRUE(dbm_constrainBound(m.data(), n, 1, 0, le(5)));
    for (uint32_t k = 2; k < n; ++k) {
      EXPECT_TRUE(dbm_constrainBound(m.data(), n, k, 1, le(static_cast<int32_t>(k))));
      EXPECT_TRUE(dbm_constrainBound(m.data(), n, 1, k, le(-static_cast<int32_t>(k))));
    }
    return m;
  };
  for (uint32_t n : {16u, 17u, 257u}) {
    SCOPED_TRACE("n=" + std::to_string(n));
    Blocks blocks;
    const Matrix m = chain(n);
    const uint32_t* encoded = encode(blocks, m, n, true, true);
    ASSERT_EQ(typeOf(encoded), 7u);
    // Bits 19 and 20 hold the width code: 0, 1 and 2 stand for 4, 8 and 16 bits per index.
    const uint32_t width = (encoded[0] >> 19) & 3;
    EXPECT_EQ(width, n <= 16 ? 0u : (n <= 256 ? 1u : 2u));
    Matrix decoded(n * n);
    dbm_decode(decoded.data(), encoded);
    EXPECT_EQ(decoded, m);
    EXPECT_TRUE(dbm_equalsEncoded(m.data(), n, encoded));
  }
}

// The header has ten bits for the count, so 1023 is the last value that fits. From 1024 on, bit 21
// is set, the field stays zero and the count fills a word of its own.
TEST(Encoding, LongCountMovesToTheSecondWord) {
  // Independent clocks with x_k <= 2, most of them also with x_k >= 1: every such bound is one
  // constraint of the minimal graph.
  for (uint32_t count : {1023u, 1024u}) {
    // Both counts give n = 513, that is 512 clocks with an upper bound. The test on k below then
    // adds 511 lower bounds for 1023 and 512 for 1024.
    const uint32_t n = count / 2 + 1 + (count & 1);
    Matrix m = initial(n);
    for (uint32_t k = 1; k < n; ++k) {
      ASSERT_TRUE(dbm_constrainBound(m.data(), n, k, 0, le(2)));
      if (2 * (k - 1) + 1 < count) {
        ASSERT_TRUE(dbm_constrainBound(m.data(), n, 0, k, le(-1)));
      }
    }
    std::vector<uint32_t> graph(dbm_bitMatrixWords(n));
    uint32_t found = dbm_analyzeMinimalGraph(m.data(), n, graph.data());
    // Cleaning drops trivial bounds such as x >= 0 on the clock left without a lower bound, so
    // that the count matches exactly.
    found = dbm_cleanMinimalGraph(m.data(), n, graph.data(), found);
    ASSERT_EQ(found, count);
    std::vector<uint32_t> encodedGraph = graph;
    uint32_t encodedCount = found;
    Blocks blocks;
    const uint32_t* encoded = dbm_encodeMinGraph(m.data(), n, encodedGraph.data(), encodedCount,
                                                 true, kPrefix, &blocks, &Blocks::allocate) +
                              kPrefix;
    SCOPED_TRACE("count " + std::to_string(count) + " type " + std::to_string(typeOf(encoded)));
    ASSERT_GE(typeOf(encoded), 4u);
    if (count == 1023) {
      EXPECT_EQ(encoded[0] >> 22, 1023u);
      EXPECT_EQ(encoded[0] & (1u << 21), 0u);
    } else {
      EXPECT_EQ(encoded[0] >> 22, 0u);
      EXPECT_NE(encoded[0] & (1u << 21), 0u);
      EXPECT_EQ(encoded[1], 1024u);
    }
    Matrix decoded(n * n);
    dbm_decode(decoded.data(), encoded);
    EXPECT_EQ(decoded, m);
    EXPECT_EQ(blocks.lastSize(), kPrefix + dbm_encodedSize(encoded));
  }
}

// Calls the writer directly, because analysis would not yield the exact constraint counts at which
// two layouts have the same size.
TEST(Encoding, SizeTiesPreferCopyThenBitMatrix) {
  // n = 3, 32-bit values: bit matrix K + 2 words, copy 7, couples 1 + K + ceil(K / 4).
  const Matrix m = constrained(3, {{1, 0, le(4)}, {2, 0, le(6)}, {0, 1, le(-1)}});
  // Bit i * 3 + j stands for entry (i, j), so this selects (0, 1), (0, 2), (1, 0), (1, 2) and (2,
  // 0). The set need not be minimal, as the result is not decoded.
  uint32_t graph[1] = {0b01101110};  // any five positions: bit matrix 7 = copy 7
  Blocks blocks;
  const uint32_t* five =
      dbm_writeMinGraphEncoding(m.data(), 3, graph, 5, false, kPrefix, &blocks, &Blocks::allocate) +
      kPrefix;
  EXPECT_EQ(typeOf(five), 0u);
  graph[0] = 0b01100110;  // four positions: bit matrix 6 = couples 6 < copy 7
  const uint32_t* four =
      dbm_writeMinGraphEncoding(m.data(), 3, graph, 4, false, kPrefix, &blocks, &Blocks::allocate) +
      kPrefix;
  EXPECT_EQ(typeOf(four), 4u);
  EXPECT_EQ(dbm_encodedSize(four), 6u);
}

TEST(Encoding, FixedDifferenceFormsOneClass) {
  // x - y = 3 fixed: the minimal graph holds the cycle (x, y), (y, x) whatever else bounds them.
  const Matrix m = constrained(3, {{1, 2, le(3)}, {2, 1, le(-3)}, {1, 0, le(7)}, {0, 2, le(-1)}});
  uint32_t graph[1] = {};
  dbm_analyzeMinimalGraph(m.data(), 3, graph);
  EXPECT_TRUE(dbm_testBit(graph, 1 * 3 + 2));
  EXPECT_TRUE(dbm_testBit(graph, 2 * 3 + 1));
}

// Shows that the graph is sufficient, since closing its constraints restores the zone, and that it
// is minimal, since leaving one out does not.
TEST(Encoding, MinimalGraphClosesBackToTheZone) {
  RandomZones random(34);
  for (uint32_t n = 2; n <= 8; ++n) {
    for (int round = 0; round < 200; ++round) {
      const Matrix z = random.zone(n, 5);
      uint32_t graph[2] = {};
      uint32_t count = dbm_analyzeMinimalGraph(z.data(), n, graph);
      // The rebuild starts from the initial zone and not from unbounded entries, so lower bounds
      // of zero are present without the graph.
      Matrix rebuilt = initial(n);
      uint32_t bits = 0;
      for (uint32_t p = 0; p < n * n; ++p) {
        if (dbm_testBit(graph, p)) {
          rebuilt[p] = z[p];
          ++bits;
        }
      }
      EXPECT_EQ(bits, count);
      ASSERT_TRUE(dbm_close(rebuilt.data(), n));
      EXPECT_EQ(rebuilt, z);
      // No kept constraint is redundant: dropping any one of them loosens the zone.
      for (uint32_t p = 0; p < n * n; ++p) {
        if (!dbm_testBit(graph, p) || p < n) continue;  // row 0 of the initial zone is implied
        Matrix fewer = initial(n);
        for (uint32_t q = 0; q < n * n; ++q) {
          if (q != p && dbm_testBit(graph, q)) fewer[q] = z[q];
        }
        ASSERT_TRUE(dbm_close(fewer.data(), n));
        EXPECT_NE(fewer, z) << "redundant constraint " << p;
      }
      // Cleaning a second time must change nothing, and restoring the trivial lower bounds must
      // lead back to the count before cleaning.
      const uint32_t cleaned = dbm_cleanMinimalGraph(z.data(), n, graph, count);
      EXPECT_EQ(dbm_cleanMinimalGraph(z.data(), n, graph, cleaned), cleaned);
      EXPECT_EQ(dbm_restoreTrivialLowerBounds(z.data(), n, graph, cleaned), count);
    }
  }
}

// Couples come out in ascending bit position, with the row in the low 16 bits and the column in
// the high 16. Position 5 at n = 3 becomes row 1, column 2.
TEST(Encoding, BitMatrixToCouples) {
  uint32_t bits[1] = {0};
  dbm_setBit(bits, 1);      // (0, 1)
  dbm_setBit(bits, 3 + 2);  // (1, 2)
  dbm_setBit(bits, 6);      // (2, 0)
  uint32_t couples[3] = {};
  dbm_bitMatrixToCouples(bits, 3, 3, couples);
  EXPECT_EQ(couples[0], 0u | (1u << 16));
  EXPECT_EQ(couples[1], 1u | (2u << 16));
  EXPECT_EQ(couples[2], 2u | (0u << 16));
}

// The bare word 1 has a kind of its own, and otherwise the type bits decide. The header 0x20003
// has the couples bit without the minimal-graph bit and maps to kind 7, which the next test uses
// as corrupt input.
TEST(Encoding, EncodingKinds) {
  const uint32_t headers[] = {1, 0x00003, 0x10003, 0x20003, 0x40003, 0x50003, 0x60003, 0x70003};
  const uint32_t kinds[] = {0, 1, 4, 7, 2, 5, 3, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(dbm_encodingKind(&headers[k]), kinds[k]);
}

// Each case runs in a child process whose standard error goes to a pipe, so the parent can check
// both the exit status and the exact message.
TEST(Encoding, CorruptEncodingEndsTheProcess) {
  struct Case {
    const char* words;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*run)(const uint32_t*);
  };
  const Case cases[] = {
      {"compare with",
       [](const uint32_t* e) {
         raw_bound_t d[9];
         dbm_init(d, 3);
         dbm_equalsEncoded(d, 3, e);
       }},
      {"read",
       [](const uint32_t* e) {
         raw_bound_t d[9];
         dbm_decode(d, e);
       }},
      {"test", [](const uint32_t* e) { dbm_encodedHasZero(e); }},
      {"compute relation with",
       [](const uint32_t* e) {
         raw_bound_t d[9], scratch[9];
         dbm_init(d, 3);
         dbm_relationEncoded(d, 3, e, scratch);
       }},
  };
  const uint32_t corrupt[8] = {0x20003, 0, 0, 0, 0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Flushes first, because fork would duplicate pending output and both processes could then
    // print it.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(pipeFds[1], STDERR_FILENO);
      close(pipeFds[0]);
      c.run(corrupt);
      // Reached only if the operation returned. Status 0 then fails the parent's check, and _exit
      // keeps the child from running the rest of the tests.
      _exit(0);
    }
    // The parent must drop its own write end, or the read loop would not see end of file after the
    // child exits.
    close(pipeFds[1]);
    std::string text;
    char buffer[256];
    // The pipe is drained before waiting, so a child blocked on a full pipe cannot deadlock with
    // the parent.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, got);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(text, std::string("\033[1;31mKORVEL ") + KORVEL_VERSION_TEXT +
                        " fatal error: invalid encoded DBM to " + c.words + "\033[0;0m\n");
  }
}
