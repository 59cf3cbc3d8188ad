/*
 * Each decorator answers a state's operations in its own way while evaluated code calls the same
 * `PublicState` interface. `StateDecorator` passes calls to `wrapped`; `ConstStateDecorator`
 * passes on only location, system and clock reads, and the simulating classes add caller-provided
 * cell arrays to it. `ModestState` rests on the difference between the two `integers()` overloads:
 * the mutable one leads to scratch cells, the const one to the wrapped state. It must go through
 * `init` before any other call, and its integer writes reach the state only through `commit`.
 */
#include "model/state_decorators.h"

#include <algorithm>
#include <utility>

#include "base/words.h"
#include "model/exceptions.h"

namespace {

// The count is tested before the pointer, so a state that returns null for some kind of cell can
// still be wrapped as long as that count is 0. A null source with a nonzero count throws `Bug`
// instead of being read.
void copyCells(int32_t* target, const int32_t* source, uint64_t count) {
  if (count == 0) return;
  if (source == nullptr) throw Bug("State decorator: the wrapped state has no cells to copy");
  base_copyWords(target, source, count);
}

void copyCells(double* target, const double* source, uint64_t count) {
  if (count == 0) return;
  if (source == nullptr) throw Bug("State decorator: the wrapped state has no cells to copy");
  std::copy_n(source, count, target);
}

}  // namespace

// --- StateDecorator ------------------------------------------------------------------------------

int32_t* StateDecorator::integers() { return wrapped->integers(); }
// `wrapped` points to a non-const state even inside a const method, so without `as_const` the call
// would pick the mutable overload. On a wrapped `ModestState` that would read the scratch cells
// instead of the old values.
const int32_t* StateDecorator::integers() const { return std::as_const(*wrapped).integers(); }
double* StateDecorator::doubles() { return wrapped->doubles(); }
const double* StateDecorator::doubles() const { return std::as_const(*wrapped).doubles(); }
int32_t* StateDecorator::metas() { return wrapped->metas(); }

bool StateDecorator::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  return wrapped->constrainAll(constraints, count);
}

bool StateDecorator::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return wrapped->tightenDouble(i, j, strict, bound);
}

bool StateDecorator::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  return wrapped->constrain(i, j, bound);
}

bool StateDecorator::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return wrapped->constrainDouble(i, j, strict, bound);
}

bool StateDecorator::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  return wrapped->compareClocks(i, j, strict, bound);
}

void StateDecorator::resetClock(uint32_t clock, int32_t value) {
  wrapped->resetClock(clock, value);
}
void StateDecorator::copyClock(uint32_t x, uint32_t y) { wrapped->copyClock(x, y); }
Location* StateDecorator::getLocation(uint32_t process) { return wrapped->getLocation(process); }
System* StateDecorator::getSystem() { return wrapped->getSystem(); }
void StateDecorator::setClock(uint32_t clock, double value) { wrapped->setClock(clock, value); }
void StateDecorator::getClock(uint32_t clock, double& value) { wrapped->getClock(clock, value); }
SymbolicState* StateDecorator::asSymbolic() { return wrapped->asSymbolic(); }
ConcreteState* StateDecorator::asConcrete() { return wrapped->asConcrete(); }

// --- ConstStateDecorator -------------------------------------------------------------------------

