/*
 * Ties the compiled model's lifetime to the checker: construction prepares a search without a
 * query, and `reset` releases the model together with the process-wide tables that its search
 * fills. Because those tables are global, a reset empties them for the whole process.
 */
#include "checker/model_checker.h"

#include "checker/list_factories.h"
#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/transition.h"

void createProcessWideTables() {
  releaseSearchContext();
  clearChannels();
  clearInternedEdgeVectors();
  setStateCriterion(nullptr);
}

ModelChecker::ModelChecker(QELT::TimedAutomataSystem* parsedSystem,
                           const VerifierOptions& verifierOptions)
    : parsed(parsedSystem), options(verifierOptions) {
  compileModel();
}

// During destruction the virtual call resolves to this class's `reset`, not to an override in a
// derived class.
ModelChecker::~ModelChecker() { reset(); }

void ModelChecker::reset() {
  supFeedback.reset();
  // The stages hold states of the System and transitions of the interned table: they go first.
  reachabilityFilter.reset();
  compiler.reset();
  system.reset();
  releaseSearchContext();
  setExcludedClock(-1);
  clearChannels();
  clearInternedEdgeVectors();
  setStateCriterion(nullptr);
}

std::string ModelChecker::getMessage() const { return message; }

void ModelChecker::compileModel() {
  try {
    // Only the two model faults caught below become entries in the error list; other exceptions
    // leave the constructor.
    prepareSearch(ExtrapolationInfo(), true);
  } catch (const CompileError& e) {
    recordModelFault(e.getPosition(), e.what());
  } catch (const CannotEvaluateExpression& e) {
    recordModelFault(e.getPosition(), e.what());
  }
}

void ModelChecker::recordModelFault(const QELT::position_t& position, const char* text) {
  parsed->addError(position, text);
}

ObjectRef<PropertyBuilder> ModelChecker::createPropertyBuilder() {
  return ObjectRef<PropertyBuilder>(new PropertyBuilder(parsed));
}
