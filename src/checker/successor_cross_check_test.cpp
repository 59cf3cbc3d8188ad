// The successor pipeline that a prepared model checker assembles (transition, copy, successor and
// delay stages, as the server's symbolic simulator runs them) cross-checked against the point
// semantics of the network on every model kept in the repository: the type checker's accepted
// test models, the models the end-to-end cases load and the examples.
//
// From the initial symbolic state, and from each of its successors in turn, the symbolic
// successors are compared with what single clock valuations do. Successor valuations are the points
// of the zone on the grid of step 1/2 up to one above the model's largest clock constant; source
// valuations are sampled finer and further (see checkSource).
//  - soundness: every transition enabled at a sampled point (guards, synchronisation, committed
//    locations, priorities), fired with its updates and meeting the target invariants, lands in a
//    symbolic successor of that same transition with the same discrete part;
//  - completeness: every grid point of a symbolic successor is the image of some sampled source
//    point under the transition followed by a delay that the target allows.
// Models outside the point semantics written here are skipped: more than kMaxClocks clocks,
// stopwatches, dynamic processes, meta variables that edges both read and write (kept in the model,
// not in states), probabilistic branches, floating-point variables, guards and updates,
// hand-shaking in the CSP style or clock constants beyond kMaxSamplingBound; so are sources with
// more than kMaxSourcePoints grid points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker/corpus_test_support.h"
#include "checker/model_checker.h"
#include "model/channel_table.h"
#include "model/concrete_state.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/system.h"
#include "model/transition.h"
#include "model/variable.h"
#include "pipeline/pipeline.h"
#include "pipeline/property_keys.h"
#include "pipeline/successor.h"

namespace {

constexpr uint32_t kMaxClocks = 6;
constexpr size_t kMaxSourcePoints = 20000;
// Past this clock constant no grid of a model's zones can be walked (nor counted in 32 bits).
constexpr int32_t kMaxSamplingBound = 10000;
// The initial state is depth 0; its successors are sources too.
constexpr int kMaxDepth = 6;
constexpr size_t kMaxSourcesPerModel = 120;
// Failures reported per model before the rest are only counted.
constexpr int kReportedFailures = 4;
constexpr double kSameDelay = 1e-9;

using corpus_test::CorpusModel;

using Point = std::vector<double>;  // index 0 is the reference clock, always 0
using Transition = Edge* const*;    // interned, sender first, null-terminated

// ------------------------------------------------------------------------------------------------
// Grid points of zones.

bool within(double difference, dbm::raw_bound_t bound) {
  if (dbm_isInfinite(bound)) return true;
  const double c = dbm_rawToValue(bound);
  return dbm_isStrict(bound) ? difference < c : difference <= c;
}

// Assigns clocks one at a time and keeps a value only when it agrees with every clock assigned
// before: a closed zone lets every such partial point be extended over the reals, so the search
// visits little more than the points it returns.
void gridPointsOfMember(const dbm::raw_bound_t* zone, uint32_t n, int32_t bound, int32_t steps,
                        Point& point, uint32_t clock, std::set<Point>& out) {
  if (clock == n) {
    out.insert(point);
    return;
  }
  for (int32_t k = 0; k <= steps * bound; ++k) {
    const double value = static_cast<double>(k) / steps;
    bool fits = true;
    for (uint32_t j = 0; j < clock && fits; ++j) {
      fits = within(value - point[j], zone[clock * n + j]) &&
             within(point[j] - value, zone[j * n + clock]);
    }
    if (!fits) continue;
    point[clock] = value;
    gridPointsOfMember(zone, n, bound, steps, point, clock + 1, out);
  }
}

// The points of the federation whose clocks are multiples of 1/steps in [0, bound], each once.
std::vector<Point> gridPoints(const dbm::fed_t& zone, int32_t bound, int32_t steps) {
  std::set<Point> points;
  const uint32_t n = zone.getDimension();
  for (const dbm::MemberNode* m = zone.first(); m != nullptr; m = m->next) {
    Point point(n, 0.0);
    gridPointsOfMember(m->dbm.getMatrix(), n, bound, steps, point, 1, points);
  }
  return {points.begin(), points.end()};
}

// The largest finite constant of the zone's bounds, in absolute value.
int32_t largestConstant(const dbm::fed_t& zone) {
  const uint32_t n = zone.getDimension();
  int32_t largest = 0;
  for (const dbm::MemberNode* m = zone.first(); m != nullptr; m = m->next) {
    const dbm::raw_bound_t* matrix = m->dbm.getMatrix();
    for (uint32_t k = 0; k < n * n; ++k) {
      if (dbm_isInfinite(matrix[k])) continue;
      largest = std::max(largest, std::abs(dbm_rawToValue(matrix[k])));
    }
  }
  return largest;
}

// One above the largest constant a clock of the model is compared with.
int32_t samplingBound(System& system) {
  ExtrapolationInfo bounds;
  system.accept(bounds);
  int32_t largest = 1;
  auto raise = [&largest](int32_t value) {
    if (value > VALUE_MINUS_INFINITY && value < VALUE_INFINITY) {
      largest = std::max(largest, std::abs(value));
    }
  };
  for (const auto& [clock, value] : bounds.getLowerBounds()) raise(value);
  for (const auto& [clock, value] : bounds.getUpperBounds()) raise(value);
  for (const dbm::ClockConstraint& c : bounds.getDifferences()) raise(dbm_rawToValue(c.bound));
  return largest + 1;
}

std::string showPoint(System& system, const Point& point) {
  std::ostringstream out;
  out << "(";
  for (uint32_t i = 1; i < point.size(); ++i) {
    out << (i > 1 ? ", " : "") << system.clockVariable(i)->getName() << "=" << point[i];
  }
  out << ")";
  return out.str();
}

std::string showTransition(Transition t) {
  std::ostringstream out;
  printEdgeVector(out, t);
  return out.str();
}

std::string showState(DiscreteState& state) {
  std::ostringstream out;
  state.print(out);
  std::string text = out.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  while (!text.empty() && text.front() == '\n') text.erase(text.begin());
  return "[" + text + "]";
}

// ------------------------------------------------------------------------------------------------
// Point semantics.

Transition intern(std::vector<Edge*> edges) {
  edges.push_back(nullptr);
  return internEdgeVector(edges.data());
}

bool isBroadcast(int32_t channel) {
  return channel >= 1 && static_cast<uint64_t>(channel) <= channelTable().size() &&
         channelRecord(static_cast<uint32_t>(channel)).broadcast;
}

// The transitions of the network at one clock valuation, each edge's guard read in full.
class PointSemantics {
 public:
  explicit PointSemantics(System& model)
      : system(model), processCount(static_cast<uint32_t>(model.getProcesses().size())) {}

