#include "model/public_state.h"

#include <cmath>

#include "model/clock_turn.h"

PublicState::~PublicState() = default;

SymbolicState* PublicState::asSymbolic() { return nullptr; }

ConcreteState* PublicState::asConcrete() { return nullptr; }

uint64_t PublicState::dynamicProcessCount() { return 0; }

bool PublicState::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  // Past the largest finite bound on either side the answer is that of no bound, or of a bound no
  // clock difference reaches; NaN admits nothing.
  constexpr double kLargest = dbm_rawToValue(RAW_FINITE_MAX);
  if (std::isnan(bound)) return false;
  if (bound > kLargest) return constrain(i, j, RAW_INFINITY);
  if (bound < -kLargest) return constrain(i, j, dbm_boundFromValue(-VALUE_INFINITY, false));
  // A set bounded by integers holds a difference below 1.7 exactly when it holds one below 2,
  // whichever the strictness.
  const double whole = std::ceil(bound);
  const bool weak = whole == bound && !strict;
  return constrain(i, j, dbm_boundFromValue(static_cast<int32_t>(whole), weak));
}

bool PublicState::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  double valueI = 0;
  double valueJ = 0;
  getClock(i, valueI);
  getClock(j, valueJ);
  return clockConstraintHolds(valueI, valueJ, strict, bound);
}
