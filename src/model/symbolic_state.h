#pragma once
// SymbolicState: the state of the symbolic exploration, a discrete part with a zone (a federation
// `dbm::fed_t` over the System's ordinary clocks, the reference clock included).
//
// Three decisions shape it. The zone is shared between copies by reference counting, so copying a
// state copies only its small discrete arrays. States are never deleted while a run lasts: a holder
// that drops one calls `recycle` (an `OwnedState` does at its end), which pushes it onto its
// System's pool, and every new state is a pop from that pool (last recycled, first handed out), so
// the exploration allocates no state once its working set exists; the pool dies with the System.
// Two states compare by `relation` (different, superset, subset, equal), which an optional
// process-wide state criterion refines (a lower criterion value is better).
//
// `storeFlag` (0 at creation) and `traceNumber` (-1 at creation) belong to the successor stages,
// the state stores and the trace store; the state only initialises and copies them.
//
//   OwnedState s = system.makeInitialState(nullptr);
//   s->applyClockRates();                         // delay, stopped clocks kept still
//   OwnedState t = s->clone();                    // shares s's zone
//   t->relation(*s);                              // 3: equal
//   s->writeProtocol(out, false);                 // the client's format
//   t.reset(); s.reset();                         // recycled: the next allocateState hands out s

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "model/discrete_state.h"
#include "model/owned_state.h"
#include "zones/fed.h"

class SymbolicState : public DiscreteState {
 public:
  // Made only by the System's pool operations (allocateState and the clones).
  SymbolicState(const SymbolicState&) = delete;

  // PublicState: constraints narrow the zone (members that become empty are dropped). While a
  // clock probe is installed (setClockProbe), the four constraint operations and getClock answer
  // at the probe's valuation and the zone stays as it is.
  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override;
  // Floating-point bounds have no zone form: true, nothing changes.
  bool tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  // Some member is compatible with x_i - x_j bounded by the raw bound; the zone is not changed.
  bool constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) override;
  // As constrain, with the bound made the integer bound that admits the same zone points.
  bool constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) override;
  // Under an installed probe the probe answers it; otherwise the clock values are read, which a
  // zone tells only where it pins them.
  bool compareClocks(uint32_t i, uint32_t j, bool strict, double bound) override;
  void resetClock(uint32_t clock, int32_t value) override;
  void copyClock(uint32_t x, uint32_t y) override;
  // A zone holds no clock set to a computed value: SystemException
  // "$Property_cannot_be_checked_on_this_system", the refusal of a query on such a model.
  void setClock(uint32_t clock, double value) override;
  // The value at which the zone pins the clock (the initial state, a clock just reset), so that
  // compiled code reading a clock's value (an invariant 1.7 > x) can be checked on the initial
  // state of a model it never searches. Elsewhere a zone has no value for the clock:
  // SystemException "$Property_cannot_be_checked_on_this_system". A clock outside the zone is a
  // Bug.
  void getClock(uint32_t clock, double& value) override;
  SymbolicState* asSymbolic() override { return this; }
  // A zone holds no processes created at run time: none, unless an installed clock probe stands
  // for a concrete state, whose processes then answer code that asks about them (their number,
  // their members), as the state's clock values answer its clock questions.
  ConcreteState* asConcrete() override;

  // Pushes the state onto its System's pool; the caller must not use it afterwards. A stage that
  // drops an item of the hand-over protocol calls it; an `OwnedState` calls it at its end.
  void recycle();
  // A pooled (or new) state sharing this zone, with copies of the ordinary location entries, the
  // integer, meta and floating-point cells, storeFlag and traceNumber. Dynamic slots are not
  // copied.
  OwnedState clone();
  // The same result as clone, discrete part first.
  OwnedState cloneWithZone();
  // As clone, but the zone is whatever the pooled state held: the caller sets it.
  OwnedState cloneDiscrete();
  // Locations, integer, meta and floating-point cells, storeFlag and traceNumber into target; zones
  // unchanged.
  void copyDiscreteTo(SymbolicState& target) const;
  // The source's locations, integer, meta and floating-point cells into target, whose zone becomes
  // the initial zone (every clock at least 0) of its dimension.
  static void copyDiscreteResetZone(const DiscreteState& source, SymbolicState& target);

  // 0 different (locations or integers differ, or the zones are incomparable), 1 this includes
  // other, 2 other includes this, 3 equal; with a state criterion installed a state covers another
  // only when its criterion value is at most the other's. Zones are compared member-wise
  // (`fed_t::approxRelation`): an inclusion reported is true, but one that needs several members
  // to cover a single member is not seen. Throws Bug "Strange result from relation" for a zone
  // result outside 0..3.
  int32_t relation(const SymbolicState& other) const;
  // Lets time pass: with stopwatches the clocks stopped in the current locations stay still (and
  // the System notes that a stopped clock was used). RuntimeException for an invalid clock rate.
  void applyClockRates();

  // "\n", the locations, "\n", the zone as constraints, " ", the variables, "\n".
  void print(std::ostream& out, const uint8_t* mask = nullptr);
  // The zone as readable constraints: "x>=3, x<=5, x-y<2", members in parentheses joined by " or ";
  // nothing for an empty zone.
  void printConstraints(std::ostream& out) const;
  // The state in the client's wire format: location numbers, the first member zone (every finite
  // bound, or the minimal constraint graph when `minimal`), the integer and visible meta values.
  // The excluded clock is left out. Throws Bug for an empty zone, which the format cannot carry.
  void writeProtocol(std::ostream& out, bool minimal) const;

  dbm::fed_t& getZone() { return zone; }
  const dbm::fed_t& getZone() const { return zone; }

  dbm::fed_t zone;
  int32_t storeFlag = 0;
  int32_t traceNumber = -1;

 private:
  friend class System;

  // A state for the System with an empty zone of the System's clock dimension.
  explicit SymbolicState(System& owner);
  ~SymbolicState() override;

  void writeZoneEntries(std::ostream& out, bool minimal) const;
};