  // A concrete state with the discrete part of `discrete` and the clocks of `point`.
  std::unique_ptr<ConcreteState> concreteAt(const ConcreteState& base, SymbolicState& discrete,
                                            const Point& point) const {
    auto state = std::make_unique<ConcreteState>(base);
    for (uint32_t p = 0; p < processCount; ++p) state->setLocation(p, discrete.getLocation(p));
    std::copy_n(discrete.integerVector().cells, discrete.integerVector().count,
                state->integerVectorMutable().cells);
    std::copy_n(discrete.metaVector().cells, discrete.metaVector().count,
                state->metaVectorMutable().cells);
    std::copy(point.begin(), point.end(), state->clockValues());
    return state;
  }

  // What a run can take at the state: enabled edges and synchronisations, then the committed
  // locations, then the priorities.
  std::vector<Transition> enabled(ConcreteState& state) {
    collectOffers(state);
    std::vector<Transition> all;
    for (Edge* e : internals) all.push_back(intern({e}));
    for (const Offer& send : senders) addSynchronisations(send, all);
    keepCommitted(state, all);
    if (system.hasPriorities) keepUnbeaten(state, all);
    return all;
  }

  // The state after the transition, or null when an invariant of the target fails.
  std::unique_ptr<ConcreteState> fire(const ConcreteState& source, Transition t) {
    auto target = std::make_unique<ConcreteState>(source);
    for (Transition e = t; *e != nullptr; ++e) {
      target->setLocation(static_cast<uint32_t>((*e)->getProcess()->getNumber()), (*e)->target);
    }
    system.applyUpdates(*target, t);
    if (!invariantsHold(*target)) return nullptr;
    return target;
  }

  bool invariantsHold(ConcreteState& state) const {
    for (uint32_t p = 0; p < processCount; ++p) {
      Location* location = state.getLocation(p);
      if (location != nullptr && location->getInvariant() &&
          location->getInvariant()->evaluate(state) == 0) {
        return false;
      }
    }
    return true;
  }

