#pragma once
// The first concrete builder: turns the expression and type operations of the front ends into
// expression_t and type_t trees over one parsed system, keeps the stack of scopes in which names
// are looked up, and records errors, warnings and source positions in that system.
//
// Invariants: the bottom of the scope stack is the system's global frame for the whole life of the
// builder; every expression operation replaces its operands on top of the expression stack by
// exactly one node (the deepest operand is the first in source order) and every type operation
// except typePop pushes exactly one type node; every node built carries the current position range.
//
//   QELT::ExpressionBuilder b(&system);
//   b.setPosition(1, 6);
//   b.exprId("x"); b.exprNar(1); b.exprBinary(QELT::PLUS);
//   QELT::expression_t sum = b.getExpressions().back();   // x + 1
//
// Problems are either reported through handleError (the operation completes with a substitute) or
// thrown as QELT::TypeException, which the front end records; before throwing, exprId and typeName
// push a placeholder so that the stacks keep the depth the front end expects.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "language/expression.h"
#include "language/parser/abstract_builder.h"
#include "language/symbols.h"
#include "language/system.h"
#include "language/type.h"

namespace QELT {

// Removes the n topmost entries of `stack` (n at most its depth).
void popExpressions(std::vector<expression_t>& stack, size_t n);

// Adds to `symbols` every symbol the expression may read and, transitively, the symbols read by the
// initialisers of the variables among them.
void collectDependencies(std::set<symbol_t>& symbols, const expression_t& expr);

// The deepest expression a model or query may hold, and the deepest type a type name may stand
// for, counted in nodes from the root to a leaf. Every walk over expressions and types recurses,
// and a flat chain such as 1 + 1 + ... + 1 is as deep as it is long. The server walks on a stack
// of base::kLargeStackBytes (base/large_stack.h): the deepest walk takes under 400 bytes a level,
// so an expression at this bound needs under a tenth of that stack, and a generated sum of a
// hundred thousand terms is read like any other. Type names have no such use and keep a small
// bound.
inline constexpr uint32_t kMaxExpressionDepth = 250000;
inline constexpr uint32_t kMaxTypeDepth = 1000;
// The stack allowed per level of expression: ten times what the deepest walk takes, which puts
// kMaxExpressionDepth within kLargeStackBytes.
inline constexpr std::size_t kStackBytesPerExpressionLevel = 4096;

// The expression depth bound on the calling thread: kMaxExpressionDepth, or less where the stack is
// smaller than the large stack (an address-space limit refused it), so that deep input is refused
// there rather than overflowing the stack.
uint32_t expressionDepthBound();

class ExpressionBuilder : public AbstractBuilder {
 public:
  // The system is not owned and must outlive the builder.
  explicit ExpressionBuilder(TimedAutomataSystem* model);
  ~ExpressionBuilder() override = default;

  // Reporting and names.
  void addPosition(uint32_t lineStart, uint32_t offset, uint32_t line,
                   const std::string& path) override;
  void handleError(const std::string& message) override;
  void handleWarning(const std::string& message) override;
  bool isType(const char* name) override;

  // Types (expression_builder_types.cpp).
  void typeDuplicate() override;
  void typePop() override;
  void typeBool(TypePrefix prefix) override;
  void typeInt(TypePrefix prefix) override;
  void typeDouble(TypePrefix prefix) override;
  void typeBoundedInt(TypePrefix prefix) override;
  void typeChannel(TypePrefix prefix) override;
  void typeClock() override;
  void typeVoid() override;
  void typeScalar(TypePrefix prefix) override;
  void typeName(TypePrefix prefix, const char* name) override;

  // Expressions (expression_builder_expressions.cpp).
  void exprFalse() override;
  void exprTrue() override;
  void exprDouble(double value) override;
  void exprId(const char* name) override;
  void exprNar(int32_t value) override;
  void exprCallBegin() override;
  void exprCallEnd(uint32_t n) override;
  void exprArray() override;
  void exprPostIncrement() override;
  void exprPreIncrement() override;
  void exprPostDecrement() override;
  void exprPreDecrement() override;
  void exprAssignment(kind_t kind) override;
  void exprUnary(kind_t kind) override;
  void exprBinary(kind_t kind) override;
  void exprNary(kind_t kind, uint32_t n) override;
  void exprTernary(kind_t kind, bool twoOperands) override;
  void exprInlineIf() override;
  void exprComma() override;
  void exprDot(const char* name) override;
  void exprDeadlock() override;
  void exprForAllBegin(const char* name) override;
  void exprForAllEnd(const char* name) override;
  void exprExistsBegin(const char* name) override;
  void exprExistsEnd(const char* name) override;
  void exprSumBegin(const char* name) override;
  void exprSumEnd(const char* name) override;
  void exprBuiltinFunction1(kind_t kind) override;
  void exprBuiltinFunction2(kind_t kind) override;

