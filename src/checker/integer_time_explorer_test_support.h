#pragma once
// Test support for the integer-time oracle: an explicit-state explorer of the networks of
// `random_network_test_support.h` under integer delays, written from the semantics of the network
// alone and sharing nothing with the server's runtime model, so that its answers can judge the
// server's verdicts.
//
// A state is the location of every process, the value of every integer variable and an integer
// clock valuation. For closed clock constraints, which are all these networks have, a location is
// reachable with real delays exactly when it is reachable with delays of whole time units, so a
// breadth-first search that delays one unit at a time finds every reachable location. Clock values
// are kept up to one above the largest constant the network compares with, and the difference of
// two clocks within the same limits: beyond them no guard, invariant or difference constraint
// tells two valuations apart, and resets, copies and delays keep the pair of views exact.
//
//   const integer_time::Reachability found = integer_time::explore(network, 200000);
//   if (found.complete) EXPECT_EQ(found.locations[0][2], serverSaysReachable);

#include <cstddef>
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
  std::vector<std::vector<bool>> locations;  // [process][location]: some reachable state has it
  std::vector<bool> targets;                 // [target]: some reachable state meets it
};

// The locations of each process that some run of the network reaches, and which of the targets
// some reachable state meets; the search gives up after `stateLimit` states. The atoms of the
// targets may be open (x - y != 2): a reachable zone of a closed network that holds a point off
// the line x - y = 2 holds an integer point off it too.
Reachability explore(const random_network::Network& network, size_t stateLimit,
                     const std::vector<Target>& targets = {});

}  // namespace integer_time
