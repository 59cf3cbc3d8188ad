#include "server/taken_transition.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "language/system.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/system.h"
#include "server/concrete_wire.h"
#include "server/written_values.h"

namespace {

// Far past any delay a listing looks at: a clock on a line still finite there is finite wherever a
// client steps.
constexpr double kFarDelay = 0x1p64;

// How many processes of each dynamic template are alive in the state's records.
std::vector<uint64_t> liveCounts(const ConcreteState& state) {
  std::vector<uint64_t> counts;
  if (const InstanceTable* table = state.instances()) {
    for (const TemplateInstances& record : *table) counts.push_back(record.liveCount);
  }
  return counts;
}

// The records without their retired processes, those of the selected templates or all: a creation
// from them compiles a new one.
void dropRetired(InstanceTable& table, const std::vector<bool>* selected = nullptr) {
  for (size_t k = 0; k < table.size(); ++k) {
    if (selected == nullptr || (k < selected->size() && (*selected)[k])) {
      table[k].processes.resize(table[k].liveCount);
    }
  }
}

// For each record of created processes, whether its dynamic template has parameters: an instance
// is compiled with the arguments of its creation, which for a template without parameters are
// always the same.
std::vector<bool> parameterised(const System& system) {
  std::vector<bool> flags(system.getDynamicTemplates().size(), false);
  for (const QELT::template_t* dynamicTemplate : system.getDynamicTemplates()) {
    if (dynamicTemplate == nullptr || dynamicTemplate->dynindex < 0 ||
        static_cast<size_t>(dynamicTemplate->dynindex) >= flags.size()) {
      continue;
    }
    const QELT::frame_t& parameters = dynamicTemplate->parameters;
    flags[static_cast<size_t>(dynamicTemplate->dynindex)] =
        !parameters.empty() && parameters.getSize() > 0;
  }
  return flags;
}

// The successor a take runs the updates on. At each question about the records of created
// processes (a creation asks first) it checks whether the take has met anything that depends on
// the delay; from the first such question on, the retired processes of templates with parameters
// are not revived, since the arguments of a creation may now differ from those they were compiled
// with.
class Taking : public ClocksAlong {
 public:
  Taking(ConcreteState& successor, DelayLine& delays, const std::vector<bool>& withParameters)
      : ClocksAlong(successor, delays), taken(successor), parameters(withParameters) {}

  ConcreteState* asConcrete() override {
    if (!dependent && delays().tally() != start()) {
      dependent = true;
      independent = liveCounts(taken);
      if (InstanceTable* table = taken.instances()) dropRetired(*table, &parameters);
    }
    return &taken;
  }

  // For each dynamic template, how many of the processes in the successor's records were alive or
  // created with the arguments every take gives them: before the take met anything that depends
  // on the delay, or at any time for a template without parameters.
  std::vector<uint64_t> independentCounts() const {
    std::vector<uint64_t> counts = liveCounts(taken);
    for (size_t k = 0; dependent && k < counts.size() && k < independent.size(); ++k) {
      if (k < parameters.size() && parameters[k]) counts[k] = independent[k];
    }
    return counts;
  }

 private:
  ConcreteState& taken;
  const std::vector<bool>& parameters;
  bool dependent = false;
  std::vector<uint64_t> independent;
};

// The records a take starts from, with the processes `after` created independently of the delay
// added as retired ones; `before` itself when it created none.
std::shared_ptr<const InstanceTable> withCreated(const std::shared_ptr<const InstanceTable>& before,
                                                 const InstanceTable& after,
                                                 const std::vector<uint64_t>& independent) {
  std::shared_ptr<InstanceTable> grown;
  for (size_t k = 0; k < before->size() && k < after.size() && k < independent.size(); ++k) {
    const uint64_t kept = (*before)[k].processes.size();
    const uint64_t created = std::min<uint64_t>(independent[k], after[k].processes.size());
    if (created <= kept) continue;
    if (!grown) grown = std::make_shared<InstanceTable>(*before);
    std::vector<ObjectRef<Process>>& processes = (*grown)[k].processes;
    processes.insert(processes.end(), after[k].processes.begin() + static_cast<long>(kept),
                     after[k].processes.begin() + static_cast<long>(created));
  }
  if (grown) return grown;
  return before;
}

// The records the takes from the state start from: none for a model that creates no processes,
// else the state's live processes (its retired ones are not revived: their clocks would follow the
// state's own lines).
std::shared_ptr<const InstanceTable> startingRecords(System& system, const ConcreteState& state) {
  if (const InstanceTable* own = state.instances()) {
    auto table = std::make_shared<InstanceTable>(*own);
    dropRetired(*table);
    return table;
  }
  if (system.getDynamicTemplates().empty()) return nullptr;
  return std::make_shared<InstanceTable>(system.getDynamicTemplates().size());
}

}  // namespace

