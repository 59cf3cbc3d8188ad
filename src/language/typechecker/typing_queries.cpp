// Typing of the forms only queries contain: path quantifiers and temporal operators, the
// probability, expectation and simulation forms, sup and inf, MITL and scenario properties. Their
// type is FORMULA, which no guard, invariant, update or initialiser accepts, so a query form inside
// a model is refused by its caller. Nested path quantifiers pass here; the property check at the
// end of this file refuses them.
//
// The statistical forms report every faulty operand they meet before failing. Their children, as
// the builders lay them out:
//   PROBA_QUAL_*    run bound, bound value, path formula, probability
//   PROBA_QUANT_*   run bound, left operand of until (or true), bound value, path formula
//   PROBA_COMPARE   run bound, bound value, path code, path formula, then the same four again
//   PROBA_EXPECTED  run bound, bound value, number of runs, observed expression, min or max
//   SIMULATE        number of runs, run bound, bound value, recorded expressions...
//   SIMULATE_REACH  as SIMULATE, then the acceptance predicate and an integer constant
// A run bound is an integer constant (0 counts steps, 1 bounds time) or a clock. The values of
// these forms are read as the compiler evaluates them: a count of steps or runs as an integer, a
// bound on time or on a clock as a double, so anything else is refused here.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

bool isUnaryTemporal(kind_t kind) {
  return (kind >= EF && kind <= AG) || kind == AG_MULT || kind == EF_MULT ||
         kind == UNPRINTED_UNARY_66;
}

}  // namespace

TypeChecker::Outcome TypeChecker::typeTemporal(const expression_t& expr) {
  const kind_t kind = expr.getKind();
  // An MITL atom is a state predicate, held wherever its value is not 0. Like the path formula of
  // a probability it must be a condition: a bare double, clock or clock sum has no truth value.
  if (kind == MITL_ATOM && !checkPathFormula(expr[0])) return Outcome::failed();
  if (kind == SCENARIO || (kind >= MITL_FORMULA && kind <= MITL_ATOM)) {
    return Outcome::typed(FORMULA);
  }
  if (isUnaryTemporal(kind)) {
    return isFormula(expr[0]) ? Outcome::typed(FORMULA) : Outcome::noRule();
  }
  // Leads-to, until, weak until, A[] with A<>, scenario leads-to.
  return isFormula(expr[0]) && isFormula(expr[1]) ? Outcome::typed(FORMULA) : Outcome::noRule();
}

bool TypeChecker::checkRunBound(const expression_t& bound) {
  if (isIntegerConstant(bound) || isClock(bound)) return true;
  reportError(bound, "$Clock_expected");
  return false;
}

bool TypeChecker::checkComputable(const expression_t& value) {
  if (isCompileTimeComputable(value)) return true;
  reportError(value, "$Must_be_computable_at_compile_time");
  return false;
}

bool TypeChecker::checkBoundValue(const expression_t& bound, const expression_t& value) {
  if (!checkComputable(value)) return false;
  const bool steps = isIntegerConstant(bound) && bound.getValue() == 0;
  if (isIntegral(value) || (!steps && isNumber(value))) return true;
  reportError(value, steps ? "$Integer_expected" : "$Number_expected");
  return false;
}

bool TypeChecker::checkRunCount(const expression_t& count) {
  if (!checkComputable(count)) return false;
  if (isIntegral(count)) return true;
  reportError(count, "$Integer_expected");
  return false;
}

bool TypeChecker::checkPathFormula(const expression_t& formula) {
  if (isConstraint(formula)) return true;
  reportError(formula, "$Boolean_expected");
  return false;
}

TypeChecker::Outcome TypeChecker::typeProbability(const expression_t& expr) {
  const kind_t kind = expr.getKind();
  bool ok = true;
  switch (kind) {
    case PROBA_QUAL_BOX:
    case PROBA_QUAL_DIAMOND:
      ok = checkRunBound(expr[0]) && ok;
      ok = checkBoundValue(expr[0], expr[1]) && ok;
      ok = checkPathFormula(expr[2]) && ok;
      break;
    case PROBA_QUANT_BOX:
    case PROBA_QUANT_DIAMOND:
      ok = checkRunBound(expr[0]) && ok;
      if (kind == PROBA_QUANT_DIAMOND) ok = checkPathFormula(expr[1]) && ok;
      ok = checkBoundValue(expr[0], expr[2]) && ok;
      ok = checkPathFormula(expr[3]) && ok;
      break;
    default:  // PROBA_COMPARE
      ok = checkRunBound(expr[0]) && ok;
      ok = checkRunBound(expr[4]) && ok;
      ok = checkBoundValue(expr[0], expr[1]) && ok;
      ok = checkPathFormula(expr[3]) && ok;
      ok = checkBoundValue(expr[4], expr[5]) && ok;
      ok = checkPathFormula(expr[7]) && ok;
      break;
  }
  return ok ? Outcome::typed(FORMULA) : Outcome::failed();
}

