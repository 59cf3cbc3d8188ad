#include "checker/robust_cycles.h"

#include <memory>
#include <utility>

#include "base/hash.h"
#include "checker/filter_configuration.h"
#include "model/edge.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/state_decorators.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

// Accepts every item and keeps nothing: the end of the replay chain, whose caller reads the zone.
class DiscardSink : public pipeline::Sink<Successor> {
 public:
  bool put(Successor*) override { return true; }
};

// The clocks a cycle resets and the clocks it bounds from above, one flag per clock.
struct CycleClocks {
  explicit CycleClocks(uint64_t clocks) : reset(clocks, false), bounded(clocks, false) {}

  // Some clock is bounded from above on the cycle but never reset on it.
  bool boundedWithoutReset() const {
    for (size_t c = 0; c < bounded.size(); ++c) {
      if (bounded[c] && !reset[c]) return true;
    }
    return false;
  }

  std::vector<bool> reset;
  std::vector<bool> bounded;
};

// Runs invariants, clock guards and updates of one step against private copies of the cells and
// notes which clocks they reset and which they bound from above (x_i - x_0).
class StepRecorder : public SimulatingStateDecorator {
 public:
  StepRecorder(PublicState& state, const CellCopies& copies, CycleClocks& cycleClocks)
      : SimulatingStateDecorator(state, copies), clocks(cycleClocks) {}

  bool constrainAll(const dbm::ClockConstraint* constraints, uint64_t count) override {
    for (uint64_t k = 0; k < count; ++k) {
      if (constraints[k].j == 0) mark(clocks.bounded, constraints[k].i);
    }
    return true;
  }
  void resetClock(uint32_t clock, int32_t) override {
    mark(clocks.reset, static_cast<int32_t>(clock));
  }

 private:
  static void mark(std::vector<bool>& set, int32_t clock) {
    if (clock >= 0 && static_cast<size_t>(clock) < set.size())
      set[static_cast<size_t>(clock)] = true;
  }

  CycleClocks& clocks;
};

// Notes, step by step round a cycle, the clocks it resets and bounds. Each step runs on copies of
// the cells of its state, in scratch arrays that every step reuses.
class CycleRecording {
 public:
  CycleRecording(System& cycleSystem, uint64_t clockCount)
      : system(cycleSystem), noted(clockCount), scratch(0, 0, 0) {}

  // Records the step into `reached` by `transition` from `source`: the invariants of the reached
  // state's locations, then the clock guards and the updates of the transition. These run on the
  // source, as the step ran them: run on the reached state, the updates would run once more on
  // their own result, which can leave a variable's range (n = n + 1 from n's upper end) or take
  // another branch than the step took.
  void step(SymbolicState& reached, SymbolicState& source, Edge* const* transition) {
    {
      StepRecorder recorder(reached, cellsOf(reached), noted);
      for (uint64_t p = 0; p < system.getProcesses().size(); ++p) {
        Location* location = reached.getLocation(static_cast<uint32_t>(p));
        if (location != nullptr && location->getInvariant()) {
          location->getInvariant()->evaluate(recorder);
        }
      }
    }
    StepRecorder recorder(source, cellsOf(source), noted);
    for (Edge* const* e = transition; e != nullptr && *e != nullptr; ++e) {
      (*e)->evaluateClockGuard(recorder);
    }
    system.applyUpdates(recorder, transition);
  }

  const CycleClocks& clocks() const { return noted; }

 private:
  // The scratch arrays, grown to fit the state's cells.
  CellCopies cellsOf(SymbolicState& state) {
    const uint64_t integers = state.integerVector().size();
    const uint64_t metas = state.metaVector().size();
    const uint64_t doubles = state.doubleVector().size();
    if (scratch.integers.size() < integers) scratch.integers.resize(integers);
    if (scratch.metas.size() < metas) scratch.metas.resize(metas);
    if (scratch.doubles.size() < doubles) scratch.doubles.resize(doubles);
    return {scratch.integers.data(), integers, scratch.metas.data(), metas,
            scratch.doubles.data(),  doubles};
  }

  System& system;
  CycleClocks noted;
  OwnedCellCopies scratch;
};

bool timeCanPass(SymbolicState& state) {
  return !state.isCommittedOrUrgent(-1) && !state.hasUrgentSync(-1, nullptr);
}

