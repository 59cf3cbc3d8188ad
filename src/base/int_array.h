#pragma once
// The default integer-array allocation pair: plain heap arrays of 32-bit integers, offered as a
// global record of two function pointers for code that takes an allocation pair.
//
//   int32_t* values = base::defaultIntArrayAllocation.newIntArray(n);
//   base::defaultIntArrayAllocation.deleteIntArray(values);

#include <cstddef>
#include <cstdint>

// A new array of n 32-bit integers (uninitialised); throws std::bad_alloc.
int32_t* base_newIntArray(size_t n);
// Frees an array from base_newIntArray; null is ignored.
void base_deleteIntArray(int32_t* array);

namespace base {

struct IntArrayAllocation {
  int32_t* (*newIntArray)(size_t n);
  void (*deleteIntArray)(int32_t* array);
};

extern const IntArrayAllocation defaultIntArrayAllocation;

}  // namespace base
