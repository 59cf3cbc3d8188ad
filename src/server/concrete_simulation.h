#pragma once
// Concrete simulation: the commands "concreteGetInitial", "concreteGetSuccessor" and
// "concreteModelCheck".
//
// "concreteGetSuccessor" reads its whole request first (a number it does not use, a concrete
// state, a transition, up to a "." directly followed by a newline), so a refused request leaves
// no text behind. It takes the transition (guards on the state, then the updates; a successor
// holding a clock that is no finite number is refused with "Bad number value", as the reader
// refuses the state the answer would write) and answers "ok", the successor's state line and
// "ok" on the same line, one line per transition enabled from the successor with its guard and
// admissible windows (each followed by a line "." and a blank), a newline and a line ".", then
// the gantt chart entries and a line ".". The answer is built whole before any of it is written:
// a refusal or an error on the way is answered alone.
//
//   concreteGetInitial(session);     // "ok\n", the initial state line, "\n.\n"
//   concreteGetSuccessor(session);   // reads a request; the answer above
//   concreteModelCheck(session);     // "ok\n.\n"

#include "server/server_state.h"

void concreteGetInitial(Session& session);
void concreteGetSuccessor(Session& session);
// Reads nothing; answers "ok" and a line ".".
void concreteModelCheck(Session& session);
