/*
 * Formats arrays, bit sets, differences and memory sizes for debugging, and adds a few helpers for
 * paths and for building and checking bit arrays. Each printer writes to an ostream, and its
 * ToFile twin runs the same printer through io::writeToFile, so both give the same text. Bits are
 * printed lowest first, with bit b of word w numbered w * 32 + b. Arrays are passed as pointer and
 * length, and the caller must keep the two consistent.
 */
#include "base/debug_print.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/file_stream_buffer.h"
#include "base/settings.h"

namespace {

constexpr const char* kReset = "\033[0;0m";
constexpr const char* kBlue = "\033[0;34m";
constexpr const char* kRed = "\033[0;31m";
constexpr const char* kBoldRedBlank = "\033[1;31m ";

// The colour of bit b's group of four: plain for bits 0-3, 8-11, ..., blue for the others.
const char* nibbleColour(uint32_t bit) { return (bit & 4) ? kBlue : kReset; }

// The values 1 2 3 print as "(3)[ 1 2 3 ]", and an empty array as "(0)[ ]".
template <typename T>
std::ostream& printArray(std::ostream& out, const T* values, size_t n) {
  out << '(' << n << ")[";
  for (size_t k = 0; k < n; ++k) out << ' ' << values[k];
  return out << " ]";
}

// Prints one side of a comparison; the caller runs it again with the arrays swapped for the other
// side.
void printDiffLine(std::ostream& out, const int32_t* shown, const int32_t* other, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (shown[i] == other[i]) {
      out << ' ' << shown[i];
    } else {
      out << kBoldRedBlank << shown[i] << kReset;
    }
  }
}

// Shared by all spinner calls, whatever their stream. Wrapping is harmless, since 2^32 is a
// multiple of 4.
uint32_t spinnerCounter = 0;

// Start of the component that ends just before the '/' at `slash`.
size_t componentStart(const char* path, size_t slash) {
  // In "a/b/c" a slash at 3 gives 2. An empty component, as in "//", gives the slash's own
  // position.
  size_t start = slash;
  while (start > 0 && path[start - 1] != '/') --start;
  return start;
}

}  // namespace

std::ostream& base_printIntArray(std::ostream& out, const int32_t* values, size_t n) {
  return printArray(out, values, n);
}

std::ostream& base_printPointerArray(std::ostream& out, const void* const* pointers, size_t n) {
  return printArray(out, pointers, n);
}

// The count in front is of words, not of set bits: words 1 and 2 print as "(2){ 0 33 }".
std::ostream& base_printBitSet(std::ostream& out, const uint32_t* bits, size_t words) {
  out << '(' << words << "){";
  for (size_t w = 0; w < words; ++w) {
    for (uint32_t b = 0; b < 32; ++b) {
      if ((bits[w] >> b) & 1) out << ' ' << w * 32 + b;
    }
  }
  return out << " }";
}

std::ostream& base_printIntArraysDiff(std::ostream& out, const int32_t* a, const int32_t* b,
                                      size_t n) {
  out << '[';
  printDiffLine(out, a, b, n);
  out << " ]\n[";
  printDiffLine(out, b, a, n);
  return out << " ]\n";
}

// The lowest bit comes first, so the word 5 starts with "1010".
std::ostream& base_printWordBits(std::ostream& out, uint32_t word) {
  for (uint32_t b = 0; b < 32; ++b) {
    if (b % 4 == 0) out << nibbleColour(b);
    out << (((word >> b) & 1) ? '1' : '0');
  }
  return out << kReset;
}

std::ostream& base_printBitString(std::ostream& out, const uint32_t* words, size_t n) {
  for (size_t w = 0; w < n; ++w) {
    if (w > 0) out << ' ';
    base_printWordBits(out, words[w]);
  }
  return out;
}

std::ostream& base_printWordDiff(std::ostream& out, uint32_t a, uint32_t b) {
  for (uint32_t bit = 0; bit < 32; ++bit) {
    const bool differs = ((a ^ b) >> bit) & 1;
    // Every bit sets its own colour, so a red bit needs no reset before the next one. The digit
    // shown is a's.
    out << (differs ? kRed : nibbleColour(bit)) << (((a >> bit) & 1) ? '1' : '0');
  }
  return out << kReset;
}

