/*
 * Turns the parser's statement callbacks into a tree of Statement objects. Expressions wait on
 * exprStack, at(1) being the latest, until a statement reads and pops them. Finished statements
 * wait at the end of the innermost block until the end call of a loop or branch takes them back as
 * its body, so children must be reported before their parents.
 */
#include "language/parser/statement_builder.h"

#include <memory>

namespace QELT {

StatementBuilder::StatementBuilder(TimedAutomataSystem* model)
    : ExpressionBuilder(model), params(frame_t::createFrame()) {
  currentTemplate = nullptr;
}

// May return null when no block is nested, so callers have to test the result.
BlockStatement* StatementBuilder::topBlock() {
  return nestedBlocks.empty() ? body : nestedBlocks.back().get();
}

void StatementBuilder::append(std::unique_ptr<Statement> statement) {
  if (BlockStatement* block = topBlock()) block->push(std::move(statement));
}

// Yields an empty statement instead of null, so a loop or branch still gets a body when nothing
// was appended.
std::unique_ptr<Statement> StatementBuilder::takeLast() {
  BlockStatement* block = topBlock();
  if (block == nullptr || block->statements.empty()) return std::make_unique<EmptyStatement>();
  return block->pop();
}

void StatementBuilder::blockBegin() {
  nestedBlocks.push_back(std::make_unique<BlockStatement>(openScope()));
}

void StatementBuilder::blockEnd() {
  if (nestedBlocks.empty()) return;
  std::unique_ptr<BlockStatement> block = std::move(nestedBlocks.back());
  // The moved-from slot must go before append: topBlock() would otherwise return its null pointer
  // and the finished block would be discarded.
  nestedBlocks.pop_back();
  append(std::move(block));
  popFrame();
}

void StatementBuilder::emptyStatement() { append(std::make_unique<EmptyStatement>()); }

void StatementBuilder::exprStatement() {
  append(std::make_unique<ExprStatement>(at(1)));
  QELT::popExpressions(exprStack, 1);
}

void StatementBuilder::assertStatement() {
  append(std::make_unique<AssertStatement>(at(1)));
  QELT::popExpressions(exprStack, 1);
}

void StatementBuilder::forBegin() {}
void StatementBuilder::whileBegin() {}
void StatementBuilder::doWhileBegin() {}
void StatementBuilder::ifBegin() {}
void StatementBuilder::ifElse() {}

void StatementBuilder::forEnd() {
  std::unique_ptr<Statement> loopBody = takeLast();
  // For "for (i = 0; i < 3; i++)" at(3) is i = 0, at(2) the test and at(1) the step.
  append(std::make_unique<ForStatement>(at(3), at(2), at(1), std::move(loopBody)));
  QELT::popExpressions(exprStack, 3);
}

void StatementBuilder::whileEnd() {
  std::unique_ptr<Statement> loopBody = takeLast();
  append(std::make_unique<WhileStatement>(at(1), std::move(loopBody)));
  QELT::popExpressions(exprStack, 1);
}

void StatementBuilder::doWhileEnd() {
  std::unique_ptr<Statement> loopBody = takeLast();
  append(std::make_unique<DoWhileStatement>(std::move(loopBody), at(1)));
  QELT::popExpressions(exprStack, 1);
}

void StatementBuilder::ifEnd(bool hasElse) {
  // The else branch was appended last, so it comes off first; swapping these two lines would
  // exchange the branches.
  std::unique_ptr<Statement> elseCase = hasElse ? takeLast() : nullptr;
  std::unique_ptr<Statement> thenCase = takeLast();
  append(std::make_unique<IfStatement>(at(1), std::move(thenCase), std::move(elseCase)));
  QELT::popExpressions(exprStack, 1);
}

void StatementBuilder::iterationBegin(const char* name) {
  type_t t = popType();
  if (!t.is(CONSTANT)) t = type_t::createPrefix(t, CONSTANT);
  // Opened before the variable is added, so the name lives in the frame that iterationEnd pops.
  const frame_t scope = openScope();
  const variable_t* variable = addVariable(t, name, expression_t());
  // The body is a placeholder until iterationEnd attaches the statement that follows.
  auto iteration = std::make_unique<IterationStatement>(variable->uid, scope,
                                                        std::make_unique<EmptyStatement>());
  // Without a block, append destroys the iteration, and a stored pointer would dangle.
  if (topBlock() != nullptr) openIterations.push_back(iteration.get());
  append(std::move(iteration));
}

void StatementBuilder::iterationEnd(const char*) {
  if (!openIterations.empty()) {
    IterationStatement* iteration = openIterations.back();
    openIterations.pop_back();
    // The body is the statement right after the iteration in the block that holds it; without
    // one the iteration keeps its empty placeholder. After a syntax error the innermost block may
    // be another one, whose last statement can hold the iteration itself: taking that as the body
    // would make the iteration own its owner, and both would never be freed.
    BlockStatement* block = topBlock();
    const size_t n = block != nullptr ? block->statements.size() : 0;
    // With the statements {iteration, s}, n is 2 and index 0 matches, so s moves into the
    // iteration.
    if (n >= 2 && block->statements[n - 2].get() == iteration) iteration->stat = block->pop();
  }
  popFrame();
}

void StatementBuilder::returnStatement(bool hasValue) {
  expression_t value;
  if (hasValue) {
    value = at(1);
    // Popped before the check for a current function, so the early return leaves the stack
    // balanced.
    QELT::popExpressions(exprStack, 1);
  }
  if (currentFun == nullptr) {
    handleError("$Cannot_return_outside_of_function_declaration");
    return;
  }
  const bool returnsVoid = currentFun->uid.getType()[0].is(VOID_TYPE);
  if (returnsVoid && hasValue) {
    handleError("$return_with_a_value_in_function_returning_void");
  } else if (!returnsVoid && !hasValue) {
    handleError("$return_with_no_value_in_function_returning_non-void");
  }
  append(hasValue ? std::make_unique<ReturnStatement>(value) : std::make_unique<ReturnStatement>());
}

void StatementBuilder::exprCallBegin() {
  ExpressionBuilder::exprCallBegin();
  // The callee is on top of the stack here, so f(...) inside the body of f is reported.
  if (currentFun != nullptr && at(1).getSymbol() == currentFun->uid) {
    handleError("$Recursion_is_not_allowed");
  }
}

}  // namespace QELT
