/*
 * Encodes vectors of integers or location indices as handles and decodes them again. The store
 * methods first measure the bits the values need, then try the forms that live in the handle, and
 * only then look up or add a shared block in the hash table. Reading and comparing go through
 * Reader, which hides the form. Decoding needs the same kind of access, base and mask that were
 * used for storing, because the handle records none of them.
 */
#include "storage/compress_int_storage.h"

#include "base/words.h"
#include "model/location.h"

namespace storage {

namespace {

constexpr uint32_t kFormMask = 3;
constexpr uint32_t kConstantForm = 1;
constexpr uint32_t kPackedForm = 2;
constexpr uint32_t kPackedDifferences = 3;
constexpr uint32_t kAllMinusOne = 0x80000000u;
// The count has bits 2-30, 29 bits, so a larger one would run into the marker in bit 31.
constexpr uint32_t kMaxConstantCount = 1u << 29;
// With b = 0 the fields start at bit 9, which leaves room for 32 - 9 = 23 one-bit fields.
constexpr uint32_t kMaxPackedCount = 24;  // packed forms hold fewer values than this
// Binary 001110: form 2 with b = 3 and a zero count in bits 4-5, which leaves bits 6-31 for the
// value.
constexpr uint32_t kSingleValueTag = 0x0E;
constexpr uint32_t kMaxSingleMagnitude = 1u << 25;
constexpr uint32_t kMaxSingleIndex = 1u << 22;

// Block info word.
constexpr uint32_t kWidthCodeMask = 7;
constexpr uint32_t kOwnCountWord = 1u << 3;
constexpr uint32_t kDifferences = 1u << 4;
constexpr uint32_t kCountShift = 5;
// Eleven bits, 5-15; the bits above them belong to the hash.
constexpr uint32_t kMaxInfoCount = 2047;
constexpr uint32_t kPlainWidthCode = 5;

// Shifting a 32-bit value by 32 is undefined, hence the separate case for full-width fields.
uint32_t fieldMask(uint32_t width) { return width >= 32 ? ~0u : (1u << width) - 1; }

// A w-bit two's-complement field as a signed value.
uint32_t signExtend(uint32_t field, uint32_t width) {
  // With width 4, field 0b1011 gives 3 - 8 = -5; the unsigned arithmetic wraps to that bit
  // pattern.
  const uint32_t high = 1u << (width - 1);
  return (field & (high - 1)) - (field & high);
}

// Reads the values behind a handle of a CompressIntStorage one after the other. `indices` reads
// index fields (unsigned, running sums where differences are stored) instead of integers.
class Reader {
 public:
  // Handle 0 keeps valueCount at 0, so reading loops end at once. Except for a block address, only
  // the low 32 bits of a handle are decoded.
  Reader(Handle handle, bool indices) {
    if (handle == 0) return;
    const uint32_t low = static_cast<uint32_t>(handle);
    switch (low & kFormMask) {
      case kConstantForm:
        valueCount = (low >> 2) & (kMaxConstantCount - 1);
        constantValue = (low & kAllMinusOne) != 0 ? ~0u : 0;
        uniform = true;
        constantForm = true;
        break;
      case kPackedForm:
      case kPackedDifferences: readPacked(low, indices); break;
      default: readBlock(reinterpret_cast<const uint32_t*>(handle), indices); break;
    }
  }

  uint32_t count() const { return valueCount; }
  bool isConstant() const { return constantForm; }
  uint32_t constant() const { return constantValue; }

