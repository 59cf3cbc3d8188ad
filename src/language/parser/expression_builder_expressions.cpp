// Ordinary model expressions: literals, names, operators, calls, member access and the integer
// quantifiers. Nodes carry the current position range and no type unless a rule below gives one;
// the type checker types the finished tree.

#include <boost/format.hpp>

#include "language/exceptions.h"
#include "language/instance.h"
#include "language/parser/expression_builder.h"

namespace QELT {

namespace {

// The text of an expression in member-access messages.
std::string textOf(const expression_t& e) { return e.toString(true); }

}  // namespace

// Also serves as the placeholder that exprId and dotOnDynamicVariable push before throwing. Like
// the other literals it is a leaf, so it goes onto the stack without the depth check in
// pushResult.
void ExpressionBuilder::exprFalse() {
  expression_t e = expression_t::createConstant(0, position);
  e.setType(type_t::createPrimitive(BOOL));
  exprStack.push_back(e);
}

void ExpressionBuilder::exprTrue() {
  expression_t e = expression_t::createConstant(1, position);
  e.setType(type_t::createPrimitive(BOOL));
  exprStack.push_back(e);
}

void ExpressionBuilder::exprNar(int32_t value) {
  exprStack.push_back(expression_t::createConstant(value, position));
}

void ExpressionBuilder::exprDouble(double value) {
  expression_t e = expression_t::createDouble(value, position);
  e.setType(type_t::createPrimitive(DOUBLE));
  exprStack.push_back(e);
}

void ExpressionBuilder::exprId(const char* name) {
  symbol_t symbol;
  if (!resolve(name, symbol)) {
    // The placeholder keeps the stack as deep as a found name would.
    exprFalse();
    throw TypeException(boost::format("$Unknown_identifier: %1%") % name);
  }
  exprStack.push_back(expression_t::createIdentifier(symbol, position));
}

void ExpressionBuilder::exprDeadlock() {
  exprStack.push_back(expression_t::createDeadlock(position));
}

void ExpressionBuilder::exprUnary(kind_t kind) {
  // Unary plus creates no node; the operand stays on the stack as it is.
  if (kind == PLUS) return;
  // The caller may pass the kind of binary subtraction for a sign, so -x becomes UNARY_MINUS over
  // x.
  if (kind == MINUS) kind = UNARY_MINUS;
  replaceTop(1, expression_t::createUnary(kind, at(1), position));
}

void ExpressionBuilder::exprBinary(kind_t kind) {
  // The left operand was pushed first and lies deeper: for a - b, at(2) is a and at(1) is b. Both
  // are read into the new node before replaceTop pops them.
  replaceTop(2, expression_t::createBinary(kind, at(2), at(1), position));
}

void ExpressionBuilder::exprNary(kind_t kind, uint32_t n) {
  // Copies the top n entries from deepest to topmost, which keeps the children in source order.
  // The stack must hold at least n entries.
  std::vector<expression_t> children(exprStack.end() - n, exprStack.end());
  replaceTop(n, expression_t::createNary(kind, children, position));
}

void ExpressionBuilder::exprTernary(kind_t kind, bool twoOperands) {
  if (twoOperands) {
    // The constant 1 fills the first slot and never enters the stack, so only two entries are
    // popped: with a and b on the stack the node is kind(1, a, b).
    replaceTop(2, expression_t::createTernary(kind, makeConstant(1), at(2), at(1), position));
  } else {
    replaceTop(3, expression_t::createTernary(kind, at(3), at(2), at(1), position));
  }
}

void ExpressionBuilder::exprInlineIf() {
  // For c ? a : b the stack holds c, a, b, so at(2) is a and the node takes the type of the first
  // branch.
  replaceTop(
      3, expression_t::createTernary(INLINE_IF, at(3), at(2), at(1), position, at(2).getType()));
}

void ExpressionBuilder::exprComma() {
  // A comma expression yields its right operand, hence the type of at(1).
  replaceTop(2, expression_t::createBinary(COMMA, at(2), at(1), position, at(1).getType()));
}

void ExpressionBuilder::exprAssignment(kind_t kind) {
  // An assignment has the type of its target, the deeper operand.
  replaceTop(2, expression_t::createBinary(kind, at(2), at(1), position, at(2).getType()));
}

void ExpressionBuilder::exprPreIncrement() {
  replaceTop(1, expression_t::createUnary(PRE_INCREMENT, at(1), position, at(1).getType()));
}

void ExpressionBuilder::exprPreDecrement() {
  replaceTop(1, expression_t::createUnary(PRE_DECREMENT, at(1), position, at(1).getType()));
}

void ExpressionBuilder::exprPostIncrement() {
  replaceTop(1, expression_t::createUnary(POST_INCREMENT, at(1), position));
}

void ExpressionBuilder::exprPostDecrement() {
  replaceTop(1, expression_t::createUnary(POST_DECREMENT, at(1), position));
}

void ExpressionBuilder::exprBuiltinFunction1(kind_t kind) {
  replaceTop(1, expression_t::createUnary(kind, at(1), position));
}

void ExpressionBuilder::exprBuiltinFunction2(kind_t kind) {
  replaceTop(2, expression_t::createBinary(kind, at(2), at(1), position, at(2).getType()));
}

void ExpressionBuilder::exprArray() {
  const type_t arrayType = at(2).getType();
  // Each subscript strips one dimension: for an array of arrays of int, the first yields the inner
  // array type and the second yields int. Subscripting something that is not an array reports
  // nothing here and leaves the node with an empty type.
  const type_t element = arrayType.is(ARRAY) ? arrayType.getSub() : type_t();
  replaceTop(2, expression_t::createBinary(ARRAY, at(2), at(1), position, element));
}

void ExpressionBuilder::exprCallBegin() {}

void ExpressionBuilder::exprCallEnd(uint32_t n) {
  // The callee lies below its arguments, so f(a, b) arrives with n = 2 and the list is f, a, b.
  // All three are popped before the callee is examined, so the single push at the end leaves one
  // entry whichever case is taken.
  std::vector<expression_t> list(exprStack.end() - (n + 1), exprStack.end());
  QELT::popExpressions(exprStack, n + 1);
  const type_t calleeType = list[0].getType();
  expression_t result;
  switch (calleeType.getKind()) {
    case PROCESS_SET:
      // The type of a process set has one child per argument. A wrong count is reported, yet the
      // selection is still built.
      if (n != calleeType.size()) handleError("$Wrong_number_of_arguments");
      result = callProcessSet(list);
      break;
    case FUNCTION:
      // Child 0 of a function type is the return type and the parameters follow, so a function of
      // two parameters has size 3 and expects n = 2.
      if (n + 1 != calleeType.size()) handleError("$Wrong_number_of_arguments");
      result = expression_t::createNary(FUNCALL, list, position, calleeType[0]);
      break;
    default:
      handleError("$Function_expected");
      result = makeConstant(0);
      break;
  }
  pushResult(result);
}

// Selecting one process of a set: the callee is retyped as nested arrays over the free parameters
// (the first free parameter outermost) and each argument subscripts one level.
expression_t ExpressionBuilder::callProcessSet(std::vector<expression_t>& list) {
  expression_t callee = list[0];
  const auto* instance = static_cast<const instance_t*>(callee.getSymbol().getData());
  type_t t;
  // A process set always names its instance record; without one the selection stays untyped.
  if (instance != nullptr && instance->templ != nullptr) {
    t = type_t::createProcess(instance->templ->frame);
    // Wrapping runs from the last free parameter back to the first. With unbound = 2 the process
    // type is wrapped over parameters[1], then over parameters[0], which therefore becomes the
    // outermost dimension.
    for (size_t i = instance->unbound; i > 0; --i) {
      t = type_t::createArray(t, instance->parameters[int32_t(i - 1)].getType());
    }
    callee.setType(t);
  }
  expression_t e = callee;
  // Index 0 is the callee, so arguments start at 1. For P(1, 2) over two free parameters, the
  // first pass builds P[1], still an array, and the second builds P[1][2] with the process type.
  // With fewer arguments the result keeps an array type.
  for (size_t i = 1; i < list.size(); ++i) {
    // More arguments than dimensions: the extra subscripts stay untyped.
    t = t.is(ARRAY) ? t.getSub() : type_t();
    e = expression_t::createBinary(ARRAY, e, list[i], position, t);
  }
  return e;
}

void ExpressionBuilder::exprDot(const char* name) {
  const expression_t e = at(1);
  const type_t t = e.getType();
  // Starting from the operand means that a branch which only reports an error puts the same
  // expression back, and the stack depth is unchanged.
  expression_t result = e;
  if (t.is(RECORD)) {
    const int32_t index = t.findIndexOf(name);
    if (index == -1) {
      handleErrorFormatted("%s $has_no_member_named %s", textOf(e).c_str(), name);
    } else {
      result = expression_t::createDot(e, index, position, t.getSub(size_t(index)));
    }
  } else if (t.is(PROCESS)) {
    result = dotOnProcess(e, name);
  } else if (t.is(PROCESSVAR)) {
    result = dotOnDynamicVariable(e, name);
  } else {
    handleErrorFormatted("%s $is_not_a_structure", textOf(e).c_str());
  }
  replaceTop(1, result);
}

expression_t ExpressionBuilder::dotOnProcess(const expression_t& e, const char* name) {
  const type_t t = e.getType();
  const int32_t index = t.findIndexOf(name);
  if (index == -1) {
    handleErrorFormatted("%s $has_no_member_named %s", textOf(e).c_str(), name);
    return e;
  }
  type_t member = t.getSub(size_t(index));
  if (member.is(LOCATION)) {
    // Naming a location of a process asks whether the process is there, so the result is boolean
    // rather than of the location's type.
    return expression_t::createDot(e, index, position, type_t::createPrimitive(BOOL));
  }
  const symbol_t process = e.getSymbol();
  const auto* instance = static_cast<const instance_t*>(process.getData());
  if (instance != nullptr && instance->templ != nullptr) {
    // Scalar sets declared inside the template are named after the process that owns them.
    member = member.rename(instance->templ->uid.getName() + "::", process.getName() + "::");
    // Member types may mention template parameters, which mean nothing outside the process. If N
    // is mapped to 5, a member declared int[0,N] is seen from outside as int[0,5].
    for (const auto& [parameter, argument] : instance->mapping) {
      member = member.subst(parameter, argument);
    }
  }
  return expression_t::createDot(e, index, position, member);
}

expression_t ExpressionBuilder::dotOnDynamicVariable(const expression_t& e, const char* name) {
  // The lookup goes by the name of the quantified variable, since dynamicFrames maps it to the
  // declarations of its template.
  auto found = dynamicFrames.find(e.getSymbol().getName());
  symbol_t member;
  if (found == dynamicFrames.end() || !found->second.resolve(name, member)) {
    // The variable's template is unknown (its quantifier failed) or has no such member. The false
    // placeholder takes the operand's place, so the stack keeps the depth a found member would
    // leave, and no scope is left open.
    QELT::popExpressions(exprStack, 1);
    exprFalse();
    throw TypeException(boost::format("$Unknown_identifier: %1%") % name);
  }
  expression_t id = expression_t::createIdentifier(member, position);
  const type_t type =
      member.getType().is(LOCATION) ? type_t::createPrimitive(BOOL, position) : id.getType();
  // The member is the first child and the process variable the second. The operand is still on the
  // stack here; exprDot removes it when it replaces the top with this node, a step the throwing
  // path above never reaches.
  return expression_t::createBinary(DYNAMIC_EVAL, id, e, position, type);
}

void ExpressionBuilder::exprForAllBegin(const char* name) {
  type_t t = popType();
  // The bound variable is constant inside the body; the test avoids a second prefix on a type that
  // already has one.
  if (!t.is(CONSTANT)) t = type_t::createPrefix(t, CONSTANT);
  frame_t scope = openScope();
  scope.addSymbol(name, t, nullptr);
  // Reported only after the scope is open and the variable declared, so the body still resolves
  // the name and the matching end finds a scope to close.
  if (!t.is(INT) && !t.is(SCALAR)) handleError("$Quantifier_must_range_over_integer_or_scalar_set");
}

void ExpressionBuilder::exprExistsBegin(const char* name) { exprForAllBegin(name); }
void ExpressionBuilder::exprSumBegin(const char* name) { exprForAllBegin(name); }

void ExpressionBuilder::quantifierEnd(kind_t kind) {
  // Entry 0 of the innermost scope is the variable that exprForAllBegin declared, so it must be
  // read before popFrame, and scopes opened inside the body must be closed by now. A forall over i
  // with body a[i] becomes FORALL(i, a[i]).
  const expression_t variable = expression_t::createIdentifier(innermost()[0], position);
  replaceTop(1, expression_t::createBinary(kind, variable, at(1), position));
  popFrame();
}

// The name is ignored because the variable comes from the scope itself, so nested quantifiers that
// reuse a name still pair up correctly.
void ExpressionBuilder::exprForAllEnd(const char*) { quantifierEnd(FORALL); }
void ExpressionBuilder::exprExistsEnd(const char*) { quantifierEnd(EXISTS); }
void ExpressionBuilder::exprSumEnd(const char*) { quantifierEnd(SUM); }

}  // namespace QELT