ClocksAlong::ClocksAlong(ConcreteState& state, DelayLine& delayLine)
    : AlongDelay(state, delayLine), values(state), since(delayLine.tally()) {
  const uint64_t count = std::min<uint64_t>(line.clockCount(), state.clockVector().size());
  for (uint32_t k = 0; k < count; ++k) {
    lines.emplace_back(line.clockLine(k));
    state.clockValues()[k] = line.valueAt(line.clockLine(k));
  }
}

ClocksAlong::ClocksAlong(ConcreteState& state, DelayLine& delayLine,
                         std::vector<std::optional<ClockLine>> clockLines)
    : AlongDelay(state, delayLine),
      values(state),
      lines(std::move(clockLines)),
      since(delayLine.tally()),
      settled(true) {}

void ClocksAlong::settle() {
  settled = true;
  // The successor as the step answers it, written: a clock that follows a line at a whole rate
  // starts from its written value at delay 0, and so holds its written value at every delay
  // written in six digits; one without a line holds its written value. One on the state's own line
  // starts where the state, as written, holds it. A clock at another rate (x = y * 0.3) keeps its
  // line: at a written delay its value is written where it is read (DelayLine::valueAt).
  for (uint32_t k = 1; k < values.clockVector().size(); ++k) {
    if (k < lines.size() && lines[k]) {
      const double rate = lines[k]->rate;
      if (!followsOwnLine(k) && rate == std::trunc(rate)) {
        lines[k]->origin = asWritten(lines[k]->origin);
      }
    } else {
      values.clockValues()[k] = asWritten(values.clockValues()[k]);
    }
  }
}

bool ClocksAlong::followsOwnLine(uint32_t clock) const {
  return clock < lines.size() && clock < line.clockCount() && lines[clock] &&
         lines[clock]->origin == line.origin(clock) && lines[clock]->rate == line.slope(clock);
}

std::optional<ClockLine> ClocksAlong::lineOf(uint32_t clock) {
  if (clock < lines.size()) return lines[clock];
  if (clock < values.clockVector().size()) return ClockLine{values.clockValues()[clock], 0};
  throw Bug("ClocksAlong: clock " + std::to_string(clock) + " is not a clock of the state");
}

MovingValue ClocksAlong::clockValue(uint32_t clock) {
  if (const std::optional<ClockLine> known = lineOf(clock)) {
    // While the updates run, the value the step computes, which the line written in six digits
    // may miss by a millionth.
    return {settled ? line.valueAt(*known) : values.clockValues()[clock], *known, true};
  }
  return MovingValue::crooked(values.clockValues()[clock]);
}

void ClocksAlong::writeClock(uint32_t clock, const MovingValue& value) {
  write(clock, value.straight ? std::optional<ClockLine>(value.line) : std::nullopt, value.value);
}

bool ClocksAlong::compare(uint32_t i, uint32_t j, bool strict, double bound) {
  const std::optional<ClockLine> lineI = lineOf(i);
  const std::optional<ClockLine> lineJ = lineOf(j);
  if (lineI && lineJ) {
    const DelayLine::Answer answer = line.answerOn(*lineI, *lineJ, strict, bound);
    if (answer != DelayLine::Answer::kAsStepped) return answer == DelayLine::Answer::kHolds;
  } else {
    noteCrookedRead();
  }
  return clockConstraintHolds(clockValue(i).value, clockValue(j).value, strict, bound);
}

void ClocksAlong::write(uint32_t clock, std::optional<ClockLine> written, double value) {
  lineOf(clock);  // a clock of the state
  for (uint64_t k = lines.size(); k <= clock; ++k) {
    lines.emplace_back(ClockLine{values.clockValues()[k], 0});
  }
  lines[clock] = written;
  values.clockValues()[clock] = value;
}

bool ClocksAlong::constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) {
  return constrainEach(*this, constraints, count);
}

bool ClocksAlong::tightenDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return compare(i, j, strict, bound);
}

bool ClocksAlong::constrain(uint32_t i, uint32_t j, dbm::raw_bound_t bound) {
  if (dbm_isInfinite(bound)) return true;
  return compare(i, j, dbm_isStrict(bound), static_cast<double>(dbm_rawToValue(bound)));
}

bool ClocksAlong::constrainDouble(uint32_t i, uint32_t j, bool strict, double bound) {
  return compare(i, j, strict, bound);
}

bool ClocksAlong::compareClocks(uint32_t i, uint32_t j, bool strict, double bound) {
  return compare(i, j, strict, bound);
}

void ClocksAlong::resetClock(uint32_t clock, int32_t value) {
  write(clock, ClockLine{static_cast<double>(value), 0}, value);
}

void ClocksAlong::copyClock(uint32_t x, uint32_t y) {
  const std::optional<ClockLine> copied = lineOf(y);
  write(x, copied, values.clockValues()[y]);
}

