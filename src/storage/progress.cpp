/*
 * Turns a system's progress measures into one expression each and evaluates that list on a state
 * into a vector, so two vectors compare meaningfully only when both were filled from the same
 * list.
 */
#include "storage/progress.h"

#include <utility>

#include "model/symbolic_state.h"
#include "model/system.h"

ProgressExpression::ProgressExpression(ObjectRef<Expression> guardExpression,
                                       ObjectRef<Expression> valueExpression)
    : guard(std::move(guardExpression)), value(std::move(valueExpression)) {}

void ProgressExpression::accept(ExpressionVisitor& visitor) {
  guard->accept(visitor);
  value->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState& state) {
  // The value is evaluated only when the guard is nonzero, so an expression that makes sense only
  // under its guard is not touched otherwise.
  return guard->evaluate(state) != 0 ? value->evaluate(state) : kLowestProgress;
}

std::vector<ObjectRef<Expression>> progressExpressions(const System& system) {
  std::vector<ObjectRef<Expression>> expressions;
  for (const ProgressMeasure& measure : system.getProgressMeasures()) {
    if (measure.guard) {
      expressions.emplace_back(new ProgressExpression(measure.guard, measure.value));
    } else {
      expressions.push_back(measure.value);
    }
  }
  return expressions;
}

ProgressVector ProgressVector::makeLowest(size_t count) {
  return ProgressVector{std::vector<int32_t>(count, kLowestProgress)};
}

void ProgressVector::evaluate(const std::vector<ObjectRef<Expression>>& expressions,
                              SymbolicState& state) {
  values.resize(expressions.size());
  for (size_t j = 0; j < expressions.size(); ++j) values[j] = expressions[j]->evaluate(state);
}

bool ProgressVector::greaterEqual(const ProgressVector& other) const {
  // Indexes other by this vector's length, so other needs at least as many components. {3, 5} and
  // {4, 1} give false in both directions.
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] < other.values[i]) return false;
  }
  return true;
}

bool ProgressVector::notEqual(const ProgressVector& other) const { return values != other.values; }