std::ostream& base_printWordsDiff(std::ostream& out, const uint32_t* a, const uint32_t* b,
                                  size_t n) {
  if (n == 0) return out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out << ' ';
    base_printWordDiff(out, a[i], b[i]);
  }
  out << '\n';
  // The swapped arguments show b's bits, with the same positions in red.
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out << ' ';
    base_printWordDiff(out, b[i], a[i]);
  }
  return out << '\n';
}

std::ostream& base_printBitMatrix(std::ostream& out, const uint32_t* bits, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      // Rows follow each other without padding: with n = 6, row 5 and column 3 give bit 33, which
      // is bit 1 of word 1.
      const size_t bit = i * n + j;
      out << ((bits[bit / 32] >> (bit % 32)) & 1) << ' ';
    }
    out << '\n' << std::flush;
  }
  return out;
}

// Prints one decimal, cut off rather than rounded: 1536 gives "1.5kB" and 1000 gives "0.9kB".
std::ostream& base_printMemorySize(std::ostream& out, uint64_t bytes) {
  if (bytes <= 999) return out << bytes << 'B';
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB"};
  // Moves up a unit once the number before the point would reach 1000, so 1024000 bytes print as
  // "0.9MB".
  uint32_t i = 1;
  while (i < 5 && (bytes >> (10 * (i - 1))) >= 1024000) ++i;
  const uint64_t whole = bytes >> (10 * i);
  const uint64_t rest = (bytes - (whole << (10 * i))) >> (10 * (i - 1));  // 0 to 1023
  out << whole << '.' << rest * 10 / 1024;
  if (i <= 4) return out << kUnits[i - 1];
  // From 1000 TB on there is no unit left in the table: the number stands alone and the stream is
  // marked bad.
  out.setstate(std::ios::badbit);
  return out;
}

// The printer runs inside the call, so capturing the arguments by reference is enough here and in
// the wrappers below.
void base_printIntArrayToFile(std::FILE* file, const int32_t* values, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printIntArray(out, values, n); });
}
void base_printPointerArrayToFile(std::FILE* file, const void* const* pointers, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printPointerArray(out, pointers, n); });
}
void base_printBitSetToFile(std::FILE* file, const uint32_t* bits, size_t words) {
  io::writeToFile(file, [&](std::ostream& out) { base_printBitSet(out, bits, words); });
}
void base_printIntArraysDiffToFile(std::FILE* file, const int32_t* a, const int32_t* b, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printIntArraysDiff(out, a, b, n); });
}
void base_printBitStringToFile(std::FILE* file, const uint32_t* words, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printBitString(out, words, n); });
}
void base_printWordBitsToFile(std::FILE* file, uint32_t word) {
  io::writeToFile(file, [&](std::ostream& out) { base_printWordBits(out, word); });
}
void base_printWordDiffToFile(std::FILE* file, uint32_t a, uint32_t b) {
  io::writeToFile(file, [&](std::ostream& out) { base_printWordDiff(out, a, b); });
}
void base_printWordsDiffToFile(std::FILE* file, const uint32_t* a, const uint32_t* b, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printWordsDiff(out, a, b, n); });
}
void base_printBitMatrixToFile(std::FILE* file, const uint32_t* bits, size_t n) {
  io::writeToFile(file, [&](std::ostream& out) { base_printBitMatrix(out, bits, n); });
}
void base_printMemorySizeToFile(std::FILE* file, uint64_t bytes) {
  io::writeToFile(file, [&](std::ostream& out) { base_printMemorySize(out, bytes); });
}

void progressSpinner(std::FILE* file) {
  // Control characters would only clutter a file or pipe, so nothing is drawn there and the
  // counter stands still.
  if (base::settings().dumbTerminal || !isatty(fileno(file))) return;
  // The backspace puts the cursor back on the character, so the next call overwrites it. With no
  // newline, the flush below is needed to make it appear.
  std::fprintf(file, "%c\b", "|/-\\"[spinnerCounter % 4]);
  ++spinnerCounter;
  std::fflush(file);
}

