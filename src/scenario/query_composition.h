#pragma once
// The composition of a scenario query as the model checker runs it: CompilerView, the
// CompilationView over the model checker's last compilation, and the step that the server hands to
// the model checker at start-up.
//
// A CompilerView answers from the compiler and the runtime model of one successful compilation of
// the parsed model being composed: constants through Compiler::evaluate, ranges through the
// compiler's ExpressionAnalyser, and the compiled processes with their template names and
// parameter values.
//
//   scenario::installScenarioComposition();         // in main(), before the first query
//   scenario::CompilerView view(compiler, system);
//   view.processes();                               // {"P(1)", "P", {{"id", "1"}}}, ...

#include <cstdint>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "model/system.h"
#include "scenario/translator.h"

namespace scenario {

class CompilerView final : public CompilationView {
 public:
  // Neither is owned; both must outlive the view.
  CompilerView(Compiler& expressionCompiler, System& compiledSystem)
      : compiler(expressionCompiler), system(compiledSystem) {}

  // Throws what Compiler::evaluate throws for an expression that is not computable.
  int32_t evaluate(const QELT::expression_t& expr) override;
  std::pair<int32_t, int32_t> getRange(const QELT::expression_t& expr) override;
  std::vector<Process> processes() override;

 private:
  Compiler& compiler;
  System& system;
};

// Composes the observer of the scenario instance's chart into the parsed model (Composer::compose)
// over a CompilerView of the given compilation.
void composeObserver(QELT::TimedAutomataSystem& parsed, Compiler& compiler, System& system,
                     QELT::instance_t& scenarioInstance);

// Makes composeObserver the model checker's scenario step (setScenarioComposition).
void installScenarioComposition();

}  // namespace scenario
