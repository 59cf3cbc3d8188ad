// One libFuzzer target: KORVEL_FUZZ_ENTRY names the entry of fuzz_entries.h it drives.
//
// The target has its own main, which runs the whole libFuzzer driver on the entry's stack (the
// server's large stack, or the smaller one of the cheap command loop): every input is then served
// there as the server serves it, without a thread of its own per input (a thread with a 1 GiB stack
// costs a sanitizer build milliseconds to start and end).
#include "base/large_stack.h"
#include "fuzz_entries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t* data, std::size_t size));

namespace {

const fuzz::FuzzEntry& entry = fuzz::fuzzEntry(KORVEL_FUZZ_ENTRY);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  entry.run(data, size);
  return 0;
}

int main(int argc, char** argv) {
  int status = 1;
  base::runOnLargeStack(
      [&] { status = LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput); },
      entry.stackBytes);
  return status;
}
