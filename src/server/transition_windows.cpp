#include "server/transition_windows.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "checker/filter_configuration.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor_filter.h"
#include "pipeline/successor_filter_broadcast.h"
#include "server/delay_line.h"
#include "server/delay_pieces.h"
#include "server/taken_transition.h"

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

// Every clock constraint holds and every clock keeps its value at delay 0, and the processes
// created at run time are the state's: the successor stages then offer whatever the discrete part
// allows, in their own order.
class EverythingHolds : public ClockProbe {
 public:
  explicit EverythingHolds(const DelayLine& delayLine) : line(delayLine) {}
  bool holds(uint32_t, uint32_t, bool, double) override { return true; }
  double value(uint32_t clock) override { return line.origin(clock); }
  ConcreteState* concrete() override { return line.followedState(); }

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
    // The guards were evaluated along the delay first: one that fails to evaluate at every delay
    // has failed the listing already, one that fails at some delays leaves its edge out there.
    const bool guardErrorsDisable = true;
    stages.setProperty(pipeline::kPropertyGuardErrorsDisable, &guardErrorsDisable);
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

// The invariants hold at the line's delay, as `along` answers them. An invariant is asked only up
// to its first end along the delay: past it, code may fail that no step runs (x / (3.0 - x) at 3),
// and an error of such code answers that the invariants do not hold there.
bool invariantsHold(System& system, PublicState& along, const DelayLine& line) {
  return unlessDelayDependentError(line, false,
                                   [&] { return system.checkInvariants(along, nullptr); });
}

// The delays from 0 on along which the invariants hold without a break.
DelayRange invariantRange(System& system, DelayLine& line, DelayLineState& along, double readStep) {
  const DelayPieces::Condition invariants = [&] {
    return DelayPieces::Answer{invariantsHold(system, along, line)};
  };
  DelayPieces pieces(line, DelayRange::startingAt(0), readStep);
  pieces.cut({invariants});
  DelayRange range{0, true, 0, false};
  for (const DelayPiece& piece : pieces.pieces()) {
    line.moveTo(piece.inside());
    if (invariants() == 0) break;
    range.to = piece.to;
    range.toIncluded = piece.single();
  }
  range.toTolerance = pieces.toleranceAt(range.to);
  return range;
}

// What a part of a guard answers at a delay at which it fails to evaluate: neither true nor false,
// so that the pieces are cut where it starts or stops failing too.
constexpr DelayPieces::Answer kFailsToEvaluate = -1;

// The edges leaving the current locations of the model's processes.
std::vector<Edge*> leavingEdges(System& system, ConcreteState& state) {
  std::vector<Edge*> edges;
  for (uint64_t p = 0; p < system.getProcesses().size(); ++p) {
    Location* location = state.getLocation(static_cast<uint32_t>(p));
    if (location == nullptr) continue;
    const Process& process = *system.getProcesses()[p];
    for (const ObjectRef<Edge>& edge : process.getOutgoing(location->getNumber())) {
      edges.push_back(edge.get());
    }
  }
  return edges;
}

// Each part of the guard of every edge (a guard with floating-point code is its own clock part). A
// delay at which a part fails to evaluate is one at which the edge is not enabled (ln(3.0 - x) > 0
// from x = 3 on); code that fails without reading a moving value fails the listing.
std::vector<DelayPieces::Condition> guardConditions(const std::vector<Edge*>& edges,
                                                    const DelayLine& line, PublicState& along) {
  std::vector<DelayPieces::Condition> conditions;
  for (Edge* e : edges) {
    conditions.emplace_back([e, &line, &along] {
      return unlessDelayDependentError(
          line, kFailsToEvaluate, [&] { return DelayPieces::Answer{e->evaluateGuard(along)}; });
    });
    if (e->getClockGuard() == e->getGuard()) continue;
    conditions.emplace_back([e, &line, &along] {
      return unlessDelayDependentError(line, kFailsToEvaluate, [&] {
        return DelayPieces::Answer{e->evaluateClockGuard(along)};
      });
    });
  }
  return conditions;
}

// A guard that fails to evaluate at every delay the pieces hold, as a step evaluates it (its
// integer part, then its clock part), fails the listing with the error it raises at the first: a
// step at any of them answers that error, as it does for code that fails without reading a moving
// value. A guard that evaluates at some delay leaves its edge out only where it fails.
void requireGuardsEvaluate(const std::vector<Edge*>& edges, DelayLine& line, PublicState& along,
                           const std::vector<DelayPiece>& pieces) {
  for (Edge* e : edges) {
    std::exception_ptr failure;
    const bool evaluates = std::any_of(pieces.begin(), pieces.end(), [&](const DelayPiece& piece) {
      line.moveTo(piece.inside());
      return unlessEvaluationError(
          false,
          [&] {
            if (e->evaluateGuard(along)) e->evaluateClockGuard(along);
            return true;
          },
          [&] {
            if (!failure) failure = std::current_exception();
            return true;
          });
    });
    if (!evaluates && failure) std::rethrow_exception(failure);
  }
}

// The piece of `outer` cut along the line by the condition, each part with whether it holds.
std::vector<std::pair<DelayPiece, bool>> partsAlong(DelayLine& line, const DelayPieces& outer,
                                                    const DelayPiece& piece, double readStep,
                                                    const DelayPieces::Condition& condition) {
  std::vector<std::pair<DelayPiece, bool>> parts;
  if (piece.single()) {
    line.moveTo(piece.from);
    parts.emplace_back(piece, condition() != 0);
    return parts;
  }
  // Its ends stand for the instants of the cuts that made them.
  DelayPieces cut(line,
                  {piece.from, false, piece.to, false, outer.toleranceAt(piece.to),
                   outer.toleranceAt(piece.from)},
                  readStep);
  cut.cut({condition});
  for (const DelayPiece& part : cut.pieces()) {
    line.moveTo(part.inside());
    parts.emplace_back(part, condition() != 0);
  }
  return parts;
}

// The first admissible window within a run of pieces where the transition is enabled: each piece
// cut where taking the transition there turns between taken and refused.
std::optional<DelayWindow> firstAdmissible(TakenTransition& transition, DelayLine& line,
                                           const DelayPieces& cuts,
                                           const std::vector<DelayPiece>& run, double readStep) {
  const DelayPieces::Condition admissible = [&] {
    return DelayPieces::Answer{transition.admissible()};
  };
  std::optional<DelayPiece> first;
  DelayPiece last{};
  for (const DelayPiece& piece : run) {
    for (const auto& [part, holds] : partsAlong(line, cuts, piece, readStep, admissible)) {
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

// The order in which the stages offer the transitions when every clock constraint holds. Under
// that probe, code behind a clock constraint runs that no delay runs (ln(5.0 - y) behind
// y <= 4.75 at y = 12): an evaluation error it raises leaves the order to the pieces, whose
// evaluations run the code as a step runs it and raise what every delay raises.
std::vector<Transition> orderOffered(EnabledTransitions& stages, SymbolicState& view,
                                     const DelayLine& line) {
  EverythingHolds everything(line);
  const ProbeScope scope(everything);
  return unlessEvaluationError(
      std::vector<Transition>{}, [&] { return stages.from(view); }, [] { return true; });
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
    result.order = orderOffered(stages, view, line);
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

DelayRange allowedDelays(System& system, ConcreteState& state, double readStep) {
  DelayLine line = DelayLine::following(system, state);
  DelayLineState along(state, line);
  return invariantRange(system, line, along, readStep);
}

DelayLimit largestDelay(System& system, ConcreteState& state, const DelayRange& allowed) {
  if (!stateCanDelay(system, state)) return {0, false};
  return {allowed.to, !allowed.toIncluded};
}

DelayLimit largestDelay(System& system, ConcreteState& state, double readStep) {
  if (!stateCanDelay(system, state)) return {0, false};
  return largestDelay(system, state, allowedDelays(system, state, readStep));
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
  return transitionWindows(registry, system, state, allowedDelays(system, state, readStep),
                           readStep);
}

std::vector<TransitionWindow> transitionWindows(FilterConfiguration& registry, System& system,
                                                ConcreteState& state, const DelayRange& allowed,
                                                double readStep) {
  DelayLine line = DelayLine::following(system, state);
  DelayLineState along(state, line);
  DelayPieces cuts(line, allowed, readStep);
  const std::vector<Edge*> edges = leavingEdges(system, state);
  cuts.cut(guardConditions(edges, line, along));
  requireGuardsEvaluate(edges, line, along, cuts.pieces());

  OwnedState view = system.allocateState();
  SymbolicState::copyDiscreteResetZone(state, *view);
  EnabledTransitions stages(registry, system);
  const EnabledByPiece found = enabledByPiece(stages, *view, line, cuts);

  std::vector<TransitionWindow> windows;
  for (Transition transition : found.order) {
    TakenTransition taken(system, state, line, transition);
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
                           firstAdmissible(taken, line, cuts, run, readStep)});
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
