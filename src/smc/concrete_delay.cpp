#include "smc/concrete_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "model/channel_table.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "pipeline/property_keys.h"
#include "smc/compiled_turns.h"
#include "smc/cs_decorator.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Exit rates at or below the double epsilon count as 0: the process never leaves on its own.
constexpr double kSmallestRate = 2.220446049250313e-16;

bool urgentChannel(int32_t ch) {
  const auto id = static_cast<uint32_t>(std::abs(ch));
  return ch != 0 && id <= channelTable().size() && channelRecord(id).urgent;
}

bool anyVariableClockRate(const System& system) {
  const LocationTable& table = system.getLocationTable();
  for (uint64_t i = 0; i < table.size() + table.dynamicSize(); ++i) {
    for (const ClockRate& record : table.at(i).getClockRates()) {
      if (record.variable) return true;
    }
  }
  return false;
}

}  // namespace

// The lists of one race: processes that must act at once, the winners, and the bounds met.
struct ConcreteDelay::Race {
  std::vector<uint32_t> mustAct;
  std::vector<uint32_t> winners;
  bool must = false;
  // Some process drew, or kept, a finite delay.
  bool sampled = false;
  double best = kInfinity;
  double smallestBound = kInfinity;
  std::vector<PartlyFollowed> partlyFollowed;
  // Of a step in which no time passes: the processes that can act, and the channels a process
  // acting in place of committed ones may send on.
  std::vector<uint32_t> able;
  std::vector<PermittedChannel> permitted;
  std::vector<int32_t> groups;  // the branch groups of one process's transitions
  std::vector<EndAhead> endsAhead;
};

bool permitsChannel(const std::vector<PermittedChannel>* permitted, int32_t channel) {
  return permitted == nullptr ||
         std::any_of(permitted->begin(), permitted->end(),
                     [channel](const PermittedChannel& p) { return p.channel == channel; });
}

ConcreteDelay::ConcreteDelay(bool boundedByExpression)
    : useExpression(boundedByExpression),
      random(RandomGenerator::create()),
      stepRace(std::make_unique<Race>()) {}

ConcreteDelay::~ConcreteDelay() = default;

void ConcreteDelay::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    model = *givenSystem;
    system = model.get();
    steppedModel = model->hasFloatingPointInvariants || anyVariableClockRate(*model);
    const uint64_t n = model->getProcesses().size();
    valid.assign(n, false);
    remaining.resize(n, 0.0);
  } else if (auto message = base::matchProperty(pipeline::kPropertyFeedback, key, value)) {
    feedback = *message;
  } else if (auto givenExpression =
                 base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    expression = *givenExpression;
    useExpression = true;
  } else if (auto stop = base::matchProperty(pipeline::kPropertySmcStopCondition, key, value)) {
    stopCondition = *stop;
    hasStopCondition = true;
  } else if (auto bound = base::matchProperty(pipeline::kPropertySmcDelayVariable, key, value)) {
    delayVariable = *bound;
  } else if (auto step = base::matchProperty(pipeline::kPropertyDeltaTime, key, value)) {
    deltaTime = **step;
  }
}

void ConcreteDelay::setBoundClock(ObjectRef<Expression> clock) { boundClock = std::move(clock); }

void ConcreteDelay::resetSamples() { std::fill(valid.begin(), valid.end(), false); }

uint32_t ConcreteDelay::pick(const std::vector<uint32_t>& processes) {
  return processes[random.uniformIndex(static_cast<uint32_t>(processes.size() - 1))];
}

