// The integer-time explorer that judges the server's verdicts, on small networks whose reachable
// locations are worked out by hand, one rule of the semantics each; and the random networks, which
// must read back as the models they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checker/integer_time_explorer_test_support.h"
#include "checker/random_network_test_support.h"
#include "language/typechecker/entry_points.h"

namespace {

using random_network::Assignment;
using random_network::ClockAtom;
using random_network::Comparison;
using random_network::Edge;
using random_network::IntAtom;
using random_network::IntExpr;
using random_network::Location;
using random_network::LocationKind;
using random_network::Network;
using random_network::Process;
using random_network::Template;

ClockAtom clockAtom(int clock, Comparison op, int bound, int other = -1) {
  ClockAtom atom;
  atom.clock = clock;
  atom.other = other;
  atom.op = op;
  atom.bound = bound;
  return atom;
}

IntExpr literal(int value) { return {IntExpr::Kind::kLiteral, value, {}}; }
IntExpr variable(int index) { return {IntExpr::Kind::kVariable, index, {}}; }

IntAtom equals(int index, int value) {
  return {variable(index), Comparison::kEqual, literal(value)};
}

Assignment setVariable(int index, int value) {
  Assignment assignment;
  assignment.target = variable(index);
  assignment.value = literal(value);
  return assignment;
}

Assignment copyClock(int into, int from) {
  Assignment assignment;
  assignment.kind = Assignment::Kind::kClockCopy;
  assignment.clock = into;
  assignment.from = from;
  return assignment;
}

Assignment resetClock(int clock) {
  Assignment assignment;
  assignment.kind = Assignment::Kind::kClockReset;
  assignment.clock = clock;
  return assignment;
}

Edge edge(int source, int target) {
  Edge made;
  made.source = source;
  made.target = target;
  return made;
}

Edge syncEdge(int source, int target, int channel, bool send) {
  Edge made = edge(source, target);
  made.sync.channel = channel;
  made.sync.send = send;
  return made;
}

// A template of `locations` locations l0, l1, ... of the given kinds (normal when not given).
Template automaton(int locations, std::vector<Edge> edges, std::vector<LocationKind> kinds = {}) {
  Template made;
  for (int k = 0; k < locations; ++k) {
    Location location;
    location.name = "l" + std::to_string(k);
    if (k < static_cast<int>(kinds.size())) location.kind = kinds[k];
    made.locations.push_back(location);
  }
  made.edges = std::move(edges);
  return made;
}

// One process per template, P0, P1, ... of templates T0, T1, ...
Network network(int clocks, std::vector<Template> templates) {
  Network made;
  made.clocks = clocks;
  made.variables.push_back({"v0", 1, 0, {0}});
  for (size_t t = 0; t < templates.size(); ++t) {
    templates[t].name = "T" + std::to_string(t);
    made.processes.push_back({"P" + std::to_string(t), static_cast<int>(t), 0, 0});
  }
  made.templates = std::move(templates);
  return made;
}

// Whether each location of each process is reachable, as 0 and 1 per process: "011 10".
std::string reachable(const Network& net) {
  const integer_time::Reachability found = integer_time::explore(net, 100000);
  EXPECT_TRUE(found.complete);
  std::string text;
  for (const std::vector<bool>& process : found.locations) {
    if (!text.empty()) text += ' ';
    for (bool location : process) text += location ? '1' : '0';
  }
  return text;
}

TEST(IntegerTimeExplorer, TimeStandsStillInUrgentLocations) {
  // P1 waits in an urgent location: no clock ever moves, so a copy of x into y leaves y at 0.
  Edge copy = edge(0, 1);
  copy.updates.push_back(copyClock(1, 0));
  Edge late = edge(0, 1);
  late.clockGuard.push_back(clockAtom(1, Comparison::kGreaterEqual, 7));
  EXPECT_EQ(
      reachable(network(2, {automaton(2, {copy}), automaton(2, {late}, {LocationKind::kUrgent})})),
      "11 10");
}

TEST(IntegerTimeExplorer, InvariantsBoundDelays) {
  Template bounded = automaton(3, {edge(0, 1), edge(0, 2)});
  bounded.locations[0].invariant.push_back(clockAtom(0, Comparison::kLessEqual, 3));
  bounded.edges[0].clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 4));
  bounded.edges[1].clockGuard.push_back(clockAtom(0, Comparison::kEqual, 3));
  EXPECT_EQ(reachable(network(1, {bounded})), "101");
}

