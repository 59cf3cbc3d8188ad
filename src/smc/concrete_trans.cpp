/*
 * Turns the winner of a delay race into a fired transition on the same state object. put first
 * lets collect sort the enabled edges into the winner's candidates and the other processes'
 * receivers, then choose draws the acting edge, synchronise appends receivers, and fire moves the
 * processes and applies updates. These steps share the null-terminated edge list in transition and
 * scratch tables that put empties at the start. prepare must have sized the tables for the current
 * processes before put runs.
 */
#include "smc/concrete_trans.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "model/channel_table.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"
#include "model/location.h"
#include "model/process.h"
#include "pipeline/property_keys.h"

ConcreteTrans::ConcreteTrans() : random(RandomGenerator::create()) {}

ConcreteTrans::~ConcreteTrans() = default;

void ConcreteTrans::setProperty(const char* key, const void* value) {
  if (auto givenSystem = base::matchProperty(pipeline::kPropertySystem, key, value)) {
    model = *givenSystem;
    system = model.get();
  } else if (auto message = base::matchProperty(pipeline::kPropertyFeedback, key, value)) {
    feedback = *message;
  }
}

void ConcreteTrans::prepare() {
  processCount =
      static_cast<int32_t>(model->getProcesses().size() + model->getDynamicProcesses().size());
  channelCount = static_cast<int32_t>(channelTable().size());
  receivers.assign(static_cast<size_t>(channelCount), {});
  // One edge per process at most, plus the closing null: 2 processes need 3 slots.
  transition = std::make_unique<const Edge*[]>(static_cast<size_t>(processCount) + 1);
  transition[0] = nullptr;
}

std::vector<Edge*>& ConcreteTrans::receiversOf(int32_t channel) {
  // Channels count from 1, so channel 1 uses list 0; 0 stands for an edge without synchronisation
  // and must not get here.
  if (channel < 1 || channel > channelCount) throw Bug("Synchronisation on an unknown channel");
  return receivers[static_cast<size_t>(channel - 1)];
}

void ConcreteTrans::clearSample(int64_t process) {
  if (validSamples != nullptr && process >= 0 &&
      static_cast<uint64_t>(process) < validSamples->size()) {
    (*validSamples)[static_cast<size_t>(process)] = false;
  }
}

bool ConcreteTrans::put(ConcreteSuccessor* successor) {
  candidates.clear();
  candidateChannels.clear();
  for (std::vector<Edge*>& list : receivers) list.clear();
  // An empty list keeps the invariant report below from naming the edges of an earlier step.
  transition[0] = nullptr;
  const int64_t w = successor->process;
  if (w == -1) return true;
  ConcreteState& state = *successor->state;

  branches.clear();
  collect(*successor, branches);
  int32_t channel = 0;
  if (!candidates.empty() && choose(state, branches, channel)) {
    if (channel > 0 && !synchronise(state, channel)) return false;
    fire(state);
  } else {
    // The winner's kept delay is used up although it did not move, so it is invalidated to make
    // the process draw anew.
    if (static_cast<uint64_t>(w) < model->getProcesses().size()) clearSample(w);
    if (successor->forced) {
      reportTimeLock(state, -1);
      return false;
    }
    if (!passesStepsWithoutTransition) return true;
  }

  // Every process the transition left in place, those it created too: a child that starts outside
  // its invariant makes the transition as unsound as a target location would.
  const uint64_t live = model->getProcesses().size() + model->getDynamicProcesses().size();
  for (uint32_t j = 0; j < live; ++j) {
    Location* location = state.getLocation(j);
    if (location == nullptr || !location->getInvariant()) continue;
    if (location->getInvariant()->evaluate(state) == 0) {
      reportTransitionViolation(state, transition.get(), j);
      return false;
    }
  }
  return next->put(&state);
}

