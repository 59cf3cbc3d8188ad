#include "base/words.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

// Fill and the value comparison take the first n % 8 words one by one and the rest eight words
// per step. Copying and comparing two arrays go to the C library, whose wide loops the compiler's
// cheap vectoriser does not produce for the loops above.

void base_copyWords(uint32_t* dst, const uint32_t* src, size_t n) {
  if (n != 0) std::memcpy(dst, src, n * sizeof(uint32_t));
}

uint32_t* base_fillWords(uint32_t* dst, size_t n, uint32_t value) {
  const size_t head = n % 8;
  for (size_t i = 0; i < head; ++i) dst[i] = value;
  for (size_t i = head; i < n; i += 8) {
    for (size_t j = 0; j < 8; ++j) dst[i + j] = value;
  }
  return dst + n;
}

bool base_equalWords(const uint32_t* a, const uint32_t* b, size_t n) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return n == 0 || std::memcmp(a, b, n * sizeof(uint32_t)) == 0;
}

uint32_t base_differsFromValue(const uint32_t* words, size_t n, uint32_t value) {
  uint32_t diff = 0;
  const size_t head = n % 8;
  for (size_t i = 0; i < head; ++i) diff |= words[i] ^ value;
  for (size_t i = head; i < n; i += 8) {
    for (size_t j = 0; j < 8; ++j) diff |= words[i + j] ^ value;
  }
  return diff;
}

uint32_t base_bitsToIndexTable(const uint32_t* bits, size_t nWords, uint32_t* table) {
  uint32_t count = 0;
  for (size_t w = 0; w < nWords; ++w) {
    for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
      table[32 * w + static_cast<size_t>(std::countr_zero(word))] = count++;
    }
  }
  return count;
}

namespace {

// Quicksort of the inclusive range [first, last]. Recurses into the smaller part and loops on the
// larger one, so the stack stays logarithmic even on inputs that defeat the middle pivot.
void sortRange(uint32_t* a, ptrdiff_t first, ptrdiff_t last) {
  while (first < last) {
    if (last - first == 1) {
      if (a[last] < a[first]) std::swap(a[first], a[last]);
      return;
    }
    const uint32_t pivot = a[first + (last - first) / 2];
    ptrdiff_t i = first;
    ptrdiff_t j = last;
    while (i <= j) {
      while (a[i] < pivot) ++i;
      while (pivot < a[j]) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    }
    if (j - first < last - i) {
      sortRange(a, first, j);
      first = i;
    } else {
      sortRange(a, i, last);
      last = j;
    }
  }
}

void requirePositiveStep(double step) {
  if (!(step > 0)) throw std::invalid_argument("double step must be positive");
}

}  // namespace

void base_sortWords(uint32_t* words, size_t n) {
  if (n > 1) sortRange(words, 0, static_cast<ptrdiff_t>(n) - 1);
}

double base_nextDoubleUp(double x, double step) {
  requirePositiveStep(step);
  if (!std::isfinite(x)) return x;
  // Terminates: the step doubles until it reaches infinity at the latest, and x + inf > x.
  while (!(x + step > x)) step *= 2;
  return x + step;
}

double base_nextDoubleDown(double x, double step) {
  requirePositiveStep(step);
  if (!std::isfinite(x)) return x;
  while (!(x - step < x)) step *= 2;
  return x - step;
}
