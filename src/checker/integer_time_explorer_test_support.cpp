#include "checker/integer_time_explorer_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace integer_time {

namespace {

using random_network::Assignment;
using random_network::ClockAtom;
using random_network::Comparison;
using random_network::Edge;
using random_network::IntAtom;
using random_network::IntExpr;
using random_network::LocationKind;
using random_network::Network;

// An edge of one process with its select variable bound: one edge a step may take.
struct BoundEdge {
  int process = 0;
  const Edge* edge = nullptr;
  int select = 0;
  int channel = -1;  // the single channel it synchronises on, or none
  bool send = false;
  bool broadcast = false;
  bool urgent = false;
};

// The participating edges of one step, the sender first, the others in process order.
using Move = std::vector<const BoundEdge*>;

// Clocks are seen through two views: each clock's value up to `cap`, and each pair's difference
// clamped to [-cap, cap]. The difference of a clock with itself is kept (always 0) for simplicity.
struct State {
  std::vector<int> locations;
  std::vector<int> values;
  std::vector<int> clocks;
  std::vector<int> differences;  // [i * clockCount + j]: clock i - clock j

  std::vector<int> key() const {
    std::vector<int> all = locations;
    all.insert(all.end(), values.begin(), values.end());
    all.insert(all.end(), clocks.begin(), clocks.end());
    all.insert(all.end(), differences.begin(), differences.end());
    return all;
  }
};

struct KeyHash {
  size_t operator()(const std::vector<int>& key) const {
    size_t hash = key.size();
    for (int value : key) hash = hash * 1000003u ^ std::hash<int>()(value);
    return hash;
  }
};

// The largest constant the network or a target compares a clock with.
int largestConstant(const Network& network, const std::vector<Target>& targets) {
  int largest = 0;
  auto note = [&](const std::vector<ClockAtom>& atoms) {
    for (const ClockAtom& atom : atoms) largest = std::max(largest, std::abs(atom.bound));
  };
  for (const random_network::Template& each : network.templates) {
    for (const random_network::Location& location : each.locations) note(location.invariant);
    for (const Edge& edge : each.edges) note(edge.clockGuard);
  }
  for (const Target& target : targets) largest = std::max(largest, std::abs(target.atom.bound));
  return largest;
}

class Explorer {
 public:
  Explorer(const Network& net, const std::vector<Target>& wanted)
      : network(net),
        targets(wanted),
        order(net),
        cap(largestConstant(net, wanted) + 1),
        clockCount(net.clocks) {
    int offset = 0;
    for (const random_network::IntVariable& variable : network.variables) {
      offsets.push_back(offset);
      offset += std::max(variable.size, 1);
    }
    for (const random_network::Channel& channel : network.channels) {
      urgentChannels = urgentChannels || channel.urgent;
    }
    bindEdges();
  }

  Reachability run(size_t stateLimit, const Observer& observe) {
    Reachability found;
    for (const random_network::Process& process : network.processes) {
      found.locations.emplace_back(network.templates[process.templateIndex].locations.size(),
                                   false);
    }
    found.targets.assign(targets.size(), false);
    found.clockCap = cap;
    State initial = initialState();
    if (!invariantsHold(initial)) throw std::logic_error("the initial state breaks an invariant");
    std::unordered_set<std::vector<int>, KeyHash> seen{initial.key()};
    std::deque<State> waiting{initial};
    while (!waiting.empty()) {
      if (seen.size() > stateLimit) return found;
      const State state = std::move(waiting.front());
      waiting.pop_front();
      for (size_t p = 0; p < state.locations.size(); ++p) {
        found.locations[p][state.locations[p]] = true;
      }
      for (size_t t = 0; t < targets.size(); ++t) {
        if (!found.targets[t] && meets(targets[t], state)) found.targets[t] = true;
      }
      if (observe) observe({state.locations, state.values, state.clocks});
      std::vector<State> next = steps(state);
      if (next.empty() && !found.deadlock) found.deadlock = deadlocked(state);
      if (std::optional<State> waited = later(state)) next.push_back(std::move(*waited));
      for (State& each : next) {
        if (seen.insert(each.key()).second) waiting.push_back(std::move(each));
      }
    }
    found.complete = true;
    found.states = seen.size();
    return found;
  }