  // Calls visit(i, value) for the values in order while it returns true; false when it stopped
  // early. The form is decided once, not per value as next() does.
  template <class Visit>
  bool forEach(Visit&& visit) const {
    if (uniform) {
      for (uint32_t i = 0; i < valueCount; ++i) {
        if (!visit(i, constantValue)) return false;
      }
      return true;
    }
    const uint32_t mask = fieldMask(width);
    const uint32_t high = 1u << (width - 1);
    uint32_t total = 0;
    for (uint32_t i = 0; i < valueCount; ++i) {
      const uint32_t bit = i * width;  // fields never straddle a word: widths divide 32
      uint32_t field =
          words == nullptr ? (packed >> bit) & mask : (words[bit / 32] >> (bit % 32)) & mask;
      if (signedFields) field = (field & (high - 1)) - (field & high);
      if (runningSum) field = total += field;
      if (!visit(i, field)) return false;
    }
    return true;
  }
  // Does not check position against valueCount, so callers must stop at count(). It suits loops
  // that skip unselected places and so cannot use the running index of forEach.
  uint32_t next() {
    if (uniform) return constantValue;
    const uint64_t bit = uint64_t{position} * width;
    ++position;
    uint32_t field;
    if (words == nullptr) {
      field = (packed >> bit) & fieldMask(width);
    } else if (width == 32) {
      field = words[bit / 32];
    } else {
      field = (words[bit / 32] >> (bit % 32)) & fieldMask(width);
    }
    if (signedFields) field = signExtend(field, width);
    if (!runningSum) return field;
    sum += field;
    return sum;
  }

 private:
  void readPacked(uint32_t low, bool indices) {
    const uint32_t b = (low >> 2) & 3;
    // Wider fields leave fewer count bits: b = 2 has three of them, enough for the at most 6
    // fields that fit.
    const uint32_t count = (low >> 4) & ((1u << (5 - b)) - 1);
    if (count == 0) {
      valueCount = 1;
      uniform = true;
      // An integer is shifted arithmetically to get its sign back, an index logically because it
      // has none.
      constantValue = indices ? low >> 6 : static_cast<uint32_t>(static_cast<int32_t>(low) >> 6);
      return;
    }
    valueCount = count;
    width = 1u << b;
    // Dropping the 9 - b header bits puts field i at bit i * width, the same layout as in a block
    // word.
    packed = low >> (9 - b);
    signedFields = !indices;
    runningSum = (low & kFormMask) == kPackedDifferences;
  }

  void readBlock(const uint32_t* info, bool indices) {
    const uint32_t k = *info & kWidthCodeMask;
    const bool ownCount = (*info & kOwnCountWord) != 0;
    valueCount = ownCount ? info[1] : (*info >> kCountShift) & kMaxInfoCount;
    words = info + (ownCount ? 2 : 1);
    width = 1u << k;
    // A 32-bit field holds the value itself, so neither sign extension nor summing applies to it,
    // even when the difference flag is set.
    signedFields = !indices && k < kPlainWidthCode;
    runningSum = indices && (*info & kDifferences) != 0 && k < kPlainWidthCode;
  }

