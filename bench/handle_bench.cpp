// Benchmarks of the shared zone handle and zone memory: copy on write, interning and block
// recycling against plain heap allocation.
#include <benchmark/benchmark.h>

#include <vector>

#include "zones/dbm.h"
#include "zones/dbm_handle.h"
#include "zones/zone_memory.h"

namespace {

dbm::dbm_t boundedZone(uint32_t n, int32_t offset) {
  dbm::dbm_t z(n);
  z.setInit();
  for (uint32_t k = 1; k < n; ++k) {
    z.constrainBound(k, 0, dbm_boundFromValue(offset + 10 * static_cast<int32_t>(k), true));
  }
  return z;
}

// A shared zone copied and constrained: the copy pays one block copy and an O(n^2) closure.
void BM_CopyAndConstrainShared(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const dbm::dbm_t shared = boundedZone(n, 0);
  for (auto _ : state) {
    dbm::dbm_t copy = shared;
    benchmark::DoNotOptimize(copy.constrainBound(1, 0, dbm_boundFromValue(5, true)));
  }
}
BENCHMARK(BM_CopyAndConstrainShared)->Arg(3)->Arg(11)->Arg(33);

// The same with an implied bound: the block stays shared, nothing is copied.
void BM_CopyAndConstrainUnchanged(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const dbm::dbm_t shared = boundedZone(n, 0);
  for (auto _ : state) {
    dbm::dbm_t copy = shared;
    benchmark::DoNotOptimize(copy.constrainBound(1, 0, dbm_boundFromValue(500, true)));
  }
}
BENCHMARK(BM_CopyAndConstrainUnchanged)->Arg(3)->Arg(11)->Arg(33);

// Interning a zone equal to an interned one: hash, compare, drop the new block.
void BM_InternHit(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  dbm::dbm_t kept = boundedZone(n, 0);
  kept.intern();
  for (auto _ : state) {
    dbm::dbm_t z(kept.getMatrix(), n);
    z.intern();
    benchmark::DoNotOptimize(z.block());
  }
}
BENCHMARK(BM_InternHit)->Arg(3)->Arg(11)->Arg(33);

// Interning new zones: copy in, hash and insert. Each batch of distinct zones stays interned
// until the batch is dropped.
void BM_InternMiss(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  constexpr size_t kBatch = 4096;
  std::vector<std::vector<dbm::raw_bound_t>> raws;
  for (size_t k = 0; k < kBatch; ++k) {
    const dbm::dbm_t z = boundedZone(n, static_cast<int32_t>(k));
    raws.emplace_back(z.getMatrix(), z.getMatrix() + n * n);
  }
  std::vector<dbm::dbm_t> kept;
  kept.reserve(kBatch);
  // Warm the free list so that the heap's first-touch cost stays out of the figures.
  for (const auto& raw : raws) kept.emplace_back(raw.data(), n);
  kept.clear();
  size_t next = 0;
  for (auto _ : state) {
    if (next == kBatch) {
      state.PauseTiming();
      kept.clear();
      next = 0;
      state.ResumeTiming();
    }
    dbm::dbm_t z(raws[next++].data(), n);
    z.intern();
    kept.push_back(std::move(z));
  }
}
BENCHMARK(BM_InternMiss)->Arg(3)->Arg(11)->Arg(33);

void BM_BlockAllocateRecycle(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    dbm::DbmBlock* b = dbm_allocateBlock(n);
    b->info = n;
    benchmark::DoNotOptimize(b);
    dbm_recycleBlock(b);
  }
}
BENCHMARK(BM_BlockAllocateRecycle)->Arg(3)->Arg(11)->Arg(33);

void BM_HeapNewDelete(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const size_t bytes = sizeof(dbm::DbmBlock) + sizeof(dbm::raw_bound_t) * n * n;
  for (auto _ : state) {
    void* b = ::operator new(bytes);
    benchmark::DoNotOptimize(b);
    ::operator delete(b);
  }
}
BENCHMARK(BM_HeapNewDelete)->Arg(3)->Arg(11)->Arg(33);

}  // namespace