void ConcreteDelay::computeRates(ConcreteState& state, std::vector<double>& rates, bool& stepped) {
  rates.assign(state.clockVector().values.size(), 1.0);
  stepped = steppedModel || model->queryUsesFloatingPoint;
  const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
  for (uint64_t i = 0; i < n; ++i) {
    Location* location = state.getLocation(static_cast<uint32_t>(i));
    if (location == nullptr) continue;
    stepped = stepped || location->floatingGuard;
    for (const ClockRate& record : location->getClockRates()) {
      const int32_t k = record.clock->evaluate(state);
      record.rate->evaluate(state);
      if (k < 0 || static_cast<uint64_t>(k) >= rates.size()) {
        throw Bug("Clock rate for a clock outside the state");
      }
      rates[static_cast<uint64_t>(k)] = state.doubleResult;
      if (!std::isfinite(state.doubleResult))
        refuseRate(state, i, *location, k, state.doubleResult);
      stepped = stepped || record.variable;
    }
  }
}

void ConcreteDelay::refuseRate(ConcreteState& state, uint64_t process, const Location& location,
                               int32_t clock, double rate) {
  const char* value = std::isnan(rate) ? "nan" : rate > 0 ? "inf" : "-inf";
  const std::string name =
      SystemClockAccessor(*model, state).getClockName(static_cast<uint32_t>(clock));
  throw SystemException("$Invalid_clock_rate_value %s' == %s in %s.%s", name.c_str(), value,
                        model->getProcess(process)->getName().c_str(), location.getName().c_str());
}

bool ConcreteDelay::put(ConcreteState* state) {
  const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
  // The step's lists are members, so that a step allocates nothing once they have grown.
  std::vector<double>& rates = stepRates;
  bool stepped = false;
  computeRates(*state, rates, stepped);
  keptBounds.follow(*state, rates);
  valid.resize(n, false);
  remaining.resize(n, 0.0);
  if (stepped && !model->hasGlobalState) resetSamples();

  Race& race = *stepRace;
  race.mustAct.clear();
  race.winners.clear();
  race.must = false;
  race.sampled = false;
  race.smallestBound = kInfinity;
  race.partlyFollowed.clear();
  race.endsAhead.clear();
  race.best = stepped ? deltaTime : kInfinity;
  const bool committed = state->anyCommitted();
  for (uint32_t i = 0; i < n; ++i) {
    Location* location = state->getLocation(i);
    if (location == nullptr) continue;
    if (committed) {
      if (location->isCommitted()) {
        const Process::EdgeList& edges =
            model->getProcess(i)->getOutgoing(static_cast<uint64_t>(location->getNumber()));
        if (std::any_of(edges.begin(), edges.end(),
                        [&](const ObjectRef<Edge>& e) { return e->evaluateGuard(*state); })) {
          race.mustAct.push_back(i);
        }
      }
      race.must = true;
      continue;
    }
    if (!raceProcess(*state, rates.data(), stepped, i, race)) return false;
  }

  if (race.must) return actAtOnce(*state, rates.data(), committed);

  // A stepped run that no bound in time ends, in which nothing can happen any more, ends as a run
  // that does not step ends: its delay is infinite, or reaches at once the nearest invariant bound
  // of a process that cannot leave (where the run is time-locked), and the query and the stop
  // condition end it where they turn. Stepping there would take bound / step steps.
  const bool idle = stepped && endsWhenIdle && !race.sampled && !mayActLater(*state, rates.data());
  double best = boundedDelay(*state, rates.data(), idle ? kInfinity : race.best);
  best = std::min(best, race.smallestBound);
  best = afterPartlyFollowed(*state, rates.data(), race, best);
  DelayEnd end = endOfDelay(*state, rates.data(), best);
  best = end.delay;

  advance(*state, rates.data(), best);
  // After an infinite delay the clocks stand at infinity, where an invariant that held at every
  // instant may read a value no instant gives (infinity times 0).
  if (best < kInfinity) checkInvariants(*state);
  if (end.hitAfterDelay) end.hit = holdsNow(*state, rates.data(), *expression);
  bool stop = end.stop;
  if (end.stopAfterDelay) stop = stopCondition->evaluate(*state) != 0;
  if (hasStopCondition && stopConditionFlag != nullptr) *stopConditionFlag = stop;
  if (end.hit || stop || end.stopAfterDelay) {
    if (querySink == nullptr) throw Bug("Delay stopped by the query without a query sink");
    return querySink->put(state);
  }
  if (best == kInfinity && deadlock != nullptr) *deadlock = true;
  // A delay cut short of the winning sample (by another process's invariant) lets no one act: the
  // winner's remaining delay runs on. A process whose sample is infinite can take no edge; cut at
  // the run's bound, it is handed on as before.
  int64_t winner = -1;
  if (!race.winners.empty() && (best >= race.best || race.best == kInfinity)) {
    winner = pick(race.winners);
  }
  ConcreteSuccessor successor{state, winner, false, nullptr};
  return next->put(&successor);
}

