// Benchmarks of the raw DBM layer: closure, incremental constraining against the naive full
// closure, extrapolation and the storage encodings. Zones come from a fixed seed so that runs
// compare.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zones/dbm.h"
#include "zones/encoding.h"
#include "zones/mingraph.h"

namespace {

using Matrix = std::vector<dbm::raw_bound_t>;

// A closed zone over n - 1 clocks with bounds and differences up to 100, never empty: every
// clock lies in [10 k, 10 k + 50] and differences are derived from those intervals.
Matrix makeZone(uint32_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Matrix m(n * n);
  dbm_init(m.data(), n);
  for (uint32_t k = 1; k < n; ++k) {
    const int32_t low = static_cast<int32_t>(rng() % 50);
    dbm_constrainBound(m.data(), n, 0, k, dbm_boundFromValue(-low, true));
    dbm_constrainBound(m.data(), n, k, 0, dbm_boundFromValue(low + 50, rng() % 2 == 0));
  }
  for (uint32_t c = 0; c < n; ++c) {
    const uint32_t i = 1 + rng() % (n - 1), j = 1 + rng() % (n - 1);
    if (i == j) continue;
    const dbm::raw_bound_t b = m[i * n + j];
    if (!dbm_isInfinite(b)) dbm_constrainBound(m.data(), n, i, j, b - 4);
  }
  return m;
}

// Loosens every difference bound so that the closure has work to do.
Matrix unclosedCopy(const Matrix& closed, uint32_t n) {
  Matrix m = closed;
  for (uint32_t i = 1; i < n; ++i) {
    for (uint32_t j = 1; j < n; ++j) {
      if (i != j) m[i * n + j] = RAW_INFINITY;
    }
  }
  return m;
}

void BM_Close(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const Matrix input = unclosedCopy(makeZone(n, 1), n);
  Matrix work(n * n);
  for (auto _ : state) {
    work = input;
    benchmark::DoNotOptimize(dbm_close(work.data(), n));
  }
}
BENCHMARK(BM_Close)->Arg(3)->Arg(6)->Arg(11)->Arg(21)->Arg(33);

// One tightened upper bound, re-closed incrementally (O(n^2)) ...
void BM_ConstrainBound(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const Matrix zone = makeZone(n, 2);
  Matrix work(n * n);
  const uint32_t x = n / 2;
  for (auto _ : state) {
    work = zone;
    benchmark::DoNotOptimize(dbm_constrainBound(work.data(), n, x, 0, zone[x * n] - 20));
  }
}
BENCHMARK(BM_ConstrainBound)->Arg(3)->Arg(6)->Arg(11)->Arg(21)->Arg(33);

// ... against the naive way: write the bound, then the full O(n^3) closure.
void BM_ConstrainBoundNaive(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const Matrix zone = makeZone(n, 2);
  Matrix work(n * n);
  const uint32_t x = n / 2;
  for (auto _ : state) {
    work = zone;
    work[x * n] = zone[x * n] - 20;
    benchmark::DoNotOptimize(dbm_close(work.data(), n));
  }
}
BENCHMARK(BM_ConstrainBoundNaive)->Arg(3)->Arg(6)->Arg(11)->Arg(21)->Arg(33);

void BM_ExtrapolateLUDiagonal(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const Matrix zone = makeZone(n, 3);
  std::vector<int32_t> lower(n, 40), upper(n, 60);
  lower[0] = upper[0] = 0;
  Matrix work(n * n);
  for (auto _ : state) {
    work = zone;
    dbm_delay(work.data(), n);
    dbm_extrapolateLUDiagonal(work.data(), n, lower.data(), upper.data());
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_ExtrapolateLUDiagonal)->Arg(6)->Arg(11)->Arg(21)->Arg(33);

// A bump allocator over one buffer, reset per iteration, so that only the encoding is measured.
struct Arena {
  std::vector<uint32_t> words = std::vector<uint32_t>(1 << 16);
  size_t used = 0;
  static uint32_t* allocate(size_t n, void* context) {
    auto* arena = static_cast<Arena*>(context);
    uint32_t* block = arena->words.data() + arena->used;
    arena->used += n;
    return block;
  }
};

void BM_Encode(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const bool minGraph = state.range(1) != 0;
  const Matrix zone = makeZone(n, 4);
  Arena arena;
  for (auto _ : state) {
    arena.used = 0;
    benchmark::DoNotOptimize(
        dbm_encode(zone.data(), n, minGraph, true, 5, &arena, &Arena::allocate));
  }
}
BENCHMARK(BM_Encode)->ArgsProduct({{6, 11, 21, 33}, {0, 1}});

void BM_Decode(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const bool minGraph = state.range(1) != 0;
  const Matrix zone = makeZone(n, 4);
  Arena arena;
  const uint32_t* encoded = dbm_encode(zone.data(), n, minGraph, true, 0, &arena, &Arena::allocate);
  Matrix work(n * n);
  for (auto _ : state) benchmark::DoNotOptimize(dbm_decode(work.data(), encoded));
}
BENCHMARK(BM_Decode)->ArgsProduct({{6, 11, 21, 33}, {0, 1}});

// Equality against a stored zone that differs: answered from the encoding, without a decode.
void BM_EqualsEncoded(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const bool minGraph = state.range(1) != 0;
  const Matrix zone = makeZone(n, 4);
  Matrix other = zone;
  dbm_constrainBound(other.data(), n, n - 1, 0, other[(n - 1) * n] - 2);
  Arena arena;
  const uint32_t* encoded = dbm_encode(zone.data(), n, minGraph, true, 0, &arena, &Arena::allocate);
  for (auto _ : state) benchmark::DoNotOptimize(dbm_equalsEncoded(other.data(), n, encoded));
}
BENCHMARK(BM_EqualsEncoded)->ArgsProduct({{6, 11, 21, 33}, {0, 1}});

void BM_RelationEncoded(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0));
  const bool minGraph = state.range(1) != 0;
  const Matrix zone = makeZone(n, 4);
  Matrix smaller = zone;
  dbm_constrainBound(smaller.data(), n, n - 1, 0, smaller[(n - 1) * n] - 2);
  Arena arena;
  const uint32_t* encoded = dbm_encode(zone.data(), n, minGraph, true, 0, &arena, &Arena::allocate);
  Matrix scratch(n * n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(dbm_relationEncoded(smaller.data(), n, encoded, scratch.data()));
  }
}
BENCHMARK(BM_RelationEncoded)->ArgsProduct({{6, 11, 21, 33}, {0, 1}});

}  // namespace
