#include "base/large_stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <exception>

namespace base {

namespace {

// The reserve of this thread's stack, when runOnLargeStack made it; 0 on any other thread.
thread_local std::size_t largeStackBytes = 0;

struct Task {
  const std::function<void()>* work;
  std::size_t stackBytes;
  std::exception_ptr failure;
};

void* runTask(void* argument) {
  Task& task = *static_cast<Task*>(argument);
  largeStackBytes = task.stackBytes;
  try {
    (*task.work)();
  } catch (...) {
    task.failure = std::current_exception();
  }
  return nullptr;
}

// Starts the thread with a stack of task.stackBytes; false when the system refuses one.
bool startThread(pthread_t& thread, Task& task) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attributes, task.stackBytes) == 0 &&
                       pthread_create(&thread, &attributes, runTask, &task) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// The largest reserve worth trying: kLargeStackBytes, or under an address-space limit at most a
// quarter of it, so that the models the limit allows still find room for their data.
std::size_t largestReserve() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kLargeStackBytes;
  }
  return std::min<std::size_t>(kLargeStackBytes, limit.rlim_cur / 4);
}

// Starts the thread with the largest reserve the system grants, halving from kLargeStackBytes.
bool startLargestThread(pthread_t& thread, Task& task) {
  const std::size_t largest = largestReserve();
  for (task.stackBytes = kLargeStackBytes; task.stackBytes >= kSmallestLargeStackBytes;
       task.stackBytes /= 2) {
    if (task.stackBytes <= largest && startThread(thread, task)) return true;
  }
  return false;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& work) {
  Task task{&work, 0, nullptr};
  pthread_t thread;
  if (!startLargestThread(thread, task)) {
    work();
    return;
  }
  pthread_join(thread, nullptr);
  if (task.failure) std::rethrow_exception(task.failure);
}

std::size_t currentStackBytes() {
  if (largeStackBytes != 0) return largeStackBytes;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kLargeStackBytes;
  }
  return std::min<std::size_t>(limit.rlim_cur, kLargeStackBytes);
}

}  // namespace base