 private:
  struct Offer {
    Edge* edge;
    uint32_t process;
    int32_t channel;
  };

  void collectOffers(ConcreteState& state) {
    internals.clear();
    senders.clear();
    receivers.clear();
    for (uint32_t p = 0; p < processCount; ++p) {
      Location* location = state.getLocation(p);
      if (location == nullptr) continue;
      const Process& process = *system.getProcess(p);
      for (const ObjectRef<Edge>& e :
           process.getOutgoing(static_cast<uint64_t>(location->getNumber()))) {
        if (!e->evaluateGuard(state) || !e->evaluateClockGuard(state)) continue;
        const int32_t channel = e->getSync()->evaluate(state);
        if (channel == 0) {
          internals.push_back(e.get());
        } else if (channel > 0) {
          senders.push_back({e.get(), p, channel});
        } else {
          receivers.push_back({e.get(), p, -channel});
        }
      }
    }
  }

  // A binary channel pairs the sender with every receiver of another process; a broadcast takes,
  // in process order, one receiver of every other process that has one.
  void addSynchronisations(const Offer& send, std::vector<Transition>& out) const {
    std::vector<std::vector<Edge*>> choices(processCount);
    for (const Offer& r : receivers) {
      if (r.channel == send.channel && r.process != send.process) {
        choices[r.process].push_back(r.edge);
      }
    }
    if (!isBroadcast(send.channel)) {
      for (const std::vector<Edge*>& row : choices) {
        for (Edge* r : row) out.push_back(intern({send.edge, r}));
      }
      return;
    }
    std::vector<std::vector<Edge*>> combinations{{send.edge}};
    for (const std::vector<Edge*>& row : choices) {
      if (row.empty()) continue;
      std::vector<std::vector<Edge*>> longer;
      for (const std::vector<Edge*>& prefix : combinations) {
        for (Edge* r : row) {
          longer.push_back(prefix);
          longer.back().push_back(r);
        }
      }
      combinations.swap(longer);
    }
    for (const std::vector<Edge*>& c : combinations) out.push_back(intern(c));
  }

  // With a process in a committed location, only transitions of a committed process remain.
  void keepCommitted(ConcreteState& state, std::vector<Transition>& all) const {
    bool committed = false;
    for (uint32_t p = 0; p < processCount; ++p) {
      Location* location = state.getLocation(p);
      committed = committed || (location != nullptr && location->isCommitted());
    }
    if (!committed) return;
    std::erase_if(all, [](Transition t) {
      for (Transition e = t; *e != nullptr; ++e) {
        if ((*e)->source->isCommitted()) return false;
      }
      return true;
    });
  }

  struct Rank {
    uint32_t channel;
    uint32_t level;
  };

  // A transition ranks by its channel (0 for none) and its highest process priority; a broadcast
  // by its sender alone. Levels compare unsigned.
  static Rank rankOf(ConcreteState& state, Transition t) {
    Rank rank{static_cast<uint32_t>(std::abs(t[0]->getSync()->evaluate(state))), 0};
    const bool broadcast = isBroadcast(static_cast<int32_t>(rank.channel));
    for (Transition e = t; *e != nullptr && !(broadcast && e != t); ++e) {
      rank.level = std::max(rank.level, static_cast<uint32_t>((*e)->getProcess()->priority));
    }
    return rank;
  }

  bool beats(const Rank& a, const Rank& b) const {
    if (system.hasPriorityOver(a.channel, b.channel)) return true;
    if (system.hasPriorityOver(b.channel, a.channel)) return false;
    return a.level > b.level;
  }

  // A transition is blocked at a point where a transition of higher priority can be taken.
  void keepUnbeaten(ConcreteState& state, std::vector<Transition>& all) const {
    std::vector<Rank> ranks;
    for (Transition t : all) ranks.push_back(rankOf(state, t));
    std::vector<Transition> kept;
    for (size_t i = 0; i < all.size(); ++i) {
      bool beaten = false;
      for (size_t j = 0; j < all.size() && !beaten; ++j)
        beaten = j != i && beats(ranks[j], ranks[i]);
      if (!beaten) kept.push_back(all[i]);
    }
    all.swap(kept);
  }

