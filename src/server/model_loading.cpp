#include "server/model_loading.h"

#include "language/typechecker/entry_points.h"
#include "model/exceptions.h"
#include "model/process.h"
#include "model/symbolic_state.h"
#include "model/variable.h"
#include "server/framing.h"
#include "server/protocol_error.h"

#include <libxml/xmlerror.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using ParsedModel = std::unique_ptr<QELT::TimedAutomataSystem>;

std::string readDocument(std::istream& in) {
  std::ostringstream document;
  if (!readUntilDotLine(in, document)) {
    throw ProtocolError("Protocol violation when receiving system");
  }
  return document.str();
}

// libxml2 would print its own report of a fault on standard error; the reader reports the fault
// as an exception, which the client receives.
void ignoreXmlReport(void*, const char*, ...) {}

// Parses and type-checks the document into a new model. A document that cannot be read at all,
// or whose structure the reader refuses, is refused as bad input: the server keeps serving.
ParsedModel parseDocument(const std::string& document, bool oldSyntax) {
  auto model = std::make_unique<QELT::TimedAutomataSystem>();
  int result;
  xmlSetGenericErrorFunc(nullptr, ignoreXmlReport);
  try {
    result = QELT::parseXMLBuffer(document.c_str(), model.get(), !oldSyntax);
  } catch (const std::runtime_error& e) {
    throw InputError(e.what());
  }
  if (result != 0) throw InputError("The model document could not be read");
  return model;
}

void writeRejection(std::ostream& out, const QELT::TimedAutomataSystem& model) {
  out << "ok\n";
  writeMessageList(out, "error", model.getErrors());
  writeMessageList(out, "warning", model.getWarnings());
  out << ".\n0\n";
}

void writeUndefinedInitialState(std::ostream& out) {
  out << "ok\nerror\n";
  writeTextField(out, "/nta");
  out << "0 0 0 0\n";
  writeTextField(out, "$The_initial_state_is_undefined");
  out << ".\n0\n";
}

enum class InitialState { kDefined, kUndefined, kNotEvaluable };

// Computes the initial state of the compiled model and gives it back to the pool. An expression
// that cannot be evaluated there (an invariant indexing out of its array or dividing by zero) is
// the model's fault, kept in its error list like a compile error.
InitialState computeInitialState(System& system, QELT::TimedAutomataSystem& parsed) {
  try {
    system.makeInitialState(nullptr);
  } catch (const InitialStateUndefinedException&) {
    return InitialState::kUndefined;
  } catch (const CannotEvaluateExpression& e) {
    parsed.addError(e.getPosition(), e.what());
    return InitialState::kNotEvaluable;
  }
  return InitialState::kDefined;
}

uint32_t column(int32_t offset, const QELT::lineRecord& record) {
  return static_cast<uint32_t>(offset) - record.position + 1;
}