 private:
  // Every edge of every process, once per value of its select variable, by source location.
  void bindEdges() {
    for (size_t p = 0; p < network.processes.size(); ++p) {
      const random_network::Template& each = network.templates[network.processes[p].templateIndex];
      bound.emplace_back(each.locations.size());
      for (const Edge& edge : each.edges) {
        for (int select = 0; select <= std::max(edge.selectUpper, 0); ++select) {
          BoundEdge boundEdge{static_cast<int>(p), &edge, select};
          if (edge.sync.channel >= 0) {
            const random_network::Channel& channel = network.channels[edge.sync.channel];
            const int element = channel.size > 0 ? evaluate(edge.sync.index, boundEdge, {}) : 0;
            boundEdge.channel = network.channelElement(edge.sync.channel, element);
            boundEdge.send = edge.sync.send;
            boundEdge.broadcast = channel.broadcast;
            boundEdge.urgent = channel.urgent;
          }
          bound[p][edge.source].push_back(boundEdge);
        }
      }
    }
  }

  State initialState() const {
    State state;
    for (size_t p = 0; p < network.processes.size(); ++p) state.locations.push_back(0);
    for (const random_network::IntVariable& variable : network.variables) {
      state.values.insert(state.values.end(), variable.initial.begin(), variable.initial.end());
    }
    state.clocks.assign(clockCount, 0);
    state.differences.assign(clockCount * clockCount, 0);
    return state;
  }

  // ----------------------------------------------------------------------------------------------
  // Expressions and constraints.

  int evaluate(const IntExpr& expr, const BoundEdge& context,
               const std::vector<int>& values) const {
    switch (expr.kind) {
      case IntExpr::Kind::kLiteral: return expr.value;
      case IntExpr::Kind::kConstant: return network.constants[expr.value].value;
      case IntExpr::Kind::kParameter: return network.processes[context.process].argument;
      case IntExpr::Kind::kSelect: return context.select;
      case IntExpr::Kind::kVariable: return values[cell(expr, context, values)];
      case IntExpr::Kind::kSum:
        return evaluate(expr.operands[0], context, values) +
               evaluate(expr.operands[1], context, values);
      case IntExpr::Kind::kModulo: return evaluate(expr.operands[0], context, values) % expr.value;
    }
    return 0;
  }

  size_t cell(const IntExpr& variable, const BoundEdge& context,
              const std::vector<int>& values) const {
    const random_network::IntVariable& declared = network.variables[variable.value];
    int element = 0;
    if (declared.size > 0) {
      element = evaluate(variable.operands[0], context, values);
      if (element < 0 || element >= declared.size) {
        throw std::logic_error("an index outside its array in " + declared.name);
      }
    }
    return static_cast<size_t>(offsets[variable.value] + element);
  }

  bool holds(const ClockAtom& atom, const State& state) const {
    const int value = atom.other < 0 ? state.clocks[atom.clock]
                                     : state.differences[atom.clock * clockCount + atom.other];
    return compare(value, atom.op, atom.bound);
  }

  bool meets(const Target& target, const State& state) const {
    const bool there = target.location < 0 || state.locations[target.process] == target.location;
    return there && holds(target.atom, state);
  }

  bool allHold(const std::vector<ClockAtom>& atoms, const State& state) const {
    return std::all_of(atoms.begin(), atoms.end(),
                       [&](const ClockAtom& atom) { return holds(atom, state); });
  }

  bool integerGuardHolds(const BoundEdge& edge, const State& state) const {
    return std::all_of(edge.edge->intGuard.begin(), edge.edge->intGuard.end(),
                       [&](const IntAtom& atom) {
                         return compare(evaluate(atom.left, edge, state.values), atom.op,
                                        evaluate(atom.right, edge, state.values));
                       });
  }

  const random_network::Location& location(const State& state, size_t process) const {
    return network.templates[network.processes[process].templateIndex]
        .locations[state.locations[process]];
  }

