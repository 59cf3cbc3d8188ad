#pragma once
// runOnLargeStack: runs a piece of work on a thread of its own whose stack reserves
// kLargeStackBytes (or less, where the address space is limited), while the calling thread only
// waits for it. currentStackBytes tells a walk how much stack it runs on.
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
// The smallest reserve tried before the work falls back to the calling thread's own stack.
inline constexpr std::size_t kSmallestLargeStackBytes = std::size_t(1) << 25;

// Runs `work` on a new thread with a stack of kLargeStackBytes and returns when it has ended. An
// exception that `work` lets escape is rethrown in the caller. Under an address-space limit the
// reserve is at most a quarter of the limit, and when the system cannot make such a thread, half
// the reserve is tried, and so on down to kSmallestLargeStackBytes; below that `work` runs on the
// calling thread, with whatever stack that thread has.
void runOnLargeStack(const std::function<void()>& work);

// The stack the calling thread runs on: the reserve of the runOnLargeStack thread it is, or for
// any other thread the process's soft stack limit (kLargeStackBytes when there is none). Walks
// whose depth comes from client input bound it by this, so that a smaller stack refuses deep input
// instead of overflowing.
std::size_t currentStackBytes();

}  // namespace base