void ConcreteTrans::collect(ConcreteSuccessor& successor, std::vector<Branch>& branchEdges) {
  ConcreteState& state = *successor.state;
  for (int32_t j = 0; j < processCount; ++j) {
    Location* location = state.getLocation(static_cast<uint32_t>(j));
    if (location == nullptr) continue;
    const Process& process = *model->getProcess(static_cast<uint64_t>(j));
    for (const ObjectRef<Edge>& e :
         process.getOutgoing(static_cast<uint64_t>(location->getNumber()))) {
      // The acting process may also use an edge whose guard holds only in the atEnd state;
      // receivers are judged in the delayed state alone.
      if (!e->evaluateGuard(state) && !(j == successor.process && successor.atEnd != nullptr &&
                                        e->evaluateGuard(*successor.atEnd))) {
        continue;
      }
      const int32_t ch = e->getSync()->evaluate(state);
      if (j != successor.process) {
        // The sender's channel is not drawn yet, so receivers are gathered for every channel.
        if (ch < 0) receiversOf(-ch).push_back(e.get());
        continue;
      }
      if (ch < 0) continue;
      // Every branch is recorded, but only the first of a group can become a candidate, so a group
      // counts as one option. A group of three beside a plain edge gets chance 1/2, not 3/4.
      if (e->branchGroup != 0) {
        const int32_t g = e->branchGroup;
        const bool seen = std::any_of(branchEdges.begin(), branchEdges.end(),
                                      [g](const Branch& b) { return b.group == g; });
        branchEdges.push_back({g, e.get()});
        if (seen) continue;
      }
      if (!permitsChannel(successor.permitted, ch)) continue;
      candidates.push_back(e.get());
      candidateChannels.push_back(ch);
    }
  }
}

bool ConcreteTrans::choose(ConcreteState& state, const std::vector<Branch>& branchEdges,
                           int32_t& channel) {
  // Each failed pass removes one candidate, so the loop ends.
  while (!candidates.empty()) {
    const uint32_t k = random.uniformIndex(static_cast<uint32_t>(candidates.size() - 1));
    Edge* edge = candidates[k];
    channel = candidateChannels[k];
    const int32_t g = edge->branchGroup;
    if (g == 0) {
      transition[0] = edge;
      transition[1] = nullptr;
      return true;
    }
    weighted.clear();
    int64_t total = 0;
    for (const Branch& b : branchEdges) {
      if (b.group != g) continue;
      if (!b.edge->getProbability()) throw Bug("Probabilistic branch without a weight");
      const int64_t weight = b.edge->getProbability()->evaluate(state);
      weighted.emplace_back(weight, b.edge);
      total += weight;
    }
    if (total <= 0) {
      // A choice whose weights add up to nothing cannot be taken.
      candidates[k] = candidates.back();
      candidateChannels[k] = candidateChannels.back();
      candidates.pop_back();
      candidateChannels.pop_back();
      continue;
    }
    // With weights 1 and 3, r runs from 1 to 4: 1 takes the first edge, 2 to 4 the second.
    // Negative weights lower the total but add nothing to the running sum, so the sum still
    // reaches r.
    const int64_t r =
        random.uniformInt(1, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
    int64_t sum = 0;
    for (const auto& [weight, branchEdge] : weighted) {
      sum += std::max<int64_t>(weight, 0);
      if (r <= sum) {
        transition[0] = branchEdge;
        break;
      }
    }
    transition[1] = nullptr;
    return true;
  }
  return false;
}

bool ConcreteTrans::synchronise(ConcreteState& state, int32_t channel) {
  marked.assign(static_cast<size_t>(processCount), false);
  const int32_t acting = transition[0]->getProcess()->getNumber();
  marked[static_cast<size_t>(acting)] = true;
  size_t size = 1;
  // The first receiving edge of a process joins the list; a second one for the same process makes
  // the outcome ambiguous and stops the step before anything has fired.
  for (Edge* r : receiversOf(channel)) {
    const int32_t p = r->getProcess()->getNumber();
    if (!marked[static_cast<size_t>(p)]) {
      transition[size++] = r;
      marked[static_cast<size_t>(p)] = true;
    } else if (p != acting) {
      transition[size] = nullptr;
      reportInputNondeterminism(state, p);
      return false;
    }
  }
  transition[size] = nullptr;
  return true;
}

void ConcreteTrans::fire(ConcreteState& state) {
  for (const Edge* const* e = transition.get(); *e != nullptr; ++e) {
    const int32_t p = (*e)->getProcess()->getNumber();
    clearSample(p);
    state.setLocation(static_cast<uint32_t>(p), (*e)->target);
  }
  // Updates run after the loop, when all participants are already in their target locations.
  model->applyUpdates(state, transition.get());
  // Counts the whole transition once, however many processes took part.
  if (transitionCounter != nullptr) ++*transitionCounter;
}