TypeChecker::Outcome TypeChecker::typeExpectation(const expression_t& expr) {
  bool ok = checkRunBound(expr[0]);
  ok = checkBoundValue(expr[0], expr[1]) && ok;
  ok = checkRunCount(expr[2]) && ok;
  const expression_t& observed = expr[3];
  if (!isIntegral(observed) && !isClock(observed)) {
    reportError(observed, "$Integer_expected");
    return Outcome::failed();
  }
  return ok ? Outcome::typed(FORMULA) : Outcome::failed();
}

TypeChecker::Outcome TypeChecker::typeSimulation(const expression_t& expr) {
  const bool reach = expr.getKind() == SIMULATE_REACH;
  const size_t n = expr.getSize();

  if (!isIntegerConstant(expr[0])) {
    reportError(expr[0], "$Integer_expected");
    return Outcome::failed();
  }
  if (!checkRunBound(expr[1]) || !checkComputable(expr[2])) return Outcome::failed();
  if (!isIntegral(expr[2])) {
    reportError(expr[2], "$Integer_expected");
    return Outcome::failed();
  }

  size_t recordedEnd = n;
  if (reach) {
    const expression_t& number = expr[uint32_t(n - 1)];
    const expression_t& predicate = expr[uint32_t(n - 2)];
    if (!isIntegerConstant(number)) {
      reportError(number, "$Integer_expected");
      return Outcome::failed();
    }
    bool predicateOk = checkPathFormula(predicate);
    if (predicate.hasSideEffects()) {
      reportError(predicate, "$Property_must_be_side-effect_free");
      predicateOk = false;
    }
    if (!predicateOk) return Outcome::failed();
    recordedEnd = n - 2;
  }

  for (size_t i = 3; i < recordedEnd; ++i) {
    const expression_t& recorded = expr[uint32_t(i)];
    if (!isNumericValue(recorded)) {
      reportError(recorded, "$Integer_or_clock_expected");
      return Outcome::failed();
    }
    if (recorded.hasSideEffects()) {
      reportError(recorded, "$Property_must_be_side-effect_free");
      return Outcome::failed();
    }
  }
  return Outcome::typed(FORMULA);
}

TypeChecker::Outcome TypeChecker::typeSupInf(const expression_t& expr) {
  if (!checkPathFormula(expr[0])) return Outcome::failed();
  const expression_t& list = expr[1];
  if (list.getKind() != LIST) return Outcome::noRule();
  for (size_t i = 0; i < list.getSize(); ++i) {
    const expression_t& element = list[uint32_t(i)];
    if (isIntegral(element)) {
      if (element.hasSideEffects()) {
        reportError(element, "$Expression_must_be_side-effect_free");
        return Outcome::failed();
      }
    } else if (!isClock(element)) {
      reportError(element, "$Type_error");
      return Outcome::failed();
    }
  }
  return Outcome::typed(FORMULA);
}

// The rules that belong to a query as a whole, after its expression has been typed.

namespace {

// Query forms whose operands expression typing has already judged: the statistical forms, sup and
// inf, scenarios and MITL formulas.
bool isExemptFromNesting(kind_t kind) {
  return (kind >= PROBA_QUAL_BOX && kind <= SIMULATE_REACH) || kind == SUP_VAR || kind == INF_VAR ||
         kind == SCENARIO || kind == MITL_FORMULA;
}

// The children of a simulation that are observed expressions: from the fourth up to the
// predicate and its limit, which the form with a predicate has last.
bool isObservedBySimulation(const expression_t& parent, size_t child) {
  const kind_t kind = parent.getKind();
  if (kind != SIMULATE && kind != SIMULATE_REACH) return false;
  const size_t end = parent.getSize() - (kind == SIMULATE_REACH ? 2 : 0);
  return child >= 3 && child < end;
}

}  // namespace

void TypeChecker::reportMisplacedForeach(const expression_t& expr, bool observed) {
  if (expr.getKind() == FOREACH_DYNAMIC && !observed) {
    reportError(expr, "foreach can only be an observed expression of simulate");
    return;
  }
  for (size_t i = 0; i < expr.getSize(); ++i) {
    const expression_t& child = expr[uint32_t(i)];
    if (!child.empty()) reportMisplacedForeach(child, isObservedBySimulation(expr, i));
  }
}

void TypeChecker::checkProperty(expression_t property) {
  if (!checkEffectFreeExpression(property, "$Property_must_be_side-effect_free")) return;
  if (property.empty()) return;
  if (property.hasSideEffects()) reportError(property, "$Property_must_be_side-effect_free");
  if (!isFormula(property)) reportError(property, "$Property_must_be_a_valid_formula");
  reportMisplacedForeach(property, false);
  if (isExemptFromNesting(property.getKind())) return;
  // Only the operands of the top node are examined. A path quantifier anywhere inside an operand
  // makes that operand a FORMULA, which is not a constraint.
  for (size_t i = 0; i < property.getSize(); ++i) {
    const expression_t& operand = property[uint32_t(i)];
    if (!isConstraint(operand)) reportError(operand, "$Nesting_of_path_quantifiers_is_not_allowed");
  }
}

}  // namespace QELT
