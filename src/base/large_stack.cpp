#include "base/large_stack.h"

#include <pthread.h>

#include <exception>

namespace base {

namespace {

struct Task {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* runTask(void* argument) {
  Task& task = *static_cast<Task*>(argument);
  try {
    (*task.work)();
  } catch (...) {
    task.failure = std::current_exception();
  }
  return nullptr;
}

// Starts the thread; false when the system refuses one with this stack.
bool startThread(pthread_t& thread, Task& task) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attributes, kLargeStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, runTask, &task) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& work) {
  Task task{&work, nullptr};
  pthread_t thread;
  if (!startThread(thread, task)) {
    work();
    return;
  }
  pthread_join(thread, nullptr);
  if (task.failure) std::rethrow_exception(task.failure);
}

}  // namespace base