// Returns the end of path from its last directory on, or from one directory further up if that
// part begins with prefix. For "/w/src/base/x.cpp", the prefix "base" gives "src/base/x.cpp" and
// "test" gives "base/x.cpp". The result points into path and lives only as long as it does.
const char* base_pathSuffix(const char* path, const char* prefix) {
  if (*path == '\0') return path;
  const char* lastSlash = std::strrchr(path, '/');
  if (lastSlash == nullptr) return path;
  const size_t last = static_cast<size_t>(lastSlash - path);
  const size_t before = componentStart(path, last);
  if (before == 0) return path;
  if (before == last) return path + last;  // "//": the second '/'
  // Compares only the prefix's length, so "ba" matches the directory "base" as well.
  if (std::strncmp(path + before, prefix, std::strlen(prefix)) != 0) return path + before;
  const size_t slash = before - 1;
  // The directory sits directly under the root, so there is no further one to add.
  if (slash == 0) return path;
  const size_t third = componentStart(path, slash);
  if (third == slash) return path + slash;  // "//" before it
  return path + third;
}

void base_randomWords(uint32_t* words, size_t n) {
  // std::rand returns a non-negative int, so bit 31 stays clear, and the sequence depends on
  // std::srand.
  for (size_t k = 0; k < n; ++k) words[k] = static_cast<uint32_t>(std::rand());
}

// Sets exactly k bits in n words, or all of them if k exceeds 32 * n. The bits of mask are set in
// each word while the quota lasts.
void base_randomBitsWithCount(uint32_t* words, size_t n, uint32_t k, uint32_t mask) {
  uint32_t placed = 0;
  for (size_t w = 0; w < n; ++w) {
    if (placed == k) {
      words[w] = 0;
      continue;
    }
    uint32_t word = mask | static_cast<uint32_t>(std::rand());
    // Drops the highest bits until the quota fits: with 2 bits left, 1011 becomes 0011. It stops
    // before bit 0 is passed, since placed is below k here.
    for (uint32_t bit = 31; placed + static_cast<uint32_t>(__builtin_popcount(word)) > k; --bit) {
      word &= ~(1u << bit);
    }
    words[w] = word;
    placed += static_cast<uint32_t>(__builtin_popcount(word));
  }
  // If the random words held too few bits, the lowest clear positions make up the difference.
  for (size_t w = 0; w < n && placed < k; ++w) {
    for (uint32_t bit = 0; bit < 32 && placed < k; ++bit) {
      if (!((words[w] >> bit) & 1)) {
        words[w] |= 1u << bit;
        ++placed;
      }
    }
  }
}

uint32_t base_moveBitsBelow(uint32_t* words, size_t n, uint32_t position) {
  if (position / 32 >= n) return position / 32;
  uint32_t moving = 0;
  // Clears and counts the set bits from position upwards; the count is then placed below it.
  for (size_t bit = position; bit < n * 32; ++bit) {
    uint32_t& word = words[bit / 32];
    if ((word >> (bit % 32)) & 1) {
      word &= ~(1u << (bit % 32));
      ++moving;
    }
  }
  // Fills the clear bits nearest below position first: 110001 with position 4 becomes 001101.
  // Testing before the decrement lets position 0 end the loop at once.
  for (uint32_t bit = position; bit-- > 0 && moving > 0;) {
    uint32_t& word = words[bit / 32];
    if (!((word >> (bit % 32)) & 1)) {
      word |= 1u << (bit % 32);
      --moving;
    }
  }
  // Counts the bits that found no clear place below; they are lost from the words.
  return moving;
}

// Checks that table maps each set bit to the number of set bits before it, and that there are n in
// all. For bits 1010, table[1] must be 0, table[3] must be 1 and n must be 2.
bool base_checkIndexTable(const uint32_t* bits, size_t words, const uint32_t* table, size_t n) {
  uint32_t rank = 0;
  for (size_t w = 0; w < words; ++w) {
    for (uint32_t b = 0; b < 32; ++b) {
      // Entries at clear bits are not read, and rank advances only at set bits, because && skips
      // the right side otherwise.
      if (((bits[w] >> b) & 1) && table[w * 32 + b] != rank++) return false;
    }
  }
  return rank == n;
}
