#include "smc/compiled_turns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "smc/cs_decorator.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Steps a search takes beyond those a bounded horizon needs at one read step each: enough for the
// turns of any number of comparisons, and a limit for a search without horizon.
constexpr double kSearchSteps = 100000;
// How far before a turn the old answer is taken to last: a comparison's turn is noted this far
// beyond a strict boundary, and a bisected turn is known to this precision only.
constexpr double kTurnMargin = 1e-9;
// Where bisection stops: the distance by which strict constraint bounds move inwards.
constexpr double kTolerance = 1e-9;

}  // namespace

void moveClocks(ConcreteState& state, const double* rates, double delay) {
  double* values = state.clockValues();
  const uint64_t clocks = state.clockVector().values.size();
  for (uint64_t k = 1; k < clocks; ++k) {
    if (rates[k] == 0) continue;
    double value = values[k] + rates[k] * delay;
    const double nearest = std::round(value);
    if (std::abs(value - nearest) < 1e-10) value = nearest;
    values[k] = value;
  }
}

void copyState(std::unique_ptr<ConcreteState>& copy, const ConcreteState& state) {
  if (copy && copy->getDynamicCount() == state.getDynamicCount() &&
      copy->clockVector().size() == state.clockVector().size()) {
    copy->assignFrom(state);
  } else {
    copy = std::make_unique<ConcreteState>(state);
  }
}

CompiledTurns& CompiledTurns::from(ConcreteState& runState, const double* clockRates,
                                   double readStep) {
  state = &runState;
  rates = clockRates;
  step = readStep;
  return *this;
}

double CompiledTurns::firstHolding(Expression& guard) {
  if (watch(*state, guard).answer) return 0;
  return nextTurn(guard, kInfinity).after;
}

InvariantSpan CompiledTurns::lastHolding(Expression& invariant, double horizon) {
  const Turn turn = nextTurn(invariant, horizon);
  if (turn.after == kInfinity) return {kInfinity, turn.looked};
  return {std::max(0.0, turn.before), kInfinity};
}

CompiledTurns::Watched CompiledTurns::watch(PublicState& at, Expression& condition) const {
  CSDecorator watched(at, rates);
  watched.watchCompiledCode(step);
  const bool answer = condition.evaluate(watched) != 0;
  return {answer, watched.getChangeDelay(), watched.readsMovingClock()};
}

CompiledTurns::Turn CompiledTurns::nextTurn(Expression& condition, double horizon) {
  const double limit = kSearchSteps + (horizon < kInfinity && step > 0 ? horizon / step : 0);
  copyState(ahead, *state);
  Watched now = watch(*ahead, condition);
  const bool from = now.answer;
  double elapsed = 0;
  for (double steps = 0; elapsed + now.change < horizon; ++steps) {
    if (steps >= limit) return {kInfinity, kInfinity, elapsed};
    const double before = elapsed;
    const bool read = now.read;
    moveClocks(*ahead, rates, now.change);
    elapsed += now.change;
    now = watch(*ahead, condition);
    if (now.answer == from) continue;
    if (read) return bisect(condition, from, before, elapsed);
    // The delay noted for a comparison's turn reaches the new answer.
    return {elapsed - kTurnMargin, elapsed, kInfinity};
  }
  return {kInfinity, kInfinity, now.change == kInfinity ? kInfinity : horizon};
}

CompiledTurns::Turn CompiledTurns::bisect(Expression& condition, bool from, double before,
                                          double after) {
  // Each probe moves the clocks from the state in one delay, as the run will when it stops there.
  while (after - before > kTolerance) {
    const double middle = before + (after - before) / 2;
    if (middle <= before || middle >= after) break;
    copyState(probe, *state);
    moveClocks(*probe, rates, middle);
    if (watch(*probe, condition).answer == from) {
      before = middle;
    } else {
      after = middle;
    }
  }
  return {before - kTurnMargin, after, kInfinity};
}