  uint32_t valueCount = 0;
  bool uniform = false;  // every value is constantValue (constant and single-value forms)
  bool constantForm = false;
  uint32_t constantValue = 0;
  const uint32_t* words = nullptr;
  uint32_t packed = 0;
  uint32_t width = 32;
  bool signedFields = false;
  bool runningSum = false;
  uint32_t position = 0;
  uint32_t sum = 0;
};

// A packed handle: form bits, b, count and the fields value(0) ... value(count - 1).
template <class Field>
Handle packed(uint32_t form, uint32_t b, uint32_t count, Field field) {
  const uint32_t width = 1u << b;
  uint32_t word = form | (b << 2) | (count << 4);
  for (uint32_t i = 0; i < count; ++i) {
    // The mask keeps the upper bits of a negative value out of the neighbouring fields. {1, -2}
    // with b = 1 gives 2 + 4 + 32 for the header, then 1 << 8 and 2 << 10, together 2342.
    word |= (field(i) & fieldMask(width)) << (9 - b + i * width);
  }
  return word;
}

Handle singleInteger(int32_t v) {
  // For -5 the word is -320 | 14 = -306, which the next line sign-extends to the width of a
  // handle.
  const auto word = static_cast<int32_t>((static_cast<uint32_t>(v) << 6) | kSingleValueTag);
  return static_cast<Handle>(static_cast<intptr_t>(word));
}

// The width exponent b of a packed integer form, or -1 when none fits.
int32_t packedIntegerWidth(uint32_t count, uint32_t magnitude) {
  // Magnitude 0 means a mix of 0 and -1, one bit each, with the count already limited by the
  // caller. Below, twelve 2-bit, six 4-bit or three 8-bit fields each take 24 bits, which fit
  // behind the header.
  if (magnitude == 0) return 0;
  if (count <= 12 && magnitude <= 1) return 1;
  if (count <= 6 && magnitude <= 7) return 2;
  if (count <= 3 && magnitude <= 127) return 3;
  return -1;
}

// The width exponent b of a packed index form (fields below 2^(2^b)), or -1.
int32_t packedIndexWidth(uint32_t count, uint32_t spread, bool differences) {
  if (differences ? spread == 1 : spread <= 1) return 0;
  if (count <= 12 && spread < 4) return 1;
  if (count <= 6 && spread < 16) return 2;
  if (count <= 3 && spread < 256) return 3;
  return -1;
}

// Blocks of 0 and -1 take 2-bit fields here, unlike the packed form, which gives them one bit.
uint32_t integerWidthCode(uint32_t magnitude) {
  if (magnitude <= 1) return 1;
  if (magnitude <= 7) return 2;
  if (magnitude <= 127) return 3;
  if (magnitude <= 0x7FFF) return 4;
  return 5;
}

// Unsigned fields use their full width: 200 takes 8 bits here but 16 as an integer.
uint32_t indexWidthCode(uint32_t spread) {
  if (spread <= 1) return 0;
  if (spread < 4) return 1;
  if (spread < 16) return 2;
  if (spread < 256) return 3;
  if (spread < 65536) return 4;
  return 5;
}

uint32_t indexOf(const Location* pointer, const Location* base) {
  return static_cast<uint32_t>(pointer - base);
}

}  // namespace

void CompressIntStorage::Spread::add(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  orAll |= u;
  andAll &= u;
  // A negative v becomes -v - 1, so -8 counts as 7 and fits four bits. An OR serves as well as a
  // maximum because the limits it is tested against are powers of two: 5 and 2 give 7, still a
  // 4-bit field.
  magnitude |= static_cast<uint32_t>(v ^ (v >> 31));
}

// Returns the block of an equal vector when one exists, so equal values with the same width and
// flags share a handle. value(i) must give whole values, also with differences, and must be
// repeatable: it is called for comparing and again for filling.
template <class Value>
Handle CompressIntStorage::findOrAddBlock(uint32_t count, uint32_t k, bool differences,
                                          bool indices, uint32_t hash, Value value) {
  const bool ownCount = count > kMaxInfoCount;
  // The upper half of the hash joins width, flags and count, so one word comparison rejects
  // entries that differ in any of them.
  const uint32_t info = (hash & 0xFFFF0000u) | k | (ownCount ? kOwnCountWord : 0) |
                        (differences ? kDifferences : 0) | (ownCount ? 0 : count << kCountShift);
  for (Entry* entry = chain(hash); entry != nullptr; entry = entry->next) {
    if (entry->hash != info || (ownCount && infoOf(entry)[1] != count)) continue;
    // The info word holds the count (or the count word was compared): only the values remain.
    const Reader reader(handleOf(entry), indices);
    if (reader.forEach([&](uint32_t i, uint32_t v) { return v == value(i); })) {
      return handleOf(entry);
    }
  }
  const uint32_t width = 1u << k;
  // 3000 fields of 4 bits take 12000 bits, so 375 words; the 64-bit product keeps large counts
  // from overflowing.
  const auto fieldWords = static_cast<uint32_t>((uint64_t{count} * width + 31) / 32);
  Entry* entry = addEntry(3 + (ownCount ? 1 : 0) + fieldWords, info, hash);
  uint32_t* fields = infoOf(entry) + 1;
  if (ownCount) *fields++ = count;
  // The fields are ORed in below, so their words must start at zero.
  base_fillWords(fields, fieldWords, 0u);
  // At width 32 plain values are written although the flag stays in the info word. Reader applies
  // the same rule, so the two must change together.
  const bool stepwise = differences && k < kPlainWidthCode;
  uint32_t previous = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = value(i);
    const uint32_t field = (stepwise ? v - previous : v) & fieldMask(width);
    previous = v;
    const uint64_t bit = uint64_t{i} * width;
    fields[bit / 32] |= field << (bit % 32);
  }
  return handleOf(entry);
}

