#include "model/expression.h"

#include "model/trivial_expressions.h"

Expression::Expression(bool markedTrivial, bool markedConvex)
    : trivial(markedTrivial), convex(markedConvex) {}

Expression::~Expression() = default;

bool Expression::isConstant() { return false; }

TrivialExpression::TrivialExpression() : Expression(true, true) {}

ObjectRef<Expression> TrivialExpression::negate() {
  return ObjectRef<Expression>(new NotExpression(ObjectRef<Expression>(this)));
}

ExpressionVisitor::~ExpressionVisitor() = default;

void ExpressionVisitor::visitProduct(Product&) {}
void ExpressionVisitor::visitCommaExpression(CommaExpression&) {}
void ExpressionVisitor::visitConstant(Constant&) {}
void ExpressionVisitor::visitReserved5(Expression&) {}
void ExpressionVisitor::visitReserved6(Expression&) {}
void ExpressionVisitor::visitNotExpression(NotExpression&) {}
void ExpressionVisitor::visitDeadlockExpr(DeadlockExpr&) {}
void ExpressionVisitor::visitNotDeadlockExpr(NotDeadlockExpr&) {}
void ExpressionVisitor::visitClockExpr(ClockExpr&) {}
void ExpressionVisitor::visitAndExpr(AndExpr&) {}
void ExpressionVisitor::visitOrExpr(OrExpr&) {}
void ExpressionVisitor::visitSumExpr(SumExpr&) {}
void ExpressionVisitor::visitSimpleConstraintExpr(SimpleConstraintExpr&) {}
void ExpressionVisitor::visitClockSupExpr(ClockSupExpr&) {}
void ExpressionVisitor::visitClockInfExpr(ClockInfExpr&) {}
void ExpressionVisitor::visitDoubleClockExpr(DoubleClockExpr&) {}

ModelElement::~ModelElement() = default;

ModelVisitor::~ModelVisitor() = default;

void ModelVisitor::visitSystem(System&) {}
void ModelVisitor::visitProcess(Process&) {}
void ModelVisitor::visitLocation(Location&) {}
void ModelVisitor::visitEdge(Edge&) {}
