#pragma once
// Test support for the compiler tests: a model is parsed and type-checked from text, its global
// declarations are compiled into a System, and expressions written in the model language are
// compiled into the shared Program and run on the initial concrete state.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "compiler/compiler.h"
#include "language/typechecker/entry_points.h"
#include "model/concrete_state.h"
#include "model/exceptions.h"

namespace compiler_test {

inline const std::string kOneProcess = "process P() { state s; init s; }\nsystem P;\n";

struct CompiledModel {
  // `declarations` are the global declarations; `processes` the templates and the system line (by
  // default a one-location template and its instance).
  explicit CompiledModel(const std::string& declarations, bool declare = true,
                         const std::string& processes = kOneProcess) {
    const std::string text = declarations + "\n" + processes;
    if (!QELT::parseXTABuffer(text.c_str(), &parsed, true)) {
      for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
    }
    compiler = new Compiler(&parsed);
    if (declare) {
      compiler->declareGlobals();
      state = compiler->getSystem().makeInitialConcreteState();
    }
  }

  QELT::expression_t parse(const std::string& text) {
    QELT::expression_t e = QELT::parseExpression(text.c_str(), &parsed, true);
    for (const QELT::error_t& error : parsed.getErrors())
      ADD_FAILURE() << text << ": " << error.message;
    parsed.clearErrors();
    return e;
  }
  // Compiles the expression as a query value and evaluates it on the state.
  int32_t value(const std::string& text) {
    ObjectRef<Expression> e = compiler->makeRuntimeExpression(parse(text));
    return e->evaluate(initialState());
  }
  double doubleValue(const std::string& text) {
    ObjectRef<Expression> e = compiler->makeValueExpression(parse(text), true);
    e->evaluate(initialState());
    return state->doubleResult;
  }
  // Runs the expression for its effect (an update).
  void apply(const std::string& text) {
    ObjectRef<Expression> e = compiler->makeProgramExpression(parse(text));
    e->evaluate(initialState());
  }
  Variable* variable(const std::string& name) {
    Variable* v = compiler->getSystem().findVariable(name);
    if (v == nullptr) ADD_FAILURE() << "no variable " << name;
    return v;
  }
  int32_t read(const std::string& name) { return variable(name)->getValue(initialState()); }
  // The state made from the declarations; a model built without them has none, and the test
  // must evaluate on the state of the system it compiled.
  ConcreteState& initialState() {
    if (state == nullptr) throw std::logic_error("the model was built without its declarations");
    return *state;
  }
  Symbol* node(const std::string& name) {
    QELT::symbol_t symbol;
    if (!parsed.getGlobalFrame().resolve(name, symbol)) return nullptr;
    return compiler->getRoot()->find(symbol);
  }

  QELT::TimedAutomataSystem parsed;
  ObjectRef<Compiler> compiler;
  std::unique_ptr<ConcreteState> state;
};

// The message of the exception of type E that `body` throws, or "" when it throws none.
template <class E, class F>
std::string messageOf(F body) {
  try {
    body();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

}  // namespace compiler_test
