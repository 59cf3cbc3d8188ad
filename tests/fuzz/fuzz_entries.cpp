#include "fuzz_entries.h"

#include "base/debug_stream.h"
#include "base/memory_info.h"
#include "checker/abstract_job.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "compiler/program.h"
#include "language/typechecker/entry_points.h"
#include "model/symbolic_state.h"
#include "scenario/query_composition.h"
#include "server/command_loop.h"
#include "server/server_state.h"
#include "server/symbolic_wire.h"
#include "smc/checker_factories.h"
#include "smc/stochastic_run.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fuzz {

namespace {

// The model that queries and symbolic states are read against: clocks, bounded integers, an array,
// a constant, a function, a channel and two processes of one template.
constexpr const char* kFixedModel = R"(
const int N = 2;
typedef int[0,N-1] id_t;
chan go;
int[0,5] count;
bool seen[N];
clock now;
int twice(int v) { return 2 * v; }
process Worker(const id_t id) {
  clock x;
  state idle, busy { x <= 3 }, done;
  init idle;
  trans idle -> busy { guard count < 5; sync go!; assign x = 0, count++; },
        idle -> busy { sync go?; assign seen[id] = true; },
        busy -> done { guard x >= 1 && twice(count) > id; };
}
system Worker;
)";

// The cheap mode of the command loop serves transcripts of at most this many bytes, cut after this
// many commands, evaluates each constant, guard or update for at most this many steps, grants a
// model's arrays, select edges, quantifier instances and process sets at most this many bytes and
// stops a simulated run whose time does not pass after this many steps: a small model and a few
// commands on it, so that an input costs milliseconds rather than the tenths of a second a whole
// session costs, the seconds an endless loop takes to exhaust the usual budget, the seconds a model
// sized to fill the machine takes to be built up to its limit or the minutes a Zeno run takes
// when every step spawns a process that the next steps must visit.
constexpr std::size_t kSmallTranscriptBytes = 4096;
constexpr std::size_t kSmallCommandBudget = 8;
constexpr int64_t kSmallEvaluationSteps = 20000;
constexpr uint64_t kSmallModelBytes = uint64_t{4} << 20;
constexpr int64_t kSmallZenoSteps = 300;

// The memory budgets of the whole command loop: half the 2 GiB that scripts/fuzz.sh lets an input
// take (-rss_limit_mb, which libFuzzer also applies to each single allocation), so that what a
// budget grants a session (the values of an expected value's runs, a histogram's buckets) is not
// reported as running out of memory where the machine has more.
constexpr uint64_t kModelBytes = uint64_t{1} << 30;

std::string textOf(const uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// libxml2 would print its reports on standard error, which drowns the fuzzer's own output.
void ignoreXmlReport(void*, const char*, ...) {}

// The same process-wide preparation as the server's main(), so that statistical and scenario
// queries reach the checkers a client's queries reach. The settings keep their defaults: the
// fuzzed code never depends on the environment the fuzzer was started in. The diagnostic dumps
// would drown the fuzzer's own output, like libxml2's reports.
void prepareProcess() {
  static std::ostream silent(nullptr);
  static const bool prepared = [] {
    base::redirectDebugStream(silent);
    createProcessWideTables();
    installSmcCheckers();
    scenario::installScenarioComposition();
    xmlSetGenericErrorFunc(nullptr, ignoreXmlReport);
    return true;
  }();
  (void)prepared;
}

std::unique_ptr<QELT::TimedAutomataSystem> parseFixedModel() {
  auto model = std::make_unique<QELT::TimedAutomataSystem>();
  if (!QELT::parseXTABuffer(kFixedModel, model.get(), true)) std::abort();
  return model;
}

// The fixed model compiled once: symbolic states are read against its System.
ModelChecker& fixedModelChecker() {
  static std::unique_ptr<QELT::TimedAutomataSystem> parsed = parseFixedModel();
  static ObjectRef<ModelChecker> checker(new ModelChecker(parsed.get(), VerifierOptions{}));
  return *checker;
}

// Serves a transcript on an in-memory stream, as the server serves its standard input.
void serveTranscript(const std::string& transcript) {
  std::istringstream in(transcript);
  std::ostringstream out;
  ServerState state;
  Session session{in, out, state};
  // Status 1 follows a `Bug`: a client must never be able to break an internal invariant.
  if (runCommandLoop(session) != 0) std::abort();
  state.releaseCurrentModel();
}

// The transcript up to its line before the first command past the budget: every line that names a
// command counts, payload lines that happen to be command names too.
std::string withinCommandBudget(const std::string& transcript, std::size_t budget) {
  std::size_t commands = 0;
  for (std::size_t start = 0; start < transcript.size();) {
    const std::size_t end = std::min(transcript.find('\n', start), transcript.size());
    if (lookupCommand(transcript.data() + start, end - start) != nullptr && ++commands > budget) {
      return transcript.substr(0, start);
    }
    start = end + 1;
  }
  return transcript;
}

}  // namespace

