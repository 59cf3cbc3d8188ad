#pragma once
// GuardCollector: a state wrapper that turns the clock constraints of a guard or an invariant,
// evaluated on a concrete state, into the window of delays during which they hold.
//
// Clock constraints are never applied: each one is read against the wrapped state's clock values
// (all clocks advancing at rate 1) and narrows the window [lower, upper]. Everything else
// (variables, locations, the system, clock reads) is forwarded, so the discrete part of an
// expression evaluates exactly as on the state itself. The comparisons are exact: a value
// 1e-15 above a bound "x <= c" fails here although the concrete state's own tolerance accepts it.
//
//   GuardCollector collector(state);             // [0, DBL_MAX), upper strict
//   system.checkInvariants(collector, nullptr);  // x <= 5 with x = 3: upper 2, not strict
//   collector.upper();                           // 2.0
//   collector.upperStrict();                     // false

#include <cstdint>

#include "model/public_state.h"

class GuardCollector : public PublicState {
 public:
  // The wrapped state (not owned) outlives the collector.
  explicit GuardCollector(ConcreteState& wrapped);

  int32_t* integers() override;
  const int32_t* integers() const override;
  double* doubles() override;
  const double* doubles() const override;
  int32_t* metas() override;

  // Narrows the window by each record in order (c = raw bound >> 1, strict when the weak bit is
  // 0). False as soon as a record is violated by the current clock values, or when the window is
  // empty afterwards.
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  // Narrows the window by x_i - x_j <= c ("<" when strict), with the answer of constrainAll.
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  // True; records nothing.
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  Location* getLocation(uint32_t process) override;
  System* getSystem() override;
  void setClock(uint32_t clock, double value) override;
  void getClock(uint32_t clock, double& value) override;
  SymbolicState* asSymbolic() override { return nullptr; }
  ConcreteState* asConcrete() override { return nullptr; }
  uint64_t dynamicProcessCount() override { return 0; }

  double lower() const { return lowerEnd; }
  double upper() const { return upperEnd; }
  bool lowerStrict() const { return lowerIsStrict; }
  bool upperStrict() const { return upperIsStrict; }
  // Time may not pass: the upper end becomes 0, not strict.
  void forbidDelay();

 private:
  // False when the constraint is violated now; otherwise narrows one end of the window.
  bool narrow(uint32_t i, uint32_t j, bool strict, double c);
  bool windowOpen() const;

  ConcreteState& state;
  double lowerEnd;
  double upperEnd;
  bool lowerIsStrict = false;
  bool upperIsStrict = true;
};
