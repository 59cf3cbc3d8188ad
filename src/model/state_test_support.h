#pragma once
// Test support for the runtime-model tests: a small PublicState with integer, meta and
// floating-point cells, clock values and a raw DBM over its clocks, so that expressions can be
// evaluated and their clock constraints checked against points of the zone.
//
// constrainAll narrows the DBM (dbm_constrainList) and records every record it was handed;
// resetClock and copyClock update both the DBM and the clock values. With `concrete` set the state
// offers a concrete view (a marker pointer that is never dereferenced: the runtime model reads a
// concrete state's clocks through getClock).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/public_state.h"
#include "zones/dbm.h"

namespace model_test {

class TestState : public PublicState {
 public:
  explicit TestState(uint32_t dimension = 3, size_t integerCount = 8, size_t metaCount = 4,
                     size_t doubleCount = 4)
      : ints(integerCount, 0),
        metaCells(metaCount, 0),
        doubleCells(doubleCount, 0.0),
        clocks(dimension, 0.0),
        n(dimension),
        zone(dimension * dimension) {
    dbm_init(zone.data(), n);
  }

  int32_t* integers() override { return ints.data(); }
  const int32_t* integers() const override { return ints.data(); }
  double* doubles() override { return doubleCells.data(); }
  const double* doubles() const override { return doubleCells.data(); }
  int32_t* metas() override { return metaCells.data(); }

  bool constrainAll(const dbm::ClockConstraint* records, uint64_t count) override {
    ++constrainCalls;
    handed.insert(handed.end(), records, records + count);
    if (empty) return false;
    empty = !dbm_constrainList(zone.data(), n, records, static_cast<uint32_t>(count));
    return !empty;
  }
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override {
    tightened.push_back({i, j, strict, bound});
    return true;
  }
  bool constrain(uint32_t, uint32_t, dbm::raw_bound_t) override { return true; }
  void resetClock(uint32_t clock, int32_t value) override {
    clocks[clock] = value;
    if (!empty) dbm_assignValue(zone.data(), n, clock, value);
  }
  void copyClock(uint32_t x, uint32_t y) override {
    clocks[x] = clocks[y];
    if (!empty) dbm_assignClock(zone.data(), n, x, y);
  }
  Location* getLocation(uint32_t) override { return nullptr; }
  System* getSystem() override { return nullptr; }
  void setClock(uint32_t clock, double value) override { clocks[clock] = value; }
  void getClock(uint32_t clock, double& value) override { value = clocks[clock]; }
  ConcreteState* asConcrete() override {
    return concrete ? reinterpret_cast<ConcreteState*>(this) : nullptr;
  }

  // Constrains the zone directly (test set-up, not recorded).
  void restrict(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
    empty = empty || !dbm_constrainBound(zone.data(), n, i, j, bound);
  }
  bool containsPoint(const std::vector<double>& point) const {
    return !empty && dbm_containsRealPoint(point.data(), zone.data(), n);
  }

  struct Tightening {
    uint32_t i, j;
    bool strict;
    double bound;
  };

  std::vector<int32_t> ints;
  std::vector<int32_t> metaCells;
  std::vector<double> doubleCells;
  std::vector<double> clocks;
  uint32_t n;
  std::vector<dbm::raw_bound_t> zone;
  bool empty = false;
  bool concrete = false;
  int constrainCalls = 0;
  std::vector<dbm::ClockConstraint> handed;
  std::vector<Tightening> tightened;
};

}  // namespace model_test