  System& system;
  uint32_t processCount;
  std::vector<Edge*> internals;
  std::vector<Offer> senders;
  std::vector<Offer> receivers;
};

// ------------------------------------------------------------------------------------------------
// The symbolic successors, through the prepared registry's stages.

struct SymbolicStep {
  SymbolicState* state;
  Transition edges;
};

// Keeps every successor that reaches the end of the chain.
class StepCollector : public pipeline::Sink<Successor> {
 public:
  bool put(Successor* item) override {
    if (item != nullptr) steps.push_back({item->state, internEdgeVector(item->edges)});
    return true;
  }
  std::vector<SymbolicStep> steps;
};

class SuccessorPipeline {
 public:
  using SuccessorStage = pipeline::Filter<Successor, Successor>;

  SuccessorPipeline(FilterConfiguration& registry, System& system) {
    using TransitionStage = pipeline::Filter<SymbolicState, Successor>;
    transitions = registry.createInto<TransitionStage>("transition-filter", stages);
    std::vector<SuccessorStage*> chain;
    for (const char* name : {"copy-filter", "successor-filter", "delay-filter"}) {
      if (SuccessorStage* stage = registry.createInto<SuccessorStage>(name, stages)) {
        chain.push_back(stage);
      }
    }
    complete = transitions != nullptr && chain.size() == 3;
    if (!complete) return;
    transitions->connect(chain.front());
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->connect(chain[i + 1]);
    chain.back()->connect(&collector);
    stages.setProperty(pipeline::kPropertyTurnAction, system.findVariable("#action"));
    stages.setProperty(pipeline::kPropertySystem, &system);
    stages.prepare();
  }

  // The caller owns the states of the steps.
  // A source on which the model raises an evaluation error (an assignment out of range) has no
  // successors to compare: the server answers such a request with an error.
  std::optional<std::vector<SymbolicStep>> successorsOf(SymbolicState& source) {
    collector.steps.clear();
    try {
      transitions->put(source.clone().release());
    } catch (const CannotEvaluateExpression&) {
      stages.cleanup();
      for (SymbolicStep& step : collector.steps) step.state->recycle();
      collector.steps.clear();
      return std::nullopt;
    }
    stages.cleanup();
    return std::move(collector.steps);
  }

  bool complete = false;

 private:
  StepCollector collector;
  pipeline::ConnectableCollection stages;
  pipeline::Filter<SymbolicState, Successor>* transitions = nullptr;
};

struct RecycleAll {
  ~RecycleAll() {
    for (SymbolicState* s : states) s->recycle();
  }
  std::vector<SymbolicState*> states;
};

// ------------------------------------------------------------------------------------------------
// The cross-check of one model.

struct PointStep {
  Transition edges;
  Point source;
  Point target;
  std::unique_ptr<ConcreteState> state;
};

class ModelCrossCheck {
 public:
  ModelCrossCheck(std::string modelName, ModelChecker& checker)
      : name(std::move(modelName)),
        system(*checker.getSystem()),
        registry(checker.getFilterConfiguration()),
        bound(samplingBound(system)),
        semantics(system),
        base(system.makeInitialConcreteState()) {}

  // Some edge reads a meta variable kept in the System, not in states, that an update writes:
  // such a value is one for every state, which changes as successors are computed, so that no
  // point of a state has it.
  static bool readsWrittenSystemValues(System& system) {
    Expression::VariableSet reads;
    Expression::VariableSet writes;
    for (const ObjectRef<Process>& p : system.getProcesses()) {
      for (const ObjectRef<Edge>& e : p->getEdges()) {
        const Expression::VariableSet edgeReads = e->collectReads();
        const Expression::VariableSet edgeWrites = e->collectWrites();
        reads.insert(edgeReads.begin(), edgeReads.end());
        writes.insert(edgeWrites.begin(), edgeWrites.end());
      }
    }
    return std::any_of(writes.begin(), writes.end(), [&](uint32_t index) {
      Variable* variable = system.getVariable(index);
      const bool systemWide = dynamic_cast<SystemMetaVariable*>(variable) != nullptr ||
                              dynamic_cast<SystemMetaFPVariable*>(variable) != nullptr;
      return systemWide && reads.count(index) != 0;
    });
  }

