#include "server/transition_windows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "checker/filter_configuration.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "server/concrete_wire.h"
#include "server/delay_line.h"
#include "server/delay_pieces.h"

namespace {

// Times the pieces are looked at again when the successor stages met a constraint the guards alone
// did not show (a guard met only under a priority's negation, say).
constexpr int kRecuts = 4;

using Transition = Edge* const*;
using SuccessorStage = pipeline::Filter<Successor, Successor>;
using TransitionStage = pipeline::Filter<SymbolicState, Successor>;

// The probe of every symbolic state while it lives.
class ProbeScope {
 public:
  explicit ProbeScope(ClockProbe& probe) : replaced(setClockProbe(&probe)) {}
  ProbeScope(const ProbeScope&) = delete;
  ProbeScope& operator=(const ProbeScope&) = delete;
  ~ProbeScope() { setClockProbe(replaced); }

 private:
  ClockProbe* replaced;
};

// Every clock constraint holds and every clock keeps its value at delay 0: the successor stages
// then offer whatever the discrete part allows, in their own order.
class EverythingHolds : public ClockProbe {
 public:
  explicit EverythingHolds(const DelayLine& delayLine) : line(delayLine) {}
  bool holds(uint32_t, uint32_t, bool, double) override { return true; }
  double value(uint32_t clock) override { return line.origin(clock); }

 private:
  const DelayLine& line;
};

// The registry's successor stage, noting each transition whose guards, receivers and priorities it
// settled instead of taking it: no update runs.
template <class Stage>
class NotingStage : public Stage {
 public:
  explicit NotingStage(std::vector<Transition>& list) : noted(list) {}

 protected:
  bool applyTransition(Successor* item) override {
    const OwnedState state(item->state);
    // The item that ends a source state, should a stage pass it on, is no transition.
    if (item->edges[0] != nullptr) noted.push_back(internEdgeVector(item->edges));
    return true;
  }

 private:
  std::vector<Transition>& noted;
};

std::unique_ptr<SuccessorStage> notingStage(FilterConfiguration& registry,
                                            std::vector<Transition>& noted) {
  const std::unique_ptr<pipeline::Connectable> registered = registry.create("successor-filter");
  if (dynamic_cast<SuccessorFilterBroadcast*>(registered.get()) != nullptr) {
    return std::make_unique<NotingStage<SuccessorFilterBroadcast>>(noted);
  }
  return std::make_unique<NotingStage<SuccessorFilter>>(noted);
}

// transition-filter -> copy-filter -> the noting successor stage: what a symbolic step from the
// state's discrete part takes under the installed probe.
class EnabledTransitions {
 public:
  EnabledTransitions(FilterConfiguration& registry, System& system) {
    transitions = registry.createInto<TransitionStage>("transition-filter", stages);
    SuccessorStage* copy = registry.createInto<SuccessorStage>("copy-filter", stages);
    SuccessorStage* noting = stages.add(notingStage(registry, noted));
    if (copy != nullptr) {
      copy->connect(noting);
      if (transitions != nullptr) transitions->connect(copy);
    } else if (transitions != nullptr) {
      transitions->connect(noting);
    }
    stages.setProperty(pipeline::kPropertySystem, &system);
    stages.prepare();
  }

  // Each transition once, in the order the stages took them.
  std::vector<Transition> from(SymbolicState& view) {
    noted.clear();
    if (transitions == nullptr) return noted;
    try {
      transitions->put(view.clone().release());
    } catch (...) {
      stages.cleanup();
      throw;
    }
    stages.cleanup();
    std::vector<Transition> once;
    for (Transition t : noted) {
      if (std::find(once.begin(), once.end(), t) == once.end()) once.push_back(t);
    }
    return once;
  }

