#pragma once
// What may happen next from a concrete state, as the answer to a concrete step writes it: for
// every enabled transition (transition_windows.h) a line with the window of delays in which its
// guard holds and the window in which taking it is admissible, and for every gantt chart row the
// delays during which its condition holds, with the value it shows there.
//
// One transition line: "1 " (some edge uncontrollable) or "0 ", the guard window and the
// admissible window as delay bounds, "0 ", the number of edges, the edge identities, then a
// newline, ".", a newline and a blank. A delay bound is the value in fixed notation with six
// digits, a blank, the strictness flag and a blank ("inf 1 " when unbounded).
//
//   writeTransitionLines(out, transitionWindows(registry, system, state, step),
//                        stateCanDelay(system, state));
//   writeGanttRows(out, system, state, step);

#include <ostream>
#include <vector>

#include "server/transition_windows.h"

class ConcreteState;
class System;

// Writes one delay bound and leaves the stream in fixed notation with six digits. The smallest
// positive normalised double stands for minus infinity ("-inf 1 "); values from the largest
// finite double up are infinite ("inf 1 ").
void writeBound(std::ostream& out, double value, bool strict);
// Writes the lower or upper end of a window of delays, its flag telling whether a client that
// steps at the end as written, in six digits, steps outside the window: a closed end at 30/11 is
// written "2.727273 1", since 2.727273 lies past it.
void writeEnd(std::ostream& out, double value, bool strict, bool upper);

// One line per window. Where the state cannot delay, an admissible window that starts at 0 is
// written [0, 0] and any other as the empty window; so is a missing one: the value 0, the flag 1,
// the value -1 and the flag 0.
void writeTransitionLines(std::ostream& out, const std::vector<TransitionWindow>& windows,
                          bool canDelay);

// Writes the gantt chart entries of the concrete state: their number and a blank, then for each
// the row number, the value and the earliest and latest delay bounds, then a newline and a line
// "."; flushes. A row has one entry for each window of delays in which its condition holds and
// its value stays the same without a break, found as the transition windows are (`readStep` as
// there); where time may not pass, one at delay 0 when it holds there. Code of a row that fails
// at some delays only shows nothing there.
void writeGanttRows(std::ostream& out, System& system, ConcreteState& concrete, double readStep);
