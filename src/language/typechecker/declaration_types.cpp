// The declared-type checks and the shared predicates over values: whether an expression is
// computable before the model runs, whether an lvalue designates one fixed variable, and the
// warning for a value computed for nothing.
#include <set>

#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

void TypeChecker::checkDeclarationType(const type_t& type) { checkType(type, false, false); }

namespace {

bool isReferenceable(const type_t& type) {
  return type.isIntegral() || type.is(ARRAY) || type.is(RECORD) || type.is(CHANNEL) ||
         type.is(CLOCK) || type.is(SCALAR) || type.is(DOUBLE);
}

}  // namespace

void TypeChecker::checkType(const type_t& type, bool inConstOrMeta, bool inStruct) {
  // A malformed wrapper without the type it qualifies has nothing further to check.
  const bool hasChild = !type.empty() && type.size() > 0;
  switch (type.getKind()) {
    case CONSTANT:
    case META:
      if (hasChild) checkType(type[0], true, inStruct);
      return;
    case ARRAY: {
      const type_t size = type.getArraySize();
      if (!size.is(RANGE)) {
        reportErrorAtType(system, type, "$Invalid_array_size");
      } else {
        checkDeclarationType(size);
      }
      checkType(type[0], inConstOrMeta, inStruct);
      return;
    }
    case INT:
    case BOOL: return;
    case DOUBLE:
      if (inStruct)
        reportErrorAtType(system, type, "$This_type_cannot_be_declared_inside_a_struct");
      return;
    case RANGE: {
      if (!type.is(INT) && !type.is(SCALAR)) {
        reportErrorAtType(system, type, "$Range_over_this_type_not_allowed");
      }
      const auto bounds = type.getRange();
      for (const expression_t& bound : {bounds.first, bounds.second}) {
        if (bound.empty() || !checkExpression(bound)) continue;
        if (!isInteger(bound)) reportError(bound, "$Integer_expected");
        if (!isCompileTimeComputable(bound))
          reportError(bound, "$Must_be_computable_at_compile_time");
      }
      return;
    }
    case LABEL:
    case REF:
    case URGENT:
    case COMMITTED:
    case BROADCAST: break;
    case RECORD:
      for (size_t i = 0; i < type.size(); ++i) checkType(type.getSub(i), true, true);
      return;
    default:
      if (inConstOrMeta) {
        reportErrorAtType(system, type, "$This_type_cannot_be_declared_const_or_meta");
      }
      return;
  }

  // The wrappers: each may qualify only some types, and the qualified type is checked in turn.
  const kind_t kind = type.getKind();
  if (kind == REF && !isReferenceable(type)) {
    reportErrorAtType(system, type, "$Reference_to_this_type_not_allowed");
  } else if (kind == URGENT && !type.is(LOCATION) && !type.is(CHANNEL)) {
    reportErrorAtType(system, type, "$Prefix_urgent_only_allowed_for_locations_and_channels");
  } else if (kind == COMMITTED && !type.is(LOCATION)) {
    reportErrorAtType(system, type, "$Prefix_committed_only_allowed_for_locations");
  } else if (kind == BROADCAST && !type.is(CHANNEL)) {
    reportErrorAtType(system, type, "$Prefix_broadcast_only_allowed_for_channels");
  }
  if (hasChild) checkType(type[0], inConstOrMeta, inStruct);
}

bool TypeChecker::isCompileTimeComputable(const expression_t& expr) const {
  std::set<symbol_t> reads;
  expr.collectPossibleReads(reads, true);
  for (const symbol_t& symbol : reads) {
    // The empty symbol marks a random draw.
    if (symbol.empty()) return false;
    if (!symbol.getType().is(FUNCTION) && !compileTimeComputableValues.contains(symbol)) {
      return false;
    }
  }
  return true;
}

bool TypeChecker::isUniqueReference(const expression_t& expr) const {
  if (expr.empty()) return false;
  const kind_t kind = expr.getKind();
  if (kind == DOT || isLvalueUpdate(kind)) return expr.getSize() > 0 && isUniqueReference(expr[0]);
  switch (kind) {
    case IDENTIFIER: return true;
    case ARRAY:
      // An element at an index that changes while the model runs is not one fixed variable.
      return expr.getSize() == 2 && isUniqueReference(expr[0]) && isCompileTimeComputable(expr[1]);
    case COMMA: return expr.getSize() == 2 && isUniqueReference(expr[1]);
    default: return false;
  }
}

bool TypeChecker::mayHaveSideEffects(const expression_t& expr) const {
  if (!expr.empty() && expr.getKind() == COMMA) {
    const auto known = commaEffects.find(expr);
    if (known != commaEffects.end()) return known->second;
  }
  return expr.hasSideEffects();
}

void TypeChecker::checkIgnoredValue(const expression_t& expr) {
  if (!mayHaveSideEffects(expr)) {
    reportWarning(expr, "$Expression_does_not_have_any_effect");
  } else if (expr.getKind() == COMMA && expr.getSize() == 2 && !expr[1].hasSideEffects()) {
    reportWarning(expr[1], "$Expression_does_not_have_any_effect");
  }
}

}  // namespace QELT
