/*
 * Walks statement trees in two ways. The abstract visitor sends simple statements to one common
 * hook and passes results up from nested ones. The expression visitor instead hands the
 * expressions it meets to visitExpression, going down through bodies and branches as it does so.
 * The two collectors at the end plug into that hook and gather the symbols an expression may write
 * or read.
 */
#include "language/statement_visitor.h"

namespace QELT {

namespace {

// A missing body or branch counts as 0, the same result as the default hook gives.
int32_t acceptIfAny(const std::unique_ptr<Statement>& statement, StatementVisitor* visitor) {
  return statement ? statement->accept(visitor) : 0;
}

}  // namespace

// A subclass that overrides this one hook sees every simple statement whose own operation it
// leaves alone.
int32_t AbstractStatementVisitor::visitStatement(Statement*) { return 0; }

int32_t AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitExprStatement(ExprStatement* s) { return visitStatement(s); }
int32_t AbstractStatementVisitor::visitAssertStatement(AssertStatement* s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitBreakStatement(BreakStatement* s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitContinueStatement(ContinueStatement* s) {
  return visitStatement(s);
}
int32_t AbstractStatementVisitor::visitReturnStatement(ReturnStatement* s) {
  return visitStatement(s);
}

// Only the body is visited, and its result becomes that of the loop.
int32_t AbstractStatementVisitor::visitForStatement(ForStatement* s) {
  return acceptIfAny(s->stat, this);
}
int32_t AbstractStatementVisitor::visitIterationStatement(IterationStatement* s) {
  return acceptIfAny(s->stat, this);
}
int32_t AbstractStatementVisitor::visitWhileStatement(WhileStatement* s) {
  return acceptIfAny(s->stat, this);
}
int32_t AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* s) {
  return acceptIfAny(s->stat, this);
}

// The result is that of the last statement; earlier ones are dropped, and an empty block gives 0.
int32_t AbstractStatementVisitor::visitBlockStatement(BlockStatement* s) {
  int32_t result = 0;
  for (const auto& statement : s->statements) result = statement->accept(this);
  return result;
}

// The call is virtual, so a subclass that overrides visitBlockStatement also handles switch, case
// and default.
int32_t AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* s) {
  return visitBlockStatement(s);
}
int32_t AbstractStatementVisitor::visitCaseStatement(CaseStatement* s) {
  return visitBlockStatement(s);
}
int32_t AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* s) {
  return visitBlockStatement(s);
}

int32_t AbstractStatementVisitor::visitIfStatement(IfStatement* s) {
  int32_t result = acceptIfAny(s->trueCase, this);
  // An else part replaces the result of the then part, though both are visited.
  if (s->falseCase) result = s->falseCase->accept(this);
  return result;
}

int32_t ExpressionVisitor::visitExprStatement(ExprStatement* s) {
  visitExpression(s->expr);
  return 0;
}

int32_t ExpressionVisitor::visitAssertStatement(AssertStatement* s) {
  visitExpression(s->expr);
  return 0;
}

// The step is visited before the body, following the order of the text and not that of execution.
int32_t ExpressionVisitor::visitForStatement(ForStatement* s) {
  visitExpression(s->init);
  visitExpression(s->cond);
  visitExpression(s->step);
  return acceptIfAny(s->stat, this);
}

int32_t ExpressionVisitor::visitWhileStatement(WhileStatement* s) {
  visitExpression(s->cond);
  return acceptIfAny(s->stat, this);
}

int32_t ExpressionVisitor::visitDoWhileStatement(DoWhileStatement* s) {
  // The condition comes before the body here too, although it is tested after it.
  visitExpression(s->cond);
  return acceptIfAny(s->stat, this);
}

int32_t ExpressionVisitor::visitBlockStatement(BlockStatement* s) {
  // Local variables first: their initialisers are expressions of the body too.
  for (uint32_t i = 0; !s->frame.empty() && i < s->frame.getSize(); ++i) {
    const symbol_t& symbol = s->frame[i];
    // A symbol without a record, such as a local type name, is skipped. Any record found is read
    // as a variable_t with no check, so a block's frame must attach no other kind.
    if (const void* record = symbol.getData()) {
      visitExpression(static_cast<const variable_t*>(record)->init);
    }
  }
  for (const auto& statement : s->statements) statement->accept(this);
  return 0;
}

int32_t ExpressionVisitor::visitSwitchStatement(SwitchStatement* s) {
  // Visited first, ahead of the initialisers and statements that visitBlockStatement goes through.
  visitExpression(s->cond);
  return visitBlockStatement(s);
}

int32_t ExpressionVisitor::visitCaseStatement(CaseStatement* s) {
  visitExpression(s->cond);
  return visitBlockStatement(s);
}

int32_t ExpressionVisitor::visitDefaultStatement(DefaultStatement* s) {
  return visitBlockStatement(s);
}

int32_t ExpressionVisitor::visitIfStatement(IfStatement* s) {
  visitExpression(s->cond);
  acceptIfAny(s->trueCase, this);
  if (s->falseCase) s->falseCase->accept(this);
  return 0;
}

int32_t ExpressionVisitor::visitReturnStatement(ReturnStatement* s) {
  // Called for a return without value as well, so visitExpression has to cope with an empty
  // expression.
  visitExpression(s->value);
  return 0;
}

void CollectChangesVisitor::visitExpression(expression_t expr) {
  // Each call adds to the same set, which so builds up over the whole walk.
  expr.collectPossibleWrites(changes);
}

void CollectDependenciesVisitor::visitExpression(expression_t expr) {
  expr.collectPossibleReads(dependencies);
}

}  // namespace QELT
