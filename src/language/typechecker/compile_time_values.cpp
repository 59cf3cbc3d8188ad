/*
 * Gathers constant variables and by-value constant parameters during a system walk; until that
 * walk has run, contains() is false for every symbol.
 */
#include "language/typechecker/compile_time_values.h"

#include "language/type.h"

namespace QELT {

void CompileTimeComputableValues::visitVariable(variable_t& variable) {
  const type_t type = variable.uid.getType();
  if (!type.empty() && type.isConstant()) symbols.insert(variable.uid);
}

void CompileTimeComputableValues::visitInstance(instance_t& instance) {
  const frame_t& parameters = instance.parameters;
  if (parameters.empty()) return;
  for (uint32_t i = 0; i < parameters.getSize(); ++i) {
    const symbol_t& parameter = parameters[int32_t(i)];
    const type_t type = parameter.getType();
    // A const reference is left out whatever isConstant() says, so r in P(const int& r) is not
    // added.
    if (!type.empty() && !type.is(REF) && type.isConstant()) symbols.insert(parameter);
  }
}

bool CompileTimeComputableValues::contains(const symbol_t& symbol) const {
  return symbols.count(symbol) > 0;
}

}  // namespace QELT