  bool invariantsHold(const State& state) const {
    for (size_t p = 0; p < state.locations.size(); ++p) {
      if (!allHold(location(state, p).invariant, state)) return false;
    }
    return true;
  }

  bool isCommitted(const State& state, size_t process) const {
    return location(state, process).kind == LocationKind::kCommitted;
  }

  bool anyCommitted(const State& state) const {
    for (size_t p = 0; p < state.locations.size(); ++p) {
      if (isCommitted(state, p)) return true;
    }
    return false;
  }

  // ----------------------------------------------------------------------------------------------
  // Time.

  // An urgent broadcast that can be sent, or an urgent hand-shake whose two sides can both be taken
  // by their integer guards, forbids delay; clock guards are not looked at (urgent edges have
  // none).
  bool urgentSyncEnabled(const State& state) const {
    if (!urgentChannels) return false;
    std::vector<std::vector<const BoundEdge*>> urgent(state.locations.size());
    for (size_t p = 0; p < state.locations.size(); ++p) {
      for (const BoundEdge& edge : bound[p][state.locations[p]]) {
        if (!edge.urgent || !integerGuardHolds(edge, state)) continue;
        if (edge.broadcast && edge.send) return true;
        if (!edge.broadcast) urgent[p].push_back(&edge);
      }
    }
    for (size_t a = 0; a < urgent.size(); ++a) {
      for (size_t b = a + 1; b < urgent.size(); ++b) {
        for (const BoundEdge* one : urgent[a]) {
          for (const BoundEdge* other : urgent[b]) {
            if (one->channel == other->channel && one->send != other->send) return true;
          }
        }
      }
    }
    return false;
  }

  bool mayDelay(const State& state) const {
    for (size_t p = 0; p < state.locations.size(); ++p) {
      if (location(state, p).kind != LocationKind::kNormal) return false;
    }
    return !urgentSyncEnabled(state);
  }

  State delayed(const State& state) const {
    State next = state;
    for (int& value : next.clocks) value = std::min(value + 1, cap);
    return next;
  }

  // ----------------------------------------------------------------------------------------------
  // Discrete steps.

  // The steps the discrete part allows: integer guards, channels and committed locations. In a
  // state with a committed location, a step must move some process out of one; a broadcast counts
  // the processes of every receiver that could take part.
  std::vector<Move> candidates(const State& state) const {
    const bool committed = anyCommitted(state);
    std::vector<Move> moves;
    const int channels = network.channelElements();
    std::vector<std::vector<const BoundEdge*>> senders(channels), receivers(channels);
    for (size_t p = 0; p < state.locations.size(); ++p) {
      for (const BoundEdge& edge : bound[p][state.locations[p]]) {
        if (!integerGuardHolds(edge, state)) continue;
        if (edge.channel < 0) {
          if (!committed || isCommitted(state, p)) moves.push_back({&edge});
        } else {
          (edge.send ? senders : receivers)[edge.channel].push_back(&edge);
        }
      }
    }
    for (int c = 0; c < channels; ++c) {
      for (const BoundEdge* sender : senders[c]) {
        if (sender->broadcast) {
          addBroadcasts(state, committed, *sender, receivers[c], moves);
          continue;
        }
        for (const BoundEdge* receiver : receivers[c]) {
          if (receiver->process == sender->process) continue;
          if (committed && !isCommitted(state, sender->process) &&
              !isCommitted(state, receiver->process)) {
            continue;
          }
          moves.push_back({sender, receiver});
        }
      }
    }
    return moves;
  }

  // One move per choice of one receiving edge in each other process that has one.
  void addBroadcasts(const State& state, bool committed, const BoundEdge& sender,
                     const std::vector<const BoundEdge*>& receivers,
                     std::vector<Move>& moves) const {
    std::vector<std::vector<const BoundEdge*>> byProcess(state.locations.size());
    bool committedTakesPart = isCommitted(state, sender.process);
    for (const BoundEdge* receiver : receivers) {
      if (receiver->process == sender.process) continue;
      byProcess[receiver->process].push_back(receiver);
      committedTakesPart = committedTakesPart || isCommitted(state, receiver->process);
    }
    if (committed && !committedTakesPart) return;
    std::vector<Move> partial{{&sender}};
    for (const std::vector<const BoundEdge*>& choices : byProcess) {
      if (choices.empty()) continue;
      std::vector<Move> longer;
      for (const Move& move : partial) {
        for (const BoundEdge* choice : choices) {
          longer.push_back(move);
          longer.back().push_back(choice);
        }
      }
      partial = std::move(longer);
    }
    moves.insert(moves.end(), partial.begin(), partial.end());
  }

