#pragma once
// The transitions a concrete state can take next, each with the window of delays in which its
// guard holds and the window in which taking it is admissible (the invariants of the locations it
// leads to hold right after it).
//
// The delays the state's invariants allow are cut into pieces on which no guard of the current
// locations changes its answer (DelayPieces along the state's DelayLine). At each piece the
// successor stages of the model checker's filter registry run on the state's discrete part, with
// a clock probe at that delay: the transition stage, the copy stage (where priorities act) and the
// successor stage (where a broadcast is split by the receivers that can listen) decide what is
// enabled exactly as a symbolic step decides it, for a clock constraint of any kind alike (a bound
// that is a double, a clock value read by compiled code). Code that asks about the processes
// created at run time (forall, exists or sum over a dynamic template) asks the concrete state,
// which the probe stands for. No update runs there, so an edge that creates a process is offered
// like any other. A transition enabled on consecutive pieces has one guard window over them, exact
// at both ends; one enabled on pieces apart has one window each. A guard that fails to evaluate at
// some delays is not enabled there; one that fails at every piece is the answer's error, as its
// step answers it at any delay.
//
// Admissible delays are found as a step finds them (taken_transition.h): within each run of
// pieces where the transition is enabled, and there only, it is taken on a copy of the state at
// the delays looked at, its updates asking about clocks along the delay, and the successor checked
// as the step checks it: no clock below 0, its invariants with the values the updates left and with
// the doubles and system-wide values back at their initial values, as the client holds it, and
// valid clock rates. The run is cut where that answer turns, so that a step inside the admissible
// window is taken and one outside it refused, whatever the updates read. A transition that creates
// a process creates it on the copy, as the step does, and its child's invariant counts too.
// Invariants are asked only up to their first end along the delay. An evaluation error raised at
// some delays only (by code that read a moving clock or met a turn) means that the step is refused
// there; one raised at every delay is the answer's.
//
//   const DelayRange allowed = allowedDelays(system, state, options.timeStep);
//   DelayLimit largest = largestDelay(system, state, allowed);
//   std::vector<TransitionWindow> windows = transitionWindows(
//       checker.getFilterConfiguration(), system, state, allowed, options.timeStep);

#include <optional>
#include <vector>

#include "server/delay_pieces.h"

class ConcreteState;
class Edge;
class FilterConfiguration;
class System;

// One end of a delay window.
struct DelayLimit {
  double value;
  bool strict;
};

struct TransitionWindow {
  Edge* const* edges;  // interned
  DelayWindow guard;
  // The first admissible part of the guard window; none when there is none.
  std::optional<DelayWindow> admissible;
};

// The windows in the order in which the successor stages offer the transitions; a transition
// enabled in separate windows comes once for each, in increasing order. `readStep` (> 0) is how
// often code that reads a moving clock's value is looked at. Throws what evaluating a guard throws
// at every delay, what evaluating invariants and updates throws at every delay, and
// RuntimeException for an invalid clock rate of the state or of a successor. Leaves the system-wide
// values at their initial values. A transition that creates a process compiles it into the System.
std::vector<TransitionWindow> transitionWindows(FilterConfiguration& registry, System& system,
                                                ConcreteState& state, double readStep);
// The same within the delays `allowed`, which allowedDelays found for the state.
std::vector<TransitionWindow> transitionWindows(FilterConfiguration& registry, System& system,
                                                ConcreteState& state, const DelayRange& allowed,
                                                double readStep);

// The delays from 0 on along which the invariants of the current locations hold without a break,
// found as the windows are: up to their first end, where an error their code raises at some delays
// only ends them too. The invariants hold at the state itself. Throws what they throw at every
// delay.
DelayRange allowedDelays(System& system, ConcreteState& state, double readStep);

// The largest delay that the invariants of the current locations allow from the state (0, not
// strict, where time may not pass; +infinity, strict, where nothing bounds the delay): the end of
// the allowed delays, given or found.
DelayLimit largestDelay(System& system, ConcreteState& state, const DelayRange& allowed);
DelayLimit largestDelay(System& system, ConcreteState& state, double readStep);

// No process is in a committed or urgent location and no urgent synchronisation is enabled, as
// the successor stages judge the state's discrete part.
bool stateCanDelay(System& system, ConcreteState& state);
