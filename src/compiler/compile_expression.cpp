// The recursive expression compiler: the entry points, names, member and array access,
// assignments, conditionals, lists and double values. The dispatch on a node's kind and the
// operators are in compile_kinds.cpp, quantifiers and clock constraints in compile_operators.cpp,
// calls in compile_statement.cpp.
#include <bit>

#include "compiler/compiler.h"
#include "model/exceptions.h"
#include "model/variable.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

// A double, a clock or a clock difference: compared by value, since a clock's cell holds the
// clock's number and an integer reading of a double would truncate it.
bool isRealValued(const type_t& type) {
  return type.is(QELT::DOUBLE) || type.is(QELT::CLOCK) || type.is(QELT::DIFF);
}

}  // namespace

bool isClockReference(const expression_t& e) {
  if (!e.getType().is(QELT::CLOCK)) return false;
  const QELT::kind_t kind = e.getKind();
  return (kind == QELT::IDENTIFIER && e.getSize() == 0) || kind == QELT::ARRAY ||
         kind == QELT::DOT || kind == QELT::DYNAMIC_EVAL;
}

bool isDoubleValued(const expression_t& e) {
  const type_t type = e.getType();
  if (type.is(QELT::CLOCK)) {
    return e.getSize() >= 2 && e.getKind() != QELT::ARRAY && e.getKind() != QELT::DOT;
  }
  return type.is(QELT::DOUBLE) || type.is(QELT::DIFF);
}

bool holdsDoubles(const type_t& type) { return type.stripArray().is(QELT::DOUBLE); }

// A dynamic sum is a double whatever its body.
bool leavesDouble(const expression_t& e) {
  if (e.getKind() == QELT::COMMA) return leavesDouble(e[1]);
  if (e.getKind() == QELT::SUM_DYNAMIC) return true;
  return isDoubleValued(e) && !isClockReference(e);
}

Symbol* Compiler::compileExpression(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  const bool logical = kind == QELT::AND || kind == QELT::OR || kind == QELT::XOR;
  if (logical || QELT::isQuantifier(kind) || QELT::isDynamicExpression(kind) ||
      (kind == QELT::IDENTIFIER && e.getType().is(QELT::PROCESSVAR))) {
    return compileByKind(e);
  }
  const type_t type = e.getType();
  // A comparison of clock values in a closed form is the clock constraint it amounts to.
  if (QELT::isRelational(kind) && type.isIntegral() && compileClockValueComparison(e)) {
    return nullptr;
  }
  // A clock that differs from a bound is a constraint too, compiled as the negated equality.
  const bool clockInequality = kind == QELT::NEQ && type.isConstraint();
  if ((type.isGuard() || clockInequality) && !type.isIntegral()) {
    compileClockComparison(e);
    return nullptr;
  }
  return compileByKind(e);
}

void Compiler::compileIntValue(const expression_t& e) {
  Symbol* node = compileExpression(e);
  if (node != nullptr) emit(e.getPosition(), opLoadN, static_cast<int32_t>(node->size));
}

void Compiler::compileForEffect(const expression_t& e) {
  Symbol* node = compileExpression(e);
  emit(e.getPosition(), node == nullptr && leavesDouble(e) ? opDoublePop : opPop);
}

// A spawn never counts as well typed, and the type checker checks neither an operator nor an
// update list that holds one: what it would refuse elsewhere reaches the compiler here, and the
// model is refused at that expression.
Symbol* Compiler::compileReference(const expression_t& e) {
  Symbol* node = compileExpression(e);
  if (node == nullptr) {
    throw CompileError("Expression does not evaluate to a reference", e.getPosition());
  }
  return node;
}

int32_t Compiler::emitForwardJump(position_t position, int32_t opcode) {
  emit(position, opcode, 0);
  return static_cast<int32_t>(program->size()) - 1;
}

void Compiler::patchHere(int32_t operandIndex) {
  program->patch(static_cast<uint32_t>(operandIndex), program->label());
}

