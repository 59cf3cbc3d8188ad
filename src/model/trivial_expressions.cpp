/*
 * Implements expression nodes that are evaluated against a state. Composite nodes hold their
 * operands through counted references, merge the operands' variable sets when built, and evaluate
 * and visit by recursing into them. Results do not always travel by return value: a floating-point
 * constant goes through the state, and the counter and the per-instance loop act by changing
 * variables there.
 */
#include "model/trivial_expressions.h"

#include <utility>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/variable.h"

namespace {

void requireTrivial(const Expression& operand, const char* message) {
  if (!operand.isTrivial()) throw Bug(message);
}

}  // namespace

Constant::Constant(int32_t constantValue) : value(constantValue) {}

void Constant::accept(ExpressionVisitor& visitor) { visitor.visitConstant(*this); }

int32_t Constant::evaluate(PublicState&) { return value; }

bool Constant::isConstant() { return true; }

DoubleConstant::DoubleConstant(double constantValue) : value(constantValue) {}

void DoubleConstant::accept(ExpressionVisitor&) {}

int32_t DoubleConstant::evaluate(PublicState& state) {
  state.doubleResult = value;
  return 0;
}

bool DoubleConstant::isConstant() { return true; }

NotExpression::NotExpression(ObjectRef<Expression> negatedOperand)
    : operand(std::move(negatedOperand)) {
  // The member is used because the parameter has already been moved from. If the check below
  // throws, the member's destructor gives the reference back.
  shareVariables(*this->operand);
  requireTrivial(*this->operand, "NotExpression used with non-trivial expression.");
}

void NotExpression::accept(ExpressionVisitor& visitor) {
  // Operands are visited before the node itself, so a visitor has seen the parts when it reaches
  // the whole.
  operand->accept(visitor);
  visitor.visitNotExpression(*this);
}

// No second wrapper is built, so the value is not reduced to 0 or 1: with an operand of 5 this
// node evaluates to 0, while its negation evaluates to 5.
ObjectRef<Expression> NotExpression::negate() { return operand; }

int32_t NotExpression::evaluate(PublicState& state) {
  return operand->evaluate(state) == 0 ? 1 : 0;
}

CommaExpression::CommaExpression(ObjectRef<Expression> firstOperand,
                                 ObjectRef<Expression> secondOperand)
    : first(std::move(firstOperand)), second(std::move(secondOperand)) {
  for (const Expression* operand : {this->first.get(), this->second.get()}) {
    addReads(operand->getReads());
    addWrites(operand->getWrites());
  }
  for (const Expression* operand : {this->first.get(), this->second.get()}) {
    requireTrivial(*operand, "CommaExpression used with non-trivial expressions.");
  }
}

void CommaExpression::accept(ExpressionVisitor& visitor) {
  first->accept(visitor);
  second->accept(visitor);
  visitor.visitCommaExpression(*this);
}

int32_t CommaExpression::evaluate(PublicState& state) {
  // The value is dropped; the first operand is evaluated for its effect on the state, which the
  // second then sees.
  first->evaluate(state);
  return second->evaluate(state);
}

Product::Product(ObjectRef<Expression> leftFactor, ObjectRef<Expression> rightFactor)
    : left(std::move(leftFactor)), right(std::move(rightFactor)) {
  for (const Expression* operand : {this->left.get(), this->right.get()}) {
    addReads(operand->getReads());
    addWrites(operand->getWrites());
  }
  for (const Expression* operand : {this->left.get(), this->right.get()}) {
    requireTrivial(*operand, "Product used with non-trivial expressions.");
  }
}

void Product::accept(ExpressionVisitor& visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitProduct(*this);
}

int32_t Product::evaluate(PublicState& state) {
  // Separate statements fix the order, which C++ leaves open for the two sides of a
  // multiplication. With a = 2147483647 and b = 2 the product wraps to -2.
  const int32_t a = left->evaluate(state);
  const int32_t b = right->evaluate(state);
  // Multiplied as unsigned so that overflow wraps instead of being undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

IncrementVariable::IncrementVariable(Variable* counter) : variable(counter) {}

void IncrementVariable::accept(ExpressionVisitor&) {}

int32_t IncrementVariable::evaluate(PublicState& state) {
  variable->increment(state, 1);
  return 0;
}

ForeachExpr::ForeachExpr(ObjectRef<Expression> loopBody, Variable* loopVariable,
                         int32_t rangeTemplate, std::string sourceText)
    : Expression(false, false),
      text(std::move(sourceText)),
      variable(loopVariable),
      templateNumber(rangeTemplate),
      body(std::move(loopBody)) {}

void ForeachExpr::accept(ExpressionVisitor&) {}

ObjectRef<Expression> ForeachExpr::negate() { return ObjectRef<Expression>(this); }

int32_t ForeachExpr::evaluate(PublicState& state) {
  // A negative value means that no instance is set, so instance numbers start at 0. Checking first
  // leaves the state untouched on failure.
  if (value < 0) throw Bug("Evaluate called before setVal");
  // The loop variable must be bound before the body runs, as the body may read it.
  variable->setValue(state, value);
  body->evaluate(state);
  // Forgetting the instance makes a second evaluation without a new setVal throw instead of
  // silently reusing the old one.
  value = -1;
  return 1;
}

const Expression::VariableSet& ForeachExpr::getReads() const {
  throw Bug("getReads should not be called on ForeachExpressions");
}