  int rank(const Move& move) const { return move.front()->channel + 1; }

  unsigned level(const Move& move) const {
    if (move.front()->broadcast) return network.processes[move.front()->process].level;
    unsigned highest = 0;
    for (const BoundEdge* edge : move) {
      highest = std::max(highest, static_cast<unsigned>(network.processes[edge->process].level));
    }
    return highest;
  }

  // Channel priority decides first; process levels decide between unordered or equal channels.
  bool outranks(const Move& higher, const Move& lower) const {
    if (higher == lower) return false;
    if (order.above(rank(higher), rank(lower))) return true;
    if (order.above(rank(lower), rank(higher))) return false;
    return level(higher) > level(lower);
  }

  // Whether the process of `receiver` has an edge receiving on its channel that can be taken now.
  bool receives(const BoundEdge& receiver, const State& state) const {
    for (const BoundEdge& edge : bound[receiver.process][state.locations[receiver.process]]) {
      if (edge.channel == receiver.channel && !edge.send && integerGuardHolds(edge, state) &&
          allHold(edge.edge->clockGuard, state)) {
        return true;
      }
    }
    return false;
  }

  // Whether the move can be taken at this valuation as far as ranking goes: the clock guards of its
  // edges hold, of a broadcast only the sender's, and in a committed state a broadcast moves a
  // committed process.
  bool enabledForRanking(const Move& move, const State& state) const {
    if (!move.front()->broadcast) {
      return std::all_of(move.begin(), move.end(), [&](const BoundEdge* edge) {
        return allHold(edge->edge->clockGuard, state);
      });
    }
    if (!allHold(move.front()->edge->clockGuard, state)) return false;
    if (!anyCommitted(state) || isCommitted(state, move.front()->process)) return true;
    return std::any_of(move.begin() + 1, move.end(), [&](const BoundEdge* edge) {
      return isCommitted(state, edge->process) && receives(*edge, state);
    });
  }

  std::vector<Move> unbeaten(const std::vector<Move>& moves, const State& state) const {
    if (!network.hasPriorities()) return moves;
    std::vector<Move> kept;
    for (const Move& move : moves) {
      const bool beaten = std::any_of(moves.begin(), moves.end(), [&](const Move& other) {
        return outranks(other, move) && enabledForRanking(other, state);
      });
      if (!beaten) kept.push_back(move);
    }
    return kept;
  }

  void apply(const Assignment& assignment, const BoundEdge& context, State& state) const {
    switch (assignment.kind) {
      case Assignment::Kind::kInteger: {
        const int value = evaluate(assignment.value, context, state.values);
        const size_t target = cell(assignment.target, context, state.values);
        if (value < 0 || value > network.variables[assignment.target.value].upper) {
          throw std::logic_error("an assignment outside the range of " +
                                 network.variables[assignment.target.value].name);
        }
        state.values[target] = value;
        return;
      }
      case Assignment::Kind::kClockReset: {
        const int c = assignment.clock;
        state.clocks[c] = 0;
        for (int o = 0; o < clockCount; ++o) {
          if (o == c) continue;
          state.differences[c * clockCount + o] = -state.clocks[o];
          state.differences[o * clockCount + c] = state.clocks[o];
        }
        return;
      }
      case Assignment::Kind::kClockCopy: {
        const int c = assignment.clock;
        const int from = assignment.from;
        state.clocks[c] = state.clocks[from];
        for (int o = 0; o < clockCount; ++o) {
          if (o == c || o == from) continue;
          state.differences[c * clockCount + o] = state.differences[from * clockCount + o];
          state.differences[o * clockCount + c] = state.differences[o * clockCount + from];
        }
        state.differences[c * clockCount + from] = 0;
        state.differences[from * clockCount + c] = 0;
        return;
      }
      case Assignment::Kind::kDoubleStep:
      case Assignment::Kind::kFromDouble:
        throw std::logic_error("the explorer has no floating-point values");
    }
  }

