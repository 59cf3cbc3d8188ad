#pragma once
// The builder layer for declarations and function bodies: type names, variables and constants,
// record and array types, initialiser lists, parameters, functions and every statement of a body.
//
// Invariants: outside a function the current function is null and no block is open; the
// parameter frame is empty between declarations and the pending record fields between record types;
// the scope stack gains one frame for each function, block and iteration that begins and loses it
// when it ends. Where a declaration must be stored the class calls addVariable or addFunction,
// which the concrete builder implements (the system builder stores into the parsed system).
//
//   // int f(int a) { return a; }: the return type first, then each parameter with its type
//   b.typeInt(QELT::PREFIX_NONE);
//   b.typeInt(QELT::PREFIX_NONE); b.declParameter("a", false);
//   b.declFuncBegin("f"); b.exprId("a"); b.returnStatement(true); b.declFuncEnd();
//
// Problems are reported through handleError and building goes on; only a duplicate type name throws
// QELT::TypeException.

#include <set>
#include <string>
#include <vector>

#include "language/parser/expression_builder.h"
#include "language/statement.h"

namespace QELT {

class StatementBuilder : public ExpressionBuilder {
 public:
  explicit StatementBuilder(TimedAutomataSystem* model);
  ~StatementBuilder() override = default;

  // Types and declarations (statement_builder_declarations.cpp).
  void typeArrayOfSize(uint64_t n) override;
  void typeArrayOfType(uint32_t n) override;
  void typeStruct(TypePrefix prefix, uint32_t fields) override;
  void structField(const char* name) override;
  void declTypeDef(const char* name) override;
  void declVar(const char* name, bool hasInitialiser) override;
  void declInitialieserList(uint32_t n) override;
  void declFieldInit(const char* name) override;
  void declParameter(const char* name, bool isReference) override;
  void declFuncBegin(const char* name) override;
  void declFuncEnd() override;

  // Statements (statement_builder.cpp).
  void blockBegin() override;
  void blockEnd() override;
  void emptyStatement() override;
  void forBegin() override;
  void forEnd() override;
  void iterationBegin(const char* name) override;
  void iterationEnd(const char* name) override;
  void whileBegin() override;
  void whileEnd() override;
  void doWhileBegin() override;
  void doWhileEnd() override;
  void ifBegin() override;
  void ifElse() override;
  void ifEnd(bool hasElse) override;
  void exprStatement() override;
  void returnStatement(bool hasValue) override;
  void assertStatement() override;
  void exprCallBegin() override;

  // Declares a variable (inside a function: a local of the current function) and returns its
  // record, whose uid is the new symbol. May throw QELT::TypeException for a duplicate name.
  virtual variable_t* addVariable(const type_t& type, const std::string& name,
                                  const expression_t& init) = 0;
  // Declares a function and makes its record the current function, also when the name is taken;
  // returns false when the name was already declared there.
  virtual bool addFunction(const type_t& type, const std::string& name) = 0;

  // Adds the symbols the expression depends on, following variable initialisers.
  static void collectDependencies(std::set<symbol_t>& symbols, const expression_t& expr);
  // The same for the bound expressions of every range node of the type.
  static void collectTypeDependencies(std::set<symbol_t>& symbols, const type_t& type);

 protected:
  // The innermost open block: the last nested block, else the function's body; null outside one.
  BlockStatement* topBlock();
  // Appends to the innermost open block; statements outside any function body are dropped.
  void append(std::unique_ptr<Statement> statement);
  // Takes the last statement of the innermost open block, or an empty statement when there is none.
  std::unique_ptr<Statement> takeLast();

  frame_t params;                    // parameters declared and not yet used by a declaration
  function_t* currentFun = nullptr;  // not owned; the function being declared
  BlockStatement* body = nullptr;    // not owned (the function record owns it); null outside one
  std::vector<std::unique_ptr<BlockStatement>> nestedBlocks;  // open blocks inside the body
  std::vector<type_t> fieldTypes;  // record fields declared and not yet gathered
  std::vector<std::string> fieldNames;

 private:
  size_t functionScopeDepth = 0;  // depth of the scope stack with the function's scope open
  std::vector<IterationStatement*> openIterations;  // not owned; waiting for their body
};

}  // namespace QELT
