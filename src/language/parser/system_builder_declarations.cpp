// Storage of declarations: variables and functions, progress measures, gantt charts, IO
// declarations and the system-wide before and after updates.

#include "language/parser/system_builder.h"

namespace QELT {

declarations_t* SystemBuilder::getCurrentDeclarations() {
  if (currentTemplate != nullptr) return static_cast<declarations_t*>(currentTemplate);
  return &system->getGlobals();
}

variable_t* SystemBuilder::addVariable(const type_t& type, const std::string& name,
                                       const expression_t& init) {
  if (currentFun != nullptr) {
    return system->addLocalVariable(currentFun, innermost(), type, name, init);
  }
  return system->addVariable(getCurrentDeclarations(), type, name, init);
}

bool SystemBuilder::addFunction(const type_t& type, const std::string& name) {
  return system->addFunction(getCurrentDeclarations(), type, name, currentFun);
}

void SystemBuilder::declProgress(bool hasGuard) {
  const expression_t measure = at(1);
  QELT::popExpressions(exprStack, 1);
  expression_t guard;
  if (hasGuard) {
    guard = at(1);
    QELT::popExpressions(exprStack, 1);
  }
  system->addProgressMeasure(getCurrentDeclarations(), guard, measure);
}

void SystemBuilder::ganttDeclStart(const char* name) {
  currentGantt = std::make_unique<gantt_t>();
  currentGantt->name = name;
  openScope();
}

void SystemBuilder::ganttDeclSelect(const char* name) { checkSelectType(name, innermost()); }

void SystemBuilder::ganttStart() { openScope(); }

void SystemBuilder::ganttEntrySelect(const char* name) { checkSelectType(name, innermost()); }

void SystemBuilder::ganttEntryEnd() {
  ganttmap_t line{innermost(), at(2), at(1)};
  QELT::popExpressions(exprStack, 2);
  popFrame();
  if (currentGantt != nullptr) currentGantt->mapping.push_back(line);
}

void SystemBuilder::ganttDeclEnd() {
  const frame_t selects = innermost();
  popFrame();
  if (currentGantt == nullptr) return;
  currentGantt->parameters = selects;
  system->addGanttChart(getCurrentDeclarations(), *currentGantt);
  currentGantt.reset();
}

void SystemBuilder::exprSync(int32_t direction) {
  if (currentIODecl == nullptr) currentIODecl = system->addIODecl();
  const expression_t channel = at(1);
  QELT::popExpressions(exprStack, 1);
  switch (direction) {
    case 0: currentIODecl->inputs.push_back(channel); break;
    case 1: currentIODecl->outputs.push_back(channel); break;
    case 2: currentIODecl->csp.push_back(channel); break;
    default: break;
  }
}

// The front ends declare the parameters of an IO declaration with declParameter, so they are taken
// from the parameter frame (as identifiers, in declaration order) and never from the expression
// stack; the counts the front end passes are not needed.
void SystemBuilder::declIO(const char* name, uint32_t, uint32_t) {
  if (currentIODecl == nullptr) currentIODecl = system->addIODecl();
  currentIODecl->instanceName = name;
  currentIODecl->param.clear();
  for (uint32_t i = 0; i < params.getSize(); ++i) {
    currentIODecl->param.push_back(expression_t::createIdentifier(params[int32_t(i)], position));
  }
  params = frame_t::createFrame();
  currentIODecl = nullptr;
}

void SystemBuilder::beforeUpdate() {
  system->setBeforeUpdate(at(1));
  QELT::popExpressions(exprStack, 1);
}

void SystemBuilder::afterUpdate() {
  system->setAfterUpdate(at(1));
  QELT::popExpressions(exprStack, 1);
}

}  // namespace QELT
