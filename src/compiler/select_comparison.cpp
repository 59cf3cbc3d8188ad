#include "compiler/select_comparison.h"

#include "model/exceptions.h"

SelectComparison::SelectComparison(ObjectRef<Shape> shared, int32_t selectValue)
    : shape(std::move(shared)), value(selectValue) {
  shareVariables(*shape->variablesOf);
}

void SelectComparison::accept(ExpressionVisitor&) {}

int32_t SelectComparison::evaluate(PublicState& state) {
  const int32_t operand = shape->operand->evaluate(state);
  const int32_t left = shape->selectOnLeft ? value : operand;
  const int32_t right = shape->selectOnLeft ? operand : value;
  switch (shape->relation) {
    case QELT::LT: return left < right ? 1 : 0;
    case QELT::LE: return left <= right ? 1 : 0;
    case QELT::EQ: return left == right ? 1 : 0;
    case QELT::NEQ: return left != right ? 1 : 0;
    case QELT::GE: return left >= right ? 1 : 0;
    case QELT::GT: return left > right ? 1 : 0;
    default: throw Bug("Select comparison without a relation");
  }
}