std::vector<std::string> variableNames(const System& system) {
  std::vector<std::string> names;
  for (uint64_t index : system.getIntegerVariableIndices()) {
    names.push_back(system.getVariable(index)->getName());
  }
  for (uint64_t index : system.getMetaVariableIndices()) {
    std::string name = system.getVariable(index)->getName();
    if (name.rfind('#', 0) != 0) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> clockNames(const System& system) {
  std::vector<std::string> names;
  int32_t clock = 0;
  for (uint64_t index : system.getClockVariableIndices()) {
    // The clock a fastest-trace search adds is left out here as it is in every state written.
    if (clock++ != excludedClock()) names.push_back(system.getVariable(index)->getName());
  }
  return names;
}

void writeProcess(std::ostream& out, const Process& process, int32_t protocolVersion) {
  out << process.getName() << '\n' << process.templateName << '\n';
  for (const auto& [parameter, value] : process.parameterTexts) {
    out << parameter << '\n';
    writeTextField(out, value);
  }
  out << ".\n";
  if (protocolVersion == 3) out << ".\n";
}

void writeGanttRows(std::ostream& out, const System& system) {
  const std::vector<GanttChart>& rows = system.getGanttCharts();
  out << rows.size();
  for (const GanttChart& row : rows) out << ' ' << row.name;
  out << "\n.\n";
}

void newXMLSystem(Session& session, int32_t protocolVersion) {
  ServerState& state = session.state;
  std::ostream& out = session.out;
  state.releaseCurrentModelChecker();
  const std::string document = readDocument(session.in);
  ParsedModel model = parseDocument(document, state.oldSyntax);
  if (model->hasErrors()) {
    writeRejection(out, *model);
    return;
  }
  state.parsedModel = std::move(model);
  state.modelDocument = document;
  try {
    ensureModelChecker(state);
  } catch (...) {
    // A model too large to compile (exhausted memory) is not kept: the next command must not
    // try to compile it again.
    state.releaseCurrentModel();
    throw;
  }
  QELT::TimedAutomataSystem& parsed = *state.parsedModel;
  ObjectRef<System> system = state.modelChecker->getSystem();
  if (parsed.hasErrors() || system.get() == nullptr) {
    writeRejection(out, parsed);
    state.releaseCurrentModel();
    return;
  }
  const InitialState initial = computeInitialState(*system, parsed);
  if (initial != InitialState::kDefined) {
    if (initial == InitialState::kUndefined) {
      writeUndefinedInitialState(out);
    } else {
      writeRejection(out, parsed);
    }
    system.reset();
    state.releaseCurrentModel();
    return;
  }
  out << "ok\n";
  writeMessageList(out, "warning", parsed.getWarnings());
  out << ".\n1\n";
  writeSystemDescription(out, *system, protocolVersion);
}

bool holdsCreatedProcesses(const ModelChecker& checker) {
  const ObjectRef<System> system = checker.getSystem();
  return system.get() != nullptr && !system->getDynamicProcesses().empty();
}

}  // namespace

void newXMLSystem2(Session& session) { newXMLSystem(session, 2); }

void newXMLSystem3(Session& session) { newXMLSystem(session, 3); }

void ensureModelChecker(ServerState& state) {
  // A model checker whose preparation failed has been reset and holds no System: build anew.
  if (state.modelChecker.get() != nullptr && state.modelChecker->getSystem().get() != nullptr) {
    return;
  }
  state.releaseCurrentModelChecker();
  if (state.parsedModel == nullptr) throw ProtocolError("No system received");
  state.modelChecker =
      ObjectRef<ModelChecker>(new ModelChecker(state.parsedModel.get(), state.options));
}

ModelKeptAsLoaded::~ModelKeptAsLoaded() {
  if (state.modelChecker.get() != nullptr && holdsCreatedProcesses(*state.modelChecker)) {
    state.releaseCurrentModelChecker();
  }
}

std::unique_ptr<QELT::TimedAutomataSystem> readCurrentModelAgain(const ServerState& state) {
  if (state.parsedModel == nullptr) throw ProtocolError("No system received");
  ParsedModel model = parseDocument(state.modelDocument, state.oldSyntax);
  if (model->hasErrors()) throw InputError(model->getErrors().front().message);
  return model;
}

void writeMessageList(std::ostream& out, const char* header,
                      const std::vector<QELT::error_t>& list) {
  for (const QELT::error_t& entry : list) {
    out << header << '\n';
    writeTextField(out, entry.start.path);
    out << entry.start.line << ' ' << column(entry.position.start, entry.start) << ' '
        << entry.end.line << ' ' << column(entry.position.end, entry.end) << '\n';
    writeTextField(out, entry.message);
  }
}

void writeSystemDescription(std::ostream& out, const System& system, int32_t protocolVersion) {
  writeNameList(out, variableNames(system));
  writeNameList(out, clockNames(system));
  for (const ObjectRef<Process>& process : system.getProcesses()) {
    writeProcess(out, *process, protocolVersion);
  }
  out << ".\n";
  writeGanttRows(out, system);
}
