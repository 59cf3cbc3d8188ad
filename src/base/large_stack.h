#pragma once
// runOnLargeStack: runs a piece of work on a thread of its own whose stack reserves
// kLargeStackBytes, while the calling thread only waits for it.
//
// Expressions, types and statements are walked by recursion, one stack frame or a few per level,
// and a model may hold a flat chain of hundreds of thousands of operators. The reserve is address
// space: the kernel gives it pages only as a walk reaches them, so a shallow model costs what it
// did on the main thread. The expression depth bound of the parser (kMaxExpressionDepth) is chosen
// so that the deepest walk at that depth fits this reserve many times over. Since the caller does
// nothing until the work has ended, the process stays single-threaded in effect: no table, pool or
// counter is ever touched by two threads at once.
//
//   int status = 1;
//   base::runOnLargeStack([&] { status = runCommandLoop(session); });
//   return status;

#include <cstddef>
#include <functional>

namespace base {

inline constexpr std::size_t kLargeStackBytes = std::size_t(1) << 30;

// Runs `work` on a new thread with a stack of kLargeStackBytes and returns when it has ended. An
// exception that `work` lets escape is rethrown in the caller. When the system cannot make such a
// thread (an address-space limit below the reserve), `work` runs on the calling thread instead,
// with whatever stack that thread has.
void runOnLargeStack(const std::function<void()>& work);

}  // namespace base