 private:
  pipeline::ConnectableCollection stages;
  TransitionStage* transitions = nullptr;
  std::vector<Transition> noted;
};

// Places the transitions of `sequence` not yet in `order`: each before the next one of the
// sequence already placed, else at the end, so that those the order does not place come in the
// order of the delays at which they are first enabled.
void mergeOrder(std::vector<Transition>& order, const std::vector<Transition>& sequence) {
  for (size_t k = 0; k < sequence.size(); ++k) {
    if (std::find(order.begin(), order.end(), sequence[k]) != order.end()) continue;
    auto at = order.end();
    for (size_t n = k + 1; n < sequence.size() && at == order.end(); ++n) {
      at = std::find(order.begin(), order.end(), sequence[n]);
    }
    order.insert(at, sequence[k]);
  }
}

// The delays from 0 on along which the invariants hold without a break.
DelayRange allowedDelays(DelayLine& line, double readStep,
                         const DelayPieces::Condition& invariants) {
  DelayPieces pieces(line, DelayRange::startingAt(0), readStep);
  pieces.cut({invariants});
  DelayRange range{0, true, 0, false};
  for (const DelayPiece& piece : pieces.pieces()) {
    line.moveTo(piece.inside());
    if (!invariants()) break;
    range.to = piece.to;
    range.toIncluded = piece.single();
  }
  range.toTolerance = pieces.toleranceAt(range.to);
  return range;
}

std::vector<DelayPieces::Condition> guardConditions(System& system, ConcreteState& state,
                                                    PublicState& along) {
  std::vector<DelayPieces::Condition> conditions;
  for (uint64_t p = 0; p < system.getProcesses().size(); ++p) {
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr) continue;
    const Process& process = *system.getProcesses()[p];
    for (const ObjectRef<Edge>& edge : process.getOutgoing(location->getNumber())) {
      Edge* e = edge.get();
      conditions.emplace_back([e, &along] { return e->evaluateGuard(along); });
      conditions.emplace_back([e, &along] { return e->evaluateClockGuard(along); });
    }
  }
  return conditions;
}

// The state as it is when updates need the run's record of dynamic processes: such an update is
// refused (the interpreter's run-time error), and the refusal noted.
class WithoutInstances : public StateDecorator {
 public:
  explicit WithoutInstances(ConcreteState& state) : StateDecorator(state) {}
  ConcreteState* asConcrete() override {
    asked = true;
    return nullptr;
  }
  uint64_t dynamicProcessCount() override { return wrapped->dynamicProcessCount(); }
  bool askedForInstances() const { return asked; }

 private:
  bool asked = false;
};

// A copy of the state after the transition taken at the line's delay, its clocks read from the
// line; null when its updates need the record of dynamic processes. Guards are not tested: the
// caller knows they hold there.
std::unique_ptr<ConcreteState> takenAt(System& system, const ConcreteState& state, DelayLine& line,
                                       Transition edges) {
  auto taken = std::make_unique<ConcreteState>(state);
  double* clocks = taken->clockValues();
  const uint64_t count = std::min<uint64_t>(line.clockCount(), taken->clockVector().size());
  for (uint32_t k = 1; k < count; ++k) clocks[k] = line.value(k);
  for (Transition e = edges; *e != nullptr; ++e) {
    taken->setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
  }
  WithoutInstances updated(*taken);
  // The system-wide values are not copied with the state: each transition is taken from the
  // values the state starts at (the initial ones, as the wire carries none), not from those the
  // transition taken before it left.
  system.restartSystemValues();
  try {
    system.applyUpdates(updated, edges);
  } catch (const CannotEvaluateExpression&) {
    if (updated.askedForInstances()) return nullptr;
    throw;
  }
  return taken;
}

std::unique_ptr<ConcreteState> takenAt(System& system, const ConcreteState& state, DelayLine& line,
                                       Transition edges, double delay) {
  line.moveTo(delay);
  return takenAt(system, state, line, edges);
}

// The clock of the state that `clock` of a successor follows, judged by its values in the
// successors taken at `delay` and one unit later; none when it follows no clock of the state.
std::optional<uint32_t> followedClock(const DelayLine& line, uint32_t clock, double now,
                                      double then, double delay) {
  const auto follows = [&](uint32_t source) {
    return source < line.clockCount() && line.slope(source) != 0 &&
           now == line.clockLine(source).at(delay) && then == line.clockLine(source).at(delay + 1);
  };
  if (follows(clock)) return clock;  // not changed by the transition
  for (uint32_t source = 1; source < line.clockCount(); ++source) {
    if (follows(source)) return source;  // copied
  }
  return std::nullopt;
}

