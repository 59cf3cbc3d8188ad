#include "compiler/compiler.h"

Compiler::Compiler(QELT::TimedAutomataSystem* model)
    : scalarsets([this](const QELT::expression_t& bound) { return evaluate(bound); }),
      parsed(model),
      system(new System),
      program(new Program(*system)),
      analyser(new ExpressionAnalyser(this)),
      root(new Symbol) {
  setScope(root.get());
  program->setCompiler(this);
}

// The Program may outlive the Compiler (runtime expressions hold it): it must not spawn through it.
Compiler::~Compiler() { program->setCompiler(nullptr); }

void Compiler::setScope(Symbol* node) {
  scope = node;
  analyser->setScope(node);
}
