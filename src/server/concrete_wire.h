#pragma once
// Concrete states and transitions on the wire.
//
// The server writes a concrete state as one line of numbers, each followed by a blank and no
// newline at the end: the process count, each process's location number, the value count
// (integer variables, every meta variable and every clock of the model, the reference clock
// included), then a value and a flag per variable (integers and the visible meta variables with
// flag 0, the reference clock "0 0", each further clock in fixed notation with its rate flag: 1
// running, 0 stopped), and last the largest delay the invariants allow as a delay bound. Meta
// variables whose names begin with "#" belong to the model checker: they are counted but neither
// written nor read, so a client sends back the values it was given and those cells keep their
// initial values. Processes created at run time, and so their clocks, are not on the wire.
//
// A client's request to step is read whole, up to the first "." of its own directly followed by
// a newline, before any of it is looked at; a refused request therefore never leaves text behind
// that the command loop would take for commands. The request holds a number (not used), the state
// as plain values (no flags, no delay bound) and the transition as entries "process edge s v1..vs".
//
//   ConcreteRequest request(readConcretePayload(in));   // ProtocolError at end of input
//   request.readNumber();
//   std::unique_ptr<ConcreteState> state = request.readState(system);
//   Edge* const* transition = request.readTransition(system);
//   writeConcreteState(out, system, *state, largestDelay(system, *state, timeStep));

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "server/transition_windows.h"

class ConcreteState;
class Edge;
class System;

// Writes the state line, its largest delay (largestDelay of transition_windows.h) given.
void writeConcreteState(std::ostream& out, System& system, ConcreteState& state,
                        DelayLimit largest);

// Every clock value of the state as a client reads it back from the state's line. A step answers
// its successor as written: that is the state the client steps from next, so its invariants and
// what may follow are asked of it.
void takeClocksAsWritten(ConcreteState& state);

// The state a client holds once it has read the line of `state`, rebuilt as a request reads it:
// the locations of the model's processes, the values of the variables and clocks the line
// carries (the clocks as written), and everything else (doubles, hidden meta variables, processes
// created at run time) at its initial value. A state of the same System as `state`, owned by the
// caller. The system-wide values, which no state holds, are the caller's to restart.
std::unique_ptr<ConcreteState> heldByClient(ConcreteState& state);
// The same into `held`, a state the client held before of the same System: its locations, the
// values the line carries and its clocks become those of `state`, as written.
void holdAsClient(ConcreteState& held, ConcreteState& state);

// Reads everything up to and including the first "." that stands as a token of its own (at the
// start or after white space) directly followed by a newline, and returns what came before the
// ".". A number such as "2." at the end of a line is part of the payload. Carriage returns are
// dropped. Throws ProtocolError "Unexpected end of input in a concrete step" when the input ends
// first.
std::string readConcretePayload(std::istream& in);

// The parts of one request, read in order from its payload. Every refusal is a ProtocolError:
// "Bad integer value" or "Bad number value" for a token that is not one,
// "Incomplete concrete step" when the payload ends early, and the messages of each part below.
class ConcreteRequest {
 public:
  explicit ConcreteRequest(std::string payload);

  // One finite floating-point number.
  double readNumber();
  // A state of `system` built on its initial concrete state: process count, location numbers,
  // value count, then the integer variables, the visible meta variables and the clocks. Refused
  // with "$State_inconsistent_with_current_system" for a count other than the system's, a
  // location number out of range or a variable value outside its declared range (integer and
  // meta values keep their integer part). The reference clock stays 0 whatever is sent.
  std::unique_ptr<ConcreteState> readState(System& system);
  // The interned transition named by the entries: "Invalid process number" for a process that is
  // not one of the system's ordinary processes, "Invalid edge!!!" when no edge of a process has
  // exactly the entries given for it (in any order).
  Edge* const* readTransition(System& system);

 private:
  std::string nextToken();
  int64_t readInteger();
  int32_t readInt32();

  std::istringstream in;
};
