// The type operations: basic types with their prefixes, bounded integers, type names and scalar
// sets. Array and record types and type declarations belong to the statement builder.

#include <boost/format.hpp>
#include <set>
#include <string>

#include "language/declarations.h"
#include "language/exceptions.h"
#include "language/parser/expression_builder.h"

namespace QELT {

namespace {

// Symbols whose user data is a variable record: everything with a record that is not a function,
// template, instance, process, location, branchpoint, type name or instance line.
bool namesVariable(const symbol_t& symbol) {
  if (symbol.empty() || symbol.getData() == nullptr) return false;
  switch (symbol.getType().strip().getKind()) {
    case FUNCTION:
    case INSTANCE:
    case LSC_INSTANCE:
    case PROCESS:
    case PROCESS_SET:
    case LOCATION:
    case BRANCHPOINT:
    case TYPEDEF:
    case INSTANCE_LINE: return false;
    default: return true;
  }
}

}  // namespace

void collectDependencies(std::set<symbol_t>& symbols, const expression_t& expr) {
  std::set<symbol_t> work;
  expr.collectPossibleReads(work);
  while (!work.empty()) {
    const symbol_t s = *work.begin();
    work.erase(work.begin());
    if (!symbols.insert(s).second) continue;
    if (namesVariable(s)) {
      static_cast<const variable_t*>(s.getData())->init.collectPossibleReads(work);
    }
  }
}

void ExpressionBuilder::typeDuplicate() { typeStack.push_back(typeStack.back()); }

void ExpressionBuilder::typePop() { popType(); }

void ExpressionBuilder::typeBool(TypePrefix prefix) {
  typeStack.push_back(applyPrefix(prefix, type_t::createPrimitive(BOOL, position)));
}

void ExpressionBuilder::typeInt(TypePrefix prefix) {
  type_t t = type_t::createPrimitive(INT, position);
  // A plain const int is unbounded; every other int gets the default range.
  if (prefix != PREFIX_CONST) {
    t = type_t::createRange(t, makeConstant(-kDefaultIntBound), makeConstant(kDefaultIntBound),
                            position);
  }
  typeStack.push_back(applyPrefix(prefix, t));
}

void ExpressionBuilder::typeDouble(TypePrefix prefix) {
  typeStack.push_back(applyPrefix(prefix, type_t::createPrimitive(DOUBLE, position)));
}

void ExpressionBuilder::typeChannel(TypePrefix prefix) {
  typeStack.push_back(applyPrefix(prefix, type_t::createPrimitive(CHANNEL, position)));
}

void ExpressionBuilder::typeBoundedInt(TypePrefix prefix) {
  const type_t t =
      type_t::createRange(type_t::createPrimitive(INT, position), at(2), at(1), position);
  QELT::popExpressions(exprStack, 2);
  typeStack.push_back(applyPrefix(prefix, t));
}

void ExpressionBuilder::typeClock() {
  typeStack.push_back(type_t::createPrimitive(CLOCK, position));
}

void ExpressionBuilder::typeVoid() {
  typeStack.push_back(type_t::createPrimitive(VOID_TYPE, position));
}

void ExpressionBuilder::typeName(TypePrefix prefix, const char* name) {
  symbol_t symbol;
  if (!resolve(name, symbol) || symbol.getType().getKind() != TYPEDEF) {
    typeStack.push_back(type_t::createPrimitive(VOID_TYPE));
    throw TypeException("$Identifier_is_undeclared_or_not_a_type_name");
  }
  const type_t labelled = type_t::createLabel(symbol.getType()[0], symbol.getName(), position);
  if (labelled.getDepth() > kMaxTypeDepth) {
    // Type names defined through each other: each level wraps the one below.
    typeStack.push_back(type_t::createPrimitive(VOID_TYPE));
    throw TypeException("Type nested more than " + std::to_string(kMaxTypeDepth) + " levels deep");
  }
  typeStack.push_back(applyPrefix(prefix, labelled));
}

void ExpressionBuilder::typeScalar(TypePrefix prefix) {
  // The upper bound is size - 1, built through the virtual operations and never folded.
  exprNar(1);
  exprBinary(MINUS);
  const expression_t upper = at(1);
  QELT::popExpressions(exprStack, 1);

  type_t t = type_t::createRange(type_t::createPrimitive(SCALAR, position), makeConstant(0), upper,
                                 position);
  t = applyPrefix(prefix, t);
  t = type_t::createLabel(t, "#scalarset" + std::to_string(scalarCount++), position);
  if (currentTemplate != nullptr) {
    // Member access through a process renames this label after the process.
    t = type_t::createLabel(t, currentTemplate->uid.getName() + "::", position);
    collectDependencies(currentTemplate->restricted, upper);
  }
  typeStack.push_back(t);
}

}  // namespace QELT
