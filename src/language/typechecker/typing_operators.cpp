// Typing of arithmetic, logical and comparison operators, rates, floating-point functions and the
// conditional. These rules decide where the integer, floating-point and clock worlds meet, and into
// which constraint class (invariant, guard, constraint, formula) a comparison or a combination of
// comparisons falls; the invariant, guard and property checks judge an expression only by that
// class.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

using Test = bool (*)(const expression_t&);

bool isCost(const expression_t& e) { return e.getType().is(COST); }
bool isRate(const expression_t& e) { return e.getType().is(RATE); }
bool isIntegralOrReal(const expression_t& e) { return isIntegral(e) || isDoubleValue(e); }

bool both(const expression_t& l, const expression_t& r, Test t) { return t(l) && t(r); }

// (p, q): the left operand passes p and the right one q.
bool ordered(const expression_t& l, const expression_t& r, Test p, Test q) { return p(l) && q(r); }

// (p, q) or (q, p).
bool eitherWay(const expression_t& l, const expression_t& r, Test p, Test q) {
  return ordered(l, r, p, q) || ordered(l, r, q, p);
}

// A clock or a clock difference compared with an int, on either side.
bool clockOrDiffWithInt(const expression_t& l, const expression_t& r) {
  return eitherWay(l, r, isClock, isInteger) || eitherWay(l, r, isDiff, isInteger);
}

}  // namespace

TypeChecker::Outcome TypeChecker::typeArithmetic(const expression_t& expr) {
  const kind_t kind = expr.getKind();
  const expression_t& l = expr[0];
  if (kind == UNARY_MINUS) {
    if (isIntegral(l)) return Outcome::typed(INT);
    if (isNumericValue(l)) return Outcome::typed(DOUBLE);
    return Outcome::noRule();
  }
  if (kind == RATE) {
    return isCost(l) || isClock(l) ? Outcome::typed(RATE) : Outcome::noRule();
  }
  const expression_t& r = expr[1];
  if (kind == FRACTION) {
    return both(l, r, isIntegral) ? Outcome::typed(FRACTION) : Outcome::noRule();
  }
  if (both(l, r, isIntegral)) return Outcome::typed(INT);
  switch (kind) {
    case PLUS:
      if (eitherWay(l, r, isInteger, isClock)) return Outcome::typed(CLOCK);
      if (eitherWay(l, r, isDiff, isInteger)) return Outcome::typed(DIFF);
      break;
    case MINUS:
      if (ordered(l, r, isClock, isInteger)) return Outcome::typed(CLOCK);
      if (eitherWay(l, r, isDiff, isInteger) || both(l, r, isClock)) return Outcome::typed(DIFF);
      break;
    case MULT:
    case DIV:
    case MIN:
    case MAX: break;
    default:
      // The remainder and the bit operators are defined on integral operands only.
      return Outcome::noRule();
  }
  return both(l, r, isNumericValue) ? Outcome::typed(DOUBLE) : Outcome::noRule();
}

TypeChecker::Outcome TypeChecker::typeLogic(const expression_t& expr) {
  const expression_t& l = expr[0];
  switch (expr.getKind()) {
    case NOT:
      if (isIntegral(l)) return Outcome::typed(BOOL);
      if (isConstraint(l)) return Outcome::typed(CONSTRAINT);
      return Outcome::noRule();
    case XOR: return both(l, expr[1], isIntegral) ? Outcome::typed(BOOL) : Outcome::noRule();
    case AND: {
      // The first class, from boolean to formula, that holds for both operands.
      const expression_t& r = expr[1];
      if (both(l, r, isIntegral)) return Outcome::typed(BOOL);
      if (both(l, r, isInvariant)) return Outcome::typed(INVARIANT);
      if (both(l, r, isInvariantWR)) return Outcome::typed(INVARIANT_WR);
      if (both(l, r, isGuard)) return Outcome::typed(GUARD);
      if (both(l, r, isConstraint)) return Outcome::typed(CONSTRAINT);
      if (both(l, r, isFormula)) return Outcome::typed(FORMULA);
      return Outcome::noRule();
    }
    default: {
      // A disjunction keeps a class below constraint only when one side is a plain boolean.
      const expression_t& r = expr[1];
      if (both(l, r, isIntegral)) return Outcome::typed(BOOL);
      if (eitherWay(l, r, isIntegral, isInvariant)) return Outcome::typed(INVARIANT);
      if (eitherWay(l, r, isIntegral, isInvariantWR)) return Outcome::typed(INVARIANT_WR);
      if (eitherWay(l, r, isIntegral, isGuard)) return Outcome::typed(GUARD);
      if (both(l, r, isConstraint)) return Outcome::typed(CONSTRAINT);
      return Outcome::noRule();
    }
  }
}

TypeChecker::Outcome TypeChecker::typeComparison(const expression_t& expr) {
  const expression_t& l = expr[0];
  const expression_t& r = expr[1];
  switch (expr.getKind()) {
    case LT:
    case LE:
      // Upper bounds may be doubles.
      if (both(l, r, isIntegral)) return Outcome::typed(BOOL);
      if (both(l, r, isClock) || eitherWay(l, r, isClock, isNumber) ||
          eitherWay(l, r, isDiff, isNumber)) {
        return Outcome::typed(INVARIANT);
      }
      break;
    case GE:
    case GT:
      if (both(l, r, isIntegral)) return Outcome::typed(BOOL);
      if (both(l, r, isClock) || clockOrDiffWithInt(l, r)) return Outcome::typed(INVARIANT);
      break;
    case EQ:
      if (both(l, r, isClock) || clockOrDiffWithInt(l, r)) return Outcome::typed(GUARD);
      if (areEqCompatible(*this, l.getType(), r.getType())) return Outcome::typed(BOOL);
      if (eitherWay(l, r, isRate, isIntegralOrReal)) return Outcome::typed(INVARIANT_WR);
      break;
    default:  // NEQ
      // Two clocks differ where their difference is not 0, a constraint as x - y != 0 is. Two
      // clock differences are compared as values: a constraint keeps one clock on each side.
      if (both(l, r, isClock) || clockOrDiffWithInt(l, r)) return Outcome::typed(CONSTRAINT);
      if (areEqCompatible(*this, l.getType(), r.getType())) return Outcome::typed(BOOL);
      break;
  }
  return both(l, r, isNumericValue) ? Outcome::typed(BOOL) : Outcome::noRule();
}

TypeChecker::Outcome TypeChecker::typeMathFunction(const expression_t& expr) {
  if (expr.getKind() == POW) {
    // The exponent is examined first, so with two bad operands only the exponent is reported.
    for (uint32_t i : {1u, 0u}) {
      if (!isNumericValue(expr[i])) {
        reportError(expr[i], "$Number_expected");
        return Outcome::failed();
      }
    }
    return Outcome::typed(DOUBLE);
  }
  if (!isNumericValue(expr[0])) {
    reportError(expr[0], "$Number_expected");
    return Outcome::failed();
  }
  return Outcome::typed(DOUBLE);
}

TypeChecker::Outcome TypeChecker::typeInlineIf(const expression_t& expr) {
  if (!isIntegral(expr[0])) {
    reportError(expr, "$First_argument_of_inline_if_must_be_an_integer");
    return Outcome::failed();
  }
  const expression_t& a = expr[1];
  const expression_t& b = expr[2];
  if (!both(a, b, isIntegral) && !areEquivalent(*this, a.getType(), b.getType())) {
    reportError(expr, "$Incompatible_arguments_to_inline_if");
    return Outcome::failed();
  }
  return Outcome::typed(a.getType());
}

}  // namespace QELT
