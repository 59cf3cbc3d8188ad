/*
 * Keeps the clock part of a symbolic state in a polyhedron, to which raw bounds, resets, copies
 * and delays are passed on. Constraints with double bounds are refused by throwing `Bug`.
 */
#include "model/polyhedra_state.h"

#include "model/exceptions.h"
#include "model/system.h"

PolyhedraState::PolyhedraState(System& owner) : DiscreteState(owner) {
  polyhedron.init(owner.getClockVariableIndices().size());
}

// Pairs with `init` in the constructor; the polyhedron is released by hand here.
PolyhedraState::~PolyhedraState() { polyhedron.release(); }

bool PolyhedraState::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  return polyhedron.meetAll(constraints, count);
}

bool PolyhedraState::tightenDouble(uint32_t, uint32_t, bool, double) {
  throw Bug("PolyhedraState::tightenDouble may not be called.");
}

bool PolyhedraState::constrainDouble(uint32_t, uint32_t, bool, double) {
  throw Bug("PolyhedraState::constrainDouble may not be called.");
}

bool PolyhedraState::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  return polyhedron.satisfies(
      dbm::ClockConstraint{static_cast<int32_t>(i), static_cast<int32_t>(j), bound});
}

void PolyhedraState::resetClock(uint32_t clock, int32_t value) {
  polyhedron.assignValue(clock, value);
}

void PolyhedraState::copyClock(uint32_t x, uint32_t y) { polyhedron.assignClock(x, y); }

void PolyhedraState::setClock(uint32_t, double) {}

void PolyhedraState::getClock(uint32_t, double&) {}

void PolyhedraState::applyClockRates() {
  System& owner = *getSystem();
  ClockRateBits bits(owner.getClockVariableIndices().size());
  // The bits are read only when `computeClockRates` returns true; otherwise a plain delay runs.
  // Their size is the same clock count the polyhedron was initialised with.
  if (owner.computeClockRates(*this, bits.words())) {
    polyhedron.delayStopped(bits.stopped());
  } else {
    polyhedron.delay();
  }
}
