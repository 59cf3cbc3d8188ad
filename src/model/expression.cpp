/*
 * Manages the sets of variables that expressions read and write, and gives expressions and
 * visitors their default behaviour. A new expression starts on one shared empty record. The add
 * methods go through ownVariables, which copies a record before changing it if others hold it too,
 * while setVariables puts another record in place. The visit operations do nothing until a
 * subclass overrides them.
 */
#include "model/expression.h"

#include "model/trivial_expressions.h"

namespace {

// The record of every expression that reads and writes nothing; never freed.
const ObjectRef<Expression::Variables>& noVariables() {
  static const ObjectRef<Expression::Variables> none(new Expression::Variables);
  return none;
}

}  // namespace

Expression::Expression(bool markedTrivial, bool markedConvex)
    : trivial(markedTrivial), convex(markedConvex), variables(noVariables()) {}

Expression::~Expression() = default;

Expression::Variables& Expression::ownVariables() {
  // A count of 1 means that no other expression sees the record, so it can change in place. The
  // empty record is also held by its static reference, so its count here is at least 2 and it is
  // copied, never filled.
  if (variables->refCount() != 1) variables = ObjectRef<Variables>(new Variables(*variables));
  return *variables;
}

void Expression::addReads(const VariableSet& more) {
  // Without this test, adding nothing would still copy a shared record.
  if (!more.empty()) ownVariables().reads.insert(more.begin(), more.end());
}

void Expression::addWrites(const VariableSet& more) {
  if (!more.empty()) ownVariables().writes.insert(more.begin(), more.end());
}

void Expression::addRead(uint32_t variable) { ownVariables().reads.insert(variable); }

void Expression::setVariables(VariableSet readSet, VariableSet writeSet) {
  if (readSet.empty() && writeSet.empty()) {
    variables = noVariables();
    return;
  }
  ObjectRef<Variables> record(new Variables);
  record->reads = std::move(readSet);
  record->writes = std::move(writeSet);
  variables = std::move(record);
}

int32_t Expression::evaluateSharing(PublicState& state, SharedOperandValue&) {
  // Neither reads nor fills the shared value, so by default the expression is evaluated afresh on
  // each call.
  return evaluate(state);
}

bool Expression::isConstant() { return false; }

TrivialExpression::TrivialExpression() : Expression(true, true) {}

ObjectRef<Expression> TrivialExpression::negate() {
  // The new node holds a counted reference to this object, so the operand lives at least as long
  // as its negation.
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
