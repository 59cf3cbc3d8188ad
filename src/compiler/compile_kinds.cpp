// The expression compiler's dispatch on the kind of a node. The regular operators (arithmetic,
// bitwise, comparisons, negation, the math builtins) are rows of one table: how their operands
// are compiled, the opcode for integer operands, the opcode for double operands and an opcode
// that follows either. Every other kind has its own routine.
#include <array>

#include "compiler/compiler.h"
#include "model/exceptions.h"

using QELT::expression_t;
using QELT::position_t;

// How the operands of a table kind are compiled before its opcode is emitted.
enum class KindOperands : uint8_t {
  kNone,         // not a table kind: it has its own routine
  kIntegerPair,  // both as integers, then the integer opcode
  kNumericPair,  // both as integers when both are integral, else both as doubles
  kEquality,     // both compared by compileEquality, which picks the opcode from their types
  kInteger,      // the one operand as an integer
  kDouble,       // the one operand as a double, an integer converted
  kNumeric,      // the one operand as an integer when it is integral, else as a double
};

struct KindRule {
  KindOperands operands = KindOperands::kNone;
  int32_t intOpcode = opNop;
  int32_t doubleOpcode = opNop;
  // Emitted after the operator's opcode, whichever was taken; opNop for none. A negation here
  // turns < into >=, <= into > and == into !=.
  int32_t followUp = opNop;
};

namespace {

using KindRules = std::array<KindRule, QELT::kKindCount>;

consteval KindRules buildKindRules() {
  KindRules rules{};
  const auto numeric = [&rules](QELT::kind_t kind, int32_t intOp, int32_t doubleOp,
                                int32_t followUp = opNop) {
    rules[kind] = {KindOperands::kNumericPair, intOp, doubleOp, followUp};
  };
  numeric(QELT::PLUS, opPlus, opDoublePlus);
  numeric(QELT::MINUS, opMinus, opDoubleMinus);
  numeric(QELT::MULT, opMult, opDoubleMul);
  numeric(QELT::DIV, opDiv, opDoubleDiv);
  numeric(QELT::MIN, opMin, opDoubleMin);
  numeric(QELT::MAX, opMax, opDoubleMax);
  numeric(QELT::LT, opLt, opDoubleLT);
  numeric(QELT::LE, opLe, opDoubleLE);
  numeric(QELT::GE, opLt, opDoubleLT, opNot);
  numeric(QELT::GT, opLe, opDoubleLE, opNot);

  const auto integer = [&rules](QELT::kind_t kind, int32_t intOp) {
    rules[kind] = {KindOperands::kIntegerPair, intOp};
  };
  integer(QELT::MOD, opMod);
  integer(QELT::BIT_AND, opBand);
  integer(QELT::BIT_OR, opBor);
  integer(QELT::BIT_XOR, opBxor);
  integer(QELT::BIT_LSHIFT, opBlsh);
  integer(QELT::BIT_RSHIFT, opBrsh);
  integer(QELT::XOR, opXor);

  rules[QELT::EQ] = {KindOperands::kEquality};
  rules[QELT::NEQ] = {KindOperands::kEquality, opNop, opNop, opNot};
  rules[QELT::NOT] = {KindOperands::kInteger, opNot};
  rules[QELT::UNARY_MINUS] = {KindOperands::kNumeric, opUminus, opDoubleNeg};

  const auto builtin = [&rules](QELT::kind_t kind, int32_t doubleOp) {
    rules[kind] = {KindOperands::kDouble, opNop, doubleOp};
  };
  builtin(QELT::COS, opDoubleCos);
  builtin(QELT::SIN, opDoubleSin);
  builtin(QELT::LOG, opDoubleLog);
  builtin(QELT::EXP, opDoubleExp);
  builtin(QELT::SQRT, opDoubleSqrt);
  builtin(QELT::RANDOM, opDoubleRandom);
  builtin(QELT::FABS, opDoubleFAbs);
  builtin(QELT::LN, opDoubleLn);
  builtin(QELT::CEIL, opDoubleCeil);
  builtin(QELT::FLOOR, opDoubleFloor);
  return rules;
}

constexpr KindRules kKindRules = buildKindRules();

// Every one-operand math builtin but pow (which has two) is a table row.
consteval bool tableHoldsTheMathBuiltins() {
  for (int32_t k = 0; k < QELT::kKindCount; ++k) {
    const auto kind = static_cast<QELT::kind_t>(k);
    const bool row = kKindRules[k].operands == KindOperands::kDouble;
    if (QELT::isMathBuiltin(kind) && kind != QELT::POW ? !row : row) return false;
  }
  return true;
}
static_assert(tableHoldsTheMathBuiltins());

// The rule of `kind`, or null when the kind has its own routine.
const KindRule* ruleOf(QELT::kind_t kind) {
  if (kind < 0 || kind >= QELT::kKindCount) return nullptr;
  const KindRule& rule = kKindRules[kind];
  return rule.operands == KindOperands::kNone ? nullptr : &rule;
}

bool isIntegral(const expression_t& e) { return e.getType().isIntegral(); }

}  // namespace

