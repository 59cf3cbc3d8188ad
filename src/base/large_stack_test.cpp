#include "base/large_stack.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// Recursion with a frame of about 4 KiB that the optimiser can neither drop nor turn into a loop:
// each level reads its buffer after the call below it has returned.
uint64_t deepSum(uint32_t levels) {
  volatile uint8_t frame[4096];
  for (std::size_t i = 0; i < sizeof(frame); i += 512) frame[i] = static_cast<uint8_t>(levels);
  if (levels == 0) return 0;
  const uint64_t below = deepSum(levels - 1);
  return below + frame[0] + frame[512];
}

TEST(LargeStack, HoldsARecursionFarBeyondAnOrdinaryThreadStack) {
  // 12,000 levels of 4 KiB: about 48 MiB, six times a thread's usual 8 MiB.
  constexpr uint32_t kLevels = 12000;
  uint64_t sum = 0;
  base::runOnLargeStack([&] { sum = deepSum(kLevels); });
  uint64_t expected = 0;
  for (uint32_t level = 1; level <= kLevels; ++level) expected += 2 * (level & 0xff);
  EXPECT_EQ(sum, expected);
}

TEST(LargeStack, AnExceptionReachesTheCaller) {
  int after = 0;
  try {
    base::runOnLargeStack([&] { throw std::invalid_argument("refused"); });
    after = 1;
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "refused");
    after = 2;
  }
  EXPECT_EQ(after, 2);
}

TEST(LargeStack, WorkRunsOnceAndHasEndedOnReturn) {
  int runs = 0;
  for (int i = 0; i < 3; ++i) base::runOnLargeStack([&] { ++runs; });
  EXPECT_EQ(runs, 3);
}

TEST(LargeStack, WorkKnowsTheStackItRunsOn) {
  std::size_t inside = 0;
  base::runOnLargeStack([&] { inside = base::currentStackBytes(); });
  EXPECT_EQ(inside, base::kLargeStackBytes);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < base::kLargeStackBytes) {
    EXPECT_EQ(base::currentStackBytes(), limit.rlim_cur);
  }
}

// Under an address-space limit that refuses the full reserve the work still gets a thread, with the
// largest reserve that fits, and says so. Run in a child process: the limit cannot be undone.
TEST(LargeStack, ASmallerReserveIsTakenUnderAnAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#else
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{std::size_t(768) << 20, std::size_t(768) << 20};
    std::size_t inside = 0;
    uint64_t sum = 0;
    if (setrlimit(RLIMIT_AS, &limit) == 0) {
      base::runOnLargeStack([&] {
        inside = base::currentStackBytes();
        sum = deepSum(4000);
      });
    }
    const bool smaller =
        inside >= base::kSmallestLargeStackBytes && inside <= base::kLargeStackBytes / 2 && sum > 0;
    _exit(smaller ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

}  // namespace