void Compiler::emitDouble(position_t position, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  emit(position, opDoublePush, static_cast<int32_t>(bits & 0xffffffffu),
       static_cast<int32_t>(bits >> 32));
}

Symbol* Compiler::compileIdentifier(const expression_t& e) {
  const position_t pos = e.getPosition();
  if (e.getType().is(QELT::PROCESSVAR)) {
    auto bound = boundVariables.find(e.getSymbol().getName());
    // Only a quantifier over a dynamic template declares a process variable, and its body is
    // compiled with the variable bound.
    if (bound == boundVariables.end()) throw Bug("$Cannot_build_expression");
    emit(pos, opPush, static_cast<int32_t>(bound->second->getId()));
    emit(pos, opLoad);
    return nullptr;
  }
  Symbol* node = scope->find(e.getSymbol());
  // Every scope lays out what it can name; what is compiled over the global declarations (channel
  // priorities, the before and after updates, instantiations) is refused by the type checker when
  // it names a template's parameters or declarations. A template's name has no storage: an
  // assertion, which need only be free of effects, may still name one.
  if (node == nullptr) throw CompileError("$Cannot_build_expression", pos);
  emit(pos, opPush, node->getAbsoluteOffset());
  return referenceStep(node, pos);
}

Symbol* Compiler::referenceStep(Symbol* node, position_t position) {
  if (!node->isReference) return node;
  emit(position, opLoad);
  return node->getFirstChild();
}

Symbol* Compiler::compileArrayAccess(const expression_t& e) {
  const position_t pos = e.getPosition();
  Symbol* array = compileReference(e[0]);
  compileIntValue(e[1]);
  Symbol* element = array->getFirstChild();
  // The layout gives every array the node of its element.
  if (element == nullptr) throw Bug("$Cannot_build_expression");
  emit(pos, opPush, -array->lower);
  emit(pos, opPlus);
  emit(pos, opArray, array->upper - array->lower + 1, static_cast<int32_t>(element->size));
  return element;
}

Symbol* Compiler::compileMember(const expression_t& e) {
  const position_t pos = e.getPosition();
  Symbol* base = compileReference(e[0]);
  Symbol* field = base->findChild(e.getIndex());
  // The type checker found the member in this record type, laid out with one node per field.
  if (field == nullptr) throw Bug("$Cannot_build_expression");
  emit(pos, opPush, field->offset);
  emit(pos, opPlus);
  return referenceStep(field, pos);
}

void Compiler::compileConstant(const expression_t& e) {
  if (e.getType().is(QELT::DOUBLE)) {
    emitDouble(e.getPosition(), e.getDoubleValue());
  } else {
    emit(e.getPosition(), opPush, e.getValue());
  }
}

Symbol* Compiler::compileAssignment(const expression_t& e) {
  const position_t pos = e.getPosition();
  const expression_t& source = e[1];
  Symbol* target = compileReference(e[0]);
  const type_t type = e[0].getType();
  if (type.is(QELT::INT) || type.is(QELT::SCALAR) || type.is(QELT::CLOCK) ||
      type.is(QELT::DOUBLE)) {
    const type_t sourceType = source.getType();
    if (isClockReference(source)) {
      compileIntValue(source);
      if (type.is(QELT::DOUBLE)) {
        emit(pos, opClockLoad);
        emit(pos, opDoubleStore);
      } else {
        emit(pos, opClockCopy);
        system->hasClockCopies = true;
      }
    } else if (sourceType.is(QELT::CLOCK) || sourceType.is(QELT::DIFF) ||
               sourceType.is(QELT::DOUBLE)) {
      compileDoubleValue(source, false);
      emit(pos, type.is(QELT::CLOCK) ? opClockStore : opDoubleStore);
    } else {
      if (type.is(QELT::CLOCK)) refuseOutOfRangeClockValue(source, pos);
      compileIntValue(source);
      emit(pos, opStore);
    }
  } else if (type.is(QELT::BOOL)) {
    compileIntValue(source);
    emit(pos, opNot);
    emit(pos, opNot);
    emit(pos, opStore);
  } else if (type.is(QELT::RECORD) || type.is(QELT::ARRAY)) {
    const bool clock = type.stripArray().is(QELT::CLOCK);
    const bool dbl = holdsDoubles(type);
    const auto size = static_cast<int32_t>(target->size);
    if (compileExpression(source) != nullptr) {
      emit(pos, clock ? opClockCopyN : dbl ? opDoubleAssignN : opAssignN, size);
      if (clock) system->hasClockCopies = true;
    } else {
      emit(pos, clock ? opClockStoreN : dbl ? opDoubleStoreN : opStoreN, size);
    }
  } else {
    // The type checker lets only numbers, Booleans, scalars, clocks and records or arrays of them
    // be assigned.
    throw Bug("Not supported");
  }
  return target;
}