template <class Value>
Handle CompressIntStorage::encodeIntegers(uint32_t count, const Spread& spread, uint32_t hash,
                                          Value value) {
  const uint32_t s = spread.magnitude;
  // All values equal with magnitude 0 means all 0 or all -1. This is tested first, so a lone 0
  // becomes handle 5 and not a single-value handle.
  if (spread.orAll == spread.andAll && s == 0 && count < kMaxConstantCount) {
    return (spread.orAll & kAllMinusOne) | (count * 4 + kConstantForm);
  }
  if (count < kMaxPackedCount) {
    if (count == 1 && s < kMaxSingleMagnitude) return singleInteger(static_cast<int32_t>(value(0)));
    const int32_t b = packedIntegerWidth(count, s);
    if (b >= 0) return packed(kPackedForm, static_cast<uint32_t>(b), count, value);
  }
  // Reached when no handle form fits; only here does the hash matter.
  return findOrAddBlock(count, integerWidthCode(s), false, false, hash, value);
}

Handle CompressIntStorage::storeInts(const int32_t* values, uint32_t count, uint32_t hash) {
  if (count == 0) return 0;
  Spread spread;
  for (uint32_t i = 0; i < count; ++i) spread.add(values[i]);
  return encodeIntegers(count, spread, hash,
                        [&](uint32_t i) { return static_cast<uint32_t>(values[i]); });
}

// Unselected values can widen the form: {3, 200, 4, 0} under mask 0b0101 has magnitude 207 and
// becomes a block of 16-bit fields, although 3 and 4 alone would pack into the handle. Equal
// selections can therefore have different handles.
Handle CompressIntStorage::storeMasked(const int32_t* values, uint32_t n, const uint32_t* mask,
                                       uint32_t maskWords, uint32_t hash) {
  const uint32_t count = selectedCount(mask, maskWords, n);
  if (count == 0) return 0;
  // The bounds over all dense values are safe bounds for the selected ones.
  Spread spread;
  for (uint32_t i = 0; i < n; ++i) spread.add(values[i]);
  picked.resize(count);
  const uint32_t limit = maskLimit(maskWords, n);
  for (uint32_t i = 0, k = 0; i < limit; ++i) {
    if (selected(mask, i)) picked[k++] = static_cast<uint32_t>(values[i]);
  }
  return encodeIntegers(count, spread, hash, [&](uint32_t i) { return picked[i]; });
}

Handle CompressIntStorage::storePointers(Location* const* pointers, uint32_t count, uint32_t hash,
                                         const Location* base) {
  if (count == 0) return 0;
  auto index = [&](uint32_t i) { return indexOf(pointers[i], base); };
  auto difference = [&](uint32_t i) { return i == 0 ? index(0) : index(i) - index(i - 1); };
  uint32_t plain = 0;
  uint32_t steps = 0;
  for (uint32_t i = 0; i < count; ++i) {
    plain |= index(i);
    steps |= difference(i);
  }
  // A descending step wraps to a huge unsigned number, so {2, 0} stays plain, and a tie stays
  // plain too.
  const bool differences = steps < plain;
  if (count < kMaxPackedCount) {
    if (!differences && count == 1 && plain < kMaxSingleIndex) {
      return (plain << 6) | kSingleValueTag;
    }
    const int32_t b = packedIndexWidth(count, differences ? steps : plain, differences);
    if (b >= 0 && differences) {
      return packed(kPackedDifferences, static_cast<uint32_t>(b), count, difference);
    }
    if (b >= 0) return packed(kPackedForm, static_cast<uint32_t>(b), count, index);
  }
  const uint32_t k = indexWidthCode(differences ? steps : plain);
  // Passes index and not difference: findOrAddBlock forms the steps itself and compares with the
  // sums Reader has rebuilt.
  return findOrAddBlock(count, k, differences, true, hash, index);
}

