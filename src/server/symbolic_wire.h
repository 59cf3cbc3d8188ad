#pragma once
// Symbolic states and transitions in the client's text form, in both directions.
//
// A state travels as three parts, each closed by a line ".": the location number of every process,
// the zone as constraint records "i j b" (b is twice the constant, plus 1 for "<"), each followed
// by a line ".", and the values of the integer variables and the visible meta variables. A
// transition is one line: the number of edges, then the identity of each edge. Whatever a writer
// here produces, `readSymbolicState` reads back into an equal state.
//
//   writeSymbolicState(out, *state, session.state.zoneFormat);
//   OwnedState copy = readSymbolicState(in, system);       // ProtocolError on bad text
//   writeTransitionLine(out, successor.transition);

#include <cstdint>
#include <istream>
#include <ostream>

#include "model/owned_state.h"

class Edge;
class System;

// Writes the state with the first member of its zone: zone format 1 writes the minimal constraint
// graph, 0 every finite bound. Throws Bug "Invalid zone format" for any other format.
void writeSymbolicState(std::ostream& out, const SymbolicState& state, int32_t zoneFormat);

// The answer to a request for the initial state: "ok" and a newline, then the model's initial
// state, delayed unless a process is committed or urgent or an urgent synchronisation is enabled,
// and narrowed by the invariants of its locations. Throws std::runtime_error
// "$The_initial_state_is_not_defined", writing nothing, when they cannot hold.
void writeInitialSymbolicState(std::ostream& out, System& system, int32_t zoneFormat);

// Writes the number of edges, a blank, the identity of each edge in order, a newline and a line
// ".". The array is null-terminated.
void writeTransitionLine(std::ostream& out, const Edge* const* transition);

// Reads a state of `system` from the client. Each constraint record is a line that begins with i
// and holds j and b as well, or a line holding only i with j and b following on the next lines.
// Returns a state from the system's pool. Throws ProtocolError for text that
// does not describe a state of this system (a bad number, a location or clock index out of range,
// a value outside its variable's range, a line too long, the end of the input); the partly read
// state is then back in the pool. Values outside their ranges are refused because the state
// stores pack each value into its range; constraints that empty the zone are taken as they are.
OwnedState readSymbolicState(std::istream& in, System& system);
