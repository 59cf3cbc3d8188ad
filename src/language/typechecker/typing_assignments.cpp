// Typing of the expressions that change variables (assignments, increments) and of the comma that
// sequences updates. Whether such an expression may stand where it stands is the caller's rule.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

bool isCostOrInt(const expression_t& e) { return isInteger(e) || e.getType().is(COST); }

bool isAssignableOrVoid(const expression_t& e) { return isAssignable(e.getType()) || isVoid(e); }

}  // namespace

TypeChecker::Outcome TypeChecker::typeAssignment(const expression_t& expr) {
  const expression_t& l = expr[0];
  const expression_t& r = expr[1];
  const kind_t kind = expr.getKind();

  if (kind == ASSIGN) {
    // The type test comes first: an expression wrong both ways reports only the types.
    if (!areAssignmentCompatible(*this, l.getType(), r.getType(), false)) {
      reportError(expr, "$Incompatible_types");
      return Outcome::failed();
    }
    if (!isModifiableLValue(*this, l)) {
      reportError(l, "$Left_hand_side_value_expected");
      return Outcome::failed();
    }
    return Outcome::typed(l.getType());
  }

  if (kind == ASSPLUS) {
    // += also adds to cost variables. It reports at most one of its two faults and stays typed.
    if (isCostOrInt(l) && isIntegral(r)) {
      if (!isModifiableLValue(*this, l)) reportError(l, "$Left_hand_side_value_expected");
    } else {
      reportError(expr, "$Increment_operator_can_only_be_used_for_integers_and_cost_variables");
    }
    return Outcome::typed(l.getType());
  }

  if (!isIntegral(l) || !isIntegral(r)) {
    reportError(expr, "$Non-integer_types_must_use_regular_assignment_operator");
    return Outcome::failed();
  }
  if (!isModifiableLValue(*this, l)) {
    reportError(l, "$Left_hand_side_value_expected");
    return Outcome::failed();
  }
  return Outcome::typed(l.getType());
}

TypeChecker::Outcome TypeChecker::typeIncrement(const expression_t& expr) {
  const expression_t& operand = expr[0];
  if (!isModifiableLValue(*this, operand)) {
    reportError(operand, "$Left_hand_side_value_expected");
    return Outcome::failed();
  }
  if (!isInteger(operand)) {
    reportError(expr, "$Integer_expected");
    return Outcome::failed();
  }
  return Outcome::typed(INT);
}

TypeChecker::Outcome TypeChecker::typeComma(const expression_t& expr) {
  for (uint32_t i : {0u, 1u}) {
    if (!isAssignableOrVoid(expr[i])) {
      reportError(expr[i], "$Incompatible_type_for_comma_expression");
      return Outcome::failed();
    }
  }
  // Every element but the last is evaluated only for its effect; the last is the caller's to judge.
  checkIgnoredValue(expr[0]);
  commaEffects[expr] = mayHaveSideEffects(expr[0]) || expr[1].hasSideEffects();
  return Outcome::typed(expr[1].getType());
}

}  // namespace QELT
