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
#include "checker/model_checker.h"
#include "checker/verifier_options.h"
#include "language/system.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

struct ServerState {
  // The current parsed model, or null before the first accepted load and after a load whose model
  // failed to compile or has an undefined initial state.
  std::unique_ptr<QELT::TimedAutomataSystem> parsedModel;
  // The document the current parsed model was read from: a scenario query composes its observer
  // into a fresh reading of it, never into the parsed model that every other command sees.
  std::string modelDocument;
  // The model checker of the current model, or null. Built by a model load and again, after it was
  // dropped, by the first command that needs it.
  ObjectRef<ModelChecker> modelChecker;
  VerifierOptions options;
  // How symbolic states are written: 1 the minimal set of constraints, 0 every finite bound. Only
  // the server's state writers read it; it is not part of the options a model checker copies.
  int32_t zoneFormat = 1;
  // Model documents are read in the old syntax; set at start when "KORVEL_OLD_SYNTAX" is present
  // in the environment, whatever its value.
  bool oldSyntax = false;

  // Drops the server's reference to the current model checker (destroyed when no other remains).
  void releaseCurrentModelChecker() { modelChecker.reset(); }
  // Drops the model checker, then the parsed model it works on.
  void releaseCurrentModel() {
    releaseCurrentModelChecker();
    parsedModel.reset();
    modelDocument.clear();
  }
};

// What a command handler works on: the client's input, the protocol output and the server state.
struct Session {
  std::istream& in;
  std::ostream& out;
  ServerState& state;
};