TEST(IntegerTimeExplorer, ClockDifferencesBeyondTheLargestConstant) {
  // y is reset at x = 5 and read at y >= 20, when x is 25 or more: x - y stays 5 although both
  // clocks are past every constant but one.
  Edge reset = edge(0, 1);
  reset.clockGuard.push_back(clockAtom(0, Comparison::kEqual, 5));
  reset.updates.push_back(resetClock(1));
  Edge five = edge(1, 2);
  five.clockGuard = {clockAtom(1, Comparison::kGreaterEqual, 20),
                     clockAtom(0, Comparison::kGreaterEqual, 5, 1)};
  Edge six = edge(1, 3);
  six.clockGuard = {clockAtom(1, Comparison::kGreaterEqual, 20),
                    clockAtom(0, Comparison::kGreaterEqual, 6, 1)};
  EXPECT_EQ(reachable(network(2, {automaton(4, {reset, five, six})})), "1110");
}

TEST(IntegerTimeExplorer, TargetsCompareTwoClocksBeyondTheNetworksConstants) {
  // z is reset at x = 2 and y at z = 2: in l2 x - y is 4, past every constant of the network, and
  // x - z is 2 from l1 on; before l1 every two clocks are equal.
  Template chain = automaton(3, {edge(0, 1), edge(1, 2)});
  chain.locations[0].invariant.push_back(clockAtom(0, Comparison::kLessEqual, 2));
  chain.locations[1].invariant.push_back(clockAtom(2, Comparison::kLessEqual, 2));
  chain.edges[0].clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 2));
  chain.edges[0].updates.push_back(resetClock(2));
  chain.edges[1].clockGuard.push_back(clockAtom(2, Comparison::kGreaterEqual, 2));
  chain.edges[1].updates.push_back(resetClock(1));
  const auto target = [](int location, int clock, Comparison op, int bound, int other) {
    return integer_time::Target{0, location, clockAtom(clock, op, bound, other)};
  };
  const std::vector<integer_time::Target> targets = {
      target(2, 0, Comparison::kEqual, 4, 1),     target(2, 0, Comparison::kNotEqual, 4, 1),
      target(2, 0, Comparison::kEqual, 3, 1),     target(2, 1, Comparison::kEqual, -4, 0),
      target(0, 0, Comparison::kNotEqual, 0, 2),  target(-1, 0, Comparison::kNotEqual, 0, 2),
      target(-1, 1, Comparison::kNotEqual, 0, 2), target(1, 0, Comparison::kEqual, 2, 2),
  };
  const integer_time::Reachability found =
      integer_time::explore(network(3, {chain}), 100000, targets);
  EXPECT_TRUE(found.complete);
  EXPECT_EQ(found.targets, (std::vector<bool>{true, false, false, true, false, true, true, true}));
}

TEST(IntegerTimeExplorer, CommittedLocationsMoveFirst) {
  // P0 leaves its committed location before P1 may move, and sets v0 on the way.
  Edge leave = edge(0, 1);
  leave.updates.push_back(setVariable(0, 1));
  Edge waiting = edge(0, 1);
  waiting.intGuard.push_back(equals(0, 0));
  EXPECT_EQ(reachable(network(
                1, {automaton(2, {leave}, {LocationKind::kCommitted}), automaton(2, {waiting})})),
            "11 10");
}

TEST(IntegerTimeExplorer, BroadcastTakesEveryEnabledReceiver) {
  // P1's receiving edge sets v0; P2 receives at the same step, so it never sees v0 set in l0.
  Edge heard = syncEdge(0, 1, 0, false);
  heard.updates.push_back(setVariable(0, 1));
  Edge later = edge(0, 2);
  later.intGuard.push_back(equals(0, 1));
  Network net = network(1, {automaton(2, {syncEdge(0, 1, 0, true)}), automaton(2, {heard}),
                            automaton(3, {syncEdge(0, 1, 0, false), later})});
  net.channels.push_back({"b", true, false, 0});
  EXPECT_EQ(reachable(net), "11 11 110");
}

