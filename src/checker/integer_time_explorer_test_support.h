#pragma once
// Test support for the integer-time oracle: an explicit-state explorer of the networks of
// `random_network_test_support.h` under integer delays, written from the semantics of the network
// alone and sharing nothing with the server's runtime model, so that its answers can judge the
// server's verdicts.
//
// A state is the location of every process, the value of every integer variable and an integer
// clock valuation. For closed clock constraints, which are all the networks `generate` makes
// have, a location is reachable with real delays exactly when it is reachable with delays of
// whole time units, so a breadth-first search that delays one unit at a time finds every
// reachable location. Clock values are kept up to one above the largest constant the network
// compares with, and the difference of two clocks within the same limits: beyond them no guard,
// invariant or difference constraint tells two valuations apart, and resets, copies and delays
// keep the pair of views exact.
//
// Strict bounds are met in half units (`inHalfUnits`): with one clock, the states reached then are
// one of every region, so the least and greatest values the clock takes, and whether they are
// taken, come out exact. A broadcast receiver's clock guard (`Features::receiverGuards`) keeps the
// receiver out of the broadcast where it fails, an open constraint where the guard is closed:
// such a network is judged exactly in half units with one clock alone.
//
// A reachable state is deadlocked when no step can be taken from it nor from any state its delays
// reach; `deadlock_oracle_test.cpp` argues when a deadlock met, or none, holds for real delays.
//
//   const integer_time::Reachability found = integer_time::explore(network, 200000);
//   if (found.complete) EXPECT_EQ(found.locations[0][2], serverSaysReachable);

#include <cstddef>
#include <functional>
#include <vector>

#include "checker/random_network_test_support.h"

namespace integer_time {

// A clock atom that a reachable state must satisfy at a location of a process (at any location
// when `location` is -1).
struct Target {
  int process = 0;
  int location = -1;
  random_network::ClockAtom atom;
};

struct Reachability {
  bool complete = false;  // false when the state limit stopped the search
  size_t states = 0;
  int clockCap = 0;  // the value a clock is kept at past every constant: one above the largest
  std::vector<std::vector<bool>> locations;  // [process][location]: some reachable state has it
  std::vector<bool> targets;                 // [target]: some reachable state meets it
  // Some reachable state is deadlocked: no step can be taken from it, neither at once nor after
  // any delay that its invariants and urgency allow.
  bool deadlock = false;
};

// A reachable state: the location of each process, the value of each integer variable (the
// variables in declaration order, the elements of an array in turn) and of each clock, a clock
// kept up to one above the largest constant, which value stands for every larger one.
struct StateView {
  const std::vector<int>& locations;
  const std::vector<int>& values;
  const std::vector<int>& clocks;
};

// Whether `left op right` holds.
bool compare(int left, random_network::Comparison op, int right);

// Called once on each reachable state.
using Observer = std::function<void(const StateView&)>;

// The locations of each process that some run of the network reaches, and which of the targets
// some reachable state meets; the search gives up after `stateLimit` states. The atoms of the
// targets may be open (x - y != 2): a reachable zone of a closed network that holds a point off
// the line x - y = 2 holds an integer point off it too.
Reachability explore(const random_network::Network& network, size_t stateLimit,
                     const std::vector<Target>& targets = {}, const Observer& observe = {});

// The network with every clock constant doubled, so that its integer-time states are the
// network's states at multiples of half a time unit: a clock value 2k stands for k, and 2k + 1 for
// the open interval (k, k + 1). With one clock every region of the network is met so, strict
// bounds and all, and the half units reached at a location give the least and greatest value of
// the clock there exactly, the odd ones as strict bounds. With more clocks every state met is a
// state of the network, but states between the half units may be missed.
random_network::Network inHalfUnits(const random_network::Network& network);

}  // namespace integer_time
