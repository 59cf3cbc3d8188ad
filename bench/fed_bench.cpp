// Benchmarks of federations: union of overlapping zones, subtraction of a zone from a federation
// and the exact relation of two federations, at 4 and 10 clocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "zones/dbm.h"
#include "zones/dbm_handle.h"
#include "zones/fed.h"

namespace {

// Zone k of a family of overlapping zones: every clock i lies in [5 k + i, 5 k + i + 20 + widen],
// and consecutive clocks stay within 12 of each other.
dbm::dbm_t overlappingZone(uint32_t n, int32_t k, int32_t widen = 0) {
  dbm::dbm_t z(n);
  z.setInit();
  for (uint32_t i = 1; i < n; ++i) {
    const int32_t low = 5 * k + static_cast<int32_t>(i);
    z.constrainBound(0, i, dbm_boundFromValue(-low, true));
    z.constrainBound(i, 0, dbm_boundFromValue(low + 20 + widen, i % 2 == 0));
    if (i > 1) {
      z.constrainBound(i, i - 1, dbm_boundFromValue(12 + widen, true));
      z.constrainBound(i - 1, i, dbm_boundFromValue(12 + widen, true));
    }
  }
  return z;
}

std::vector<dbm::dbm_t> family(uint32_t n, int32_t widen = 0) {
  std::vector<dbm::dbm_t> zones;
  for (int32_t k = 0; k < 8; ++k) zones.push_back(overlappingZone(n, k, widen));
  return zones;
}

dbm::fed_t fedOf(uint32_t n, const std::vector<dbm::dbm_t>& zones) {
  dbm::fed_t f(n);
  for (const dbm::dbm_t& z : zones) f.pushFront(z);
  return f;
}

// Eight overlapping zones added one by one (inclusion tests against every member).
void BM_UnionOfEightZones(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0)) + 1;
  const std::vector<dbm::dbm_t> zones = family(n);
  uint64_t members = 0;
  for (auto _ : state) {
    dbm::fed_t f(n);
    for (const dbm::dbm_t& z : zones) f.addDbm(z);
    members = f.size();
    benchmark::DoNotOptimize(members);
  }
  state.counters["members"] = static_cast<double>(members);
}
BENCHMARK(BM_UnionOfEightZones)->Arg(4)->Arg(10);

// A zone cutting through the middle of a federation of eight, on a shared copy (copy on write
// included): every member it meets is split along the zone's minimal graph.
void BM_SubtractZoneFromEight(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0)) + 1;
  const dbm::fed_t f = fedOf(n, family(n));
  const dbm::dbm_t cut = overlappingZone(n, 3, 2);
  uint64_t pieces = 0;
  for (auto _ : state) {
    dbm::fed_t copy = f;
    copy.subtractDbm(cut);
    pieces = copy.size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_SubtractZoneFromEight)->Arg(4)->Arg(10);

// The exact relation of two federations of eight: one inclusion follows member-wise, the other
// needs the subtraction.
void BM_RelationOfEightAndEight(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0)) + 1;
  const dbm::fed_t f = fedOf(n, family(n));
  const dbm::fed_t g = fedOf(n, family(n, 1));
  for (auto _ : state) benchmark::DoNotOptimize(f.relation(g));
}
BENCHMARK(BM_RelationOfEightAndEight)->Arg(4)->Arg(10);

// The same when neither side is included member-wise: both directions subtract.
void BM_RelationShifted(benchmark::State& state) {
  const uint32_t n = static_cast<uint32_t>(state.range(0)) + 1;
  std::vector<dbm::dbm_t> shifted;
  for (int32_t k = 0; k < 8; ++k) shifted.push_back(overlappingZone(n, k + 1));
  const dbm::fed_t f = fedOf(n, family(n));
  const dbm::fed_t g = fedOf(n, shifted);
  for (auto _ : state) benchmark::DoNotOptimize(f.relation(g));
}
BENCHMARK(BM_RelationShifted)->Arg(4)->Arg(10);

}  // namespace