TEST(IntegerTimeExplorer, AGuardedReceiverStaysOutOnlyWhereNoneOfItsEdgesCanReceive) {
  // P0 broadcasts b within [1, 2] and sets v0. P1 can receive by its edge guarded x <= 5, so its
  // edge guarded x >= 4, which fails, does not let it stay out and go on to l2 by v0.
  Edge send = syncEdge(0, 1, 0, true);
  send.clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 1));
  send.updates.push_back(setVariable(0, 1));
  Template sender = automaton(2, {send});
  sender.locations[0].invariant.push_back(clockAtom(0, Comparison::kLessEqual, 2));
  Edge early = syncEdge(0, 1, 0, false);
  early.clockGuard.push_back(clockAtom(0, Comparison::kLessEqual, 5));
  Edge late = syncEdge(0, 1, 0, false);
  late.clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 4));
  Edge heard = edge(0, 2);
  heard.intGuard.push_back(equals(0, 1));
  Network net = network(1, {sender, automaton(3, {late, early, heard})});
  net.channels.push_back({"b", true, false, 0});
  EXPECT_EQ(reachable(net), "11 110");

  // In a committed state a broadcast that moves no committed process cannot be taken, so it
  // outranks nothing: P1, committed, whose receiver's guard fails at 0, leaves by its own edge
  // although P0 has the higher priority, and that edge sets v0, after which P0 never sends.
  Edge sends = syncEdge(0, 1, 0, true);
  sends.intGuard.push_back(equals(0, 0));
  Edge hears = syncEdge(0, 1, 0, false);
  hears.clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 1));
  Edge leaves = edge(0, 2);
  leaves.updates.push_back(setVariable(0, 1));
  Network ranked = network(
      1, {automaton(2, {sends}), automaton(3, {hears, leaves}, {LocationKind::kCommitted})});
  ranked.channels.push_back({"b", true, false, 0});
  ranked.processPriorities = true;
  ranked.processes[0].level = 1;
  EXPECT_EQ(reachable(ranked), "10 101");
}

TEST(IntegerTimeExplorer, HandShakesPairDifferentProcesses) {
  // P0 both sends and receives on a; with no partner in another process nothing moves.
  Network net = network(1, {automaton(3, {syncEdge(0, 1, 0, true), syncEdge(0, 2, 0, false)})});
  net.channels.push_back({"a", false, false, 0});
  EXPECT_EQ(reachable(net), "100");
}

TEST(IntegerTimeExplorer, ChannelPriorities) {
  // "chan priority a < b": while both hand-shakes are possible only the one on b is taken.
  Network net = network(1, {automaton(3, {syncEdge(0, 1, 0, true), syncEdge(0, 2, 1, true)}),
                            automaton(2, {syncEdge(0, 1, 0, false), syncEdge(0, 1, 1, false)})});
  net.channels = {{"a", false, false, 0}, {"b", false, false, 0}};
  net.channelPriority = {{{0}}, {{1}}};
  EXPECT_EQ(reachable(net), "101 11");
}

TEST(IntegerTimeExplorer, ProcessPriorities) {
  // "system P0 < P1": P1 moves first and sets v0, which P0's edge needed.
  Edge first = edge(0, 1);
  first.updates.push_back(setVariable(0, 1));
  Edge second = edge(0, 1);
  second.intGuard.push_back(equals(0, 0));
  Network net = network(1, {automaton(2, {second}), automaton(2, {first})});
  net.processPriorities = true;
  net.processes[1].level = 1;
  EXPECT_EQ(reachable(net), "10 11");
}

TEST(IntegerTimeExplorer, UrgentChannelsStopTime) {
  // While the urgent hand-shake is possible no time passes, so P0 never waits for x >= 1.
  Edge wait = edge(0, 2);
  wait.clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 1));
  Network net = network(
      1, {automaton(3, {syncEdge(0, 1, 0, true), wait}), automaton(2, {syncEdge(0, 1, 0, false)})});
  net.channels.push_back({"u", false, true, 0});
  EXPECT_EQ(reachable(net), "110 11");
}

TEST(IntegerTimeExplorer, HalfUnitsMeetTheOpenIntervalsOfOneClock) {
  // l1 is entered at x > 1, l2 at x >= 1, urgent l3 within (1, 2), which no whole unit meets; l0
  // is left before x reaches 3.
  Template bounds = automaton(
      4, {edge(0, 1), edge(0, 2), edge(0, 3)},
      {LocationKind::kNormal, LocationKind::kNormal, LocationKind::kNormal, LocationKind::kUrgent});
  bounds.locations[0].invariant.push_back(clockAtom(0, Comparison::kLess, 3));
  bounds.edges[0].clockGuard.push_back(clockAtom(0, Comparison::kGreater, 1));
  bounds.edges[1].clockGuard.push_back(clockAtom(0, Comparison::kGreaterEqual, 1));
  bounds.edges[2].clockGuard = {clockAtom(0, Comparison::kGreater, 1),
                                clockAtom(0, Comparison::kLess, 2)};
  const Network net = network(1, {bounds});
  EXPECT_EQ(reachable(net), "1110");
  std::vector<int> least(4, -1), greatest(4, -1);
  const integer_time::Reachability found = integer_time::explore(
      integer_time::inHalfUnits(net), 100000, {}, [&](const integer_time::StateView& state) {
        const int l = state.locations[0];
        const int x = state.clocks[0];
        least[l] = least[l] < 0 ? x : std::min(least[l], x);
        greatest[l] = std::max(greatest[l], x);
      });
  EXPECT_TRUE(found.complete);
  // In half units: 5 is the open interval (2, 3), and the cap 7 every value past 3.
  EXPECT_EQ(found.clockCap, 7);
  EXPECT_EQ(least, (std::vector<int>{0, 3, 2, 3}));
  EXPECT_EQ(greatest, (std::vector<int>{5, 7, 7, 3}));
}

