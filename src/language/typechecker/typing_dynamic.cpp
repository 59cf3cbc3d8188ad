// Typing of the expressions that refer to dynamic templates: spawn, exit and numof, the binders
// over the live instances of a dynamic template and the member access of such an instance. Unlike
// every other rule spawn, exit, numof and member access record plain sentences rather than message
// keys, and none of these rules changes the type the builder gave the node.
#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

namespace {

std::string templateName(const expression_t& name) {
  const symbol_t symbol = name.getSymbol();
  return symbol.empty() ? std::string() : symbol.getName();
}

}  // namespace

TypeChecker::Outcome TypeChecker::typeSpawn(const expression_t& expr) {
  // A spawn never counts as well typed, with or without a record, so its callers add no check of
  // their own: it may stand as an update or a statement without further messages. A place that
  // refuses side effects refuses it all the same (checkEffectFreeExpression).
  const template_t* dynamic = system->getDynamicTemplate(templateName(expr[0]));
  if (dynamic == nullptr) {
    reportError(expr, "It appears your trying to spawning a non-dynamic template");
    return Outcome::keep(false);
  }
  const size_t arguments = expr.getSize() - 1;
  const size_t parameters = dynamic->parameters.empty() ? 0 : dynamic->parameters.getSize();
  if (parameters != arguments) reportError(expr, "Wrong number of arguments");
  if (parameters == 0) {
    if (!dynamic->isDefined) reportError(expr, "Template is only declared - not defined");
    return Outcome::keep(false);
  }
  // Only the first argument is checked against its parameter, and only when it was written.
  if (arguments > 0) checkParameterCompatible(*this, dynamic->parameters[0].getType(), expr[1]);
  return Outcome::keep(false);
}

TypeChecker::Outcome TypeChecker::typeExit(const expression_t& expr) {
  // Outside every template (a global function body, the system-wide before and after updates) no
  // dynamic template is being visited, so exit is refused there as well.
  if (currentTemplate == nullptr || !currentTemplate->isDynamic()) {
    reportError(expr, "Exit can only be used in templates declared as dynamic");
    return Outcome::failed();
  }
  return Outcome::keep(true);
}

TypeChecker::Outcome TypeChecker::typeNumOf(const expression_t& expr) {
  if (system->getDynamicTemplate(templateName(expr[0])) == nullptr) {
    reportError(expr, "Not a dynamic template");
    return Outcome::failed();
  }
  return Outcome::keep(true);
}

TypeChecker::Outcome TypeChecker::typeDynamicBinder(const expression_t& expr) {
  // The body is compiled once and run for every live instance, so it must be what the binder
  // combines: a condition for forall and exists, a number for sum and for the per-instance values
  // of foreach.
  const expression_t& body = expr[2];
  switch (expr.getKind()) {
    case FORALL_DYNAMIC:
    case EXISTS_DYNAMIC:
      if (isConstraint(body)) return Outcome::keep(true);
      reportError(body, "$Boolean_expected");
      return Outcome::failed();
    case SUM_DYNAMIC:
      if (isNumericValue(body)) return Outcome::keep(true);
      reportError(body, "$Number_expected");
      return Outcome::failed();
    default:  // FOREACH_DYNAMIC
      if (isNumericValue(body)) return Outcome::keep(true);
      reportError(body, "$Integer_or_clock_expected");
      return Outcome::failed();
  }
}

TypeChecker::Outcome TypeChecker::typeDynamicMember(const expression_t& expr) {
  // The access reads one cell of the instance: a member that is no single value (an array, a
  // record, a function, a channel) cannot be read, subscripted or called through it.
  if (isNumericValue(expr) || expr.getType().is(SCALAR)) return Outcome::keep(true);
  reportError(expr,
              "Only members of integer, Boolean, double or clock type can be read from a "
              "dynamic instance");
  return Outcome::failed();
}

}  // namespace QELT