// The process-wide state criterion (null clears it); a lower value is better.
using StateCriterion = std::function<int32_t(SymbolicState&)>;
void setStateCriterion(StateCriterion criterion);
// The installed criterion's value for the state; 0 when none is installed.
int32_t stateCriterion(SymbolicState& state);

// The process-wide clock that the client writer leaves out (the model checker's extra clock);
// -1 when none.
void setExcludedClock(int32_t clock);
int32_t excludedClock();

// One clock valuation, at which symbolic states answer their clock questions while it is installed
// as the process-wide probe. Then every clock constraint a state is handed (narrowing, compared by
// compiled code, with an integer or a floating-point bound) answers whether it holds at the
// valuation, a clock's value is read from it, and no zone changes: a symbolic step then tells what
// is enabled at that one valuation. The server installs one while it asks the successor stages
// what a concrete state can do after a given delay, which no zone with integer bounds can single
// out.
class ClockProbe {
 public:
  virtual ~ClockProbe();
  // x_i - x_j < bound (strict) or <= bound holds at the valuation; false for a NaN bound.
  virtual bool holds(uint32_t i, uint32_t j, bool strict, double bound) = 0;
  virtual double value(uint32_t clock) = 0;
  // The concrete state whose valuation this is, or none. Its processes created at run time answer
  // what code evaluated on a symbolic state asks about them; code that creates or ends processes
  // is not run while a probe is installed.
  virtual ConcreteState* concrete() { return nullptr; }
};

// Installs the process-wide probe (not owned; null removes it) and answers the one it replaces.
ClockProbe* setClockProbe(ClockProbe* probe);

// A hook that the pipeline and the passed lists call on each state; it does nothing.
void noOpStateHook(SymbolicState* state);
