// Typing of the two forms that apply a declared structure to operands: indexing an array (the index
// against the array's size type, scalar sets included) and calling a user function (each argument
// against its parameter). The result type of a call is the one its builder gave it.
#include <algorithm>

#include "language/typechecker/type_checker.h"
#include "language/typechecker/type_predicates.h"

namespace QELT {

TypeChecker::Outcome TypeChecker::typeArrayAccess(const expression_t& expr) {
  const expression_t& array = expr[0];
  const expression_t& index = expr[1];
  const type_t arrayType = array.getType();
  if (!arrayType.is(ARRAY)) {
    reportError(array, "$Array_expected");
    return Outcome::failed();
  }
  const type_t element = arrayType.getSub();
  const type_t size = arrayType.getArraySize();
  const type_t indexType = index.getType();

  if (size.is(INT) && indexType.isIntegral()) return Outcome::typed(element);
  if (size.is(SCALAR) && indexType.is(SCALAR)) {
    if (isSameScalarType(size, indexType)) return Outcome::typed(element);
    reportError(index, "$Incompatible_type");
    return Outcome::failed();
  }
  // An index of the wrong kind is reported, but the access keeps its element type and the
  // enclosing expression is still typed.
  reportError(index, "$Incompatible_type");
  return Outcome::typed(element);
}

TypeChecker::Outcome TypeChecker::typeCall(const expression_t& expr) {
  const type_t calleeType = expr[0].getType().strip();
  if (calleeType.getKind() != FUNCTION) return Outcome::keep(true);
  // Parameter i (child i of the function type, after the return type) pairs with argument i. A call
  // with a wrong argument count was reported by its builder; only the pairs that exist are checked.
  const size_t pairs = std::min(calleeType.size(), expr.getSize());
  bool ok = true;
  for (size_t i = 1; i < pairs; ++i) {
    if (!checkParameterCompatible(*this, calleeType[uint32_t(i)], expr[uint32_t(i)])) ok = false;
  }
  return Outcome::keep(ok);
}

}  // namespace QELT
