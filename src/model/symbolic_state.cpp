#include "model/symbolic_state.h"

#include <algorithm>
#include <utility>

#include "model/exceptions.h"
#include "model/system.h"

namespace {

StateCriterion& installedCriterion() {
  static StateCriterion criterion;
  return criterion;
}

int32_t excludedClockIndex = -1;

ClockProbe* installedProbe = nullptr;

bool probeHolds(ClockProbe& probe, const dbm::ClockConstraint& c) {
  if (dbm_isInfinite(c.bound)) return true;
  return probe.holds(static_cast<uint32_t>(c.i), static_cast<uint32_t>(c.j), dbm_isStrict(c.bound),
                     static_cast<double>(dbm_rawToValue(c.bound)));
}

// Every record is put to the probe, which may note each one. Kept out of line: searches never
// install a probe, and the narrowing of their zones is the hot path.
[[gnu::noinline]] bool probeHoldsAll(ClockProbe& probe, const dbm::ClockConstraint* constraints,
                                     uint64_t count) {
  bool holds = true;
  for (uint64_t k = 0; k < count; ++k) holds = probeHolds(probe, constraints[k]) && holds;
  return holds;
}

uint32_t zoneDimension(const System& system) {
  return static_cast<uint32_t>(std::max<uint64_t>(1, system.getClockVariableIndices().size()));
}

}  // namespace

void setStateCriterion(StateCriterion criterion) { installedCriterion() = std::move(criterion); }

int32_t stateCriterion(SymbolicState& state) {
  const StateCriterion& criterion = installedCriterion();
  return criterion ? criterion(state) : 0;
}

void setExcludedClock(int32_t clock) { excludedClockIndex = clock; }
int32_t excludedClock() { return excludedClockIndex; }

ClockProbe::~ClockProbe() = default;

ClockProbe* setClockProbe(ClockProbe* probe) {
  ClockProbe* replaced = installedProbe;
  installedProbe = probe;
  return replaced;
}

void noOpStateHook(SymbolicState*) {}

ConcreteState* SymbolicState::asConcrete() {
  return installedProbe != nullptr ? installedProbe->concrete() : nullptr;
}

// --- Construction and the pool -------------------------------------------------------------------

SymbolicState::SymbolicState(System& owner) : DiscreteState(owner), zone(zoneDimension(owner)) {}

SymbolicState::~SymbolicState() = default;

OwnedState System::allocateState() {
  // The wire and the state stores keep no floating-point values: a state that takes them from
  // neither starts from the model's initial values, never from those of its last use.
  if (statePool.empty()) {
    OwnedState state(new SymbolicState(*this));
    if (state->doubleVector().size() != 0) setInitialDoubles(*state);
    return state;
  }
  OwnedState state(statePool.back().release());
  statePool.pop_back();
  // Variables and processes added since the state was pooled (the checker's "#depth", "#dist",
  // ...) would otherwise be written past its cells.
  state->fitToSystem();
  if (state->doubleVector().size() != 0) setInitialDoubles(*state);
  return state;
}

void SymbolicState::recycle() {
  // Made owned first, so a pool that cannot grow deletes the state instead of losing it.
  std::unique_ptr<SymbolicState, System::DeletePooledState> pooled(this);
  getSystem()->statePool.push_back(std::move(pooled));
}

void System::DeletePooledState::operator()(SymbolicState* state) const { delete state; }

void RecycleState::operator()(SymbolicState* state) const { state->recycle(); }

OwnedState SymbolicState::clone() {
  OwnedState copy = getSystem()->allocateState();
  copy->zone = zone;
  copyDiscreteTo(*copy);
  return copy;
}

OwnedState SymbolicState::cloneWithZone() {
  OwnedState copy = getSystem()->allocateState();
  copyDiscreteTo(*copy);
  copy->zone = zone;
  return copy;
}

OwnedState SymbolicState::cloneDiscrete() {
  OwnedState copy = getSystem()->allocateState();
  copyDiscreteTo(*copy);
  return copy;
}

void SymbolicState::copyDiscreteTo(SymbolicState& target) const {
  target.copyDiscreteFrom(*this);
  target.storeFlag = storeFlag;
  target.traceNumber = traceNumber;
}

