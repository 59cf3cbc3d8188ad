#pragma once
// Model loading: the commands "newXMLSystem2" and "newXMLSystem3", which read a model document,
// have it parsed, type-checked and compiled, and answer its diagnostics and, for a usable model,
// the description of its variables, clocks, processes and gantt chart rows.
//
// An accepted model becomes the server's current model with a freshly built model checker. A model
// rejected by the parser or the type checker leaves the previous model current (without a model
// checker); a model that fails to compile, or whose initial state is undefined, leaves the server
// without a model.
//
//   newXMLSystem3(session);            // "ok", warnings, ".", "1", then the description
//   ensureModelChecker(session.state); // before any command that explores the current model

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "language/positions.h"
#include "model/system.h"
#include "server/server_state.h"

// The two commands; they differ only in the end of each process block of the description.
void newXMLSystem2(Session& session);
void newXMLSystem3(Session& session);

// Builds the model checker of the current model when there is none, or when the current one lost
// its compiled model to a failed preparation. Throws ProtocolError
// "No system received" without a current model. Problems recorded in the model's error list while
// building are not examined here.
void ensureModelChecker(ServerState& state);

// Keeps the model as the client loaded it through one command that may create processes (a
// concrete step, a query whose runs spawn): creating one compiles an instance into the System,
// which stays there. However the command ends, a model checker whose System holds processes
// created at run time, which a fresh compilation never has, is dropped, and the next command
// that needs one builds it again from the model.
//
//   const ModelKeptAsLoaded kept(session.state);   // first in the handler
class ModelKeptAsLoaded {
 public:
  explicit ModelKeptAsLoaded(ServerState& server) : state(server) {}
  ModelKeptAsLoaded(const ModelKeptAsLoaded&) = delete;
  ModelKeptAsLoaded& operator=(const ModelKeptAsLoaded&) = delete;
  ~ModelKeptAsLoaded();

 private:
  ServerState& state;
};

// A new parsed model read from the current model's document, as the current one was read. Throws
// ProtocolError "No system received" without a current model.
std::unique_ptr<QELT::TimedAutomataSystem> readCurrentModelAgain(const ServerState& state);

// For each entry: the header on a line, the path of the start as a text field, "line column line
// column" of the range's two ends (columns from 1), and the message as a text field.
void writeMessageList(std::ostream& out, const char* header,
                      const std::vector<QELT::error_t>& list);

// The description of a compiled model: variable names, clock names, the process blocks (each
// closed by one line "." in protocol version 2, by two in version 3), a line ".", and the gantt
// chart rows.
void writeSystemDescription(std::ostream& out, const System& system, int32_t protocolVersion);