  // Query forms (expression_builder_queries.cpp).
  void exprScenario(const char* name) override;
  void exprProbaQualitative(int32_t boundKind, int32_t pathKind, kind_t comparison,
                            double probability) override;
  void exprProbaQuantitative(int32_t boundKind, int32_t pathKind, bool isUntil) override;
  void exprProbaCompare(int32_t boundKind1, int32_t pathKind1, int32_t boundKind2,
                        int32_t pathKind2) override;
  void exprProbaExpected(int32_t boundKind, const char* aggregate) override;
  void exprMitlFormula() override;
  void exprMitlUntil(int32_t low, int32_t high) override;
  void exprMitlRelease(int32_t low, int32_t high) override;
  void exprMitlDisj() override;
  void exprMitlConj() override;
  void exprMitlNext() override;
  void exprMitlAtom() override;
  void exprMitlDiamond(int32_t low, int32_t high) override;
  void exprMitlBox(int32_t low, int32_t high) override;
  void exprSimulate(int32_t runs, int32_t boundKind, int32_t expressions, bool hasFilter,
                    int32_t filterNumber) override;

  // Dynamic templates (expression_builder_queries.cpp).
  void exprSpawn(int32_t n) override;
  void exprExit() override;
  void exprNumOf() override;
  void exprForAllDynamicBegin(const char* name, const char* templateName) override;
  void exprForAllDynamicEnd() override;
  void exprExistsAllDynamicBegin(const char* name, const char* templateName) override;
  void exprExistsAllDynamicEnd() override;
  void exprSumDynamicBegin(const char* name, const char* templateName) override;
  void exprSumDynamicEnd() override;
  void exprForeachDynamicBegin(const char* name, const char* templateName) override;
  void exprForeachDynamicEnd() override;
  void exprMITLDynamicForAllBegin(const char* name, const char* templateName) override;
  void exprMITLDynamicForAllEnd() override;
  void exprMITLDynamicExistsBegin(const char* name, const char* templateName) override;
  void exprMITLDynamicExistsEnd() override;
  void exprDynamicProcessExpr() override;

  // False here; the query builder answers true.
  virtual bool isPropertyBuilder();
  // The leads-to property of a scenario query between the locations "lmin" and "lmax" of the
  // observer process named by the system's `name`; the stacks are not touched. Throws
  // QELT::TypeException when that process or those locations do not exist.
  virtual expression_t makeScenarioProperty();

  // Looks the name up from the innermost scope; on success stores the symbol and answers true.
  bool resolve(const std::string& name, symbol_t& symbol);
  // Appends the frame itself (not a child of it) as the innermost scope; it is searched with its
  // own parent chain only.
  void pushFrame(frame_t frame);
  // Removes the innermost scope; the global frame at the bottom is never removed.
  void popFrame();
  // An int CONSTANT at the current position range.
  expression_t makeConstant(int32_t value);
  // The expressions built so far; the last one is the top.
  std::vector<expression_t>& getExpressions() { return exprStack; }
  void popExpressions(size_t n) { QELT::popExpressions(exprStack, n); }
  // The type wrapped in the prefix nodes of a TypePrefix code; unrecognised codes leave it
  // unchanged.
  type_t applyPrefix(int32_t prefix, const type_t& type);

 protected:
  // The n-th entry from the top of the expression stack (1 is the top).
  expression_t& at(size_t n) { return exprStack[exprStack.size() - n]; }
  // Replaces the k topmost expressions by `e`; then as pushResult.
  void replaceTop(size_t k, const expression_t& e);
  // Pushes `e`. An expression deeper than kMaxExpressionDepth is replaced on the stack by the
  // constant 0, so that what is built on it stays shallow, and a QELT::TypeException reports it.
  void pushResult(const expression_t& e);
  type_t popType();
  frame_t& innermost() { return frames.back(); }
  // Opens a scope whose parent is the innermost one.
  frame_t openScope();

  std::vector<expression_t> exprStack;
  std::vector<type_t> typeStack;
  std::deque<frame_t> frames;   // the front is the global frame, the back the innermost scope
  TimedAutomataSystem* system;  // not owned
  template_t* currentTemplate = nullptr;  // not owned; set by the derived builders
  int32_t scalarCount = 0;
  // For each variable bound by a dynamic quantifier, the declarations frame of its template.
  std::map<std::string, frame_t> dynamicFrames;
  // The scopes the open dynamic quantifiers opened, innermost last.
  std::vector<frame_t> dynamicScopes;

 private:
  void quantifierEnd(kind_t kind);
  void dynamicQuantifierBegin(const char* name, const char* templateName, const char* form);
  void dynamicQuantifierEnd(kind_t kind, kind_t typeKind);
  expression_t callProcessSet(std::vector<expression_t>& list);
  expression_t dotOnProcess(const expression_t& e, const char* name);
  expression_t dotOnDynamicVariable(const expression_t& e, const char* name);
  expression_t boundChild(int32_t boundKind, size_t depth);
  expression_t scenarioLocation(const symbol_t& observer, const char* location);
};

}  // namespace QELT