  // Why the model is outside the point semantics here; empty when it is not.
  static std::string unsupported(System& system) {
    const uint64_t clocks = system.getClockVariableIndices().size();
    if (clocks > kMaxClocks + 1) return "more than " + std::to_string(kMaxClocks) + " clocks";
    if (system.hasStopWatches) return "stopwatches";
    if (!system.getDynamicTemplates().empty()) return "dynamic processes";
    if (system.synchronisationStyle == 2) return "CSP synchronisation";
    if (system.getDoubleCount() > 0 || system.hasFloatingPointInvariants) {
      return "floating-point variables";
    }
    if (readsWrittenSystemValues(system)) return "meta variables kept outside states";
    for (const ObjectRef<Process>& p : system.getProcesses()) {
      for (const ObjectRef<Edge>& e : p->getEdges()) {
        if (e->branchGroup != 0) return "probabilistic branches";
        // A symbolic step cannot read a clock's value compared as a double (x >= 1.5).
        if (e->source->floatingGuard) return "floating-point guards";
      }
    }
    // Nor one that an update computes with (x = y * y).
    if (system.usesFloatingPoint) return "floating-point updates";
    return "";
  }

  // Checks the initial state's successors and theirs, breadth first, up to the limits.
  void run(SymbolicState& initial) {
    SuccessorPipeline pipeline(registry, system);
    ASSERT_TRUE(pipeline.complete) << name << ": the registry lacks a successor stage";
    RecycleAll held;
    std::vector<std::pair<SymbolicState*, int>> sources{{&initial, 0}};
    for (size_t k = 0; k < sources.size() && k < kMaxSourcesPerModel; ++k) {
      auto [source, depth] = sources[k];
      std::optional<std::vector<SymbolicStep>> computed = pipeline.successorsOf(*source);
      if (!computed) continue;
      std::vector<SymbolicStep>& steps = *computed;
      for (const SymbolicStep& s : steps) held.states.push_back(s.state);
      checkSource(*source, steps);
      if (depth < kMaxDepth) {
        for (const SymbolicStep& s : steps) sources.push_back({s.state, depth + 1});
      }
    }
  }

  int failureCount() const { return failures; }
  int checkedSourceCount() const { return checkedSources; }

 private:
  void checkSource(SymbolicState& source, const std::vector<SymbolicStep>& successors) {
    // The source points that reach a successor point of the grid may lie off it (x - y > 2 with
    // y = 4.5 needs x = 2.25) or, for a clock the transition overwrites, beyond the bound: sources
    // are sampled twice as finely and twice as far. Far enough too for a source zone whose
    // differences outgrow the model's constants along a run (y - x > 5 with x = 5 needs y > 10):
    // the overwritten clock then lies within the zone's largest constant of a kept one.
    const int32_t largest = largestConstant(source.zone);
    if (largest > kMaxSamplingBound) return;
    const int32_t range = std::max(2 * bound, bound + largest + 1);
    const std::vector<Point> points = gridPoints(source.zone, range, 4);
    if (points.size() > kMaxSourcePoints) return;
    std::vector<PointStep> steps;
    try {
      for (const Point& v : points) {
        std::unique_ptr<ConcreteState> at = semantics.concreteAt(*base, source, v);
        for (Transition t : semantics.enabled(*at)) {
          std::unique_ptr<ConcreteState> target = semantics.fire(*at, t);
          if (target == nullptr) continue;
          Point image(target->clockValues(), target->clockValues() + v.size());
          expectDelaysCovered(source, t, v, image, *target, successors);
          steps.push_back({t, v, std::move(image), std::move(target)});
        }
      }
    } catch (const CannotEvaluateExpression&) {
      // As on the symbolic side, a source where an update cannot be evaluated has nothing to
      // compare: a meta variable lives outside the states, and firing at one point after another
      // may push it out of its range.
      return;
    }
    ++checkedSources;
    for (const SymbolicStep& s : successors) expectReached(source, s, steps);
  }

  // Soundness: the point step, and every delay of 1/2, 1, ... after it that the target allows
  // and that stays in the sampled range, lies in a symbolic successor of the same transition.
  void expectDelaysCovered(SymbolicState& source, Transition t, const Point& v, const Point& image,
                           ConcreteState& target, const std::vector<SymbolicStep>& successors) {
    const bool delays = image.size() > 1 && target.canDelay(nullptr);
    ConcreteState later(target);
    for (int32_t k = 0; k == 0 || delays; ++k) {
      Point w = image;
      for (size_t i = 1; i < w.size(); ++i) w[i] += k / 2.0;
      if (k > 0) {
        if (std::any_of(w.begin(), w.end(), [this](double x) { return x > bound; })) return;
        std::copy(w.begin(), w.end(), later.clockValues());
        // Invariants are convex: once broken, they stay broken for longer delays.
        if (!semantics.invariantsHold(later)) return;
      }
      if (covered(t, w, target, successors)) continue;
      std::ostringstream message;
      message << name << ": from " << showState(source) << " at " << showPoint(system, v)
              << " the transition " << showTransition(t) << " reaches " << showPoint(system, image)
              << " in " << showState(target) << " and, after a delay of " << k / 2.0 << ", "
              << showPoint(system, w)
              << ", which no symbolic successor of that transition contains";
      report(message.str());
      return;
    }
  }

