#include "server/query_commands.h"

#include <memory>
#include <sstream>
#include <utility>

#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/start_state.h"
#include "checker/trace_generation.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "server/framing.h"
#include "server/model_loading.h"
#include "server/protocol_error.h"
#include "server/result_lines.h"
#include "server/symbolic_wire.h"

namespace {

// Empties the model's error and warning lists when the query command ends, however it ends, so
// that nothing a query left there is taken for a problem of the next one.
class QueryDiagnosticsScope {
 public:
  explicit QueryDiagnosticsScope(QELT::TimedAutomataSystem& queried) : model(queried) {}
  QueryDiagnosticsScope(const QueryDiagnosticsScope&) = delete;
  QueryDiagnosticsScope& operator=(const QueryDiagnosticsScope&) = delete;
  ~QueryDiagnosticsScope() {
    model.clearErrors();
    model.clearWarnings();
  }

 private:
  QELT::TimedAutomataSystem& model;
};

std::string readQuery(std::istream& in) {
  std::ostringstream query;
  if (!readUntilDotLine(in, query)) {
    throw ProtocolError("Protocol violation when receiving property");
  }
  return query.str();
}

// The single property of the query text. Throws InputError when the text has errors, ProtocolError
// when it holds more than one property or none.
const Property& parseOneProperty(PropertyBuilder& builder, const QELT::TimedAutomataSystem& model,
                                 const std::string& text) {
  builder.parse(text.c_str());
  if (model.hasErrors()) throw InputError(model.getErrors().front().message);
  if (builder.getProperties().size() != 1) {
    throw ProtocolError("$Can_only_handle_one_property_at_a_time");
  }
  return *builder.getProperties().front();
}

// The lengths of the trace and of its loop part, then each step: the transition line (from the
// second step on) and the state in the minimal zone format.
void writeTrace(std::ostream& out, const AbstractJob& job, ModelChecker* checker) {
  if (job.trace.get() == nullptr) {
    out << "-1 0 \n";
    return;
  }
  if (checker == nullptr) throw Bug("A trace needs its model checker");
  const ObjectRef<Trace> joined = concatTraces(job.trace, job.loopTrace);
  const OwnedState start = checker->makeSearchStart(job);
  const ObjectRef<Expression> predicate =
      traceEndsInQueryState(job.kind) ? job.getExpression(0) : ObjectRef<Expression>();
  const uint32_t loopLength = job.loopTrace.get() != nullptr ? job.loopTrace->length() : 0;
  // The verdict is on the stream already: the lengths come before the replay, so that a replay
  // that fails (an update out of range, say) is refused where the client reads the trace, as one
  // that finds no path is, instead of leaving the client waiting for lengths that never come.
  out << joined->length() << ' ' << loopLength << '\n';
  const ObjectRef<Path> last = checker->generatePath(*start, joined, predicate);
  if (last.get() == nullptr) throw ProtocolError("$Cannot_generate_trace");
  for (Path* step = Path::linkBackwards(last.get()); step != nullptr; step = step->getNext()) {
    if (step->getParent() != nullptr) writeTransitionLine(out, step->getTransition());
    writeSymbolicState(out, step->getState(), 1);
    if (step == last.get()) break;
  }
  out << "\n.\n";
}

}  // namespace

