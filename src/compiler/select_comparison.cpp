/*
 * Evaluates guards that differ only in one constant: operand and relation come from a common
 * Shape, the constant from each object, and both evaluation paths end in compare.
 */
#include "compiler/select_comparison.h"

#include "model/exceptions.h"

SelectComparison::SelectComparison(ObjectRef<Shape> shared, int32_t selectValue)
    : shape(std::move(shared)), value(selectValue) {
  // Reads the member, since the argument has already been moved from.
  shareVariables(*shape->variablesOf);
}

void SelectComparison::accept(ExpressionVisitor&) {}

int32_t SelectComparison::evaluate(PublicState& state) {
  return compare(shape->operand->evaluate(state));
}

int32_t SelectComparison::evaluateSharing(PublicState& state, SharedOperandValue& known) {
  const Expression* operand = shape->operand.get();
  if (known.operand != operand) {
    // Stored before known.operand, so when the evaluation throws, the next edge evaluates again
    // and meets the error itself.
    known.value = shape->operand->evaluate(state);
    known.operand = operand;
  }
  return compare(known.value);
}

int32_t SelectComparison::compare(int32_t operand) const {
  // With value 5 on the left and LT, operand 7 gives 5 < 7, so 1; on the right, 7 < 5 gives 0.
  const int32_t left = shape->selectOnLeft ? value : operand;
  const int32_t right = shape->selectOnLeft ? operand : value;
  switch (shape->relation) {
    case QELT::LT: return left < right ? 1 : 0;
    case QELT::LE: return left <= right ? 1 : 0;
    case QELT::EQ: return left == right ? 1 : 0;
    case QELT::NEQ: return left != right ? 1 : 0;
    case QELT::GE: return left >= right ? 1 : 0;
    case QELT::GT: return left > right ? 1 : 0;
    // A shape is recognised only for a comparison.
    default: throw Bug("Select comparison without a relation");
  }
}
