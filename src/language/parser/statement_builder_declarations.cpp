// Declarations: array and record types, type names, variables and their initialisers, parameters
// and the begin and end of function declarations.

#include <boost/format.hpp>

#include "language/exceptions.h"
#include "language/parser/statement_builder.h"

namespace QELT {

namespace {

bool isIntegerLike(const type_t& t) { return t.isIntegral(); }
bool isClock(const type_t& t) { return t.is(CLOCK); }
bool isDouble(const type_t& t) { return t.is(DOUBLE); }

// Whether the type is of one value kind throughout: arrays (not indexed by a scalar set) of it,
// records all of whose fields are of it, or a plain type passing the test.
bool ofValueKind(const type_t& type, bool (*test)(const type_t&)) {
  if (type.empty()) return false;
  const type_t t = type.strip();
  if (t.getKind() == ARRAY) {
    return !t.getArraySize().is(SCALAR) && ofValueKind(t.getSub(), test);
  }
  if (t.getKind() == RECORD) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (!ofValueKind(t[uint32_t(i)], test)) return false;
    }
    return true;
  }
  return test(t);
}

bool admitsInitialiser(const type_t& t) {
  return ofValueKind(t, isIntegerLike) || ofValueKind(t, isClock) || ofValueKind(t, isDouble);
}

// A const prefix on the type, behind type names, on array elements, range bases or record fields.
bool requiresInitialiser(const type_t& t) {
  if (t.empty()) return false;
  if (t.getKind() == CONSTANT) return true;
  if (t.getKind() == RECORD) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (requiresInitialiser(t[uint32_t(i)])) return true;
    }
    return false;
  }
  if (t.size() == 0) return false;
  return requiresInitialiser(t[0]);
}

}  // namespace

void StatementBuilder::collectDependencies(std::set<symbol_t>& symbols, const expression_t& expr) {
  QELT::collectDependencies(symbols, expr);
}

void StatementBuilder::collectTypeDependencies(std::set<symbol_t>& symbols, const type_t& type) {
  if (type.empty()) return;
  if (type.getKind() == RANGE) {
    const auto [lower, upper] = type.getRange();
    collectDependencies(symbols, lower);
    collectDependencies(symbols, upper);
    collectTypeDependencies(symbols, type[0]);
    return;
  }
  for (size_t i = 0; i < type.size(); ++i) collectTypeDependencies(symbols, type[uint32_t(i)]);
}

void StatementBuilder::typeArrayOfSize(uint64_t n) {
  // The index type int[0, size - 1] is built through the virtual operations, so that a derived
  // builder's overrides take part.
  const expression_t size = at(1);
  QELT::popExpressions(exprStack, 1);
  exprNar(0);
  exprStack.push_back(size);
  exprNar(1);
  exprBinary(MINUS);
  typeBoundedInt(PREFIX_NONE);
  typeArrayOfType(uint32_t(n + 1));
}

void StatementBuilder::typeArrayOfType(uint32_t n) {
  const type_t index = popType();
  type_t& element = typeStack[typeStack.size() - n];
  element = type_t::createArray(element, index, position);
  if (currentTemplate != nullptr) collectTypeDependencies(currentTemplate->restricted, index);
  if (!index.is(SCALAR) && !(index.is(RANGE) && index.is(INT))) {
    handleError("$Array_must_be_defined_over_an_integer_range_or_a_scalar_set");
  }
}

void StatementBuilder::structField(const char* name) {
  const type_t t = popType();
  if (t.is(CONSTANT)) handleError("$Constant_fields_not_allowed_in_struct");
  fieldTypes.push_back(t);
  fieldNames.push_back(name);
  const type_t base = t.stripArray();
  if (!base.is(RECORD) && !base.is(SCALAR) && !base.isIntegral()) {
    handleError("$Invalid_type_in_structure");
  }
}