bool deadlocks(const Network& net) {
  const integer_time::Reachability found = integer_time::explore(net, 100000);
  EXPECT_TRUE(found.complete);
  return found.deadlock;
}

Edge guarded(int source, int target, std::vector<ClockAtom> guard,
             std::vector<Assignment> updates = {}) {
  Edge made = edge(source, target);
  made.clockGuard = std::move(guard);
  made.updates = std::move(updates);
  return made;
}

Template withInvariants(Template made, const std::vector<std::vector<ClockAtom>>& invariants) {
  for (size_t l = 0; l < invariants.size(); ++l) made.locations[l].invariant = invariants[l];
  return made;
}

TEST(IntegerTimeExplorer, DeadlocksAreStatesNoDelayLeadsOutOf) {
  using C = Comparison;
  const ClockAtom xAtMost2 = clockAtom(0, C::kLessEqual, 2);
  const ClockAtom xAtLeast3 = clockAtom(0, C::kGreaterEqual, 3);
  Network handShake = network(1, {automaton(1, {syncEdge(0, 0, 0, true)})});
  handShake.channels.push_back({"c", false, false, 0});
  Network answered = handShake;
  answered.templates.push_back(automaton(1, {syncEdge(0, 0, 0, false)}));
  answered.processes.push_back({"P1", 1, 0, 0});
  Network broadcast = handShake;
  broadcast.channels[0].broadcast = true;
  // The two-clock cycle whose copy of y into x lets l2 be left for ever.
  const Template copying = withInvariants(
      automaton(3, {guarded(0, 1, {clockAtom(0, C::kEqual, 2)}, {resetClock(1)}),
                    guarded(1, 2, {xAtLeast3}, {copyClock(0, 1)}),
                    guarded(2, 0, {clockAtom(0, C::kGreaterEqual, 1)}, {resetClock(0)})}),
      {{xAtMost2}, {clockAtom(0, C::kLessEqual, 5)}});
  // The same cycle, the copy left out: l2 is entered at x >= 3 and must be left before x passes 2.
  Template lost = copying;
  lost.edges[1].updates.clear();
  lost.edges[2].clockGuard = {xAtMost2};
  const struct {
    const char* name;
    Network net;
    bool deadlock;
  } cases[] = {
      {"a location without edges", network(1, {automaton(1, {})}), true},
      {"an edge always enabled", network(1, {automaton(1, {edge(0, 0)})}), false},
      {"a guard time passes", network(1, {automaton(1, {guarded(0, 0, {xAtMost2})})}), true},
      {"an invariant that keeps the guard in reach",
       network(1, {withInvariants(automaton(1, {guarded(0, 0, {xAtMost2})}), {{xAtMost2}})}),
       false},
      {"an invariant that ends before the guard",
       network(1, {withInvariants(automaton(2, {guarded(0, 1, {xAtLeast3})}), {{xAtMost2}})}),
       true},
      {"a target invariant that fails",
       network(1, {withInvariants(automaton(2, {guarded(0, 1, {xAtLeast3}), edge(1, 1)}),
                                  {{}, {xAtMost2}})}),
       true},
      {"a guard that time reaches",
       network(1, {automaton(1, {guarded(0, 0, {xAtLeast3}, {resetClock(0)})})}), false},
      {"an urgent location that waits for its guard",
       network(1, {automaton(1, {guarded(0, 0, {xAtLeast3}, {resetClock(0)})},
                             {LocationKind::kUrgent})}),
       true},
      {"a committed location without edges",
       network(1, {automaton(1, {}, {LocationKind::kCommitted}), automaton(1, {edge(0, 0)})}),
       true},
      {"a hand-shake without a partner", handShake, true},
      {"a hand-shake with a partner", answered, false},
      {"a broadcast without receivers", broadcast, false},
      {"a copy of one clock into another", network(2, {copying}), false},
      {"the same cycle without the copy", network(2, {lost}), true},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(deadlocks(each.net), each.deadlock) << each.name;
  }
}

TEST(IntegerTimeExplorer, RandomNetworksReadBack) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const Network net = random_network::generate(seed);
    const std::string document = random_network::toXml(net);
    QELT::TimedAutomataSystem parsed;
    QELT::parseXMLBuffer(document.c_str(), &parsed, true);
    for (const QELT::error_t& error : parsed.getErrors()) {
      ADD_FAILURE() << error.message << "\n" << document;
    }
  }
}

}  // namespace
