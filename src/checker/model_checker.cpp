#include "checker/model_checker.h"

#include "model/channel_table.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/transition.h"

void createProcessWideTables() {
  clearChannels();
  clearInternedEdgeVectors();
  setStateCriterion(nullptr);
}

ModelChecker::ModelChecker(QELT::TimedAutomataSystem* parsed, const VerifierOptions& options)
    : parsed(parsed), options(options) {
  compileModel();
}

ModelChecker::~ModelChecker() { reset(); }

void ModelChecker::reset() {
  compiler.reset();
  system.reset();
  clearChannels();
  clearInternedEdgeVectors();
  setStateCriterion(nullptr);
}

std::string ModelChecker::getMessage() const { return message; }

void ModelChecker::compileModel() {
  try {
    buildSystem();
  } catch (const CompileError& e) {
    reset();
    parsed->addError(e.getPosition(), e.what());
  } catch (const CannotEvaluateExpression& e) {
    reset();
    parsed->addError(e.getPosition(), e.what());
  } catch (...) {
    reset();
    throw;
  }
}

void ModelChecker::buildSystem() {
  reset();
  compiler = ObjectRef<Compiler>(new Compiler(parsed));
  ObjectRef<System> compiled = compiler->compile();
  compiled->finalizeProcesses();
  compiled->simultaneousAssignment = options.modest;
  nonZeroClockAssignments = compiler->hasNonZeroClockAssignments();
  system = compiled;
}

ObjectRef<PropertyBuilder> ModelChecker::createPropertyBuilder() {
  return ObjectRef<PropertyBuilder>(new PropertyBuilder(parsed));
}