void xmlModel(const uint8_t* data, std::size_t size) {
  prepareProcess();
  const std::string document = textOf(data, size);
  QELT::TimedAutomataSystem model;
  try {
    QELT::parseXMLBuffer(document.c_str(), &model, true);
  } catch (const std::runtime_error&) {
    // A document whose structure the reader refuses: the server answers it as bad input.
  }
}

void textModel(const uint8_t* data, std::size_t size) {
  prepareProcess();
  const std::string text = textOf(data, size);
  QELT::TimedAutomataSystem model;
  QELT::parseXTABuffer(text.c_str(), &model, true);
}

void query(const uint8_t* data, std::size_t size) {
  prepareProcess();
  const std::string text = textOf(data, size);
  std::unique_ptr<QELT::TimedAutomataSystem> model = parseFixedModel();
  const ObjectRef<PropertyBuilder> builder(new PropertyBuilder(model.get()));
  try {
    builder->parse(text.c_str());
  } catch (const std::exception&) {
    // Refusals of the query builder travel as exceptions to the command loop, which answers them.
  }
}

void symbolicState(const uint8_t* data, std::size_t size) {
  prepareProcess();
  std::istringstream in(textOf(data, size));
  System& system = *fixedModelChecker().getSystem();
  try {
    std::unique_ptr<SymbolicState, RecycleState> state(readSymbolicState(in, system));
  } catch (const std::exception&) {
    // Text that is not a state of the model is refused with a protocol error.
  }
}

void commandLoop(const uint8_t* data, std::size_t size) {
  prepareProcess();
  // The replay test serves every entry in one process: the usual budgets are back for the next.
  const ScopedMemoryBudgetCap budget(kModelBytes);
  serveTranscript(textOf(data, size));
}

void smallCommandLoop(const uint8_t* data, std::size_t size) {
  if (size > kSmallTranscriptBytes) return;
  prepareProcess();
  // The replay test serves every entry in one process: the usual budgets are back for the next.
  struct SmallBudget {
    SmallBudget() {
      setEvaluationSteps(kSmallEvaluationSteps);
      setZenoSteps(kSmallZenoSteps);
    }
    ~SmallBudget() {
      setEvaluationSteps(kEvaluationSteps);
      setZenoSteps(kZenoSteps);
    }
    ScopedMemoryBudgetCap memory{kSmallModelBytes};
  } budget;
  serveTranscript(withinCommandBudget(textOf(data, size), kSmallCommandBudget));
}

std::span<const FuzzEntry> fuzzEntries() {
  static constexpr std::array<FuzzEntry, 6> kEntries{{
      {"xml_model", xmlModel},
      {"text_model", textModel},
      {"query", query},
      {"symbolic_state", symbolicState},
      {"command_loop", commandLoop},
      {"command_loop_small", smallCommandLoop},
  }};
  return kEntries;
}

}  // namespace fuzz