  // The move from `state`: the clock guards restrict where it is taken (a broadcast receiver
  // stays where it is when none of its receiving edges can be taken, and takes part otherwise; in
  // a committed state some process that moves is committed), every participating process moves,
  // then the updates run in order, the sender's first.
  bool fire(const Move& move, const State& state, State& next) const {
    if (!allHold(move.front()->edge->clockGuard, state)) return false;
    Move taking{move.front()};
    for (size_t k = 1; k < move.size(); ++k) {
      if (allHold(move[k]->edge->clockGuard, state)) {
        taking.push_back(move[k]);
      } else if (!move.front()->broadcast || receives(*move[k], state)) {
        return false;
      }
    }
    const bool committedMoves =
        std::any_of(taking.begin(), taking.end(), [&](const BoundEdge* edge) {
          return isCommitted(state, static_cast<size_t>(edge->process));
        });
    if (anyCommitted(state) && !committedMoves) return false;
    next = state;
    for (const BoundEdge* edge : taking) next.locations[edge->process] = edge->edge->target;
    for (const BoundEdge* edge : taking) {
      for (const Assignment& assignment : edge->edge->updates) apply(assignment, *edge, next);
    }
    return invariantsHold(next);
  }

  // The states one discrete step leads to.
  std::vector<State> steps(const State& state) const {
    std::vector<State> found;
    for (const Move& move : unbeaten(candidates(state), state)) {
      State next;
      if (fire(move, state, next)) found.push_back(std::move(next));
    }
    return found;
  }

  // The state one unit of delay leads to, if time may pass and the delay changes what is kept of
  // the clocks.
  std::optional<State> later(const State& state) const {
    if (!mayDelay(state)) return std::nullopt;
    State next = delayed(state);
    if (next.clocks == state.clocks || !invariantsHold(next)) return std::nullopt;
    return next;
  }

  // Whether no step can be taken from a state that has none, after any delay either. Once every
  // clock stands at the cap, further delays change nothing.
  bool deadlocked(const State& stuck) const {
    for (std::optional<State> at = later(stuck); at; at = later(*at)) {
      if (!steps(*at).empty()) return false;
    }
    return true;
  }

  const Network& network;
  const std::vector<Target>& targets;
  const random_network::PriorityOrder order;
  const int cap;
  const int clockCount;
  bool urgentChannels = false;
  std::vector<int> offsets;                                // first cell of each variable
  std::vector<std::vector<std::vector<BoundEdge>>> bound;  // [process][location]
};

}  // namespace

bool compare(int left, Comparison op, int right) {
  switch (op) {
    case Comparison::kLess: return left < right;
    case Comparison::kLessEqual: return left <= right;
    case Comparison::kEqual: return left == right;
    case Comparison::kNotEqual: return left != right;
    case Comparison::kGreaterEqual: return left >= right;
    case Comparison::kGreater: return left > right;
  }
  return false;
}

Reachability explore(const Network& network, size_t stateLimit, const std::vector<Target>& targets,
                     const Observer& observe) {
  if (network.hasDoubles()) throw std::logic_error("the explorer has no floating-point values");
  return Explorer(network, targets).run(stateLimit, observe);
}

Network inHalfUnits(const Network& network) {
  if (network.hasDoubles()) throw std::logic_error("the explorer has no floating-point values");
  Network halved = network;
  auto doubled = [](std::vector<ClockAtom>& atoms) {
    for (ClockAtom& atom : atoms) {
      atom.bound *= 2;
      atom.constant = -1;  // the named constant keeps the value in whole units
    }
  };
  for (random_network::Template& each : halved.templates) {
    for (random_network::Location& location : each.locations) doubled(location.invariant);
    for (Edge& edge : each.edges) doubled(edge.clockGuard);
  }
  return halved;
}

}  // namespace integer_time