void Compiler::refuseOutOfRangeClockValue(const expression_t& value, position_t pos) {
  // Only a value known now is refused here; one computed while the model runs is checked by the
  // clock when it is assigned.
  QELT::range_t range;
  try {
    range = analyser->getRange(value);
  } catch (const UndefinedRangeException&) {
    return;
  }
  const int32_t largest = ClockVariable::kLargestValue;
  if (range.lower == range.upper && (range.lower < -largest || range.lower > largest)) {
    throw CompileError("$Out_of_range_clock_constraint", pos);
  }
}

Symbol* Compiler::compileCompoundAssignment(const expression_t& e) {
  const position_t pos = e.getPosition();
  Symbol* target = compileReference(e[0]);
  const QELT::kind_t kind = e.getKind();
  if (kind == QELT::ASSPLUS || kind == QELT::ASSMINUS) {
    compileIntValue(e[1]);
    if (kind == QELT::ASSMINUS) emit(pos, opUminus);
    emit(pos, opIncrement);
    return target;
  }
  static const std::map<int32_t, int32_t> opcodes = {
      {QELT::ASSDIV, opDiv},     {QELT::ASSMOD, opMod},    {QELT::ASSMULT, opMult},
      {QELT::ASSAND, opBand},    {QELT::ASSOR, opBor},     {QELT::ASSXOR, opBxor},
      {QELT::ASSLSHIFT, opBlsh}, {QELT::ASSRSHIFT, opBrsh}};
  emit(pos, opCopy);
  emit(pos, opLoad);
  compileIntValue(e[1]);
  emit(pos, opcodes.at(kind));
  if (e[0].getType().is(QELT::BOOL)) {
    emit(pos, opNot);
    emit(pos, opNot);
  }
  emit(pos, opStore);
  return target;
}

Symbol* Compiler::compileConditional(const expression_t& e) {
  const position_t pos = e.getPosition();
  compileIntValue(e[0]);
  const int32_t toElse = emitForwardJump(pos, opJmpz);
  Symbol* thenNode = compileExpression(e[1]);
  const int32_t reserved = program->reserve(pos, 3);
  patchHere(toElse);
  Symbol* elseNode = compileExpression(e[2]);
  const auto word = static_cast<uint32_t>(reserved);
  if (elseNode != nullptr && thenNode == nullptr) {
    loadBranch(elseNode, leavesDouble(e[1]), pos);
    program->patchOpcode(word, opJmp);
    program->patch(word + 1, program->label());
    return nullptr;
  }
  if (thenNode != nullptr && elseNode == nullptr) {
    if (!leavesDouble(e[2])) {
      program->patchOpcode(word, opLoad);
      program->patchOpcode(word + 1, opJmp);
      program->patch(word + 2, program->label());
      return nullptr;
    }
    // A double's load and the jump do not fit the reserved words: the then branch jumps to its
    // load, placed past the else branch's code.
    const int32_t end = emitForwardJump(pos, opJmp);
    program->patchOpcode(word, opJmp);
    program->patch(word + 1, program->label());
    loadBranch(thenNode, true, pos);
    patchHere(end);
    return nullptr;
  }
  program->patchOpcode(word, opJmp);
  program->patch(word + 1, program->label());
  return thenNode;
}

