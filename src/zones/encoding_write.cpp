// Writing encoded DBMs: the copy encodings, the minimal-graph encodings and the choice of the
// smallest layout.
#include <alloca.h>

#include "zones/encoding.h"
#include "zones/encoding_format.h"
#include "zones/mingraph.h"

using dbm::raw_bound_t;
using namespace dbm::encoding;

namespace {

// The OR of every finite entry's magnitude (v, or -v - 1 for negative v) fits 16-bit storage.
bool fits16(const raw_bound_t* values, uint32_t count) {
  // OR-ing gives a value at least as large as the largest magnitude, so a passing result proves
  // that each finite value fits. It can also reject values that would fit one by one.
  uint32_t magnitudes = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const raw_bound_t v = values[k];
    // The shift yields 0 or -1, so the XOR keeps 11 as 11 and turns -32767 into 32766. Infinity is
    // left out because it has its own 16-bit code.
    if (!dbm_isInfinite(v)) magnitudes |= static_cast<uint32_t>(v ^ (v >> 31));
  }
  return magnitudes <= static_cast<uint32_t>(kMaxMagnitude16);
}

// Writes values into a value area in 32 bits, or in 16 (two per word, first in the low half,
// the high half of an odd last one left zero). RAW_INFINITY becomes kInfinity16 in 16 bits.
class ValueWriter {
 public:
  ValueWriter(uint32_t* valueArea, bool packed16) : area(valueArea), values16(packed16) {}
  // Values must arrive in the order the reader expects, since the position follows from the count
  // alone. Putting -1 and then 11 in 16 bits gives 0x0000ffff and then 0x000bffff.
  void put(raw_bound_t v) {
    if (!values16) {
      area[count++] = static_cast<uint32_t>(v);
      return;
    }
    // Truncation keeps the low half of the two's complement value. Callers check fits16 first, as
    // a larger value would lose bits here.
    const uint32_t half = v == RAW_INFINITY ? kInfinity16 : (static_cast<uint32_t>(v) & 0xffffu);
    if ((count & 1) == 0) {
      // Assigning the whole word also clears its high half, so the block may arrive with arbitrary
      // contents.
      area[count >> 1] = half;
    } else {
      area[count >> 1] |= half << 16;
    }
    ++count;
  }

 private:
  uint32_t* area;
  bool values16;
  uint32_t count = 0;
};

// Takes the size without the prefix and returns the start of the block. The sum is formed in
// size_t, so it does not wrap at 32 bits.
uint32_t* allocateEncoding(uint32_t size, uint32_t prefixWords, void* context,
                           dbm_allocate_t allocate) {
  return allocate(size_t{prefixWords} + size, context);
}

uint32_t* writeSingleWord(uint32_t header, uint32_t prefixWords, void* context,
                          dbm_allocate_t allocate) {
  uint32_t* block = allocateEncoding(1, prefixWords, context, allocate);
  // The prefix words are left as the allocator delivered them, and filling them is up to the
  // caller.
  block[prefixWords] = header;
  return block;
}

// Every non-diagonal entry in row-major order.
uint32_t* writeCopy(const raw_bound_t* dbm, uint32_t n, bool values16, uint32_t prefixWords,
                    void* context, dbm_allocate_t allocate) {
  const uint32_t values = copyValueCount(n);
  uint32_t* block =
      allocateEncoding(1 + valueWords(values, values16), prefixWords, context, allocate);
  uint32_t* encoded = block + prefixWords;
  encoded[0] = n | (values16 ? kValues16 : 0);
  ValueWriter writer(encoded + 1, values16);
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = 0; j < n; ++j) {
      // The diagonal is skipped, so a reader has to supply it. For n = 3 this leaves 6 values: 7
      // words with the header in 32 bits, or 4 in 16 bits.
      if (i != j) writer.put(dbm[i * n + j]);
    }
  }
  return block;
}

// The encodings of zones with at most one clock, whatever the flags say.
uint32_t* writeSmall(const raw_bound_t* dbm, uint32_t n, uint32_t prefixWords, void* context,
                     dbm_allocate_t allocate) {
  if (n <= 1) return writeSingleWord(n, prefixWords, context, allocate);
  // At n = 2, dbm[1] is entry (0, 1), the lower bound, and dbm[2] is entry (1, 0), the upper
  // bound. A lower bound of zero with no upper bound is the initial zone.
  if (dbm[1] == RAW_ZERO_WEAK && dbm[2] == RAW_INFINITY) {
    return writeSingleWord(n | kInitialZone, prefixWords, context, allocate);
  }
  // Tests just the two stored entries. Two 16-bit values share a word, so the encoding then takes
  // 2 words instead of 3.
  const raw_bound_t pair[2] = {dbm[1], dbm[2]};
  return writeCopy(dbm, n, fits16(pair, 2), prefixWords, context, allocate);
}

uint32_t* encodeCleanedGraph(const raw_bound_t* dbm, uint32_t n, const uint32_t* bitMatrix,
                             uint32_t count, bool allow16, uint32_t prefixWords, void* context,
                             dbm_allocate_t allocate) {
  // A cleaned graph without constraints means the initial zone. This test comes before the one for
  // small n, so n = 1 yields the initial-zone form here and not the bare word 1.
  if (count == 0) return writeSingleWord(n | kInitialZone, prefixWords, context, allocate);
  if (n <= 2) return writeSmall(dbm, n, prefixWords, context, allocate);
  // Looks at the whole matrix and not just at the graph's entries, because the writer may still
  // choose the copy layout with the same width.
  const bool values16 = allow16 && fits16(dbm, n * n);
  return dbm_writeMinGraphEncoding(dbm, n, bitMatrix, count, values16, prefixWords, context,
                                   allocate);
}