uint32_t CompressIntStorage::readInts(int32_t* destination, Handle handle) const {
  const Reader reader(handle, false);
  reader.forEach([&](uint32_t i, uint32_t v) {
    destination[i] = static_cast<int32_t>(v);
    return true;
  });
  return reader.count();
}

uint32_t CompressIntStorage::readPointers(Location** destination, Handle handle,
                                          Location* base) const {
  const Reader reader(handle, true);
  reader.forEach([&](uint32_t i, uint32_t v) {
    destination[i] = base + v;
    return true;
  });
  return reader.count();
}

void CompressIntStorage::readChains(ChainRecord** table, ChainRecord* records,
                                    Handle handle) const {
  Reader reader(handle, true);
  for (uint32_t i = 0; i < reader.count(); ++i) {
    // A stored index names the head of a chain, and each record on it lands in the slot of its id;
    // slots that no chain reaches keep their content.
    for (ChainRecord* r = &records[reader.next()]; r != nullptr; r = r->next) table[r->id] = r;
  }
}

uint32_t CompressIntStorage::readMasked(int32_t* destination, uint32_t n, Handle handle,
                                        const uint32_t* mask) const {
  // Unselected places end as 0, and a constant 0 needs no further writing.
  base_fillWords(destination, n, 0);
  Reader reader(handle, false);
  if (reader.isConstant()) {
    if (reader.constant() != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        if (selected(mask, i)) destination[i] = -1;
      }
    }
    return reader.count();
  }
  // Stopping at the stored count keeps next() within the fields.
  for (uint32_t i = 0, k = 0; i < n && k < reader.count(); ++i) {
    if (selected(mask, i)) {
      destination[i] = static_cast<int32_t>(reader.next());
      ++k;
    }
  }
  return reader.count();
}

bool CompressIntStorage::equalsInts(const int32_t* values, uint32_t count, Handle handle) const {
  const Reader reader(handle, false);
  // The count is compared first, so values is not read beyond its count elements.
  return reader.count() == count && reader.forEach([&](uint32_t i, uint32_t v) {
    return v == static_cast<uint32_t>(values[i]);
  });
}

bool CompressIntStorage::equalsPointers(Location* const* pointers, uint32_t count,
                                        const Location* base, Handle handle) const {
  const Reader reader(handle, true);
  return reader.count() == count &&
         reader.forEach([&](uint32_t i, uint32_t v) { return v == indexOf(pointers[i], base); });
}

bool CompressIntStorage::equalsMasked(const int32_t* values, uint32_t n, Handle handle,
                                      const uint32_t* mask, uint32_t maskWords) const {
  const uint32_t count = selectedCount(mask, maskWords, n);
  Reader reader(handle, false);
  if (reader.count() != count) return false;
  if (reader.isConstant()) {
    // The constant form was chosen only when every dense value had the constant's value.
    return base_differsFromValue(values, n, static_cast<int32_t>(reader.constant())) == 0;
  }
  const uint32_t limit = maskLimit(maskWords, n);
  for (uint32_t i = 0; i < limit; ++i) {
    // The mask test must come first: next() moves on one field per call, so calling it for an
    // unselected place would pair later values with the wrong fields.
    if (selected(mask, i) && reader.next() != static_cast<uint32_t>(values[i])) return false;
  }
  return true;
}

// The count does not depend on how fields are interpreted, so pointer handles work here too.
uint32_t CompressIntStorage::size(Handle handle) const { return Reader(handle, false).count(); }

}  // namespace storage
