// The recursive expression compiler: dispatch, names, member and array access, assignments,
// conditionals, lists and double values. Operators, quantifiers and clock constraints are in
// compile_operators.cpp, calls in compile_statement.cpp.
#include <bit>
#include <boost/format.hpp>

#include "compiler/compiler.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;
using QELT::type_t;

namespace {

bool isIntegral(const expression_t& e) { return e.getType().isIntegral(); }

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

Symbol* Compiler::compileExpression(const expression_t& e) {
  switch (e.getKind()) {
    case QELT::AND:
    case QELT::OR:
    case QELT::XOR:
    case QELT::FORALL:
    case QELT::EXISTS:
    case QELT::SUM:
    case QELT::SPAWN:
    case QELT::EXIT:
    case QELT::NUMOF:
    case QELT::FORALL_DYNAMIC:
    case QELT::EXISTS_DYNAMIC:
    case QELT::SUM_DYNAMIC:
    case QELT::DYNAMIC_EVAL:
      return compileByKind(e);
    case QELT::IDENTIFIER:
      if (e.getType().is(QELT::PROCESSVAR)) return compileByKind(e);
      break;
    default:
      break;
  }
  const type_t type = e.getType();
  if (type.isGuard() && !type.isIntegral()) {
    compileClockComparison(e);
    return nullptr;
  }
  return compileByKind(e);
}

void Compiler::compileIntValue(const expression_t& e) {
  Symbol* node = compileExpression(e);
  if (node != nullptr) emit(e.getPosition(), opLoadN, static_cast<int32_t>(node->size));
}

Symbol* Compiler::compileReference(const expression_t& e) {
  Symbol* node = compileExpression(e);
  if (node == nullptr) throw Bug("Expression does not evaluate to a reference");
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

Symbol* Compiler::compileByKind(const expression_t& e) {
  const position_t pos = e.getPosition();
  switch (e.getKind()) {
    case QELT::PLUS:
      compileBinaryOperator(e, pos, opPlus, opDoublePlus, opNop);
      return nullptr;
    case QELT::MINUS:
      compileBinaryOperator(e, pos, opMinus, opDoubleMinus, opNop);
      return nullptr;
    case QELT::MULT:
      compileBinaryOperator(e, pos, opMult, opDoubleMul, opNop);
      return nullptr;
    case QELT::DIV:
      compileBinaryOperator(e, pos, opDiv, opDoubleDiv, opNop);
      return nullptr;
    case QELT::MIN:
      compileBinaryOperator(e, pos, opMin, opDoubleMin, opNop);
      return nullptr;
    case QELT::MAX:
      compileBinaryOperator(e, pos, opMax, opDoubleMax, opNop);
      return nullptr;
    case QELT::LT:
      compileBinaryOperator(e, pos, opLt, opDoubleLT, opNop);
      return nullptr;
    case QELT::LE:
      compileBinaryOperator(e, pos, opLe, opDoubleLE, opNop);
      return nullptr;
    case QELT::GE:
      compileBinaryOperator(e, pos, opLt, opDoubleLT, opNot);
      return nullptr;
    case QELT::GT:
      compileBinaryOperator(e, pos, opLe, opDoubleLE, opNot);
      return nullptr;
    case QELT::MOD:
    case QELT::BIT_AND:
    case QELT::BIT_OR:
    case QELT::BIT_XOR:
    case QELT::BIT_LSHIFT:
    case QELT::BIT_RSHIFT:
    case QELT::XOR: {
      static const std::map<int32_t, int32_t> opcodes = {
          {QELT::MOD, opMod},      {QELT::BIT_AND, opBand},    {QELT::BIT_OR, opBor},
          {QELT::BIT_XOR, opBxor}, {QELT::BIT_LSHIFT, opBlsh}, {QELT::BIT_RSHIFT, opBrsh},
          {QELT::XOR, opXor}};
      compileIntValue(e[0]);
      compileIntValue(e[1]);
      emit(pos, opcodes.at(e.getKind()));
      return nullptr;
    }
    case QELT::AND: {
      compileIntValue(e[0]);
      emit(pos, opCopy);
      const int32_t end = emitForwardJump(pos, opJmpz);
      compileIntValue(e[1]);
      emit(pos, opAnd);
      patchHere(end);
      return nullptr;
    }
    case QELT::OR: {
      compileIntValue(e[0]);
      emit(pos, opNot);
      emit(pos, opCopy);
      const int32_t end = emitForwardJump(pos, opJmpz);
      compileIntValue(e[1]);
      emit(pos, opNot);
      emit(pos, opAnd);
      patchHere(end);
      emit(pos, opNot);
      return nullptr;
    }
    case QELT::EQ:
      compileEquality(e);
      return nullptr;
    case QELT::NEQ:
      compileEquality(e);
      emit(pos, opNot);
      return nullptr;
    case QELT::NOT:
      compileIntValue(e[0]);
      emit(pos, opNot);
      return nullptr;
    case QELT::FORALL:
    case QELT::EXISTS:
    case QELT::SUM:
      compileQuantifier(e);
      return nullptr;
    case QELT::COS:
    case QELT::SIN:
    case QELT::LOG:
    case QELT::EXP:
    case QELT::SQRT:
    case QELT::RANDOM:
    case QELT::FABS:
    case QELT::LN:
    case QELT::CEIL:
    case QELT::FLOOR: {
      static const std::map<int32_t, int32_t> opcodes = {
          {QELT::COS, opDoubleCos},    {QELT::SIN, opDoubleSin},   {QELT::LOG, opDoubleLog},
          {QELT::EXP, opDoubleExp},    {QELT::SQRT, opDoubleSqrt}, {QELT::RANDOM, opDoubleRandom},
          {QELT::FABS, opDoubleFAbs},  {QELT::LN, opDoubleLn},     {QELT::CEIL, opDoubleCeil},
          {QELT::FLOOR, opDoubleFloor}};
      compileDoubleValue(e[0], true);
      emit(pos, opcodes.at(e.getKind()));
      return nullptr;
    }
    case QELT::POW:
      compileDoubleValue(e[0], true);
      if (isIntegral(e[1])) {
        compileIntValue(e[1]);
        emit(pos, opDoubleInt);
      } else {
        compileDoubleValue(e[1], true);
        emit(pos, opDoublePow);
      }
      return nullptr;
    case QELT::ASSIGN:
      return compileAssignment(e);
    case QELT::ASSPLUS:
    case QELT::ASSMINUS:
    case QELT::ASSDIV:
    case QELT::ASSMOD:
    case QELT::ASSMULT:
    case QELT::ASSAND:
    case QELT::ASSOR:
    case QELT::ASSXOR:
    case QELT::ASSLSHIFT:
    case QELT::ASSRSHIFT:
      return compileCompoundAssignment(e);
    case QELT::IDENTIFIER:
      return compileIdentifier(e);
    case QELT::CONSTANT:
      compileConstant(e);
      return nullptr;
    case QELT::ARRAY:
      return compileArrayAccess(e);
    case QELT::POST_INCREMENT:
    case QELT::POST_DECREMENT: {
      const int32_t d = e.getKind() == QELT::POST_INCREMENT ? 1 : -1;
      compileReference(e[0]);
      for (int32_t op : {opCopy, opLoad, opSwap, opCopy, opLoad}) emit(pos, op);
      emit(pos, opPush, d);
      for (int32_t op : {opPlus, opStore, opPop}) emit(pos, op);
      return nullptr;
    }
    case QELT::PRE_INCREMENT:
    case QELT::PRE_DECREMENT: {
      Symbol* node = compileReference(e[0]);
      emit(pos, opCopy);
      emit(pos, opLoad);
      emit(pos, opPush, e.getKind() == QELT::PRE_INCREMENT ? 1 : -1);
      emit(pos, opPlus);
      emit(pos, opStore);
      return node;
    }
    case QELT::UNARY_MINUS:
      if (isIntegral(e[0])) {
        compileIntValue(e[0]);
        emit(pos, opUminus);
      } else {
        compileDoubleValue(e[0], false);
        emit(pos, opDoubleNeg);
      }
      return nullptr;
    case QELT::LIST:
      compileList(e);
      return nullptr;
    case QELT::DOT:
      return compileMember(e);
    case QELT::INLINE_IF:
      return compileConditional(e);
    case QELT::COMMA:
      compileExpression(e[0]);
      emit(pos, opPop);
      return compileExpression(e[1]);
    case QELT::SYNC:
      compileIntValue(e[0]);
      if (e.getSync() == 0) emit(pos, opUminus);
      return nullptr;
    case QELT::FUNCALL:
      return compileCall(e);
    case QELT::DIFF:
      if (e.getSize() != 2) break;
      compileDoubleValue(e[0], true);
      compileDoubleValue(e[1], true);
      emit(pos, opDoubleMinus);
      return nullptr;
    case QELT::SPAWN:
      compileSpawn(e);
      return nullptr;
    case QELT::EXIT:
      if (currentProcess == nullptr) throw Bug("exit outside a dynamic process");
      emit(pos, opPush, currentProcess->getNumber());
      emit(pos, opExit);
      return nullptr;
    case QELT::NUMOF: {
      QELT::template_t* templ = parsed->getDynamicTemplate(e[0].getSymbol().getName());
      if (templ == nullptr) throw Bug("$Cannot_build_expression");
      emit(pos, opPush, templ->dynindex);
      emit(pos, opNumOf);
      return nullptr;
    }
    case QELT::FORALL_DYNAMIC:
    case QELT::EXISTS_DYNAMIC:
    case QELT::SUM_DYNAMIC:
      compileDynamicQuantifier(e);
      return nullptr;
    case QELT::DYNAMIC_EVAL:
      compileDynamicEval(e);
      return nullptr;
    default:
      break;
  }
  throw Bug("$Cannot_build_expression");
}

Symbol* Compiler::compileIdentifier(const expression_t& e) {
  const position_t pos = e.getPosition();
  if (e.getType().is(QELT::PROCESSVAR)) {
    auto bound = boundVariables.find(e.getSymbol().getName());
    if (bound == boundVariables.end()) throw Bug("$Cannot_build_expression");
    emit(pos, opPush, static_cast<int32_t>(bound->second->getId()));
    emit(pos, opLoad);
    return nullptr;
  }
  Symbol* node = scope->find(e.getSymbol());
  if (node == nullptr) {
    throw Bug(boost::format("No storage for %1%") % e.getSymbol().getName());
  }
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
      compileIntValue(source);
      emit(pos, opStore);
    }
  } else if (type.is(QELT::BOOL)) {
    compileIntValue(source);
    emit(pos, opNot);
    emit(pos, opNot);
    emit(pos, opStore);
  } else if (type.is(QELT::RECORD) || type.is(QELT::ARRAY)) {
    const type_t element = type.stripArray();
    const bool clock = element.is(QELT::CLOCK);
    const bool dbl = element.is(QELT::DOUBLE);
    const auto size = static_cast<int32_t>(target->size);
    if (compileExpression(source) != nullptr) {
      emit(pos, clock ? opClockCopyN : dbl ? opDoubleAssignN : opAssignN, size);
    } else {
      emit(pos, clock ? opClockStoreN : dbl ? opDoubleStoreN : opStoreN, size);
    }
  } else {
    throw Bug("Not supported");
  }
  return target;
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
    emit(pos, opLoad);
    program->patchOpcode(word, opJmp);
    program->patch(word + 1, program->label());
    return nullptr;
  }
  if (thenNode != nullptr && elseNode == nullptr) {
    program->patchOpcode(word, opLoad);
    program->patchOpcode(word + 1, opJmp);
    program->patch(word + 2, program->label());
    return nullptr;
  }
  program->patchOpcode(word, opJmp);
  program->patch(word + 1, program->label());
  return thenNode;
}