namespace {

// Runs the job on `checker` and writes the whole answer; the reference keeps the model checker
// alive for the whole run, so that nothing the run calls can destroy it underneath.
void runAndReport(Session& session, Job& job, const ObjectRef<ModelChecker>& checker) {
  const bool progress = session.state.options.progress;
  if (progress) job.sampleAndReport();
  checker->run(job);
  job.resetLoadStatistic();
  if (progress) job.sampleAndReport();
  writeResultBlock(session.out, job, checker->getMessage(), checker.get());
}

ObjectRef<Job> makeJob(Session& session, const Property& property,
                       std::unique_ptr<StartState> start) {
  const ObjectRef<Job> job(
      new Job({property.line, property.number, property.kind}, property.formula, session.out));
  job->startState = std::move(start);
  return job;
}

// Composing the observer of a scenario changes the parsed model for good, so a scenario query
// runs on a model checker of its own over a fresh reading of the client's document: every later
// command sees the model the client loaded. Model checkers share the process-wide channel and
// edge tables, which building one empties, so the current model checker is dropped first; the
// next command that needs it builds it again from the untouched model.
void checkScenarioQuery(Session& session, const std::string& text,
                        std::unique_ptr<StartState> start) {
  // A client's state numbers the variables of the model it loaded; the observer's variables come
  // before the processes' own, so such a state would start the search with shifted values.
  if (start != nullptr) throw InputError("A scenario query cannot start from a given state");
  ServerState& state = session.state;
  const std::unique_ptr<QELT::TimedAutomataSystem> copy = readCurrentModelAgain(state);
  state.releaseCurrentModelChecker();
  const ObjectRef<ModelChecker> checker(new ModelChecker(copy.get(), state.options));
  if (copy->hasErrors()) throw InputError(copy->getErrors().front().message);
  const ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
  const ObjectRef<Job> job =
      makeJob(session, parseOneProperty(*builder, *copy, text), std::move(start));
  runAndReport(session, *job, checker);
}

// Reads the query, parses its one property and runs it as a job, which may first take the state
// the client sent as its start.
void checkQuery(Session& session, std::unique_ptr<StartState> start) {
  ServerState& state = session.state;
  // The runs of a statistical query compile the processes they create into the System.
  const ModelKeptAsLoaded kept(state);
  const std::string text = readQuery(session.in);
  QELT::TimedAutomataSystem& model = *state.modelChecker->getParsedSystem();
  const QueryDiagnosticsScope diagnostics(model);
  const ObjectRef<PropertyBuilder> builder = state.modelChecker->createPropertyBuilder();
  const Property& property = parseOneProperty(*builder, model, text);
  if (property.kind == PropertyKind::kScenario) {
    checkScenarioQuery(session, text, std::move(start));
    return;
  }
  const ObjectRef<Job> job = makeJob(session, property, std::move(start));
  runJobAndReport(session, *job);
}

}  // namespace

void modelCheck(Session& session) {
  ensureModelChecker(session.state);
  checkQuery(session, nullptr);
}

void modelCheckFromState(Session& session) {
  ServerState& state = session.state;
  ensureModelChecker(state);
  System& system = *state.modelChecker->getSystem();
  // The search compiles the model anew before it starts: the state is kept apart from this System.
  OwnedState sent = readSymbolicState(session.in, system);
  auto start = std::make_unique<StartState>(StartState::capture(*sent, system));
  sent.reset();
  checkQuery(session, std::move(start));
}

void runJobAndReport(Session& session, Job& job) {
  runAndReport(session, job, session.state.modelChecker);
}

char statusLetter(JobStatus status) {
  switch (status) {
    case JobStatus::kSatisfied: return 'T';
    case JobStatus::kNotSatisfied: return 'F';
    case JobStatus::kMaybeSatisfied: return 'M';
    case JobStatus::kMaybeNotSatisfied: return 'N';
    case JobStatus::kFailed: return 'E';
    case JobStatus::kNew:
    case JobStatus::kRunning: break;
  }
  throw Bug("Internal error");
}

void writeResultBlock(std::ostream& out, const AbstractJob& job, const std::string& message,
                      ModelChecker* checker) {
  const VerifierOptions options = checker != nullptr ? checker->getOptions() : VerifierOptions();
  const std::string lines = resultLines(job, message, options.alpha, options.epsilon);
  out << "ok\n";
  out << statusLetter(job.status) << '\n';
  writeResultField(out, job, lines);
  writeTrace(out, job, checker);
}
