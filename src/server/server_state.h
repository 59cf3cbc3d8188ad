#pragma once
// The process-wide state of the server and the session through which handlers reach it.
//
// The server keeps one counted reference to the current model checker, the option record that
// every new model checker copies, and the zone format of the state writers. A change of the model,
// or of an option that affects exploration, drops the model checker; the next command that needs
// one builds it again from the current model and the options.
//
//   ServerState state;
//   Session session{std::cin, std::cout, state};
//   state.releaseCurrentModelChecker();   // after a change that affects exploration

#include "base/object.h"
#include "server/verifier_options.h"

#include <cstdint>
#include <istream>
#include <ostream>

struct ServerState {
  // The model checker of the current model, or null. Model loading builds and keeps it; until
  // then no command creates one.
  ObjectRef<base::Object> modelChecker;
  VerifierOptions options;
  // How symbolic states are written: 1 the minimal set of constraints, 0 every finite bound. Only
  // the server's state writers read it; it is not part of the options a model checker copies.
  int32_t zoneFormat = 1;
  // Model documents are read in the old syntax; set at start when "KORVEL_OLD_SYNTAX" is present
  // in the environment, whatever its value.
  bool oldSyntax = false;

  // Drops the server's reference to the current model checker (destroyed when no other remains).
  void releaseCurrentModelChecker() { modelChecker.reset(); }
};

// What a command handler works on: the client's input, the protocol output and the server state.
struct Session {
  std::istream& in;
  std::ostream& out;
  ServerState& state;
};