bool ConcreteDelay::actAtOnce(ConcreteState& state, const double* rates, bool committed) {
  Race& race = *stepRace;
  race.able.clear();
  for (uint32_t i : race.mustAct) {
    // A process made to act short of the end of an invariant read by value may take the edges
    // that hold at that end.
    ConcreteState* end = movedToEnd(state, rates, race, i);
    if (transitionsOf(state, i, nullptr) > 0 ||
        (end != nullptr && transitionsOf(*end, i, nullptr) > 0)) {
      race.able.push_back(i);
    }
  }
  const std::vector<PermittedChannel>* permitted = nullptr;
  if (race.able.empty()) {
    // Every process that must act waits for another: a transition that another process can take
    // at this instant is, in a committed state only a broadcast that a committed process receives.
    // Each process is listed once per transition, and the transition stage chooses uniformly among
    // a process's edges, so that the transition is chosen uniformly among all of them.
    if (committed) {
      committedReceptions(state, race.permitted);
      permitted = &race.permitted;
    }
    const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
    for (uint32_t i = 0; i < n; ++i) {
      if (state.getLocation(i) == nullptr) continue;
      race.able.insert(race.able.end(), transitionsOf(state, i, permitted), i);
    }
  }
  if (race.able.empty()) {
    reportTimeLock(state, -1);
    return false;
  }
  const uint32_t acting = pick(race.able);
  ConcreteSuccessor successor{&state, acting, true, permitted,
                              movedToEnd(state, rates, race, acting)};
  return next->put(&successor);
}

uint32_t ConcreteDelay::transitionsOf(ConcreteState& state, uint32_t process,
                                      const std::vector<PermittedChannel>* permitted) {
  const Location& location = *state.getLocation(process);
  uint32_t count = 0;
  std::vector<int32_t>& groups = stepRace->groups;
  groups.clear();
  for (const ObjectRef<Edge>& e :
       model->getProcess(process)->getOutgoing(static_cast<uint64_t>(location.getNumber()))) {
    if (!e->evaluateGuard(state)) continue;
    const int32_t ch = e->getSync()->evaluate(state);
    // A receiving edge cannot start an action: its sender decides when it is taken.
    if (ch < 0 || !permitsChannel(permitted, ch)) continue;
    // The edges of a probabilistic branch are one transition.
    const int32_t g = e->branchGroup;
    if (g != 0 && std::find(groups.begin(), groups.end(), g) != groups.end()) continue;
    if (g != 0) groups.push_back(g);
    ++count;
  }
  return count;
}

void ConcreteDelay::committedReceptions(ConcreteState& state,
                                        std::vector<PermittedChannel>& channels) {
  channels.clear();
  const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
  for (uint32_t i = 0; i < n; ++i) {
    const Location* location = state.getLocation(i);
    if (location == nullptr || !location->isCommitted()) continue;
    for (const ObjectRef<Edge>& e :
         model->getProcess(i)->getOutgoing(static_cast<uint64_t>(location->getNumber()))) {
      if (!e->evaluateGuard(state)) continue;
      const int32_t ch = e->getSync()->evaluate(state);
      if (ch < 0) channels.push_back({-ch});
    }
  }
}