  static bool covered(Transition t, const Point& w, ConcreteState& target,
                      const std::vector<SymbolicStep>& successors) {
    const uint32_t n = static_cast<uint32_t>(w.size());
    return std::any_of(successors.begin(), successors.end(), [&](const SymbolicStep& s) {
      return edgeVectorsEqual(s.edges, t) && target.equalDiscrete(*s.state) &&
             s.state->zone.containsRealPoint(w.data(), n);
    });
  }

  // Completeness: every grid point of the successor is reached by a sampled step and a delay.
  void expectReached(SymbolicState& source, const SymbolicStep& successor,
                     const std::vector<PointStep>& steps) {
    for (const Point& w : gridPoints(successor.state->zone, bound, 2)) {
      const bool reached = std::any_of(
          steps.begin(), steps.end(), [&](const PointStep& p) { return reaches(p, successor, w); });
      if (reached) continue;
      std::ostringstream message;
      message << name << ": from " << showState(source) << " the symbolic successor by "
              << showTransition(successor.edges) << " holds " << showPoint(system, w) << " in "
              << showState(*successor.state)
              << ", which no sampled source point reaches by that transition and a delay";
      report(message.str());
      return;
    }
  }

  bool reaches(const PointStep& p, const SymbolicStep& successor, const Point& w) {
    if (!edgeVectorsEqual(p.edges, successor.edges) || !p.state->equalDiscrete(*successor.state)) {
      return false;
    }
    const double d = w.size() > 1 ? w[1] - p.target[1] : 0.0;
    if (d < 0) return false;
    for (size_t i = 1; i < w.size(); ++i) {
      if (std::abs(w[i] - p.target[i] - d) > kSameDelay) return false;
    }
    if (d == 0) return true;
    if (!p.state->canDelay(nullptr)) return false;
    // Invariants are convex: holding at both ends of the delay they hold along it.
    ConcreteState later(*p.state);
    std::copy(w.begin(), w.end(), later.clockValues());
    return semantics.invariantsHold(later);
  }

  // The first few disagreements of a model are shown; the rest are counted.
  void report(const std::string& message) {
    if (++failures <= kReportedFailures) ADD_FAILURE() << message;
  }