// The low 32 bits of the hash of the integer cells, seeded with the hash of the locations.
uint32_t discreteHash(const SymbolicState& state) {
  const auto seed = static_cast<uint32_t>(
      hashBytes(state.locationVector(), sizeof(Location*) * state.getProcessCount(), 0));
  const IntVector& integers = state.integerVector();
  return static_cast<uint32_t>(hashBytes(integers.cells, sizeof(int32_t) * integers.count, seed));
}

Edge* const* keptTransition(const Successor& item) {
  return hasTransition(item) ? internEdgeVector(item.edges) : noTransition();
}

}  // namespace

RobustDFSStack::RobustDFSStack(FilterConfiguration& registry, PassedList& passedList,
                               RWaitingStack& waitingStack, RWaitingStack& restartStack)
    : passed(passedList), waiting(waitingStack), restart(restartStack) {
  using Stage = pipeline::Filter<Successor, Successor>;
  successor = pipeline::adoptStage<Stage>(members, registry.create("successor-filter"));
  delay = pipeline::adoptStage<Stage>(members, registry.create("delay-filter"));
  extrapolation = pipeline::adoptStage<Stage>(members, registry.create("extrapolation-filter"));
  discard = members.add(std::make_unique<DiscardSink>());
}

RobustDFSStack::~RobustDFSStack() {
  while (!empty()) pop(false);
}

void RobustDFSStack::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    system = *givenSystem;
  }
  CompoundFilter::setProperty(key, value);
}

void RobustDFSStack::prepare() {
  replayHead = discard;
  for (pipeline::Filter<Successor, Successor>* stage : {extrapolation, delay, successor}) {
    if (stage == nullptr) continue;
    stage->connect(replayHead);
    replayHead = stage;
  }
  // Without extrapolation (switched off by the options) the replay runs without drift.
  static const bool kDrift = true;
  if (extrapolation != nullptr) extrapolation->setProperty(pipeline::kPropertyHalskDrift, &kDrift);
  CompoundFilter::prepare();
}

bool RobustDFSStack::put(Successor* item) {
  auto& entering = static_cast<RSuccessor&>(*item);
  OwnedState state(entering.state);
  const uint32_t hash = discreteHash(*state);
  uint64_t repeats = 0;
  bool matched = false;
  for (IntrusiveHashTable::Element* element = index.bucket(index.bucketOf(hash));
       element != nullptr; element = element->next) {
    const auto& entry = static_cast<const Entry&>(*element);
    if (entry.hash != hash || !entry.state->equalDiscrete(*state) ||
        !state->zone.isSubsetOf(entry.state->zone)) {
      continue;
    }
    if (enlargeByCycle(entry, entering)) {
      restart.pushRestart(state.release(), entering.constraint);
      return true;
    }
    if (edgeVectorsEqual(entering.edges, entry.transition) && ++repeats >= entering.counter) {
      return true;
    }
    matched = true;
  }
  if (!matched && entering.matched == 0) entering.counter += entering.siblings - 1;
  pushEntry(hash, entering, std::move(state));
  waiting.setPending(entering.counter, matched);
  return next->put(item);
}

void RobustDFSStack::pushEntry(uint32_t hash, const RSuccessor& item, OwnedState state) {
  auto entry = std::make_unique<Entry>();
  entry->hash = hash;
  entry->transition = keptTransition(item);
  entry->attachment = item.constraint;
  entry->state = std::move(state);
  entry->below = std::move(top);
  index.insert(entry.get());
  top = std::move(entry);
}

void RobustDFSStack::pop(bool remember) {
  std::unique_ptr<Entry> popped = std::move(top);
  top = std::move(popped->below);
  index.remove(popped.get());
  if (remember && popped->state != nullptr) passed.add(popped->state.get());
}

void RobustDFSStack::disown(const SymbolicState* state) {
  if (topHolds(state)) static_cast<void>(top->state.release());
}

