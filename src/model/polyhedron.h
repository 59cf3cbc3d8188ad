#pragma once
// Polyhedron: a convex polyhedron over the clocks, the clock part of a polyhedral state. Zones
// cannot express what stopped clocks produce in general; a polyhedron can.
//
// Dimension k stands for the clock of zone index k; dimension 0 is the reference clock, which
// `toInitial` sets to 0 and time elapse never moves. Strict inequalities are supported. Operations
// change the polyhedron in place. The wrapper sits over the Parma Polyhedra Library's
// not-necessarily-closed polyhedra; the library is reached only from polyhedron.cpp, which also
// keeps the library's floating-point rounding mode from leaking into the rest of the process.
//
//   Polyhedron p;
//   p.init(3);                                  // x0, x1, x2; empty
//   p.toInitial();                              // all clocks 0
//   p.delay();                                  // x1 = x2 >= 0
//   p.meet({1, 0, dbm_boundFromValue(5, false)});   // x1 < 5; true: not empty

#include <cstdint>
#include <memory>

#include "zones/bound.h"

namespace Parma_Polyhedra_Library {
class NNC_Polyhedron;
}

class Polyhedron {
 public:
  Polyhedron();
  ~Polyhedron();
  Polyhedron(Polyhedron&&) noexcept;
  Polyhedron& operator=(Polyhedron&&) noexcept;
  // A copy holds its own value: changing one leaves the other as it was (a replay keeps a copy to
  // test a condition on without narrowing the state it goes on with).
  Polyhedron(const Polyhedron& other);
  Polyhedron& operator=(const Polyhedron& other);

  // n dimensions (clocks, reference clock included); the value is the empty polyhedron.
  void init(uint64_t n);
  // Frees the value; the polyhedron has no dimensions afterwards. Safe to call twice.
  void release();
  // The single point where every clock is 0.
  void toInitial();
  // Intersects with x_i - x_j bounded by the raw bound; true when the result is not empty.
  // Clock indices must be below dimension().
  bool meet(const dbm::ClockConstraint& constraint);
  // meet for the records in order while the result is true; the records after the first false are
  // skipped. True for count 0.
  bool meetAll(const dbm::ClockConstraint* constraints, uint64_t count);
  // True when every point satisfies the constraint that meet would add; changes nothing.
  bool satisfies(const dbm::ClockConstraint& constraint) const;
  // x_clock := value.
  void assignValue(uint32_t clock, int32_t value);
  // x_x := x_y.
  void assignClock(uint32_t x, uint32_t y);
  // Time elapse with rates: every clock advances at rate 1 except dimension 0 and the clocks whose
  // bits are set (bit k of word k / 32), which stay still. `stopped` may be null (nothing stopped).
  void delayStopped(const uint32_t* stopped);
  // Time elapse with every clock but dimension 0 at rate 1.
  void delay();
  bool isEmpty() const;
  uint64_t dimension() const { return dimensions; }

 private:
  // The value; throws Bug before init and after release.
  Parma_Polyhedra_Library::NNC_Polyhedron& polyhedron() const;

  std::unique_ptr<Parma_Polyhedra_Library::NNC_Polyhedron> value;
  uint64_t dimensions = 0;
};