bool ConcreteDelay::raceProcess(ConcreteState& state, const double* rates, bool stepped, uint32_t i,
                                Race& race) {
  Location& location = *state.getLocation(i);
  const bool urgentEdge =
      std::any_of(location.getUrgentEdges().begin(), location.getUrgentEdges().end(),
                  [&](const ObjectRef<Edge>& e) { return e->evaluateGuard(state); });
  if (location.isUrgent() || urgentEdge) {
    race.mustAct.push_back(i);
    race.must = true;
    return true;
  }
  bool closesNow = false;
  const double bound = invariantBound(state, rates, i, location, race, closesNow);
  if (closesNow) {
    race.mustAct.push_back(i);
    race.must = true;
    return true;
  }
  if (race.must || !race.mustAct.empty()) return true;

  // The invariant bounds the delay whether the sample is drawn now or kept: a kept sample may lie
  // beyond the bound (one that no edge could meet before it).
  race.smallestBound = std::min(race.smallestBound, bound);
  double sample;
  if (!model->hasGlobalState && valid[i]) {
    sample = remaining[i];
  } else {
    bool skip = false;
    if (!drawSample(state, rates, stepped, i, location, bound, sample, skip)) return false;
    if (skip) return true;
  }
  race.sampled = race.sampled || sample < kInfinity;
  if (sample < race.best) {
    race.winners.assign(1, i);
    race.best = sample;
  } else if (sample == race.best) {
    race.winners.push_back(i);
  }
  race.must = false;
  race.mustAct.clear();
  return true;
}

bool ConcreteDelay::drawSample(ConcreteState& state, const double* rates, bool stepped, uint32_t i,
                               Location& location, double bound, double& sample, bool& skip) {
  const Process::EdgeList& edges =
      model->getProcess(i)->getOutgoing(static_cast<uint64_t>(location.getNumber()));
  bool unbounded = bound == kInfinity;
  double lowest = kInfinity;
  bool hybridNow = false;
  for (const ObjectRef<Edge>& e : edges) {
    if (e->getClockGuard()->usesFloatingPoint()) {
      if (!e->evaluateClockGuard(state)) continue;
      const int32_t ch = e->getSync()->evaluate(state);
      // A receiving edge cannot start an action: its sender decides when it is taken.
      if (ch < 0) continue;
      if (!urgentChannel(ch)) {
        reportHybridGuardWithoutUrgentChannel(state, i);
        return false;
      }
      hybridNow = true;
      break;
    }
    Enabling at{};
    if (!enabling(state, rates, *e, at)) continue;
    const int32_t ch = at.sync;
    const double lo = at.lower;
    const bool urgent = ch > 0 && urgentChannel(ch);
    if (at.now && lo <= 0) {
      lowest = 0;
      if (urgent) {
        bound = 0;
        unbounded = false;
      }
      continue;
    }
    if (lo <= 0 || at.closing) continue;
    lowest = std::min(lowest, lo);
    if (urgent) {
      // The urgent edge forces the action by the time it becomes enabled.
      bound = unbounded ? lo : std::min(bound, lo);
      unbounded = false;
    }
  }

  if (hybridNow) {
    sample = 0;
  } else if (lowest == kInfinity) {
    // No edge can start an action, now or by waiting: the process takes no part in the race. Where
    // its invariant ends, it must act; whether another process has enabled an edge of it by then,
    // or can act in its place, is decided there.
    valid[i] = !stepped;
    remaining[i] = sample = kInfinity;
    return true;
  } else if (unbounded) {
    const ObjectRef<Expression>& exitRate = location.getExitRate();
    if (!exitRate) {
      throw SystemException("Location %s.%s has unbounded delay but no positive rate.",
                            model->getProcess(i)->getName().c_str(), location.getName().c_str());
    }
    exitRate->evaluate(state);
    const double lambda = state.doubleResult;
    if (lambda <= kSmallestRate) {
      skip = true;
      return true;
    }
    sample = lowest + random.exponential(lambda);
  } else if (bound == lowest) {
    sample = lowest;
  } else if (bound > lowest) {
    sample = random.uniformRange(lowest, bound);
  } else {
    sample = kInfinity;
  }
  valid[i] = !stepped;
  remaining[i] = sample;
  return true;
}

