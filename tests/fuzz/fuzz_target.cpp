// One libFuzzer target: KORVEL_FUZZ_ENTRY names the entry of fuzz_entries.h it drives.
//
// The target has its own main, which runs the whole libFuzzer driver on the server's large stack:
// every input is then served there as the server serves it, without a thread of its own per input
// (a thread with a 1 GiB stack costs a sanitizer build milliseconds to start and end).
#include "base/large_stack.h"
#include "drawn_request_values.h"
#include "fuzz_entries.h"

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*callback)(const uint8_t* data, std::size_t size));
extern "C" std::size_t LLVMFuzzerMutate(uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// libFuzzer notices an input that runs too long (-timeout) by SIGALRM, and only on the thread that
// runs its driver. The kernel hands a signal sent to the process to the main thread first, which
// only waits here, and there libFuzzer's handler ignores it: no hang would ever be reported, and a
// hung input would stop its run for good. So the main thread blocks the alarm before it starts the
// driver's thread; every thread inherits the block (libFuzzer's memory watcher too), and the
// driver's thread alone lifts it when it serves its first input.
void blockAlarm(int how) {
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(how, &alarm, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool alarmTaken = (blockAlarm(SIG_UNBLOCK), true);
  static_cast<void>(alarmTaken);
  fuzz::KORVEL_FUZZ_ENTRY(data, size);
  return 0;
}

#ifdef KORVEL_FUZZ_DRAWS_VALUES
// One mutation in two draws a value into the transcript (drawn_request_values.h): a statistical
// time step beyond the end of an invariant of its model, a bound or count of a statistical query,
// an extreme value of a client's state, or a client's state beyond an invariant. The others, and
// those that find nothing to draw into, are libFuzzer's own.
extern "C" std::size_t LLVMFuzzerCustomMutator(uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  if (seed % 2 == 0) {
    const std::string drawn =
        fuzz::withDrawnValue(std::string(reinterpret_cast<const char*>(data), size), seed / 2);
    if (drawn.size() <= maxSize &&
        drawn != std::string_view(reinterpret_cast<const char*>(data), size)) {
      std::memcpy(data, drawn.data(), drawn.size());
      return drawn.size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
#endif

int main(int argc, char** argv) {
  blockAlarm(SIG_BLOCK);
  int status = 1;
  base::runOnLargeStack(
      [&] { status = LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput); });
  return status;
}
