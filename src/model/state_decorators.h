#pragma once
// State decorators: `PublicState`s that wrap another state and answer each operation by forwarding
// it or by recording, ignoring or redirecting it, so that compiled guards, invariants and updates
// can run against something that is not quite the state.
//
// - `StateDecorator` forwards everything: the base for decorators that override a few operations.
// - `ConstStateDecorator` ignores every clock change and accepts every constraint; it has no cells.
// - `SimulatingStateDecorator` runs updates on private copies of the integer, meta and
//   floating-point cells.
// - `StepBackRecorder` also records the clock constraints and clock resets of one step, in order.
// - `ModestState` implements simultaneous assignment: integer writes go to scratch cells while
//   integer reads see the state as it was, until `commit` copies the scratch cells back.
// No decorator owns the wrapped state or the cell arrays it is given; each has its own
// `doubleResult`. Decorators are short-lived stack objects.
//
//   ModestState modest;
//   modest.init(state, scratch, cellCount);
//   update->evaluate(modest);      // a := b, b := a
//   modest.commit();               // both assignments land at once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/public_state.h"

class StateDecorator : public PublicState {
 public:
  explicit StateDecorator(PublicState& state) : wrapped(&state) { lines = state.valueLines(); }

  int32_t* integers() override;
  const int32_t* integers() const override;
  double* doubles() override;
  const double* doubles() const override;
  int32_t* metas() override;
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  Location* getLocation(uint32_t process) override;
  System* getSystem() override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  SymbolicState* asSymbolic() override;
  ConcreteState* asConcrete() override;

 protected:
  StateDecorator() = default;

  PublicState* wrapped = nullptr;  // not owned
};

// Reads locations, the system and clock values of the wrapped state; offers no cells, accepts every
// constraint and drops every clock write. Expressions that read variables must not be evaluated on
// it directly (the variables report the missing cells as a Bug).
class ConstStateDecorator : public PublicState {
 public:
  explicit ConstStateDecorator(PublicState& state) : wrapped(&state) {}

  int32_t* integers() override;
  const int32_t* integers() const override;
  double* doubles() override;
  const double* doubles() const override;
  int32_t* metas() override;
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  Location* getLocation(uint32_t process) override;
  System* getSystem() override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  SymbolicState* asSymbolic() override;
  ConcreteState* asConcrete() override;

 protected:
  PublicState* wrapped;  // not owned
};

// The cells a `SimulatingStateDecorator` works on: arrays the caller provides and keeps alive,
// each large enough for its count.
struct CellCopies {
  int32_t* integers;
  uint64_t integerCount;
  int32_t* metas;
  uint64_t metaCount;
  double* doubles;
  uint64_t doubleCount;
};

// Arrays of the given sizes that a short-lived `SimulatingStateDecorator` works on.
struct OwnedCellCopies {
  OwnedCellCopies(uint64_t integerCount, uint64_t metaCount, uint64_t doubleCount)
      : integers(integerCount), metas(metaCount), doubles(doubleCount) {}

  CellCopies view() {
    return {integers.data(), integers.size(), metas.data(),
            metas.size(),    doubles.data(),  doubles.size()};
  }

  std::vector<int32_t> integers;
  std::vector<int32_t> metas;
  std::vector<double> doubles;
};

// Updates evaluated on this decorator change only copies of the integer, meta and floating-point
// cells; the constructor copies the wrapped state's cells into the caller's arrays.
class SimulatingStateDecorator : public ConstStateDecorator {
 public:
  SimulatingStateDecorator(PublicState& state, const CellCopies& copies);

  int32_t* integers() override;
  const int32_t* integers() const override;
  double* doubles() override;
  const double* doubles() const override;
  int32_t* metas() override;

 protected:
  int32_t* intCells;    // not owned
  int32_t* metaCells;   // not owned
  double* doubleCells;  // not owned
};

// Records one step of a transition: the clock constraints handed to constrainAll and the clock
// resets, in the order they happen. In `resets` a pair (c, v) with v >= 0 resets clock c to v and
// (c, -y) copies clock y into c; a copy of clock 0 and a reset to 0 are the same pair.
class StepBackRecorder : public SimulatingStateDecorator {
 public:
  using Reset = std::pair<int32_t, int32_t>;

  StepBackRecorder(PublicState& state, const CellCopies& copies);

  // Appends every record and accepts them.
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  void resetClock(uint32_t clock, int32_t value) override;
  // A copy of a clock into itself changes nothing, so it is not recorded: stepping back over it
  // must not free the clock.
  void copyClock(uint32_t x, uint32_t y) override;
  // Records clock x := clock y.
  virtual void recordCopy(uint32_t x, uint32_t y);

  const std::vector<dbm::ClockConstraint>& getConstraints() const { return constraints; }
  const std::vector<Reset>& getResets() const { return resets; }

 private:
  std::vector<dbm::ClockConstraint> constraints;
  std::vector<Reset> resets;
};

// Simultaneous assignment over `count` ordinary integer cells: writes through `integers()` go to
// the scratch cells, reads through the read-only cells see the wrapped state; everything else is
// forwarded. The caller owns the scratch array and may reuse it across transitions.
class ModestState : public StateDecorator {
 public:
  ModestState() = default;

  // Remembers the state and the scratch array and copies the first `count` integer cells into it.
  void init(PublicState& state, int32_t* scratch, uint64_t count);
  // Copies the scratch cells back into the wrapped state's integer cells.
  void commit();

  int32_t* integers() override;
  const int32_t* integers() const override;

 private:
  uint64_t count = 0;
  int32_t* scratch = nullptr;  // not owned
};
