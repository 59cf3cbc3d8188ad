// korvel_model_harness: checks one query on one model file in process and prints the state
// counts that the protocol's result block does not carry. The benchmark families use it to report
// states explored and stored next to the wall time and peak memory measured from outside.
//
//   korvel_model_harness fischer5.xml 'A[] not (P(1).cs and P(2).cs)' --representation 0
//   T 977 727
//   korvel_model_harness fischer5.xml 'sup: P(1).x'
//   T 0 1 sup{true}: P[1].x < inf
//
// The line is: the status letter (as the server's result block would give it), the states
// explored (one tick of the job per state taken from the waiting list), the states stored (the
// "Size" statistic of the passed/waiting set, "-" when the search kept no such set) and the
// result message. The options mean what the fields of VerifierOptions mean. A model or query
// that is refused prints its problems and exits with status 1; bad usage exits with status 2.
//
// On exit, standard error gets "peak RSS KiB N": the high-water mark of this process's own
// memory image (VmHWM); after a search that kept a passed/waiting set also "bytes per stored
// state N": the growth of that mark from just before the search, over the states stored. The parent
// cannot measure it: the resource usage of a child that was spawned by a large parent (a Python
// harness) starts from the parent's peak, which the exec carries over.

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "checker/abstract_job.h"
#include "checker/model_checker.h"
#include "checker/property_builder.h"
#include "checker/verifier_options.h"
#include "language/typechecker/entry_points.h"
#include "storage/statistics.h"

namespace {

constexpr const char* kUsage =
    "usage: korvel_model_harness MODEL.xml QUERY [--representation R] [--order O]\n"
    "         [--extrapolation E] [--reuse 0|1] [--trace T] [--reduction R] [--hashsize H]\n";

constexpr std::string_view kStoreGroup = "Passed/Waiting set";
constexpr std::string_view kStoreSize = "Size";

// A refusal of the search (an option the model cannot serve, say) ends the harness like any
// other error: the message is printed and the exit status is 1.
class HarnessRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The job counts its ticks and keeps the last size of the passed/waiting set it saw. The size is
// read on every tick because the list may withdraw its statistics when the search is cleaned up;
// the figure read after the run is preferred when it is still listed (see storedStates).
class CountingJob : public AbstractJob {
 public:
  using AbstractJob::AbstractJob;

  void resetLoadStatistic() override {}
  void tick() override {
    ++explored;
    if (std::optional<int64_t> size = readStoreSize()) lastSize = size;
  }
  [[noreturn]] void fail(const std::string& message) override { throw HarnessRefusal(message); }

  int64_t exploredStates() const { return explored; }
  // The stored states after the run: the list's figure when it still answers with at least what
  // the last tick saw (a list that emptied itself at cleanup answers less), else the last tick's.
  std::optional<int64_t> storedStates() {
    const std::optional<int64_t> now = readStoreSize();
    if (now && (!lastSize || *now >= *lastSize)) return now;
    return lastSize;
  }

 private:
  std::optional<int64_t> readStoreSize() const {
    const auto* collector = dynamic_cast<const DefaultStatisticsCollector*>(statistics.get());
    if (collector == nullptr) return std::nullopt;
    for (const StatisticsDescriptor& d : collector->descriptors()) {
      if (d.group == kStoreGroup && d.name == kStoreSize && d.provider != nullptr) {
        return d.provider->get(d.id);
      }
    }
    return std::nullopt;
  }

