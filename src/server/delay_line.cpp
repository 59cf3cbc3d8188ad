#include "server/delay_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/system.h"
#include "server/written_values.h"

DelayLine::DelayLine(std::vector<double> clockOrigins, std::vector<double> clockSlopes)
    : origins(std::move(clockOrigins)), slopes(std::move(clockSlopes)) {
  if (origins.size() != slopes.size()) throw Bug("DelayLine: one slope per clock");
}

DelayLine DelayLine::following(System& system, ConcreteState& state) {
  ClockRateBits rates(system.clockCount());
  const bool someStopped = system.computeClockRates(state, rates.words());
  const uint64_t rated = system.getClockVariableIndices().size();
  const std::vector<double>& values = state.clockVector().values;
  std::vector<double> slopes(values.size(), 1.0);
  if (!slopes.empty()) slopes[0] = 0;
  for (uint64_t k = 1; someStopped && k < values.size() && k < rated; ++k) {
    if (dbm_testBit(rates.stopped(), static_cast<uint32_t>(k))) slopes[k] = 0;
  }
  std::vector<double> origins(values);
  if (!origins.empty()) origins[0] = 0;
  DelayLine line(std::move(origins), std::move(slopes));
  line.followed = &state;
  return line;
}

void DelayLine::check(uint32_t clock) const {
  if (clock >= origins.size()) {
    throw Bug("DelayLine: clock " + std::to_string(clock) + " is not a clock of the state");
  }
}

namespace {

// The turn of the constraint, at the delay as the wire writes it where that delay stands for the
// same instant: the client steps there, and code that reads values at the end reads them there
// too (x <= 10 from x = 5 ends at 5, where y * y <= 25 still holds for y = 5, not a hair later).
std::optional<ConstraintTurn> writtenTurn(ClockLine i, ClockLine j, bool strict, double bound) {
  std::optional<ConstraintTurn> turn = constraintTurn(i, j, strict, bound);
  if (turn && std::isfinite(turn->delay)) {
    const double written = asWritten(turn->delay);
    if (std::abs(written - turn->delay) <= turn->tolerance) turn->delay = written;
  }
  return turn;
}

}  // namespace

const std::optional<ConstraintTurn>& DelayLine::turnOf(ClockLine i, ClockLine j, bool strict,
                                                       double bound) {
  const auto key = std::make_tuple(i.origin, i.rate, j.origin, j.rate, strict, bound);
  auto known = found.find(key);
  if (known == found.end()) known = found.emplace(key, writtenTurn(i, j, strict, bound)).first;
  return known->second;
}

bool DelayLine::holds(uint32_t i, uint32_t j, bool strict, double bound) {
  check(i);
  check(j);
  return holdsOn(clockLine(i), clockLine(j), strict, bound);
}

bool DelayLine::holdsOn(ClockLine i, ClockLine j, bool strict, double bound) {
  const Answer answer = answerOn(i, j, strict, bound);
  if (answer == Answer::kAsStepped) {
    return clockConstraintHolds(valueAt(i), valueAt(j), strict, bound);
  }
  return answer == Answer::kHolds;
}

DelayLine::Answer DelayLine::answerOn(ClockLine i, ClockLine j, bool strict, double bound) {
  const auto answered = [](bool holds) { return holds ? Answer::kHolds : Answer::kFails; };
  if (std::isnan(bound)) return Answer::kFails;
  // A difference that does not move keeps the answer it has where the clocks stand.
  if (i.rate == j.rate) return answered(clockConstraintHolds(i.origin, j.origin, strict, bound));
  // Where the difference reaches the bound no later than delay 0 and the state's own values
  // already answer as every later delay does (x < 0 for a clock at 0 or 2 that runs), nothing
  // turns along the delay: its turn need not be found, nor cut at. It is met all the same, and
  // counts so: code that decides on a moving value may fail at some delays only.
  const double rate = i.rate - j.rate;
  const bool after = rate < 0;
  if ((bound - (i.origin - j.origin)) / rate <= 0 &&
      clockConstraintHolds(i.origin, j.origin, strict, bound) == after) {
    ++counted.turns;
    return answered(after);
  }
  const std::optional<ConstraintTurn>& turn = turnOf(i, j, strict, bound);
  if (!turn) return answered(clockConstraintHolds(i.origin, j.origin, strict, bound));
  if (!std::isfinite(turn->delay)) return answered(turn->holdsAt(at, strict));
  noted.push_back({turn->delay, turn->tolerance});
  ++counted.turns;
  if (std::abs(at - turn->delay) <= turn->tolerance) {
    // At a delay a client can step at, the values it steps with answer, as in the step (at delay
    // 0, the state as it stands); between such delays, the instant the bound is met.
    return written ? Answer::kAsStepped : answered(!strict);
  }
  return answered(turn->holdsAt(at, strict));
}

ClockLine DelayLine::checkedLine(uint32_t clock) const {
  check(clock);
  return clockLine(clock);
}

double DelayLine::value(uint32_t clock) { return valueOn(checkedLine(clock)); }

double DelayLine::valueOn(ClockLine clock) {
  if (clock.rate == 0) return clock.origin;
  noteMovingRead();
  return valueAt(clock);
}

void DelayLine::noteMovingRead() {
  movingRead = true;
  ++counted.movingReads;
}

void DelayLine::forget() {
  noted.clear();
  movingRead = false;
  closest = std::numeric_limits<double>::infinity();
}

bool constrainEach(PublicState& state, const dbm::ClockConstraint* constraints, uint64_t count) {
  bool all = true;
  for (uint64_t k = 0; k < count; ++k) {
    all = state.constrain(static_cast<uint32_t>(constraints[k].i),
                          static_cast<uint32_t>(constraints[k].j), constraints[k].bound) &&
          all;
  }
  return all;
}

bool DelayLineState::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  return constrainEach(*this, constraints, count);
}

bool DelayLineState::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return line.holds(i, j, strict, bound);
}

bool DelayLineState::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  if (dbm_isInfinite(bound)) return true;
  return line.holds(i, j, dbm_isStrict(bound), static_cast<double>(dbm_rawToValue(bound)));
}

bool DelayLineState::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return line.holds(i, j, strict, bound);
}

bool DelayLineState::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  return line.holds(i, j, strict, bound);
}

void DelayLineState::resetClock(uint32_t, int32_t) {}
void DelayLineState::copyClock(uint32_t, uint32_t) {}
void DelayLineState::setClock(uint32_t, double) {}
void DelayLineState::getClock(uint32_t clock, double& value) { value = line.value(clock); }

MovingValue DelayLineState::clockValue(uint32_t clock) {
  const ClockLine known = line.checkedLine(clock);
  return {line.valueAt(known), known, true};
}

void DelayLineState::writeClock(uint32_t, const MovingValue&) {}

std::optional<ClockLine> DelayLineState::lineOf(uint32_t clock) { return line.checkedLine(clock); }