void SymbolicState::copyDiscreteResetZone(const DiscreteState& source, SymbolicState& target) {
  target.copyDiscreteFrom(source);
  target.zone.setInit();
}

// --- PublicState ---------------------------------------------------------------------------------

bool SymbolicState::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  if (installedProbe != nullptr) [[unlikely]] {
    return probeHoldsAll(*installedProbe, constraints, count);
  }
  if (count == 0) return !zone.isEmpty();
  return zone.constrainList(constraints, static_cast<uint32_t>(count));
}

bool SymbolicState::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return installedProbe == nullptr || installedProbe->holds(i, j, strict, bound);
}

bool SymbolicState::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  if (installedProbe != nullptr) [[unlikely]] {
    return probeHolds(*installedProbe, dbm::ClockConstraint{static_cast<int32_t>(i),
                                                            static_cast<int32_t>(j), bound});
  }
  return zone.canSatisfy(i, j, bound);
}

bool SymbolicState::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  if (installedProbe != nullptr) return installedProbe->holds(i, j, strict, bound);
  return PublicState::constrainDouble(i, j, strict, bound);
}

bool SymbolicState::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  if (installedProbe != nullptr) return installedProbe->holds(i, j, strict, bound);
  return PublicState::compareClocks(i, j, strict, bound);
}

void SymbolicState::resetClock(uint32_t clock, int32_t value) { zone.assignValue(clock, value); }

void SymbolicState::copyClock(uint32_t x, uint32_t y) { zone.assignClock(x, y); }

void SymbolicState::setClock(uint32_t, double) {
  throw SystemException("$Property_cannot_be_checked_on_this_system");
}

void SymbolicState::getClock(uint32_t clock, double& value) {
  if (clock >= zone.getDimension()) throw Bug("SymbolicState: clock -> double");
  if (installedProbe != nullptr) {
    value = installedProbe->value(clock);
    return;
  }
  bool pinned = !zone.isEmpty();
  int32_t pin = 0;
  for (const dbm::MemberNode* m = zone.first(); m != nullptr && pinned; m = m->next) {
    const dbm::raw_bound_t upper = m->dbm(clock, 0);
    const dbm::raw_bound_t lower = m->dbm(0, clock);
    pinned = !dbm_isInfinite(upper) && dbm_isWeak(upper) && dbm_isWeak(lower) &&
             dbm_rawToValue(upper) == -dbm_rawToValue(lower) &&
             (m == zone.first() || dbm_rawToValue(upper) == pin);
    pin = dbm_rawToValue(upper);
  }
  if (!pinned) throw SystemException("$Property_cannot_be_checked_on_this_system");
  value = pin;
}

// --- Comparison and time -------------------------------------------------------------------------

int32_t SymbolicState::relation(const SymbolicState& other) const {
  const uint64_t n = getProcessCount();
  const Location* const* mine = locationVector();
  const Location* const* theirs = other.locationVector();
  for (uint64_t p = 0; p < n; ++p) {
    if (mine[p] != theirs[p]) return 0;
  }
  if (!integerVector().equals(other.integerVector())) return 0;
  // Member-wise: a member of one zone counts as covered only when a single member of the other
  // includes it. This can miss a cover spread over several members, but never reports a false
  // one, and it spares the search a federation subtraction on every comparison.
  const int32_t r = zone.approxRelation(other.zone);
  if (r < 0 || r > 3) throw Bug("Strange result from relation");
  if (!installedCriterion() || r == 0) return r;
  const int32_t c = stateCriterion(const_cast<SymbolicState&>(*this));
  const int32_t c2 = stateCriterion(const_cast<SymbolicState&>(other));
  switch (r) {
    case dbm::Superset: return c <= c2 ? 1 : 0;
    case dbm::Subset: return c >= c2 ? 2 : 0;
    default: return c < c2 ? 1 : (c > c2 ? 2 : 3);
  }
}

void SymbolicState::applyClockRates() {
  System& owner = *getSystem();
  if (!owner.hasStopWatches) {
    zone.delay();
    return;
  }
  ClockRateBits bits(owner.getClockVariableIndices().size());
  if (owner.computeClockRates(*this, bits.words())) {
    owner.stopwatchUsed = true;
    zone.delayStopped(bits.stopped());
  } else {
    zone.delay();
  }
}
