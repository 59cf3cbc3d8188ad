// The scenario step of the search preparation: the registered composition, and the rewrite of a
// scenario query into the leads-to between the observer's "lmin" and "lmax".
#include "checker/scenario_step.h"

#include <utility>

#include "checker/model_checker.h"
#include "language/parser/expression_builder.h"
#include "model/exceptions.h"

namespace {

ScenarioComposition& registeredComposition() {
  static ScenarioComposition composition;
  return composition;
}

}  // namespace

void setScenarioComposition(ScenarioComposition composition) {
  registeredComposition() = std::move(composition);
}

void ModelChecker::composeScenario() {
  const ScenarioComposition& composition = registeredComposition();
  if (!composition) throw Bug("No scenario composition is registered");
  if (compiler.get() == nullptr || system.get() == nullptr) {
    throw Bug("A scenario is composed only over a compiled model");
  }
  if (job->formula.getKind() != QELT::SCENARIO) throw Bug("A scenario query is composed once");
  // The query builder accepts only a scenario instance here, so the record is one.
  auto* scenarioInstance = static_cast<QELT::instance_t*>(job->formula[0].getSymbol().getData());
  if (scenarioInstance == nullptr) throw Bug("A scenario query without its scenario instance");
  const size_t known = parsed->getErrors().size();
  composition(*parsed, *compiler, *system, *scenarioInstance);
  // A composed model with problems would answer for a model the client never wrote.
  if (parsed->getErrors().size() > known) {
    throw SystemException("%s", parsed->getErrors()[known].message.c_str());
  }
  QELT::ExpressionBuilder builder(parsed);
  job->setFormula(builder.makeScenarioProperty());
}