void StatementBuilder::typeStruct(TypePrefix prefix, uint32_t fields) {
  const size_t first = fieldTypes.size() - fields;
  const std::vector<type_t> types(fieldTypes.begin() + first, fieldTypes.end());
  const std::vector<std::string> names(fieldNames.begin() + first, fieldNames.end());
  fieldTypes.resize(first);
  fieldNames.resize(first);
  typeStack.push_back(applyPrefix(prefix, type_t::createRecord(types, names, position)));
}

void StatementBuilder::declTypeDef(const char* name) {
  const bool known = innermost().getIndexOf(name) != -1;
  const type_t t = type_t::createTypeDef(name, popType(), position);
  if (known) throw TypeException(boost::format("$Duplicate_definition_of %1%") % name);
  innermost().addSymbol(name, t, nullptr);
}

void StatementBuilder::declVar(const char* name, bool hasInitialiser) {
  expression_t init;
  if (hasInitialiser) {
    init = at(1);
    QELT::popExpressions(exprStack, 1);
  }
  const type_t t = popType();
  if (hasInitialiser && !admitsInitialiser(t)) {
    handleError("$Cannot_have_initialiser");
  } else if (!hasInitialiser && requiresInitialiser(t)) {
    handleError("$Constants_must_have_an_initialiser");
  }
  if (currentFun != nullptr && !admitsInitialiser(t))
    handleError("$Type_is_not_allowed_in_functions");
  addVariable(t, name, init);
}

void StatementBuilder::declFieldInit(const char* name) {
  expression_t& e = at(1);
  e.setType(type_t::createLabel(e.getType(), name, position));
}

void StatementBuilder::declInitialieserList(uint32_t n) {
  std::vector<expression_t> elements(exprStack.end() - n, exprStack.end());
  QELT::popExpressions(exprStack, n);
  std::vector<type_t> types;
  std::vector<std::string> names;
  for (expression_t& e : elements) {
    const type_t labelled = e.getType();
    // After a syntax error inside an element, recovery can leave a part of that element on the
    // stack without its field label: it counts as unnamed, so that building goes on to report
    // what follows (the model is refused for the syntax error anyway).
    if (labelled.getKind() != LABEL) {
      names.emplace_back();
      types.push_back(labelled);
      continue;
    }
    names.push_back(labelled.getLabel(0));
    types.push_back(labelled[0]);
    e.setType(labelled[0]);
  }
  const type_t record = type_t::createRecord(types, names, position);
  pushResult(expression_t::createNary(LIST, elements, position, record));
}

void StatementBuilder::declParameter(const char* name, bool isReference) {
  type_t t = popType();
  if (isReference) t = type_t::createPrefix(t, REF);
  params.addSymbol(name, t, nullptr);
}

void StatementBuilder::declFuncBegin(const char* name) {
  const type_t returnType = popType();
  std::vector<type_t> types;
  std::vector<std::string> names;
  for (uint32_t i = 0; i < params.getSize(); ++i) {
    types.push_back(params[int32_t(i)].getType());
    names.push_back(params[int32_t(i)].getName());
  }
  const type_t functionType = type_t::createFunction(returnType, types, names, position);
  if (!addFunction(functionType, name)) {
    handleError((boost::format("$Duplicate_definition_of %1%") % name).str());
  }
  frame_t scope = openScope();
  functionScopeDepth = frames.size();
  params.moveTo(scope);
  currentFun->body = std::make_unique<BlockStatement>(scope);
  body = currentFun->body.get();
}

void StatementBuilder::declFuncEnd() {
  if (currentFun == nullptr) return;
  // Blocks and iterations an incomplete body left open are discarded together with their scopes.
  nestedBlocks.clear();
  openIterations.clear();
  while (frames.size() > functionScopeDepth) popFrame();
  const type_t returnType = currentFun->uid.getType()[0];
  if (!returnType.is(VOID_TYPE) && !body->returns()) handleError("$Return_statement_expected");
  popFrame();
  body = nullptr;
  currentFun = nullptr;
}

}  // namespace QELT
