/*
 * Pairs new[] with delete[] and publishes both as one record, so an array must be freed through
 * its own pair.
 */
#include "base/int_array.h"

int32_t* base_newIntArray(size_t n) { return new int32_t[n]; }

void base_deleteIntArray(int32_t* array) { delete[] array; }

namespace base {

const IntArrayAllocation defaultIntArrayAllocation = {&base_newIntArray, &base_deleteIntArray};

}  // namespace base
