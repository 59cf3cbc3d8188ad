#pragma once
// PolyhedraState: a state whose clock part is a convex polyhedron over the System's ordinary clocks
// (the reference clock included) instead of a zone. Stopped clocks produce clock sets that zones
// cannot express in general; a polyhedron can.
//
// Guards and invariants run on it through PublicState like on any state: `constrainAll` meets the
// polyhedron with the records (stopping at the first empty result), `constrain` only tests
// entailment, resets and copies are affine assignments. Floating-point clock bounds are not
// supported (`tightenDouble` throws), and real clock values do not exist (`setClock` and
// `getClock` do nothing). Polyhedral states are not pooled and have no copy operation.
//
//   std::unique_ptr<PolyhedraState> s = system.makeInitialPolyhedraState();
//   s->applyClockRates();               // time elapses, clocks stopped by the locations stay
//   dbm::ClockConstraint c{1, 0, dbm_boundFromValue(2, true)};
//   s->constrainAll(&c, 1);             // x1 <= 2

#include <cstdint>

#include "model/discrete_state.h"
#include "model/polyhedron.h"

class PolyhedraState : public DiscreteState {
 public:
  // The discrete part for the System and an empty polyhedron over its ordinary clocks.
  explicit PolyhedraState(System& owner);
  PolyhedraState(const PolyhedraState&) = delete;
  ~PolyhedraState() override;

  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  // Throws Bug "PolyhedraState::tightenDouble may not be called.".
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  // True when every point satisfies the constraint; nothing changes.
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  // Throws Bug "PolyhedraState::constrainDouble may not be called.": a model or query with a
  // floating-point bound is never checked on polyhedra.
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  // No real clock values: both do nothing (getClock leaves the value as it was).
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;

  // Time elapse with the rates of the current locations (always computed, whatever the System's
  // stopwatch flag says). RuntimeException for an invalid clock rate.
  void applyClockRates();

  Polyhedron& getPolyhedron() { return polyhedron; }
  const Polyhedron& getPolyhedron() const { return polyhedron; }

 private:
  Polyhedron polyhedron;
};
