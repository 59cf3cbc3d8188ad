#pragma once
// Symbolic simulation: the commands "getInitialState" and "getTransitions".
//
// "getTransitions" reads a symbolic state of the current model and answers, for every enabled
// transition, a "0" block per member zone of its target (the part of the source it is taken
// from, the transition line, the target), or a "2" block when the later stages drop it although
// it is taken from a non-empty part of the source; then a "1" block per member zone of the
// deadlocked part of the state; then a newline and a line ".". The pipeline is assembled from the
// model checker's filter registry, so priorities, CSP synchronisation and guarded broadcast
// receivers are served by the stages the registry holds for the model.
//
//   getInitialState(session);   // "ok" and the initial symbolic state
//   getTransitions(session);    // reads a state; "ok", blocks, "\n.\n"

#include "server/server_state.h"

void getInitialState(Session& session);
void getTransitions(Session& session);
