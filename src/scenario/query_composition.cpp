/*
 * Joins the model checker to the composer: once installed as the scenario step, composeObserver
 * wraps the checker's compiler and runtime model in a view and lets a Composer work on the parsed
 * model through it.
 */
#include "scenario/query_composition.h"

#include "checker/scenario_step.h"
#include "compiler/expression_analyser.h"
#include "model/process.h"
#include "scenario/composer.h"

namespace scenario {

int32_t CompilerView::evaluate(const QELT::expression_t& expr) { return compiler.evaluate(expr); }

std::pair<int32_t, int32_t> CompilerView::getRange(const QELT::expression_t& expr) {
  const QELT::range_t range = compiler.getAnalyser().getRange(expr);
  return {range.lower, range.upper};
}

std::vector<CompilationView::Process> CompilerView::processes() {
  std::vector<Process> list;
  // Inside this class plain Process is the view's own record, so the runtime model's process needs
  // the leading ::.
  for (const ObjectRef<::Process>& process : system.getProcesses()) {
    list.push_back({process->getName(), process->templateName, process->parameterTexts});
  }
  return list;
}

void composeObserver(QELT::TimedAutomataSystem& parsed, Compiler& compiler, System& system,
                     QELT::instance_t& scenarioInstance) {
  CompilerView view(compiler, system);
  Composer composer(&parsed, &view, &scenarioInstance);
  composer.compose();
}

void installScenarioComposition() { setScenarioComposition(composeObserver); }

}  // namespace scenario