bool RobustDFSStack::enlargeByCycle(const Entry& match, RSuccessor& item) {
  if (system.isNull()) throw Bug("RobustDFSStack used without a System");
  std::vector<const Entry*> above;  // from the top down to the entry just above the match
  for (const Entry* x = top.get(); x != &match; x = x->below.get()) above.push_back(x);

  bool passes = timeCanPass(*match.state);
  CycleRecording recording(*system, system->clockCount());
  // The item was made from the top of the path, and each entry from the one below it.
  recording.step(*item.state, *top->state, item.edges);
  for (const Entry* x : above) {
    passes = passes || timeCanPass(*x->state);
    recording.step(*x->state, *x->below->state, x->transition);
  }
  // Drift accumulates only where time passes, and only around a cycle that can be repeated
  // forever: one that resets every clock it bounds.
  if (!passes || recording.clocks().boundedWithoutReset()) return false;

  std::vector<CycleNode> ring = cycleZones(item, above, recording.clocks().reset);
  if (!refineBackward(ring) || !replayForward(ring)) return false;
  const dbm::fed_t& reached = ring.front().zone;
  dbm::fed_t& zone = item.state->zone;
  if (reached.isSubsetOf(zone) || !zone.intersects(reached)) return false;
  zone.unionWith(reached);
  return true;
}

// The cycle backward in time: the successor's zone with the reset clocks freed, then each entry
// from the top down with the predecessor zone of the node before it.
std::vector<RobustDFSStack::CycleNode> RobustDFSStack::cycleZones(
    const RSuccessor& item, const std::vector<const Entry*>& above,
    const std::vector<bool>& resets) const {
  std::vector<CycleNode> ring;
  ring.reserve(above.size() + 1);
  dbm::fed_t start = item.state->zone;
  for (size_t c = 1; c < resets.size(); ++c) {
    if (resets[c]) start.freeClock(static_cast<uint32_t>(c));
  }
  ring.push_back({item.state, item.edges, item.constraint.get(), std::move(start)});
  for (const Entry* x : above) {
    dbm::fed_t zone = stepBack(ring.back(), *x->state);
    ring.push_back({x->state.get(), x->transition, x->attachment.get(), std::move(zone)});
  }
  return ring;
}

// Narrows every node to the valuations from which the next node can be reached, round the ring,
// until a whole pass finds some node already inside its predecessor zone. False when a node
// becomes empty.
bool RobustDFSStack::refineBackward(std::vector<CycleNode>& ring) const {
  const size_t n = ring.size();
  for (;;) {
    bool someInside = false;
    for (size_t j = 0; j < n; ++j) {
      const dbm::fed_t before = stepBack(ring[(j + n - 1) % n], *ring[j].state);
      CycleNode& node = ring[j];
      if (node.zone.isSubsetOf(before)) someInside = true;
      node.zone.intersectFed(before);
      if (node.zone.isEmpty()) return false;
    }
    if (someInside) return true;
  }
}

// Replays the ring in time order through the replay stages (with drift), narrowing each node to
// what its predecessor reaches, until a step changes nothing. False when a step is impossible.
bool RobustDFSStack::replayForward(std::vector<CycleNode>& ring) {
  const size_t n = ring.size();
  for (bool firstPass = true;; firstPass = false) {
    for (size_t k = 0; k < n; ++k) {
      const size_t to = n - 1 - k;
      dbm::fed_t reached;
      if (!stepForward(ring[(to + 1) % n], ring[to], reached)) return false;
      CycleNode& node = ring[to];
      const bool changed = firstPass || !node.zone.isSubsetOf(reached);
      node.zone.intersectFed(reached);
      if (!changed) return true;
    }
  }
}

dbm::fed_t RobustDFSStack::stepBack(const CycleNode& from, SymbolicState& into) const {
  dbm::fed_t zone = from.zone;
  if (timeCanPass(*from.state)) past(*from.state, zone);
  system->recordInvariants(into, from.transition, zone, from.attachment, -1, nullptr);
  return zone;
}

bool RobustDFSStack::stepForward(const CycleNode& from, const CycleNode& to, dbm::fed_t& reached) {
  OwnedState state = from.state->cloneDiscrete();
  state->zone = from.zone;
  SymbolicState* lent = state.release();
  Successor step{lent, to.transition, ObjectRef<Expression>(to.attachment)};
  // A stage that drops the step (or throws) has returned the state to the pool; an accepted step
  // leaves it with us.
  if (!replayHead->put(&step)) return false;
  state.reset(lent);
  reached = state->zone;
  return true;
}

void RobustDFSStack::past(SymbolicState& state, dbm::fed_t& zone) const {
  if (system->hasStopWatches) {
    ClockRateBits bits(system->getClockVariableIndices().size());
    if (system->computeClockRates(state, bits.words())) {
      zone.pastStopped(bits.stopped());
      return;
    }
  }
  zone.past();
}