  std::string name;
  System& system;
  FilterConfiguration& registry;
  int32_t bound;
  PointSemantics semantics;
  std::unique_ptr<ConcreteState> base;
  int failures = 0;
  int checkedSources = 0;
};

// The initial symbolic state as the simulator shows it: delayed unless a committed or urgent
// location or an urgent synchronisation forbids it, and cut to the invariants.
SymbolicState* initialSymbolicState(System& system) {
  SymbolicState* initial = system.makeInitialState(nullptr).release();
  if (!initial->isCommittedOrUrgent(-1) && !initial->hasUrgentSync(-1, nullptr)) {
    initial->applyClockRates();
  }
  system.checkInvariants(*initial, nullptr);
  return initial;
}

enum class Outcome { kRefused, kSkipped, kChecked };

// Cross-checks one model; `reason` says why a model was skipped.
Outcome crossCheck(const CorpusModel& model, std::string& reason) {
  // Refused by the type checker (the fault_* documents, the refused loads) or at compilation.
  std::unique_ptr<QELT::TimedAutomataSystem> parsed = corpus_test::parseModel(model);
  if (parsed == nullptr) return Outcome::kRefused;
  ObjectRef<ModelChecker> checker;
  try {
    checker = ObjectRef<ModelChecker>(new ModelChecker(parsed.get(), VerifierOptions()));
  } catch (const std::bad_alloc&) {
    return Outcome::kRefused;  // too large to compile in this machine's memory
  }
  if (parsed->hasErrors() || checker->getSystem().get() == nullptr) return Outcome::kRefused;
  System& system = *checker->getSystem();
  reason = ModelCrossCheck::unsupported(system);
  if (reason.empty() && samplingBound(system) > kMaxSamplingBound) {
    reason = "a clock constant beyond " + std::to_string(kMaxSamplingBound);
  }
  if (!reason.empty()) return Outcome::kSkipped;
  SymbolicState* initial = nullptr;
  try {
    initial = initialSymbolicState(system);
  } catch (const InitialStateUndefinedException&) {
    return Outcome::kRefused;
  }
  RecycleAll held;
  held.states.push_back(initial);
  ModelCrossCheck check(model.name, *checker);
  check.run(*initial);
  EXPECT_EQ(check.failureCount(), 0) << model.name << ": disagreements with the point semantics";
  if (check.checkedSourceCount() == 0) {
    reason = "every source has more than " + std::to_string(kMaxSourcePoints) + " grid points";
    return Outcome::kSkipped;
  }
  return Outcome::kChecked;
}

TEST(SuccessorCrossCheck, SymbolicSuccessorsAgreeWithPointSemanticsOnEveryModel) {
  int checkedModels = 0;
  for (const CorpusModel& model : corpus_test::repositoryModels()) {
    SCOPED_TRACE(model.name);
    std::string reason;
    const Outcome outcome = crossCheck(model, reason);
    if (outcome == Outcome::kChecked) ++checkedModels;
    if (outcome == Outcome::kSkipped)
      std::cout << "skipped " << model.name << ": " << reason << "\n";
  }
  // The corpus holds the train-and-gate models and the dispatcher network at least.
  EXPECT_GE(checkedModels, 3);
}

// Small networks for what the corpus does not exercise: broadcast receivers with clock guards
// (R has two receiving edges: where either is enabled R must take part); clock assignments,
// copies and differences; channel priorities between guarded senders (lo only where hi cannot
// be taken; its runs reach sources with y - x beyond the model's constants); committed and urgent
// locations with an urgent channel.
TEST(SuccessorCrossCheck, SmallNetworksAgreeWithPointSemantics) {
  const CorpusModel cases[] = {
      {"broadcast receivers with clock guards",
       R"(
clock x, y;
broadcast chan b;
process S() { state s0, s1; init s0;
  trans s0 -> s1 { guard x >= 1; sync b!; assign x = 0; }, s1 -> s0 { guard x > 2; }; }
process R() { state r0, r1; init r0;
  trans r0 -> r1 { guard y >= 2; sync b?; }, r0 -> r1 { guard y < 1; sync b?; assign y = 0; },
        r1 -> r0 { }; }
process T() { state t0 { x <= 4 }; init t0; trans t0 -> t0 { guard x <= 3; sync b?; }; }
system S, R, T;
)",
       true,
       {}},
      {"clock assignments, copies and differences",
       R"(
clock x, y, z;
int[0,3] n;
process P() { state a { x <= 3 }, b, c { z <= 4 }; init a;
  trans a -> b { guard x > 1; assign y = 2, n = n + 1; },
        b -> c { guard x - y >= 1 && y < 4; assign z = y, x = 0; },
        c -> a { guard z - x > 2; assign x = 1; }; }
system P;
)",
       true,
       {}},
      {"channel priorities with clock guards",
       R"(
clock x, y;
chan lo, hi;
chan priority lo < hi;
process P() { state p0, p1; init p0;
  trans p0 -> p1 { guard x >= 1; sync lo!; },
        p0 -> p1 { guard x >= 2 && x < 4; sync hi!; },
        p1 -> p0 { guard y > 1; assign x = 0; }; }
process Q() { state q0; init q0;
  trans q0 -> q0 { sync lo?; assign y = 0; }, q0 -> q0 { sync hi?; }; }
system P, Q;
)",
       true,
       {}},
      {"committed and urgent locations",
       R"(
clock x, y;
urgent chan u;
process P() { state p0 { x <= 4 }, p1, p2; commit p1; init p0;
  trans p0 -> p1 { guard x >= 1; assign y = 0; },
        p1 -> p2 { sync u!; },
        p2 -> p0 { guard y > 2; assign x = 0; }; }
process Q() { state q0, q1; urgent q1; init q0;
  trans q0 -> q1 { sync u?; }, q1 -> q0 { guard x > 2; }; }
system P, Q;
)",
       true,
       {}},
  };
  for (const CorpusModel& model : cases) {
    SCOPED_TRACE(model.name);
    std::string reason;
    EXPECT_EQ(crossCheck(model, reason), Outcome::kChecked) << reason;
  }
}

}  // namespace
