// Parsing speed of the model grammar and the system builder on a generated textual model: 200
// templates with ten locations each and 2,000 edges carrying guards, synchronisations and updates.
#include "language/parser/parser.h"
#include "language/parser/system_builder.h"
#include "language/system.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

constexpr int kTemplates = 200;
constexpr int kLocationsPerTemplate = 10;

// Each template's locations form a ring, and the index t in its name keeps the 200 process
// declarations distinct.
std::string generatedModel() {
  std::ostringstream text;
  text << "clock x;\nint v;\nchan c;\n";
  for (int t = 0; t < kTemplates; ++t) {
    text << "process P" << t << "() {\n  clock y;\n  state ";
    for (int l = 0; l < kLocationsPerTemplate; ++l) {
      text << (l ? ", " : "") << "L" << l << " { y <= " << (l + 5) << " }";
    }
    text << ";\n  init L0;\n  trans ";
    for (int l = 0; l < kLocationsPerTemplate; ++l) {
      // The modulo closes the ring: L8 leads to L9 and L9 back to L0, so a template has as many
      // edges as locations.
      text << (l ? ",\n    " : "") << "L" << l << " -> L" << (l + 1) % kLocationsPerTemplate
           << " { guard x > " << l << " && v < 100; sync c" << (l % 2 ? "?" : "!")
           << "; assign y = 0, v = v + 1; }";
    }
    text << ";\n}\n";
  }
  text << "system ";
  for (int t = 0; t < kTemplates; ++t) text << (t ? ", " : "") << "P" << t;
  text << ";\n";
  return text.str();
}

void BM_ParseGeneratedModel(benchmark::State& state) {
  // The text is built once, before the loop, so that generating it is not timed.
  const std::string model = generatedModel();
  for (auto _ : state) {
    // A fresh system per iteration keeps declarations from piling up across parses; its
    // construction and destruction are timed with the parse.
    QELT::TimedAutomataSystem system;
    QELT::SystemBuilder builder(&system);
    const int result = QELT::parseSystemBuffer(model.c_str(), &builder, true);
    // SkipWithError does not leave the loop by itself, hence the break.
    if (result != 0 || !system.getErrors().empty()) {
      state.SkipWithError("the generated model did not parse cleanly");
      break;
    }
    benchmark::DoNotOptimize(system);
  }
  // Every iteration parses the whole text, so iterations times its size gives the bytes behind the
  // reported throughput.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(model.size()));
}
BENCHMARK(BM_ParseGeneratedModel)->Unit(benchmark::kMillisecond);

}  // namespace
