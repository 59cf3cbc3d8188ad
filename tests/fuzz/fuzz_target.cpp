// One libFuzzer target: KORVEL_FUZZ_ENTRY names the entry of fuzz_entries.h it drives.
#include "fuzz_entries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::KORVEL_FUZZ_ENTRY(data, size);
  return 0;
}