// The line of the successor's clocks, from the successors taken at `delay` and one unit later: a
// clock that did not move was reset, one that moved with a clock of the state follows it from
// that clock's own origin, so that its turns are those the state's own line finds.
DelayLine successorLine(const DelayLine& line, const ConcreteState& at, const ConcreteState& later,
                        double delay) {
  const uint64_t count = at.clockVector().size();
  std::vector<double> origins(count, 0);
  std::vector<double> slopes(count, 0);
  for (uint32_t k = 1; k < count; ++k) {
    const double now = at.clockValues()[k];
    const double then = later.clockValues()[k];
    origins[k] = now;
    if (now == then) continue;
    if (const std::optional<uint32_t> source = followedClock(line, k, now, then, delay)) {
      origins[k] = line.origin(*source);
      slopes[k] = line.slope(*source);
    } else {
      slopes[k] = then - now;
      origins[k] = now - slopes[k] * delay;
    }
  }
  return DelayLine(std::move(origins), std::move(slopes));
}

// The piece cut along the line by the condition, each part with whether it holds.
std::vector<std::pair<DelayPiece, bool>> partsAlong(DelayLine& line, const DelayPiece& piece,
                                                    double readStep,
                                                    const DelayPieces::Condition& condition) {
  std::vector<std::pair<DelayPiece, bool>> parts;
  if (piece.single()) {
    line.moveTo(piece.from);
    parts.emplace_back(piece, condition());
    return parts;
  }
  DelayPieces cut(line, {piece.from, false, piece.to, false}, readStep);
  cut.cut({condition});
  for (const DelayPiece& part : cut.pieces()) {
    line.moveTo(part.inside());
    parts.emplace_back(part, condition());
  }
  return parts;
}

// Whether the successor's clocks lie on its line at a third delay, halfway between the two it was
// drawn through, as far as rounding tells: an update that is no straight line in the delay
// (x = y * y) does not.
bool onLine(const DelayLine& successor, const ConcreteState& between, double delay) {
  constexpr double kRoundingRoom = 1e-9;
  for (uint32_t k = 1; k < successor.clockCount(); ++k) {
    const double expected = successor.clockLine(k).at(delay);
    const double value = between.clockValues()[k];
    if (std::abs(value - expected) > kRoundingRoom * std::max(1.0, std::abs(value))) return false;
  }
  return true;
}

// The invariants of the state the client holds after the step: its doubles and the system-wide
// values at their initial values, as the next request reads them. A step checks them there as well
// as with the values its updates left, so a target invariant that reads a double the transition
// changes (x <= d after d = d + 0.3) admits only the delays both allow. Leaves the system-wide
// values at their initial values.
bool heldInvariantsHold(System& system, ConcreteState& taken, DelayLine* along) {
  system.restartSystemValues();
  const std::unique_ptr<ConcreteState> held = heldByClient(taken);
  if (along == nullptr) return system.checkInvariants(*held, nullptr);
  DelayLineState heldAlong(*held, *along);
  return system.checkInvariants(heldAlong, nullptr);
}

// Which parts of the piece the transition may be taken in: the piece cut along the successor's
// line by the target invariants, each part with whether they hold. Where the successor's clocks
// are no straight line in the delay, the transition is taken at each delay looked at, as code
// that reads clock values is looked at.
std::vector<std::pair<DelayPiece, bool>> admissibleParts(System& system, ConcreteState& state,
                                                         DelayLine& line, Transition edges,
                                                         const DelayPiece& piece, double readStep) {
  const double delay = piece.inside();
  const std::unique_ptr<ConcreteState> at = takenAt(system, state, line, edges, delay);
  if (!at) return {{piece, true}};
  const std::unique_ptr<ConcreteState> later = takenAt(system, state, line, edges, delay + 1);
  const std::unique_ptr<ConcreteState> between = takenAt(system, state, line, edges, delay + 0.5);
  if (!later || !between) return {{piece, true}};
  DelayLine successor = successorLine(line, *at, *later, delay);
  if (!onLine(successor, *between, delay + 0.5)) {
    const DelayPieces::Condition admissible = [&] {
      const std::unique_ptr<ConcreteState> taken = takenAt(system, state, line, edges);
      return !taken || (system.checkInvariants(*taken, nullptr) &&
                        heldInvariantsHold(system, *taken, nullptr));
    };
    return partsAlong(line, piece, readStep, admissible);
  }
  DelayLineState along(*at, successor);
  return partsAlong(successor, piece, readStep, [&] {
    if (!system.checkInvariants(along, nullptr)) return false;
    const bool held = heldInvariantsHold(system, *at, &successor);
    // The system-wide values the transition leaves, for the next delay looked at.
    takenAt(system, state, line, edges);
    return held;
  });
}