int32_t* ConstStateDecorator::integers() { return nullptr; }
const int32_t* ConstStateDecorator::integers() const { return nullptr; }
double* ConstStateDecorator::doubles() { return nullptr; }
const double* ConstStateDecorator::doubles() const { return nullptr; }
int32_t* ConstStateDecorator::metas() { return nullptr; }
// True tells the caller that the constraint holds, so evaluation continues whatever the clocks of
// the wrapped state are.
bool ConstStateDecorator::constrainAll(const dbm::ClockConstraint*, uint64_t) { return true; }
bool ConstStateDecorator::tightenDouble(uint32_t, uint32_t, bool, double) { return true; }
bool ConstStateDecorator::constrain(uint32_t, uint32_t, dbm::raw_bound_t) { return true; }
bool ConstStateDecorator::constrainDouble(uint32_t, uint32_t, bool, double) { return true; }
void ConstStateDecorator::resetClock(uint32_t, int32_t) {}
void ConstStateDecorator::copyClock(uint32_t, uint32_t) {}
Location* ConstStateDecorator::getLocation(uint32_t process) {
  return wrapped->getLocation(process);
}
System* ConstStateDecorator::getSystem() { return wrapped->getSystem(); }
void ConstStateDecorator::setClock(uint32_t, double) {}
// Clock reads still reach the wrapped state although clock writes are dropped, so a read after a
// reset returns the value from before it.
void ConstStateDecorator::getClock(uint32_t clock, double& value) {
  wrapped->getClock(clock, value);
}
SymbolicState* ConstStateDecorator::asSymbolic() { return nullptr; }
ConcreteState* ConstStateDecorator::asConcrete() { return nullptr; }

// --- SimulatingStateDecorator --------------------------------------------------------------------

SimulatingStateDecorator::SimulatingStateDecorator(PublicState& state, const CellCopies& copies)
    : ConstStateDecorator(state),
      intCells(copies.integers),
      metaCells(copies.metas),
      doubleCells(copies.doubles) {
  copyCells(intCells, state.integers(), copies.integerCount);
  copyCells(metaCells, state.metas(), copies.metaCount);
  copyCells(doubleCells, state.doubles(), copies.doubleCount);
}

// Both overloads return the copy, so a later read in the same update sees an earlier write, unlike
// in `ModestState`.
int32_t* SimulatingStateDecorator::integers() { return intCells; }
const int32_t* SimulatingStateDecorator::integers() const { return intCells; }
double* SimulatingStateDecorator::doubles() { return doubleCells; }
const double* SimulatingStateDecorator::doubles() const { return doubleCells; }
int32_t* SimulatingStateDecorator::metas() { return metaCells; }

// --- StepBackRecorder ----------------------------------------------------------------------------

StepBackRecorder::StepBackRecorder(PublicState& state, const CellCopies& copies)
    : SimulatingStateDecorator(state, copies) {}

bool StepBackRecorder::constrainAll(const dbm::ClockConstraint* records, uint64_t count) {
  // The records are copied, so the caller's array may go away after the call. Contradictory
  // constraints are kept side by side, since nothing is checked here.
  constraints.insert(constraints.end(), records, records + count);
  return true;
}

void StepBackRecorder::resetClock(uint32_t clock, int32_t value) {
  resets.emplace_back(static_cast<int32_t>(clock), value);
}

void StepBackRecorder::copyClock(uint32_t x, uint32_t y) {
  // Going through the virtual `recordCopy` lets a subclass replace how copies are stored. Only
  // this path filters x == y; a direct `recordCopy` call does not.
  if (x != y) recordCopy(x, y);
}

void StepBackRecorder::recordCopy(uint32_t x, uint32_t y) {
  // Copying clock 2 into clock 1 is stored as (1, -2).
  resets.emplace_back(static_cast<int32_t>(x), -static_cast<int32_t>(y));
}

// --- ModestState ---------------------------------------------------------------------------------

void ModestState::init(PublicState& state, int32_t* scratchCells, uint64_t cellCount) {
  wrapped = &state;
  // The default constructor leaves `lines` unset by this class, so it is taken from the state
  // here, as the other `StateDecorator` constructor does.
  lines = state.valueLines();
  scratch = scratchCells;
  count = cellCount;
  // `commit` writes back all `count` cells, so each must start with its current value; otherwise
  // cells the update never assigned would receive leftovers from the previous use of the array.
  copyCells(scratch, state.integers(), count);
}

// Overwrites the whole range, so a change made directly to those cells of the wrapped state after
// `init` is lost.
void ModestState::commit() { copyCells(wrapped->integers(), scratch, count); }

int32_t* ModestState::integers() { return scratch; }
const int32_t* ModestState::integers() const { return std::as_const(*wrapped).integers(); }
