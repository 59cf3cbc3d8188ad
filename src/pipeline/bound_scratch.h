#pragma once
// BoundScratch: a per-call array of a few values (per-clock flags or bounds), kept on the stack for
// the usual small dimensions so that the per-successor stages allocate nothing; larger arrays go
// to the heap.
//
//   BoundScratch<int32_t> bounds(dim, VALUE_MINUS_INFINITY);
//   bounds[0] = 0;
//   zone.extrapolateMaxDiagonal(bounds.data());

#include <cstdint>
#include <map>
#include <vector>

template <class T>
class BoundScratch {
 public:
  BoundScratch(uint64_t size, T initial) {
    if (size > kInline) {
      heap.assign(size, initial);
      values = heap.data();
    } else {
      for (uint64_t i = 0; i < size; ++i) inlineValues[i] = initial;
    }
  }
  BoundScratch(const BoundScratch&) = delete;
  BoundScratch& operator=(const BoundScratch&) = delete;

  T& operator[](uint64_t i) { return values[i]; }
  T* data() { return values; }

 private:
  static constexpr uint64_t kInline = 64;
  T inlineValues[kInline];
  std::vector<T> heap;
  T* values = inlineValues;
};

// The recorded bound of a clock, -1073741823 (no bound) when none is recorded.
inline int32_t boundOf(const std::map<uint32_t, int32_t>& bounds, uint32_t clock) {
  const auto it = bounds.find(clock);
  return it == bounds.end() ? -1073741823 : it->second;
}