bool ConcreteDelay::enabling(ConcreteState& state, const double* rates, Edge& edge, Enabling& at) {
  if (edge.clockComparisonsInCode) {
    // The compiled code decides the whole guard on states; the edge is enabled from the first
    // instant it holds, as one whose clock guard holds from then on.
    const double from = turns.from(state, rates, deltaTime).firstHolding(*edge.getGuard());
    if (from == kInfinity) return false;
    at.sync = edge.getSync()->evaluate(state);
    at.now = from <= 0;
    at.lower = at.now ? -1 : from;
    at.closing = false;
    return at.sync >= 0;
  }
  CSDecorator d(state, rates);
  if (!edge.evaluateGuard(d)) return false;
  at.sync = edge.getSync()->evaluate(state);
  if (at.sync < 0) return false;
  at.now = edge.evaluateClockGuard(d);
  at.lower = d.getLowerBound();
  at.closing = d.isOnBoundary();
  return true;
}

double ConcreteDelay::invariantBound(ConcreteState& state, const double* rates, uint32_t process,
                                     Location& location, Race& race, bool& closesNow) {
  const ObjectRef<Expression>& invariant = location.getInvariant();
  CSDecorator bounds(state, rates);
  // A turn of compiled code kept from an earlier step still holds while the run has only delayed
  // since; the code then need only answer as the state does. A kept turn loses a little precision
  // with every delay taken from it (each delay rounds the clocks it moves, at their rates, and a
  // slow clock's rounding is a longer time): within two steps of its end it is found again, from
  // close by, so that no step trusts a turn its clocks may already have passed.
  InvariantSpan span{kInfinity, 0};
  const bool known = invariant && keptBounds.find(process, span) && span.holds > 2 * deltaTime;
  if (known) {
    bounds.answerCompiledCode();
  } else {
    // Compiled code decides its clock comparisons on states (a quantifier over the instances of a
    // dynamic template, a comparison in a closed form, a read of a clock's value): watched, it
    // answers as the state and tells when an answer may turn.
    bounds.watchCompiledCode(deltaTime);
  }
  if (invariant && invariant->evaluate(bounds) == 0) throw Bug("State does not satisfy invariant");
  const double bound = bounds.getUpperBound();
  closesNow = bounds.isOnBoundary();
  if (!known) {
    if (!invariant || bounds.getChangeDelay() >= bound) return bound;
    span = compiledInvariantSpan(state, rates, process, location, bound);
  }
  // Followed only part of the way to its bound, short of where code that reads clock values can be
  // followed at all, the invariant may still end within the delay the race settles on: looked at
  // again there.
  if (span.holds == kInfinity && span.looked < bound && span.looked < CompiledTurns::kReach) {
    race.partlyFollowed.push_back({process, span.looked, bound});
  }
  const double holds = std::min(span.holds, bound);
  closesNow = closesNow || holds <= 0;
  if (span.end > 0) race.endsAhead.push_back({process, std::min(span.end, bound)});
  return holds;
}

ConcreteState* ConcreteDelay::movedToEnd(ConcreteState& state, const double* rates,
                                         const Race& race, uint32_t process) {
  for (const EndAhead& end : race.endsAhead) {
    if (end.process != process || end.delay <= 0) continue;
    copyState(endState, state);
    moveClocks(*endState, rates, end.delay);
    return endState.get();
  }
  return nullptr;
}

InvariantSpan ConcreteDelay::compiledInvariantSpan(ConcreteState& state, const double* rates,
                                                   uint32_t process, Location& location,
                                                   double horizon) {
  // A process that may leave draws its delay up to the bound, wherever the bound lies; for one that
  // cannot, a bound past the end of the run bounds nothing, unless a delay reaches past the end
  // (afterPartlyFollowed).
  const bool mayLeave =
      !model->getProcess(process)->getOutgoing(static_cast<uint64_t>(location.getNumber())).empty();
  if (!mayLeave) horizon = std::min(horizon, boundedDelay(state, rates, kInfinity));
  return followInvariant(state, rates, process, location, horizon);
}

