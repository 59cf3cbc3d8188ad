// Typing of the binders that range a variable over its declared type: forall, exists and sum. A
// universally quantified clock constraint keeps the class of its body (a conjunction over the
// range); an existentially quantified one is a constraint (a disjunction over the range).
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

// The binder's type from its body's, or nothing when the body has the wrong class.
type_t binderType(kind_t binder, const expression_t& body) {
  switch (binder) {
    case FORALL:
      if (isIntegral(body)) return type_t::createPrimitive(BOOL);
      if (isInvariant(body)) return type_t::createPrimitive(INVARIANT);
      if (isInvariantWR(body)) return type_t::createPrimitive(INVARIANT_WR);
      if (isGuard(body)) return type_t::createPrimitive(GUARD);
      if (isConstraint(body)) return type_t::createPrimitive(CONSTRAINT);
      return type_t();
    case EXISTS:
      if (isIntegral(body)) return type_t::createPrimitive(BOOL);
      if (isConstraint(body)) return type_t::createPrimitive(CONSTRAINT);
      return type_t();
    default:  // SUM
      if (isIntegral(body)) return type_t::createPrimitive(INT);
      if (isNumericValue(body)) return type_t::createPrimitive(DOUBLE);
      return type_t();
  }
}

}  // namespace

TypeChecker::Outcome TypeChecker::typeBinder(const expression_t& expr) {
  const kind_t kind = expr.getKind();
  const expression_t& variable = expr[0];
  const expression_t& body = expr[1];

  // Errors in the bound variable's type are reported and do not stop the typing of the binder.
  const symbol_t bound = variable.getSymbol();
  if (!bound.empty()) checkDeclarationType(bound.getType());

  const type_t type = binderType(kind, body);
  if (type.empty()) reportError(body, kind == SUM ? "$Number_expected" : "$Boolean_expected");
  // A side effect is reported but leaves the binder well typed; the caller may refuse it again.
  if (hasSideEffectsHere(body)) reportError(body, "$Expression_must_be_side-effect_free");
  // Without a type the walk adds "$Type_error" at the binder.
  return type.empty() ? Outcome::noRule() : Outcome::typed(type);
}

}  // namespace QELT