void Compiler::compileEquality(const expression_t& e) {
  const position_t pos = e.getPosition();
  const type_t left = e[0].getType();
  if (left.isIntegral() || left.is(QELT::SCALAR)) {
    compileIntValue(e[0]);
    compileIntValue(e[1]);
    emit(pos, opEq);
  } else if (left.is(QELT::DOUBLE) || e[1].getType().is(QELT::DOUBLE)) {
    compileDoubleValue(e[0], true);
    compileDoubleValue(e[1], true);
    emit(pos, opDoubleEQ);
  } else {
    Symbol* node = compileReference(e[0]);
    compileReference(e[1]);
    emit(pos, opCompareN, static_cast<int32_t>(node->size));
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
    throw Bug("$Cannot_build_expression");
  }
}

void Compiler::compileBinaryOperator(const expression_t& e, position_t position, int32_t intOpcode,
                                     int32_t doubleOpcode, int32_t trailingOpcode) {
  if (isIntegral(e[0]) && isIntegral(e[1])) {
    compileIntValue(e[0]);
    compileIntValue(e[1]);
    emit(position, intOpcode);
  } else {
    compileDoubleValue(e[0], true);
    compileDoubleValue(e[1], true);
    emit(position, doubleOpcode);
  }
  if (trailingOpcode != opNop) emit(position, trailingOpcode);
}

expression_t Compiler::substituteSymbol(const expression_t& e, const QELT::symbol_t& symbol,
                                        int32_t v) {
  if (e.empty()) return e;
  if (e.getKind() == QELT::IDENTIFIER && e.getSymbol() == symbol) {
    return expression_t::createConstant(v, e.getPosition());
  }
  if (e.getSize() == 0) return e;
  expression_t copy = e.copyNode();
  for (uint32_t i = 0; i < copy.getSize(); ++i) copy[i] = substituteSymbol(e[i], symbol, v);
  return copy;
}
