#include "smc/compiled_turns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "smc/cs_decorator.h"
#include "smc/moved_clock.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Steps a search takes at one read step each before it probes at doubling delays: enough for the
// turns of any number of comparisons, and every bound a run in steps reaches in reasonable time.
constexpr int64_t kSearchSteps = 100000;
// How far before a comparison's turn the old answer is taken to last: the turn is noted this far
// beyond a strict boundary.
constexpr double kTurnMargin = 1e-9;
// Units of the last place a delay just short of a comparison's turn is moved back, should rounding
// have carried it over the turn.
constexpr int kStepsBack = 64;
// The first probe of a search that found no step to take before its horizon, in model time.
constexpr double kFirstProbe = 1;
constexpr double kFarthest = CompiledTurns::kReach;

}  // namespace

void moveClocks(ConcreteState& state, const double* rates, double delay) {
  double* values = state.clockValues();
  const uint64_t clocks = state.clockVector().values.size();
  for (uint64_t k = 1; k < clocks; ++k) {
    if (rates[k] == 0) continue;
    values[k] = movedClockValue(values[k], rates[k], delay);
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

double CompiledTurns::firstHolding(Expression& condition, double horizon) {
  if (watch(*state, condition).answer) return 0;
  return nextTurn(condition, horizon).after;
}

InvariantSpan CompiledTurns::lastHolding(Expression& invariant, double horizon) {
  const Turn turn = nextTurn(invariant, horizon);
  if (turn.after == kInfinity) return {kInfinity, turn.looked};
  // Reached where it turns, a read clock moves by less than its resolution before the invariant
  // turns, which a delay would not show: the turn is now, or the run would stand still there. The
  // process leaves at the end, which may lie a little ahead of where the clocks stand.
  if (turn.before < resolution) return {0, kInfinity, std::max(0.0, turn.before)};
  return {std::max(0.0, turn.before), kInfinity};
}

CompiledTurns::Watched CompiledTurns::watch(PublicState& at, Expression& condition) const {
  CSDecorator watched(at, rates);
  watched.watchCompiledCode(step);
  const bool answer = condition.evaluate(watched) != 0;
  return {answer, watched.getChangeDelay(), watched.getLastBeforeChange(),
          watched.readsMovingClock(), watched.getReadResolution()};
}

CompiledTurns::Watched CompiledTurns::probeAt(Expression& condition, double delay) {
  copyState(probe, *state);
  moveClocks(*probe, rates, delay);
  return watch(*probe, condition);
}

CompiledTurns::Turn CompiledTurns::nextTurn(Expression& condition, double horizon) {
  atReach = false;
  copyState(ahead, *state);
  Watched now = watch(*ahead, condition);
  resolution = now.resolution;
  const bool from = now.answer;
  double elapsed = 0;
  for (int64_t steps = 0; steps < kSearchSteps; ++steps) {
    if (now.change == kInfinity) return {kInfinity, kInfinity, kInfinity};
    if (elapsed + now.change >= horizon) {
      // A comparison turns at the horizon or beyond; a read may turn in the last part of a step.
      if (!now.read) return {kInfinity, kInfinity, horizon};
      break;
    }
    if (now.read && elapsed + now.change > kFarthest) break;
    const double before = elapsed;
    const bool read = now.read;
    const double last = now.lastBeforeChange;
    moveClocks(*ahead, rates, now.change);
    elapsed += now.change;
    now = watch(*ahead, condition);
    if (now.answer == from) continue;
    if (read) return bisect(condition, from, before, elapsed);
    return {lastGiving(condition, from, before, last, elapsed), elapsed, kInfinity};
  }
  return probeAhead(condition, from, elapsed, horizon);
}

double CompiledTurns::lastGiving(Expression& condition, bool from, double before, double last,
                                 double after) {
  // Where the comparison's constraint form ends the delay, if the code still answers as before
  // there: a closed form and its constraint then end a race's delays at the same delay.
  const double atConstraint = before + last;
  if (atConstraint < after && probeAt(condition, atConstraint).answer == from) return atConstraint;
  // The delay noted for a comparison's turn reaches the new answer.
  return stillGiving(condition, from, after - kTurnMargin);
}

double CompiledTurns::stillGiving(Expression& condition, bool from, double delay) {
  for (int k = 0; k < kStepsBack && delay > 0 && probeAt(condition, delay).answer != from; ++k) {
    delay = std::nextafter(delay, 0.0);
  }
  return std::max(delay, 0.0);
}

CompiledTurns::Turn CompiledTurns::probeAhead(Expression& condition, bool from, double before,
                                              double horizon) {
  for (;;) {
    const double delay = std::min({before > 0 ? 2 * before : kFirstProbe, horizon, kFarthest});
    if (delay <= before) {
      atReach = before >= kFarthest && horizon > before;
      return {kInfinity, kInfinity, before};
    }
    const Watched probed = probeAt(condition, delay);
    if (probed.answer != from) return bisect(condition, from, before, delay);
    if (delay == horizon || delay == kFarthest) {
      atReach = delay < horizon;
      return {kInfinity, kInfinity, delay};
    }
    if (probed.change == kInfinity) return {kInfinity, kInfinity, kInfinity};
    before = delay;
  }
}

CompiledTurns::Turn CompiledTurns::bisect(Expression& condition, bool from, double before,
                                          double after) {
  // Each probe moves the clocks from the state in one delay, as the run will when it stops there.
  // A delay reached in steps was seen on a copy moved step by step, which may round otherwise:
  // both ends are made known in one delay first.
  if (before > 0 && probeAt(condition, before).answer != from) {
    after = before;
    before = 0;
  }
  for (double gap = after - before; probeAt(condition, after).answer == from; gap *= 2) {
    // Rounding apart, the turn lies close by; should no delay show it, bisection keeps `before`.
    if (after + gap == kInfinity) break;
    before = after;
    after += gap;
  }
  for (;;) {
    const double middle = before + (after - before) / 2;
    if (middle <= before || middle >= after) break;
    if (probeAt(condition, middle).answer == from) {
      before = middle;
    } else {
      after = middle;
    }
  }
  return {before, after, kInfinity};
}