// Couple indices of 4 bits up to n = 16, 8 bits up to 256, 16 bits above.
uint32_t coupleWidthCode(uint32_t n) { return n <= 16 ? 0 : (n <= 256 ? 1 : 2); }

}  // namespace

uint32_t* dbm_encode(const raw_bound_t* dbm, uint32_t n, bool minimalGraph, bool allow16,
                     uint32_t prefixWords, void* context, dbm_allocate_t allocate) {
  if (n <= 2) return writeSmall(dbm, n, prefixWords, context, allocate);
  if (!minimalGraph) {
    return writeCopy(dbm, n, allow16 && fits16(dbm, n * n), prefixWords, context, allocate);
  }
  // Needed just for this call, so it lives on the stack. Its size grows with the square of n.
  auto* bitMatrix = static_cast<uint32_t*>(alloca(sizeof(uint32_t) * bitMatrixWords(n)));
  uint32_t count = dbm_analyzeMinimalGraph(dbm, n, bitMatrix);
  count = dbm_cleanMinimalGraph(dbm, n, bitMatrix, count);
  return encodeCleanedGraph(dbm, n, bitMatrix, count, allow16, prefixWords, context, allocate);
}

uint32_t* dbm_encodeMinGraph(const raw_bound_t* dbm, uint32_t n, uint32_t* bitMatrix,
                             uint32_t& count, bool allow16, uint32_t prefixWords, void* context,
                             dbm_allocate_t allocate) {
  // Cleans the caller's graph in place and reports the reduced count back through the reference.
  count = dbm_cleanMinimalGraph(dbm, n, bitMatrix, count);
  return encodeCleanedGraph(dbm, n, bitMatrix, count, allow16, prefixWords, context, allocate);
}

uint32_t* dbm_writeMinGraphEncoding(const raw_bound_t* dbm, uint32_t n, const uint32_t* bitMatrix,
                                    uint32_t count, bool values16, uint32_t prefixWords,
                                    void* context, dbm_allocate_t allocate) {
  // The count must equal the number of bits set in bitMatrix: the areas are sized from the count
  // but filled once per set bit.
  const uint32_t longCount = count > kMaxShortCount ? 1 : 0;
  const uint32_t valueArea = 1 + longCount + valueWords(count, values16);
  const uint32_t widthCode = coupleWidthCode(n);
  const uint32_t indexBits = 4u << widthCode;
  // For n = 16 with 20 constraints in 16 bits the value area ends after 11 words, so the bit
  // matrix layout takes 19 words, couples 16 and the copy 121, and couples win.
  const uint32_t bitsSize = valueArea + bitMatrixWords(n);
  const uint32_t copySize = 1 + valueWords(copyValueCount(n), values16);
  const uint32_t couplesSize = valueArea + coupleWords(count, indexBits);
  // Ties go to the copy first and then to the bit matrix, so couples are used only when strictly
  // smaller than both.
  if (copySize <= bitsSize && copySize <= couplesSize) {
    return writeCopy(dbm, n, values16, prefixWords, context, allocate);
  }
  const bool useBits = bitsSize < copySize && bitsSize <= couplesSize;
  uint32_t* block =
      allocateEncoding(useBits ? bitsSize : couplesSize, prefixWords, context, allocate);
  uint32_t* encoded = block + prefixWords;
  uint32_t header = n | kMinGraph | (values16 ? kValues16 : 0);
  if (!useBits) header |= kCouples | (widthCode << kWidthShift);
  // The count sits in the header if it fits. Otherwise the flag announces that it fills the next
  // word, which moves the value area up by one.
  header |= longCount ? kLongCount : (count << kCountShift);
  encoded[0] = header;
  if (longCount) encoded[1] = count;

  ValueWriter writer(encoded + 1 + longCount, values16);
  uint32_t* positions = encoded + valueArea;
  if (useBits) {
    for (uint32_t w = 0; w < bitMatrixWords(n); ++w) positions[w] = bitMatrix[w];
  } else {
    // Couples are OR-ed into place below, so their words have to start from zero.
    for (uint32_t w = 0; w < coupleWords(count, indexBits); ++w) positions[w] = 0;
  }
  uint32_t m = 0;
  for (uint32_t w = 0; w < bitMatrixWords(n); ++w) {
    // Clearing the lowest set bit visits the positions in ascending order. The n-th value thus
    // belongs to the n-th set bit or couple, which is what ties the two areas together.
    for (uint32_t bits = bitMatrix[w]; bits != 0; bits &= bits - 1) {
      const uint32_t position = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
      writer.put(dbm[position]);
      if (!useBits) {
        // Row in the low part, column above it: at n = 16, position 35 is row 2, column 3 and
        // gives 0x32. A couple has 8, 16 or 32 bits, so it cannot straddle two words.
        const uint32_t couple = (position / n) | ((position % n) << indexBits);
        const uint32_t offset = m * 2 * indexBits;
        positions[offset / 32] |= couple << (offset % 32);
      }
      ++m;
    }
  }
  return block;
}