void Compiler::loadBranch(Symbol* node, bool asDouble, position_t pos) {
  if (!asDouble) {
    emit(pos, opLoad);
  } else if (node->type.is(QELT::CLOCK)) {
    emit(pos, opLoad);
    emit(pos, opClockLoad);
  } else {
    emit(pos, opDoubleLoad);
  }
}

void Compiler::compileEquality(const expression_t& e) {
  const position_t pos = e.getPosition();
  const type_t left = e[0].getType();
  if (isRealValued(left) || isRealValued(e[1].getType())) {
    compileDoubleValue(e[0], true);
    compileDoubleValue(e[1], true);
    emit(pos, opDoubleEQ);
  } else if (left.isIntegral() || left.is(QELT::SCALAR)) {
    compileIntValue(e[0]);
    compileIntValue(e[1]);
    emit(pos, opEq);
  } else {
    Symbol* node = compileReference(e[0]);
    compileReference(e[1]);
    emit(pos, holdsDoubles(left) ? opDoubleCompareN : opCompareN, static_cast<int32_t>(node->size));
  }
}

void Compiler::compileList(const expression_t& e) {
  const type_t type = e.getType();
  if (type.is(QELT::ARRAY)) {
    const auto [lower, upper] = evaluateRange(type.getArraySize());
    if (static_cast<int64_t>(upper) - lower + 1 != static_cast<int64_t>(e.getSize())) {
      throw CompileError("$Wrong_number_of_elements_in_array_initialiser", e.getPosition());
    }
  }
  for (uint32_t i = 0; i < e.getSize(); ++i) {
    const expression_t& element = e[i];
    if (element.getKind() != QELT::LIST && element.getKind() != QELT::CONSTANT &&
        isDoubleValued(element)) {
      compileDoubleValue(element, true);
    } else {
      compileIntValue(element);
    }
  }
}

void Compiler::compileDoubleValue(const expression_t& e, bool integersAllowed) {
  system->usesFloatingPoint = true;
  const position_t pos = e.getPosition();
  const type_t type = e.getType();
  if (e.getKind() == QELT::CONSTANT) {
    emitDouble(pos, type.is(QELT::DOUBLE) ? e.getDoubleValue() : double(e.getValue()));
  } else if (type.is(QELT::FRACTION)) {
    compileIntValue(e[0]);
    compileIntValue(e[1]);
    emit(pos, opRational2Double);
  } else if (type.is(QELT::DIFF)) {
    compileDoubleValue(e[0], true);
    compileDoubleValue(e[1], true);
    emit(pos, opDoubleMinus);
  } else if (isClockReference(e)) {
    compileIntValue(e);
    emit(pos, opClockLoad);
  } else if (isDoubleValued(e)) {
    Symbol* node = compileExpression(e);
    if (node != nullptr) emit(pos, opDoubleLoadN, static_cast<int32_t>(node->size));
  } else if (e.getKind() == QELT::SUM_DYNAMIC) {
    compileExpression(e);
  } else if (integersAllowed && type.isIntegral()) {
    compileIntValue(e);
    emit(pos, opInt2Double);
  } else {
    // An operand that is no number, such as a spawn (see compileReference).
    throw CompileError("$Cannot_build_expression", pos);
  }
}

expression_t Compiler::substituteSymbol(const expression_t& e, const QELT::symbol_t& symbol,
                                        int32_t v) {
  if (e.empty()) return e;
  if (e.getKind() == QELT::IDENTIFIER && e.getSymbol() == symbol) {
    return expression_t::createConstant(v, e.getPosition());
  }
  // Only the nodes above a replaced identifier are copied; every other subtree is shared.
  expression_t copy;
  for (uint32_t i = 0; i < e.getSize(); ++i) {
    expression_t child = substituteSymbol(e[i], symbol, v);
    if (child == e[i]) continue;
    if (copy.empty()) copy = e.copyNode();
    copy[i] = std::move(child);
  }
  return copy.empty() ? e : copy;
}