  int64_t explored = 0;
  std::optional<int64_t> lastSize;
};

struct Arguments {
  const char* model = nullptr;
  const char* query = nullptr;
  VerifierOptions options;
};

// Sets the trace kind and optimisation the way the server's "trace" option does.
bool setTrace(VerifierOptions& options, int32_t setting) {
  static constexpr TraceKind kKinds[] = {TraceKind::kNone, TraceKind::kSome, TraceKind::kOptimised,
                                         TraceKind::kOptimised};
  static constexpr TraceOptimisation kOptimisations[] = {
      TraceOptimisation::kNone, TraceOptimisation::kNone, TraceOptimisation::kShortest,
      TraceOptimisation::kFastest};
  if (setting < 0 || setting > 3) return false;
  options.traceKind = kKinds[setting];
  options.traceOptimisation = kOptimisations[setting];
  return true;
}

// The other settings are taken by number unchecked, as a model checker would be built with them:
// the harness also runs the search orders that only the model checker offers.
bool setOption(VerifierOptions& options, std::string_view name, int32_t value) {
  if (name == "--representation") {
    options.representation = static_cast<Representation>(value);
  } else if (name == "--order") {
    options.searchOrder = static_cast<SearchOrder>(value);
  } else if (name == "--extrapolation") {
    options.extrapolation = static_cast<Extrapolation>(value);
  } else if (name == "--reuse") {
    options.reuse = value != 0;
  } else if (name == "--reduction") {
    options.reduction = static_cast<Reduction>(value);
  } else if (name == "--hashsize") {
    options.hashSizeExponent = value;
  } else if (name == "--trace") {
    return setTrace(options, value);
  } else {
    return false;
  }
  return true;
}

std::optional<Arguments> parseArguments(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) return std::nullopt;
  Arguments args;
  args.model = argv[1];
  args.query = argv[2];
  // The ticks are the explored-state count: the search ticks only with progress asked for.
  args.options.progress = true;
  for (int i = 3; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long value = std::strtol(argv[i + 1], &end, 10);
    if (end == argv[i + 1] || *end != '\0') return std::nullopt;
    if (!setOption(args.options, argv[i], static_cast<int32_t>(value))) return std::nullopt;
  }
  return args;
}

// Prints the model's errors, empties both lists and says whether there were any.
bool reportErrors(QELT::TimedAutomataSystem& parsed) {
  const bool failed = parsed.hasErrors();
  for (const QELT::error_t& error : parsed.getErrors()) std::cout << "error: " << error << '\n';
  parsed.clearErrors();
  parsed.clearWarnings();
  return failed;
}

// The result message on one line: a sup or inf answer spans several.
std::string oneLine(const std::string& message) {
  std::string line;
  for (char c : message) {
    if (c != '\n') {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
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
  return '?';
}

int64_t peakResidentKib();

int check(QELT::TimedAutomataSystem& parsed, const Arguments& args) {
  const ObjectRef<ModelChecker> checker(new ModelChecker(&parsed, args.options));
  if (reportErrors(parsed)) return 1;
  const ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
  builder->parse(args.query);
  if (reportErrors(parsed)) return 1;
  if (builder->getProperties().size() != 1) {
    std::cout << "error: the query must hold exactly one property\n";
    return 1;
  }
  const Property& property = *builder->getProperties().front();
  const ObjectRef<CountingJob> job(
      new CountingJob({property.line, property.number, property.kind}, property.formula));
  const int64_t peakBefore = peakResidentKib();
  checker->run(*job);
  if (reportErrors(parsed)) return 1;
  const std::optional<int64_t> stored = job->storedStates();
  const int64_t peakAfter = peakResidentKib();
  if (stored && *stored > 0 && peakBefore >= 0 && peakAfter >= 0) {
    std::cerr << "bytes per stored state " << (peakAfter - peakBefore) * 1024 / *stored << '\n';
  }
  const std::string message = oneLine(checker->getMessage());
  std::cout << statusLetter(job->status) << ' ' << job->exploredStates() << ' '
            << (stored ? std::to_string(*stored) : std::string("-")) << (message.empty() ? "" : " ")
            << message << '\n';
  return 0;
}

// The peak resident set size of this process image in KiB; -1 where /proc cannot tell.
int64_t peakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      int64_t kib = -1;
      status >> kib;
      return kib;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return -1;
}

// Reports the peak memory however main ends.
struct PeakMemoryReport {
  ~PeakMemoryReport() { std::cerr << "peak RSS KiB " << peakResidentKib() << '\n'; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> args = parseArguments(argc, argv);
  if (!args) {
    std::cerr << kUsage;
    return 2;
  }
  const PeakMemoryReport report;
  createProcessWideTables();
  QELT::TimedAutomataSystem parsed;
  try {
    if (QELT::parseXMLFile(args->model, &parsed, true) != 0) {
      std::cout << "error: " << args->model << " cannot be read\n";
      return 1;
    }
    if (reportErrors(parsed)) return 1;
    return check(parsed, *args);
  } catch (const std::exception& e) {
    std::cout << "error: " << e.what() << '\n';
    return 1;
  }
}
