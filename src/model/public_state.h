#pragma once
// PublicState: the one interface through which guards, invariants, updates, user functions and
// compiled programs read and change a state of the network, whether the state is concrete (clock
// values), symbolic (a zone), polyhedral, or a decorator that records or redirects what an
// evaluation does.
//
// Clock indices are zone indices: 0 is the reference clock, always zero; ordinary clocks follow in
// the order of the System's clock list, then the clocks of dynamic processes. Process numbers index
// the location vector: ordinary processes first, then dynamic slots. The one data word,
// `doubleResult`, receives the value of a floating-point expression evaluated through this object;
// a decorator has its own word and never forwards it.
//
//   int32_t* cells = state.integers();          // write integer variables
//   const int32_t* old = std::as_const(state).integers();   // read them
//   dbm::ClockConstraint c{1, 0, dbm_boundFromValue(5, true)};   // x1 <= 5
//   if (!state.constrainAll(&c, 1)) { /* the state cannot satisfy x1 <= 5 */ }

#include <cstdint>

#include "zones/bound.h"

class Location;
class System;
// The symbolic and concrete state classes; PublicState only hands out pointers to them.
class SymbolicState;
class ConcreteState;
class ValueLines;

class PublicState {
 public:
  virtual ~PublicState();

  // Cells of the integer variables: ordinary cells, then the cells of dynamic processes.
  virtual int32_t* integers() = 0;
  // The same cells for reading. Decorators may answer the two differently (simultaneous assignment
  // writes to scratch cells and reads the state as it was).
  virtual const int32_t* integers() const = 0;
  virtual double* doubles() = 0;
  virtual const double* doubles() const = 0;
  virtual int32_t* metas() = 0;

  // Applies (or tests) every record; false when the state cannot satisfy them.
  virtual bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) = 0;
  // x_i - x_j below a floating-point bound: "<" when strict, "<=" otherwise.
  virtual bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) = 0;
  // Tests x_i - x_j bounded by the raw bound against the state; never narrows the state.
  virtual bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) = 0;
  // `constrain` with a floating-point bound: "<" when strict, "<=" otherwise. By default the bound
  // becomes the integer bound that admits the same points of a set whose own bounds are integers
  // (x - y < 1.7 as x - y < 2), which is exact for zones; states with clock values compare them.
  virtual bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound);
  // x_i - x_j compared with a floating-point bound by the clocks' values ("<" when strict, "<="
  // within kClockTolerance otherwise): the closed form of code that reads clock values, such as
  // x >= 1.5 or x * 2.0 <= d. It never narrows the state. By default the values come from getClock,
  // so a state that cannot tell a clock's value refuses as a read of it does; states that follow
  // clocks along a delay answer it as the constraint it is.
  virtual bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound);
  virtual void resetClock(uint32_t clock, int32_t value) = 0;
  // clock x := clock y.
  virtual void copyClock(uint32_t x, uint32_t y) = 0;
  // The current location of process number `process`.
  virtual Location* getLocation(uint32_t process) = 0;
  virtual System* getSystem() = 0;
  virtual void setClock(uint32_t clock, double value) = 0;
  virtual void getClock(uint32_t clock, double& value) = 0;
  // This state as a symbolic, respectively concrete, state; null for any other kind.
  virtual SymbolicState* asSymbolic();
  virtual ConcreteState* asConcrete();
  // Number of location slots for dynamically created processes.
  virtual uint64_t dynamicProcessCount();
  // How values move with a delay, for a state that follows one (model/moving_value.h); compiled
  // code evaluated on the state then asks it about clocks and floating-point values. Null for
  // every other state; a decorator hands out its wrapped state's. Not virtual: every run of
  // compiled code asks.
  ValueLines* valueLines() const { return lines; }

  double doubleResult = 0.0;

 protected:
  ValueLines* lines = nullptr;  // not owned
};