InvariantSpan ConcreteDelay::followInvariant(ConcreteState& state, const double* rates,
                                             uint32_t process, Location& location, double horizon) {
  const InvariantSpan span =
      turns.from(state, rates, deltaTime).lastHolding(*location.getInvariant(), horizon);
  if (turns.stoppedAtReach()) {
    refuseBeyondReach(
        state, rates,
        "the invariant of " + model->getProcess(process)->getName() + "." + location.getName());
  }
  keptBounds.keep(process, span, state, stepRates);
  return span;
}

double ConcreteDelay::afterPartlyFollowed(ConcreteState& state, const double* rates,
                                          const Race& race, double best) {
  for (const PartlyFollowed& followed : race.partlyFollowed) {
    if (best <= followed.looked) continue;
    const InvariantSpan span =
        followInvariant(state, rates, followed.process, *state.getLocation(followed.process),
                        std::min(followed.bound, best));
    best = std::min(best, span.holds);
  }
  return best;
}

double ConcreteDelay::boundedDelay(ConcreteState& state, const double* rates, double best) {
  if (runBound <= 0 || best != kInfinity) return best;
  const uint64_t clocks = state.clockVector().values.size();
  // The time clock by its index: clocks of dynamic processes follow it.
  const int32_t time = model->getTimeClock();
  const uint64_t last = time >= 0 ? static_cast<uint64_t>(time) : clocks - 1;
  const uint64_t x = boundClock ? static_cast<uint64_t>(boundClock->evaluate(state)) : last;
  if (x >= clocks) throw Bug("Run bound clock outside the state");
  if (std::abs(rates[x]) > 1e-12) {
    // Just past the bound, where the run ends: past 2^49 or so the 0.1 is lost to rounding, and
    // the next double is the nearest point past it.
    const double past = std::max(runBound + 0.1, std::nextafter(runBound, kInfinity));
    best = (past - state.clockValues()[x]) / rates[x];
    if (best < 0) best = 1.0;
  }
  return best;
}

void ConcreteDelay::refuseBeyondReach(ConcreteState& state, const double* rates,
                                      const std::string& what) {
  if (!turns.stoppedAtReach()) return;
  const double left = boundedDelay(state, rates, kInfinity);
  if (left < kInfinity && left > CompiledTurns::kReach) {
    throw SystemException(
        "Cannot tell whether %s turns before the run ends: code that reads a clock's value is "
        "followed at most %.0f time units ahead",
        what.c_str(), CompiledTurns::kReach);
  }
}

double ConcreteDelay::EnablingDelays::earliest() const {
  if (change < kInfinity && (lower <= 0 || change < lower)) return change;
  return lower;
}

ConcreteDelay::EnablingDelays ConcreteDelay::enablingDelays(ConcreteState& state,
                                                            const double* rates,
                                                            Expression& condition,
                                                            double readStep) {
  CSDecorator d(state, rates);
  d.watchCompiledCode(readStep);
  const bool holds = condition.evaluate(d) != 0;
  return {d.getLowerBound(), d.getChangeDelay(), d.readsMovingClock(), holds};
}