// Code that follows moving values writes clocks through writeClock; a value set otherwise stays.
void ClocksAlong::setClock(uint32_t clock, double value) {
  writeClock(clock, MovingValue::fixed(value));
}

void ClocksAlong::getClock(uint32_t clock, double& value) {
  const MovingValue known = clockValue(clock);
  if (known.moves()) noteCrookedRead();
  value = known.value;
}

bool ClocksAlong::clocksFinite() {
  for (uint32_t k = 1; k < values.clockVector().size(); ++k) {
    if (k < lines.size() && lines[k]) {
      const ClockLine& known = *lines[k];
      if (!std::isfinite(known.origin) || !std::isfinite(known.rate)) return false;
      if (known.rate == 0 || std::isfinite(known.at(kFarDelay))) continue;
      // A line so steep or so far out that it leaves the doubles at some delay (x = y * 1e300):
      // read at the line's delay, where the caller looks along.
      noteCrookedRead();
      if (!std::isfinite(known.at(line.delay()))) return false;
      continue;
    }
    // A clock set from a value on no line may be finite at some delays only.
    if (k < lines.size()) noteCrookedRead();
    if (!std::isfinite(values.clockValues()[k])) return false;
  }
  return true;
}

bool ClocksAlong::clocksAtLeastZero() {
  // Every clock is asked, so that each notes its turn, but for one that still follows the
  // state's own line from a value of at least 0: it never falls below 0 after a delay.
  bool all = true;
  for (uint32_t k = 1; k < values.clockVector().size(); ++k) {
    const bool unmoved = followsOwnLine(k) && line.origin(k) >= 0 && line.slope(k) >= 0;
    if (!unmoved) all = !compare(k, 0, true, 0) && all;
  }
  return all;
}

bool createdProcessesHold(System& system, PublicState& state) {
  const uint64_t first = system.getProcesses().size();
  for (uint64_t p = first; p < first + state.dynamicProcessCount(); ++p) {
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr || !location->getInvariant()) continue;
    if (location->getInvariant()->evaluate(state) == 0) return false;
  }
  return true;
}

TakenTransition::SystemValuesRestarted::~SystemValuesRestarted() { system.restartSystemValues(); }

TakenTransition::TakenTransition(System& owner, ConcreteState& from, DelayLine& delayLine,
                                 Edge* const* transition)
    : system(owner),
      state(from),
      line(delayLine),
      edges(transition),
      created(startingRecords(owner, from)),
      withParameters(parameterised(owner)) {
  // Each take starts from the system-wide values the state starts at (the initial ones, as the
  // wire carries none), and leaves them there.
  system.restartSystemValues();
  held = heldByClient(from);
}

bool TakenTransition::admissible() {
  ConcreteState successor(state);
  std::vector<std::optional<ClockLine>> heldLines;
  {
    const SystemValuesRestarted restarted(system);
    if (!successorHolds(successor, heldLines)) return false;
  }
  // The successor as the client holds it: the step checks it too, and computes its clock rates.
  holdAsClient(*held, successor);
  heldLines.resize(std::min<uint64_t>(heldLines.size(), system.getClockVariableIndices().size()));
  ClocksAlong heldAlong(*held, line, std::move(heldLines));
  const auto passes = [&](const auto& check) {
    return unlessDelayDependentError(line, false, check, moved);
  };
  return passes([&] { return heldAlong.clocksAtLeastZero(); }) &&
         passes([&] { return system.checkInvariants(heldAlong, nullptr); }) && passes([&] {
           ClockRateBits rates(system.clockCount());
           system.computeClockRates(heldAlong, rates.words());
           return true;
         });
}

bool TakenTransition::successorHolds(ConcreteState& successor,
                                     std::vector<std::optional<ClockLine>>& lines) {
  const DelayLine::Tally start = line.tally();
  if (created) successor.setInstances(std::make_shared<InstanceTable>(*created));
  for (Edge* const* e = edges; *e != nullptr; ++e) {
    successor.setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  Taking along(successor, line, withParameters);
  moved = false;
  const bool updated = unlessDelayDependentError(line, false, [&] {
    system.applyUpdates(along, edges);
    return true;
  });
  if (!updated) return false;
  along.settle();
  if (created) created = withCreated(created, *successor.instances(), along.independentCounts());
  // Each check is a test that gives later ones nothing: an error of one depends on the delay when
  // it met a turn or read a moving clock itself, or reads values the updates computed from them.
  moved = line.tally() != start;
  const auto passes = [&](const auto& check) {
    return unlessDelayDependentError(line, false, check, moved);
  };
  lines = along.clockLines();
  return passes([&] { return along.clocksFinite(); }) &&
         passes([&] { return along.clocksAtLeastZero(); }) &&
         passes([&] { return system.checkInvariants(along, nullptr); }) &&
         passes([&] { return createdProcessesHold(system, along); });
}
