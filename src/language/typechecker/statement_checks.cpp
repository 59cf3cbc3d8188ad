// The checks of function bodies, and the checks of expressions evaluated for their effect or as
// conditions that edges and scenario updates share with them. After an error the walk goes on: the
// body of a loop with a bad condition and the statements after a bad declaration are still checked.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

int32_t acceptIfAny(const std::unique_ptr<Statement>& statement, StatementVisitor* visitor) {
  return statement ? statement->accept(visitor) : 0;
}

}  // namespace

bool TypeChecker::checkAssignment(const expression_t& expr) {
  if (expr.empty()) return true;
  const UpdateCode update(*this);
  if (!checkExpression(expr)) return false;
  // A call of a void function is a valid update.
  if (!isAssignable(expr.getType()) && !isVoid(expr)) {
    reportError(expr, "$Invalid_assignment_expression");
    return false;
  }
  // The constants 1 and true are what an edge without an update carries: no warning for them.
  if (expr.getKind() == CONSTANT && expr.getValue() == 1) return true;
  checkIgnoredValue(expr);
  return true;
}

bool TypeChecker::checkBoolean(const expression_t& expr) {
  if (isIntegral(expr)) return true;
  reportError(expr, "$Boolean_expected");
  return false;
}

namespace {

// A condition of a loop or an if statement, once typed.
bool isTypedCondition(TypeChecker& checker, const expression_t& cond) {
  return !cond.empty() && checker.checkExpression(cond);
}

}  // namespace

int32_t TypeChecker::visitEmptyStatement(EmptyStatement*) { return 0; }

int32_t TypeChecker::visitExprStatement(ExprStatement* stat) {
  checkAssignment(stat->expr);
  return 0;
}

int32_t TypeChecker::visitAssertStatement(AssertStatement* stat) {
  // An assertion need not be Boolean; it only must not write anything. It runs inside the update
  // that calls its function, where a spawn is allowed.
  const expression_t& expr = stat->expr;
  static constexpr const char* kRefusal = "$Assertion_must_be_side-effect_free";
  if (!expr.empty() && checkEffectFreeHere(expr, kRefusal) && hasSideEffectsHere(expr)) {
    reportError(expr, kRefusal);
  }
  return 0;
}

int32_t TypeChecker::visitForStatement(ForStatement* stat) {
  checkAssignment(stat->init);
  if (isTypedCondition(*this, stat->cond)) checkBoolean(stat->cond);
  checkAssignment(stat->step);
  return acceptIfAny(stat->stat, this);
}

int32_t TypeChecker::visitIterationStatement(IterationStatement* stat) {
  const type_t type = stat->symbol.empty() ? type_t() : stat->symbol.getType();
  checkDeclarationType(type);
  const bool integer = type.is(INT);
  const bool scalar = type.is(SCALAR);
  if ((scalar || integer) && !type.is(RANGE)) {
    reportErrorAtType(system, type, "$Range_expected");
  } else if (!scalar && !integer) {
    reportErrorAtType(system, type, "$Scalar_set_or_integer_expected");
  }
  return acceptIfAny(stat->stat, this);
}

int32_t TypeChecker::visitWhileStatement(WhileStatement* stat) {
  if (isTypedCondition(*this, stat->cond)) checkBoolean(stat->cond);
  return acceptIfAny(stat->stat, this);
}

int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement* stat) {
  // The condition is checked first, like a while loop's, although it is evaluated last.
  if (isTypedCondition(*this, stat->cond)) checkBoolean(stat->cond);
  return acceptIfAny(stat->stat, this);
}

int32_t TypeChecker::visitBlockStatement(BlockStatement* stat) {
  frame_t& frame = stat->frame;
  for (uint32_t i = 0; !frame.empty() && i < frame.getSize(); ++i) {
    symbol_t& symbol = frame[int32_t(i)];
    const type_t type = symbol.getType();
    checkDeclarationType(type);
    if (type.getKind() == TYPEDEF || symbol.getData() == nullptr) continue;
    variable_t& variable = *static_cast<variable_t*>(symbol.getData());
    // Local initialisers run when the function is called, so they need not be known at compile
    // time; they must not write anything, though they may spawn as the update that calls them.
    static constexpr const char* kRefusal = "$Initialiser_must_be_side-effect_free";
    if (variable.init.empty() || !checkEffectFreeHere(variable.init, kRefusal)) continue;
    if (hasSideEffectsHere(variable.init)) {
      reportError(variable.init, kRefusal);
    } else {
      variable.init = checkInitialiser(type, variable.init);
    }
  }
  for (const auto& statement : stat->statements) statement->accept(this);
  return 0;
}

int32_t TypeChecker::visitIfStatement(IfStatement* stat) {
  if (isTypedCondition(*this, stat->cond)) checkBoolean(stat->cond);
  acceptIfAny(stat->trueCase, this);
  acceptIfAny(stat->falseCase, this);
  return 0;
}

int32_t TypeChecker::visitReturnStatement(ReturnStatement* stat) {
  const expression_t& value = stat->value;
  // A missing value in a non-void function is not judged here.
  if (value.empty()) return 0;
  // The value is compared with the return type even when its own typing failed.
  checkExpression(value);
  if (function != nullptr) {
    const type_t functionType = function->uid.getType().strip();
    if (functionType.size() > 0) checkParameterCompatible(*this, functionType[0], value);
  }
  return 0;
}

}  // namespace QELT