ConcreteDelay::DelayEnd ConcreteDelay::endOfDelay(ConcreteState& state, const double* rates,
                                                  double best) {
  DelayEnd end{best, false, false, false, false};
  // A value read from a moving clock may turn the answer at any instant of the delay: it ends
  // where the search finds the turn.
  const auto firstHolding = [&](Expression& condition, const char* what) {
    const double found = turns.from(state, rates, deltaTime).firstHolding(condition, end.delay);
    refuseBeyondReach(state, rates, what);
    return found;
  };
  if (useExpression && expression) {
    // A change of compiled code's answer may make the query true; the query sink looks.
    const EnablingDelays query = enablingDelays(state, rates, *expression, deltaTime);
    double lo = query.earliest();
    if (query.reads && !query.holds) {
      lo = firstHolding(*expression, "the query");
    } else if (query.reads && runBound <= 0) {
      // A query holds where its run ends; a value that holds along a run is the observed value of
      // an expected value, looked at every delta time of a run bounded in time (as `query` was),
      // as its value may change at any instant, and otherwise not before the run ends.
      lo = enablingDelays(state, rates, *expression, 0).earliest();
    }
    if (lo > 0 && lo <= end.delay && lo < kInfinity) {
      end.delay = lo;
      end.hit = true;
    } else {
      end.hitAfterDelay = !query.reads && !query.holds && lo > end.delay && lo < kInfinity;
    }
  }
  if (!hasStopCondition) return end;
  // The delay ends where the stop condition's compiled code may change its answer, and the
  // condition is decided again on the delayed state.
  const EnablingDelays condition = enablingDelays(state, rates, *stopCondition, deltaTime);
  if (condition.reads) {
    const double lo = firstHolding(*stopCondition, "the stop condition");
    end.stop = lo <= end.delay && lo < kInfinity;
    if (end.stop && lo > 0) end.delay = lo;
  } else if (const double lo = condition.lower;
             lo > 0 && lo <= end.delay && lo <= condition.change) {
    end.delay = lo;
    end.stop = true;
  } else {
    end.stop = stopCondition->evaluate(state) != 0;
    if (!end.stop && condition.change < kInfinity && condition.change <= end.delay) {
      end.delay = condition.change;
      end.stopAfterDelay = true;
    }
  }
  return end;
}

bool ConcreteDelay::holdsNow(ConcreteState& state, const double* rates, Expression& condition) {
  CSDecorator d(state, rates);
  return condition.evaluate(d) != 0;
}

bool ConcreteDelay::mayActLater(ConcreteState& state, const double* rates) {
  const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
  const auto readsMovingClock = [&](Expression& value) {
    CSDecorator d(state, rates);
    d.watchCompiledCode(deltaTime);
    value.evaluate(d);
    return d.readsMovingClock();
  };
  for (uint64_t i = 0; i < n; ++i) {
    Location* location = state.getLocation(static_cast<uint32_t>(i));
    if (location == nullptr) continue;
    for (const ClockRate& record : location->getClockRates()) {
      if (record.variable && readsMovingClock(*record.rate)) return true;
    }
    if (location->getExitRate() && readsMovingClock(*location->getExitRate())) return true;
    for (const ObjectRef<Edge>& e :
         model->getProcess(i)->getOutgoing(static_cast<uint64_t>(location->getNumber()))) {
      // The race judged every other guard: false, and waiting does not make it hold.
      if (!e->getClockGuard()->usesFloatingPoint()) continue;
      CSDecorator d(state, rates);
      d.watchCompiledCode(deltaTime);
      if (e->evaluateClockGuard(d) || d.getChangeDelay() < kInfinity || d.getLowerBound() > 0) {
        return true;
      }
    }
  }
  return false;
}

void ConcreteDelay::advance(ConcreteState& state, const double* rates, double delay) {
  moveClocks(state, rates, delay);
  keptBounds.delay(rates, delay);
  for (double& r : remaining) r -= delay;
  if (delayVariable != nullptr) *delayVariable = delay;
}

void ConcreteDelay::checkInvariants(ConcreteState& state) {
  const uint64_t n = model->getProcesses().size() + model->getDynamicProcesses().size();
  for (uint64_t i = 0; i < n; ++i) {
    Location* location = state.getLocation(static_cast<uint32_t>(i));
    if (location == nullptr || !location->getInvariant()) continue;
    if (location->getInvariant()->evaluate(state) == 0) {
      throw Bug("Successor state does not satisfy invariant");
    }
  }
}
