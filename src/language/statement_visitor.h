#pragma once
// Refinements of StatementVisitor.
//
// AbstractStatementVisitor gives every visit a default: leaf statements go to visitStatement (0 by
// default), loops visit their body, blocks their statements in order, if statements both parts.
// ExpressionVisitor additionally hands every expression of a body to visitExpression, including the
// initialisers of block-local variables. The two collectors fill a caller's set with the symbols a
// body may write or read; the type checker uses them for the change and dependency sets of
// functions:
//
//   std::set<QELT::symbol_t> changes;
//   QELT::CollectChangesVisitor collect(changes);
//   function.body->accept(&collect);

#include <set>

#include "language/statement.h"

namespace QELT {

class AbstractStatementVisitor : public StatementVisitor {
 public:
  int32_t visitEmptyStatement(EmptyStatement* stat) override;
  int32_t visitExprStatement(ExprStatement* stat) override;
  int32_t visitAssertStatement(AssertStatement* stat) override;
  int32_t visitForStatement(ForStatement* stat) override;
  int32_t visitIterationStatement(IterationStatement* stat) override;
  int32_t visitWhileStatement(WhileStatement* stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement* stat) override;
  int32_t visitBlockStatement(BlockStatement* stat) override;
  int32_t visitSwitchStatement(SwitchStatement* stat) override;
  int32_t visitCaseStatement(CaseStatement* stat) override;
  int32_t visitDefaultStatement(DefaultStatement* stat) override;
  int32_t visitIfStatement(IfStatement* stat) override;
  int32_t visitBreakStatement(BreakStatement* stat) override;
  int32_t visitContinueStatement(ContinueStatement* stat) override;
  int32_t visitReturnStatement(ReturnStatement* stat) override;
  virtual int32_t visitStatement(Statement* stat);
};

class ExpressionVisitor : public AbstractStatementVisitor {
 public:
  virtual void visitExpression(expression_t expr) = 0;

  int32_t visitExprStatement(ExprStatement* stat) override;
  int32_t visitAssertStatement(AssertStatement* stat) override;
  int32_t visitForStatement(ForStatement* stat) override;
  int32_t visitWhileStatement(WhileStatement* stat) override;
  int32_t visitDoWhileStatement(DoWhileStatement* stat) override;
  int32_t visitBlockStatement(BlockStatement* stat) override;
  int32_t visitSwitchStatement(SwitchStatement* stat) override;
  int32_t visitCaseStatement(CaseStatement* stat) override;
  int32_t visitDefaultStatement(DefaultStatement* stat) override;
  int32_t visitIfStatement(IfStatement* stat) override;
  int32_t visitReturnStatement(ReturnStatement* stat) override;
};

// Adds the symbols each visited expression may write. The set is the caller's.
class CollectChangesVisitor : public ExpressionVisitor {
 public:
  explicit CollectChangesVisitor(std::set<symbol_t>& writes) : changes(writes) {}
  void visitExpression(expression_t expr) override;

 private:
  std::set<symbol_t>& changes;
};

// Adds the symbols each visited expression may read. The set is the caller's.
class CollectDependenciesVisitor : public ExpressionVisitor {
 public:
  explicit CollectDependenciesVisitor(std::set<symbol_t>& reads) : dependencies(reads) {}
  void visitExpression(expression_t expr) override;

 private:
  std::set<symbol_t>& dependencies;
};

}  // namespace QELT
