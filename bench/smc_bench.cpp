// Speed of the stochastic run generator, measured through the model checker's statistical
// queries: runs and discrete transitions per second on a Fischer-like protocol with exponential
// delays and on a network of independent stochastic processes, and the allocations one run of a
// probability estimate costs (a counting global operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/random_generator.h"
#include "checker/model_checker.h"
#include "language/typechecker/entry_points.h"
#include "smc/checker_factories.h"

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Fischer's protocol with K = 2; every wait and every attempt leaves after an exponential delay.
std::string fischer(int n) {
  std::ostringstream text;
  text << "int id;\n"
          "process P(const int pid) { clock x;\n"
          "  state A[1], req { x <= 2 }, wait[2], cs[1]; init A;\n"
          "  trans A -> req { guard id == 0; assign x = 0; },\n"
          "        req -> wait { assign x = 0, id = pid; },\n"
          "        wait -> req { guard id == 0; assign x = 0; },\n"
          "        wait -> cs { guard x > 2 && id == pid; },\n"
          "        cs -> A { assign id = 0; };\n"
          "}\n";
  for (int i = 1; i <= n; ++i) text << "F" << i << " = P(" << i << ");\n";
  text << "system ";
  for (int i = 1; i <= n; ++i) text << (i > 1 ? ", " : "") << "F" << i;
  text << ";\n";
  return text.str();
}

// n processes that each count their own exponential steps.
std::string independent(int n) {
  std::ostringstream text;
  text << "int c;\n"
          "process P(const int rate) { state s[rate]; init s;\n"
          "  trans s -> s { assign c = c + 1; }; }\n";
  for (int i = 1; i <= n; ++i) text << "Q" << i << " = P(" << (i % 3 + 1) << ");\n";
  text << "system ";
  for (int i = 1; i <= n; ++i) text << (i > 1 ? ", " : "") << "Q" << i;
  text << ";\n";
  return text.str();
}

// Leaves "wait" uniformly on [2, 10]: Pr[<=6](<> P.done) = 0.5.
const char* const kUniform =
    "clock x;\n"
    "process P() { state wait { x <= 10 }, done; init wait;\n"
    "  trans wait -> done { guard x >= 2; }; }\n"
    "system P;\n";

// Leaves "wait" uniformly on [2, 100]: Pr[<=4](<> P.done) is about 0.02.
const char* const kLongWait =
    "clock x;\n"
    "process P() { state wait { x <= 100 }, done; init wait;\n"
    "  trans wait -> done { guard x >= 2; }; }\n"
    "system P;\n";

class BenchJob : public AbstractJob {
 public:
  explicit BenchJob(const Property& property)
      : AbstractJob({property.line, property.number, property.kind}, property.formula) {}
  void resetLoadStatistic() override {}
  void tick() override { ++ticks; }
  void fail(const std::string& message) override { throw std::runtime_error(message); }
  int64_t ticks = 0;
};

struct Session {
  Session(const std::string& model, const VerifierOptions& options) {
    installSmcCheckers();
    setRandomSeed(7);
    QELT::parseXTABuffer(model.c_str(), &parsed, true);
    if (parsed.hasErrors()) throw std::runtime_error(parsed.getErrors().front().message);
    checker = ObjectRef<ModelChecker>(new ModelChecker(&parsed, options));
  }

  ObjectRef<BenchJob> run(const char* query) {
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(query);
    if (parsed.hasErrors()) throw std::runtime_error(parsed.getErrors().front().message);
    ObjectRef<BenchJob> job(new BenchJob(*builder->getProperties().front()));
    checker->run(*job);
    return job;
  }

  int64_t runs() const { return std::stoll(checker->getMessage().substr(1)); }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<ModelChecker> checker;
};

// The progress option puts the job's tick in front of every step, so the ticks count the
// transitions (and the delays that end a run).
VerifierOptions countingOptions() {
  VerifierOptions options;
  options.progress = true;
  return options;
}

void runGenerator(benchmark::State& state, const std::string& model, const char* query) {
  Session session(model, countingOptions());
  int64_t runs = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    ObjectRef<BenchJob> job = session.run(query);
    runs += session.runs();
    steps += job->ticks;
  }
  state.counters["runs/s"] =
      benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  state.counters["transitions/s"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

void BM_FischerExponential(benchmark::State& state) {
  runGenerator(state, fischer(static_cast<int>(state.range(0))), "E[#<=1000; 200](max: id)");
}
BENCHMARK(BM_FischerExponential)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_IndependentProcesses(benchmark::State& state) {
  runGenerator(state, independent(static_cast<int>(state.range(0))), "E[#<=1000; 200](max: c)");
}
BENCHMARK(BM_IndependentProcesses)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// An estimate near 0.5 at epsilon 0.01 and alpha 0.05 takes some ten thousand runs; the counter
// is the number of allocations per run.
void BM_EstimateAllocations(benchmark::State& state) {
  VerifierOptions options;
  options.epsilon = 0.01;
  options.alpha = 0.05;
  Session session(kUniform, options);
  int64_t runs = 0;
  uint64_t allocated = 0;
  for (auto _ : state) {
    const uint64_t before = allocations.load();
    session.run("Pr[<=6](<> P.done)");
    allocated += allocations.load() - before;
    runs += session.runs();
  }
  state.counters["runs"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
  state.counters["allocations/run"] = static_cast<double>(allocated) / static_cast<double>(runs);
}
BENCHMARK(BM_EstimateAllocations)->Unit(benchmark::kMillisecond);

// The time of whole probability estimates at epsilon 0.01 and alpha 0.05, from about a thousand to
// some ten thousand runs, on runs of one transition (uniform, long wait) and of many among ten
// processes (Fischer). The counter is the number of runs of one estimate.
struct EstimateCase {
  const char* name;
  std::string model;
  const char* query;
};

const EstimateCase& estimateCase(int64_t index) {
  static const EstimateCase cases[] = {
      {"uniform p=0.5", kUniform, "Pr[<=6](<> P.done)"},
      {"uniform p=0.125", kUniform, "Pr[<=3](<> P.done)"},
      {"long wait p=0.02", kLongWait, "Pr[<=4](<> P.done)"},
      {"fischer 10", fischer(10), "Pr[<=8](<> F1.cs)"},
  };
  return cases[index];
}

void BM_Estimate(benchmark::State& state) {
  const EstimateCase& c = estimateCase(state.range(0));
  state.SetLabel(c.name);
  VerifierOptions options;
  options.epsilon = 0.01;
  options.alpha = 0.05;
  Session session(c.model, options);
  int64_t runs = 0;
  for (auto _ : state) {
    session.run(c.query);
    runs += session.runs();
  }
  state.counters["runs"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Estimate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