// The first admissible window within a run of pieces where the transition is enabled.
std::optional<DelayWindow> firstAdmissible(System& system, ConcreteState& state, DelayLine& line,
                                           Transition edges, const std::vector<DelayPiece>& run,
                                           double readStep) {
  std::optional<DelayPiece> first;
  DelayPiece last{};
  for (const DelayPiece& piece : run) {
    for (const auto& [part, holds] : admissibleParts(system, state, line, edges, piece, readStep)) {
      if (!holds) {
        if (first) return spanning(*first, last);
        continue;
      }
      if (!first) first = part;
      last = part;
    }
  }
  if (first) return spanning(*first, last);
  return std::nullopt;
}

// What the successor stages take at each piece, with the order over all of them. Cuts where they
// met a constraint inside a piece and looks again.
struct EnabledByPiece {
  std::vector<DelayPiece> pieces;
  std::vector<std::vector<Transition>> enabled;
  std::vector<Transition> order;
};

EnabledByPiece enabledByPiece(EnabledTransitions& stages, SymbolicState& view, DelayLine& line,
                              DelayPieces& cuts) {
  EnabledByPiece result;
  for (int round = 0; round <= kRecuts; ++round) {
    result = EnabledByPiece{cuts.pieces(), {}, {}};
    {
      EverythingHolds everything(line);
      const ProbeScope scope(everything);
      result.order = stages.from(view);
    }
    bool recut = false;
    for (const DelayPiece& piece : result.pieces) {
      line.moveTo(piece.inside());
      line.forget();
      const ProbeScope scope(line);
      result.enabled.push_back(stages.from(view));
      mergeOrder(result.order, result.enabled.back());
      for (const DelayTurn& turn : line.turns()) {
        if (turn.delay > piece.from && turn.delay < piece.to) recut = cuts.addCut(turn) || recut;
      }
    }
    if (!recut) break;
  }
  return result;
}

}  // namespace

DelayLimit largestDelay(System& system, ConcreteState& state, double readStep) {
  if (!stateCanDelay(system, state)) return {0, false};
  DelayLine line = DelayLine::following(system, state);
  DelayLineState along(state, line);
  const DelayRange allowed =
      allowedDelays(line, readStep, [&] { return system.checkInvariants(along, nullptr); });
  return {allowed.to, !allowed.toIncluded};
}

bool stateCanDelay(System& system, ConcreteState& state) {
  OwnedState view = system.allocateState();
  SymbolicState::copyDiscreteResetZone(state, *view);
  DelayLine line = DelayLine::following(system, state);
  const ProbeScope scope(line);
  return view->canDelay(nullptr);
}

std::vector<TransitionWindow> transitionWindows(FilterConfiguration& registry, System& system,
                                                ConcreteState& state, double readStep) {
  DelayLine line = DelayLine::following(system, state);
  DelayLineState along(state, line);
  const DelayRange allowed =
      allowedDelays(line, readStep, [&] { return system.checkInvariants(along, nullptr); });
  DelayPieces cuts(line, allowed, readStep);
  cuts.cut(guardConditions(system, state, along));

  OwnedState view = system.allocateState();
  SymbolicState::copyDiscreteResetZone(state, *view);
  EnabledTransitions stages(registry, system);
  const EnabledByPiece found = enabledByPiece(stages, *view, line, cuts);

  std::vector<TransitionWindow> windows;
  for (Transition transition : found.order) {
    std::vector<DelayPiece> run;
    for (size_t p = 0; p <= found.pieces.size(); ++p) {
      const bool enabled = p < found.pieces.size() &&
                           std::find(found.enabled[p].begin(), found.enabled[p].end(),
                                     transition) != found.enabled[p].end() &&
                           (run.empty() || touches(run.back(), found.pieces[p]));
      if (enabled) {
        run.push_back(found.pieces[p]);
        continue;
      }
      if (!run.empty()) {
        windows.push_back({transition, spanning(run.front(), run.back()),
                           firstAdmissible(system, state, line, transition, run, readStep)});
        run.clear();
        // The piece that ended the run may begin the next one.
        if (p < found.pieces.size() && std::find(found.enabled[p].begin(), found.enabled[p].end(),
                                                 transition) != found.enabled[p].end()) {
          run.push_back(found.pieces[p]);
        }
      }
    }
  }
  return windows;
}