Symbol* Compiler::compileByKind(const expression_t& e) {
  const QELT::kind_t kind = e.getKind();
  // The concrete delay stage samples an observed expression that calls a math function in small
  // steps: between two steps its value is no straight line in the clocks.
  if (QELT::isMathBuiltin(kind)) system->expressionUsesFloatingPoint = true;
  if (const KindRule* rule = ruleOf(kind)) {
    compileOperator(e, *rule);
    return nullptr;
  }
  if (QELT::isCompoundAssignment(kind)) return compileCompoundAssignment(e);
  if (QELT::isIncrement(kind)) return compileIncrement(e);
  if (QELT::isQuantifier(kind)) {
    compileQuantifier(e);
    return nullptr;
  }
  if (QELT::isDynamicQuantifier(kind)) {
    compileDynamicQuantifier(e);
    return nullptr;
  }
  return compileIrregular(e);
}

void Compiler::compileOperator(const expression_t& e, const KindRule& rule) {
  const position_t pos = e.getPosition();
  const auto asDouble = [this](const expression_t& operand) { compileDoubleValue(operand, true); };
  switch (rule.operands) {
    case KindOperands::kIntegerPair:
      compileIntValue(e[0]);
      compileIntValue(e[1]);
      emit(pos, rule.intOpcode);
      break;
    case KindOperands::kNumericPair:
      if (isIntegral(e[0]) && isIntegral(e[1])) {
        compileIntValue(e[0]);
        compileIntValue(e[1]);
        emit(pos, rule.intOpcode);
      } else {
        asDouble(e[0]);
        asDouble(e[1]);
        emit(pos, rule.doubleOpcode);
      }
      break;
    case KindOperands::kEquality: compileEquality(e); break;
    case KindOperands::kInteger:
      compileIntValue(e[0]);
      emit(pos, rule.intOpcode);
      break;
    case KindOperands::kDouble:
      asDouble(e[0]);
      emit(pos, rule.doubleOpcode);
      break;
    case KindOperands::kNumeric:
      if (isIntegral(e[0])) {
        compileIntValue(e[0]);
        emit(pos, rule.intOpcode);
      } else {
        asDouble(e[0]);
        emit(pos, rule.doubleOpcode);
      }
      break;
    // compileOperator is called only with the rule of a table kind.
    case KindOperands::kNone: throw Bug("$Cannot_build_expression");
  }
  if (rule.followUp != opNop) emit(pos, rule.followUp);
}

Symbol* Compiler::compileIrregular(const expression_t& e) {
  switch (e.getKind()) {
    case QELT::AND: compileAnd(e); return nullptr;
    case QELT::OR: compileOr(e); return nullptr;
    case QELT::POW: compilePower(e); return nullptr;
    case QELT::ASSIGN: return compileAssignment(e);
    case QELT::IDENTIFIER: return compileIdentifier(e);
    case QELT::CONSTANT: compileConstant(e); return nullptr;
    case QELT::ARRAY: return compileArrayAccess(e);
    case QELT::LIST: compileList(e); return nullptr;
    case QELT::DOT: return compileMember(e);
    case QELT::INLINE_IF: return compileConditional(e);
    case QELT::COMMA: compileForEffect(e[0]); return compileExpression(e[1]);
    case QELT::SYNC:
      compileIntValue(e[0]);
      if (e.getSync() == 0) emit(e.getPosition(), opUminus);
      return nullptr;
    case QELT::FUNCALL: return compileCall(e);
    case QELT::DIFF: compileDifference(e); return nullptr;
    case QELT::SPAWN: compileSpawn(e); return nullptr;
    case QELT::EXIT: compileExit(e); return nullptr;
    case QELT::NUMOF: compileNumOf(e); return nullptr;
    case QELT::DYNAMIC_EVAL: compileDynamicEval(e); return nullptr;
    // The kinds left are those of queries, built by buildExpression and the MITL builder, and
    // clock rates, which normaliseClockConstraint takes in invariants. An assertion, which need
    // only be free of effects, may still hold a rate.
    default: throw CompileError("$Cannot_build_expression", e.getPosition());
  }
}

// Leaves 0 when the left operand is false without computing the right one.
void Compiler::compileAnd(const expression_t& e) {
  const position_t pos = e.getPosition();
  compileIntValue(e[0]);
  emit(pos, opCopy);
  const int32_t end = emitForwardJump(pos, opJmpz);
  compileIntValue(e[1]);
  emit(pos, opAnd);
  patchHere(end);
}

// a || b as !(!a && !b), so that a true left operand skips the right one.
void Compiler::compileOr(const expression_t& e) {
  const position_t pos = e.getPosition();
  compileIntValue(e[0]);
  emit(pos, opNot);
  emit(pos, opCopy);
  const int32_t end = emitForwardJump(pos, opJmpz);
  compileIntValue(e[1]);
  emit(pos, opNot);
  emit(pos, opAnd);
  patchHere(end);
  emit(pos, opNot);
}

// An integral exponent has its own opcode.
void Compiler::compilePower(const expression_t& e) {
  const position_t pos = e.getPosition();
  compileDoubleValue(e[0], true);
  if (isIntegral(e[1])) {
    compileIntValue(e[1]);
    emit(pos, opDoubleInt);
  } else {
    compileDoubleValue(e[1], true);
    emit(pos, opDoublePow);
  }
}

Symbol* Compiler::compileIncrement(const expression_t& e) {
  const position_t pos = e.getPosition();
  const QELT::kind_t kind = e.getKind();
  const int32_t step = kind == QELT::PRE_INCREMENT || kind == QELT::POST_INCREMENT ? 1 : -1;
  if (kind == QELT::PRE_INCREMENT || kind == QELT::PRE_DECREMENT) {
    Symbol* node = compileReference(e[0]);
    for (int32_t op : {opCopy, opLoad}) emit(pos, op);
    emit(pos, opPush, step);
    for (int32_t op : {opPlus, opStore}) emit(pos, op);
    return node;
  }
  // The old value is kept under the variable's number; what the store leaves is dropped.
  compileReference(e[0]);
  for (int32_t op : {opCopy, opLoad, opSwap, opCopy, opLoad}) emit(pos, op);
  emit(pos, opPush, step);
  for (int32_t op : {opPlus, opStore, opPop}) emit(pos, op);
  return nullptr;
}

void Compiler::compileDifference(const expression_t& e) {
  // A difference of clocks is built with its two operands.
  if (e.getSize() != 2) throw Bug("$Cannot_build_expression");
  compileDoubleValue(e[0], true);
  compileDoubleValue(e[1], true);
  emit(e.getPosition(), opDoubleMinus);
}

void Compiler::compileExit(const expression_t& e) {
  // The type checker admits exit only in a dynamic template; the system line may still make
  // ordinary processes of one, which have no spawned instance to end.
  if (currentProcess == nullptr) {
    throw CompileError("Exit can only be used in processes created by spawn", e.getPosition());
  }
  emit(e.getPosition(), opPush, currentProcess->getNumber());
  emit(e.getPosition(), opExit);
}

void Compiler::compileNumOf(const expression_t& e) {
  QELT::template_t* templ = parsed->getDynamicTemplate(e[0].getSymbol().getName());
  // The type checker refuses numOf of anything but a dynamic template.
  if (templ == nullptr) throw Bug("$Cannot_build_expression");
  emit(e.getPosition(), opPush, templ->dynindex);
  emit(e.getPosition(), opNumOf);
}
