// Program::optimise: the peephole pass run after every emitted instruction. It looks at no more
// than the four newest instructions of the window, tries the rules below in a fixed order and
// applies the first that matches: constant folds, load/store pairs merged into block moves, clock
// tests with constant operands fused into one cexpri, and neutral operations dropped. A rewrite
// that emits re-runs the pass through emit, so rewrites chain.
#include <bit>
#include <climits>
#include <cmath>

#include "compiler/no_state.h"
#include "compiler/program.h"
#include "model/exceptions.h"
#include "model/system.h"

namespace {

// Goes through unsigned arithmetic because signed overflow is undefined in C++, while the machine
// wraps: INT32_MAX + 1 gives INT32_MIN.
int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The binary integer operations folded at compile time, computed as the interpreter does. div,
// mod and the shifts are left to run time, where their errors carry the instruction's position.
bool foldInteger(int32_t opcode, int32_t x, int32_t y, int32_t& result) {
  // x is the operand pushed first, so push 7; push 2; minus gives 5. On false, result is left
  // unset and the caller must not read it.
  switch (opcode) {
    case opPlus: result = wrapAdd(x, y); return true;
    case opMinus: result = wrapSub(x, y); return true;
    case opMult: result = wrapMul(x, y); return true;
    case opBand: result = x & y; return true;
    case opBor: result = x | y; return true;
    case opBxor: result = x ^ y; return true;
    case opAnd: result = x != 0 && y != 0; return true;
    case opXor: result = (x != 0) != (y != 0); return true;
    case opLt: result = x < y; return true;
    case opLe: result = x <= y; return true;
    case opEq: result = x == y; return true;
    case opMin: result = x < y ? x : y; return true;
    case opMax: result = x > y ? x : y; return true;
    default: return false;
  }
}

// Folds of constant operations on doubles. Errors carry the unset position: the fold has no single
// instruction to blame.
bool foldDouble(int32_t opcode, double a, double b, double& result) {
  switch (opcode) {
    case opDoublePlus: result = a + b; return true;
    case opDoubleMinus: result = a - b; return true;
    case opDoubleMul: result = a * b; return true;
    case opDoubleDiv:
      if (b == 0) throw CannotEvaluateExpression("Division by zero", QELT::position_t());
      result = a / b;
      return true;
    case opDoublePow:
      // The negated comparison also catches a NaN exponent, which equals nothing. (-2)^3 folds to
      // -8, while (-8)^0.5 throws.
      if (a < 0 && !(b == std::trunc(b))) {
        throw CannotEvaluateExpression("Bad value for pow", QELT::position_t());
      }
      result = std::pow(a, b);
      return true;
    case opDoubleMin: result = a > b ? b : a; return true;
    case opDoubleMax: result = b > a ? b : a; return true;
    default: return false;
  }
}

bool foldDoubleFunction(int32_t opcode, double v, double& result) {
  // opDoubleRandom is deliberately left to the default: folding it would fix one draw in the code
  // for every run.
  switch (opcode) {
    case opDoubleCos: result = std::cos(v); return true;
    case opDoubleSin: result = std::sin(v); return true;
    case opDoubleExp: result = std::exp(v); return true;
    case opDoubleLn:
      if (v <= 0) throw CannotEvaluateExpression("ln of non-positive", QELT::position_t());
      result = std::log(v);
      return true;
    case opDoubleLog:
      if (v <= 0) throw CannotEvaluateExpression("log of non-positive", QELT::position_t());
      result = std::log10(v);
      return true;
    case opDoubleSqrt:
      if (v < 0) throw CannotEvaluateExpression("sqrt of negative", QELT::position_t());
      result = std::sqrt(v);
      return true;
    case opDoubleFAbs: result = std::fabs(v); return true;
    case opDoubleCeil: result = std::ceil(v); return true;
    case opDoubleFloor: result = std::floor(v); return true;
    default: return false;
  }
}

// Names operations whose result is only 0 or 1, for which a double negation changes nothing. For
// other values it does: two nots turn 5 into 1. An operation left out of the list merely keeps its
// two nots.
bool yieldsBoolean(int32_t opcode) {
  switch (opcode) {
    case opAnd:
    case opXor:
    case opLt:
    case opLe:
    case opEq:
    case opNot:
    case opDoubleEQ:
    case opDoubleLT:
    case opDoubleLE: return true;
    default: return false;
  }
}

// Both take nothing from the stack and consist of a handler word and one operand word, which is
// what lets the swap rule exchange them word by word.
bool isPushOrLid(int32_t opcode) { return opcode == opPush || opcode == opLid; }

// A double that a 32-bit int holds exactly.
bool wholeInt(double v, int32_t& n) {
  // The range is tested before the cast, since casting a double that does not fit is undefined;
  // written as a negation, the test also turns NaN away. 3.0 gives 3, while 2.5 and 2147483648.0
  // are refused.
  if (!(v >= INT32_MIN && v <= INT32_MAX) || v != std::trunc(v)) return false;
  n = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void Program::emitDouble(QELT::position_t position, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // The low half of the bit pattern goes first, as opDoublePush expects. For 1.0 the operands are
  // 0 and 0x3FF00000.
  emit(position, opDoublePush, static_cast<int32_t>(static_cast<uint32_t>(bits)),
       static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

// Longer patterns go first, and a rule that returns true ends this pass. Rules that only edit
// words in place call optimise themselves where the result may match again. A new rule must not
// produce code that another rule turns back, or the rewriting would not end.
void Program::optimise() {
  const size_t held = window.size();
  if (held >= 4 && optimiseFour()) return;
  if (held >= 3 && (optimiseThree() || optimiseThreeDouble())) return;
  if (held >= 2 && optimiseTwo()) return;
  if (held >= 1) optimiseOne();
}

// push i; push j; push b; cexpr s -> cexpri i j raw.
bool Program::optimiseFour() {
  const uint32_t i4 = windowAt(3), i3 = windowAt(2), i2 = windowAt(1), i1 = windowAt(0);
  if (opcodeAt(i4) != opPush || opcodeAt(i3) != opPush || opcodeAt(i2) != opPush ||
      opcodeAt(i1) != opCexpr) {
    return false;
  }
  const int32_t i = operandAt(i4, 0), j = operandAt(i3, 0);
  const uint32_t b = static_cast<uint32_t>(operandAt(i2, 0));
  // Operand 0 of cexpr is the strict flag. With b = 5 the raw bound is 11 when it is 0 and 10 when
  // it is set; b = -3 gives -5 and -6. The unsigned arithmetic wraps for large b instead of
  // overflowing.
  const int32_t raw = static_cast<int32_t>(operandAt(i1, 0) == 0 ? 2 * b + 1 : 2 * b);
  // Position and operands are read before the cut, because the emit that follows writes over the
  // same words.
  const QELT::position_t position = positions[i4];
  truncate(i4);
  emit(position, opCexpri, i, j, raw);
  return true;
}

// Rules over I3, I2, I1 on the integer side and the swap of two operands.
bool Program::optimiseThree() {
  const uint32_t i3 = windowAt(2), i2 = windowAt(1), i1 = windowAt(0);
  const int32_t op3 = opcodeAt(i3), op2 = opcodeAt(i2), op1 = opcodeAt(i1);
  if (op3 == opPush && op2 == opPush) {
    const int32_t x = operandAt(i3, 0), y = operandAt(i2, 0);
    int32_t folded = 0;
    if (foldInteger(op1, x, y, folded)) {
      // The result replaces the operand of the first push, sign-extended like any operand, and the
      // cut removes the second push and the operation. Nothing is emitted, so the pass has to be
      // started again by hand.
      code[i3 + 1] = static_cast<uint64_t>(static_cast<int64_t>(folded));
      truncate(i2);
      optimise();
      return true;
    }
    if (op1 == opRational2Double) {
      if (y == 0) throw CannotEvaluateExpression("Division by zero", positions[i3]);
      const QELT::position_t position = positions[i3];
      truncate(i3);
      // Both sides become doubles before the division, so 7 and 2 give 3.5 and not 3.
      emitDouble(position, static_cast<double>(x) / static_cast<double>(y));
      return true;
    }
  }
  // The swap is carried out on the code itself: push 3; lid v; swap becomes lid v; push 3, with
  // both handler and operand words exchanged.
  if (isPushOrLid(op3) && isPushOrLid(op2) && op1 == opSwap) {
    truncate(i1);
    std::swap(code[i3], code[i2]);
    std::swap(code[i3 + 1], code[i2 + 1]);
    optimise();
    return true;
  }
  if (yieldsBoolean(op3) && op2 == opNot && op1 == opNot) {
    truncate(i2);
    return true;
  }
  // x is the variable number and y the value: push 4; push 9; store becomes storeI 4 9.
  if (op3 == opPush && op2 == opPush && op1 == opStore) {
    const int32_t x = operandAt(i3, 0), y = operandAt(i2, 0);
    const QELT::position_t position = positions[i3];
    truncate(i3);
    emit(position, opStoreI, x, y);
    return true;
  }
  return false;
}

// Rules over I3, I2, I1 on the double side.
bool Program::optimiseThreeDouble() {
  const uint32_t i3 = windowAt(2), i2 = windowAt(1), i1 = windowAt(0);
  const int32_t op3 = opcodeAt(i3), op2 = opcodeAt(i2), op1 = opcodeAt(i1);
  if (op3 == opDoublePush && op2 == opDoublePush) {
    double folded = 0;
    if (foldDouble(op1, doubleOperand(i3), doubleOperand(i2), folded)) {
      const QELT::position_t position = positions[i3];
      truncate(i3);
      emitDouble(position, folded);
      return true;
    }
  }
  // From here on only the constant and the operation after it matter; I3 may be any instruction
  // and stays in the code.
  if (op2 != opDoublePush) return false;
  const double v = doubleOperand(i2);
  if (op1 == opDoublePow) {
    const QELT::position_t position = positions[i3];
    int32_t n = 0;
    // 1 has to be tested before wholeInt, which would accept it too and keep a needless power.
    // x^3.0 becomes push 3; doubleInt, while x^2.5 stays a doublePow.
    if (v == 1) {
      truncate(i2);
    } else if (v == 0.5) {
      truncate(i2);
      emit(position, opDoubleSqrt);
    } else if (wholeInt(v, n)) {
      truncate(i2);
      emit(position, opPush, n);
      emit(position, opDoubleInt);
    } else {
      return false;
    }
    return true;
  }
  if ((op1 == opDoubleMul || op1 == opDoubleDiv) && v == 1) {
    truncate(i2);
    return true;
  }
  // The constant must be the right operand: 0 - x is a negation and may not be dropped.
  if ((op1 == opDoublePlus || op1 == opDoubleMinus) && v == 0) {
    truncate(i2);
    return true;
  }
  return false;
}

bool Program::optimiseTwo() {
  // The three groups need different instructions at I2 (a push, a load or storeI, a doublePush),
  // so at most one of them can match and their order does not matter.
  return optimiseTwoFolds() || optimiseTwoMoves() || optimiseDoubleFunction();
}

// Rules over I2, I1 where I2 is a push.
bool Program::optimiseTwoFolds() {
  const uint32_t i2 = windowAt(1), i1 = windowAt(0);
  if (opcodeAt(i2) != opPush) return false;
  const int32_t op1 = opcodeAt(i1);
  const int32_t y = operandAt(i2, 0);
  const QELT::position_t position = positions[i2];
  switch (op1) {
    // push and lid have the same length, so changing the handler word is enough. The new pass can
    // then resolve a constant: push 12; load becomes lid 12, and that becomes push 3 if variable
    // 12 is a constant of value 3.
    case opLoad:
      code[i2] = reinterpret_cast<uint64_t>(handlers[opLid]);
      truncate(i1);
      optimise();
      return true;
    case opUminus:
    case opNot:
      // Negating INT32_MIN wraps back to INT32_MIN.
      code[i2 + 1] = static_cast<uint64_t>(
          static_cast<int64_t>(op1 == opUminus ? wrapSub(0, y) : static_cast<int32_t>(y == 0)));
      truncate(i1);
      optimise();
      return true;
    case opPlus:
    case opMinus:
      if (y != 0) return false;
      truncate(i2);
      return true;
    case opMult:
      if (y != 1) return false;
      truncate(i2);
      return true;
    case opArray: {
      // An index outside the array stays for the run, which reports it with its position.
      if (y < 0 || y >= operandAt(i1, 0)) return true;
      // The base stays on the stack below. For size 5 and stride 4, index 2 becomes push 8; plus.
      // Index 0 becomes push 0; plus, which the plus rule then removes, and a constant base is
      // folded with the offset.
      const int32_t offset = wrapMul(y, operandAt(i1, 1));
      truncate(i2);
      emit(position, opPush, offset);
      emit(position, opPlus);
      return true;
    }
    // A second push instead of a copy lets later rules see the constant.
    case opCopy:
      truncate(i1);
      emit(position, opPush, y);
      return true;
    case opInt2Double:
      truncate(i2);
      emitDouble(position, static_cast<double>(y));
      return true;
    default: return false;
  }
}

// Load/store pairs become block moves; storeI; pop becomes storeIPop.
bool Program::optimiseTwoMoves() {
  const uint32_t i2 = windowAt(1), i1 = windowAt(0);
  const int32_t op2 = opcodeAt(i2), op1 = opcodeAt(i1);
  const QELT::position_t position = positions[i2];
  struct Pair {
    int32_t load, store, move;
  };
  static constexpr Pair kSingle[] = {{opLoad, opStore, opAssignN},
                                     {opDoubleLoad, opDoubleStore, opDoubleAssignN},
                                     {opClockLoad, opClockStore, opClockCopy}};
  static constexpr Pair kBlock[] = {{opLoadN, opStoreN, opAssignN},
                                    {opDoubleLoadN, opDoubleStoreN, opDoubleAssignN},
                                    {opClockLoadN, opClockStoreN, opClockCopyN}};
  // The load takes the source number and the store keeps the target number, so the pair leaves the
  // stack just as the move does. clockCopy has no count operand and is emitted without one.
  for (const Pair& pair : kSingle) {
    if (op2 != pair.load || op1 != pair.store) continue;
    truncate(i2);
    if (pair.move == opClockCopy) {
      emit(position, opClockCopy);
    } else {
      emit(position, pair.move, 1);
    }
    return true;
  }
  for (const Pair& pair : kBlock) {
    // Counts must agree: loadN 3 before storeN 2 would leave a value on the stack that a block
    // move does not. With equal counts the load's own operand serves the move, and only the
    // handler changes.
    if (op2 != pair.load || op1 != pair.store || operandAt(i2, 0) != operandAt(i1, 0)) continue;
    code[i2] = reinterpret_cast<uint64_t>(handlers[pair.move]);
    truncate(i1);
    return true;
  }
  // Both forms have the same two operands; storeIPop just does not leave the variable number that
  // the pop would discard.
  if (op2 == opStoreI && op1 == opPop) {
    code[i2] = reinterpret_cast<uint64_t>(handlers[opStoreIPop]);
    truncate(i1);
    return true;
  }
  return false;
}

// doublePush v; f -> doublePush f(v) for the one-argument functions.
bool Program::optimiseDoubleFunction() {
  const uint32_t i2 = windowAt(1), i1 = windowAt(0);
  if (opcodeAt(i2) != opDoublePush) return false;
  double folded = 0;
  // An argument outside the function's domain throws here, before any code is cut: doublePush -1;
  // doubleSqrt ends the compilation.
  if (!foldDoubleFunction(opcodeAt(i1), doubleOperand(i2), folded)) return false;
  const QELT::position_t position = positions[i2];
  truncate(i2);
  emitDouble(position, folded);
  return true;
}

// Reads of constants become pushes; block operations of one cell become the single forms.
bool Program::optimiseOne() {
  const uint32_t i1 = windowAt(0);
  const int32_t op1 = opcodeAt(i1);
  const QELT::position_t position = positions[i1];
  if (op1 == opLid) {
    Variable* variable =
        system->getVariable(static_cast<uint64_t>(static_cast<int64_t>(operandAt(i1, 0))));
    // Only a constant has the same value in every state. Evaluating it on NoState backs this up,
    // since a read of the state raises Bug.
    if (variable == nullptr || !variable->isConstant() || variable->isDynamic()) return false;
    NoState none;
    const int32_t value = variable->evaluate(none);
    truncate(i1);
    emit(position, opPush, value);
    return true;
  }
  static constexpr int32_t kSingleForms[][2] = {{opLoadN, opLoad},
                                                {opStoreN, opStore},
                                                {opClockLoadN, opClockLoad},
                                                {opClockStoreN, opClockStore},
                                                {opDoubleLoadN, opDoubleLoad},
                                                {opDoubleStoreN, opDoubleStore}};
  for (const auto& form : kSingleForms) {
    if (op1 != form[0] || operandAt(i1, 0) != 1) continue;
    // Keeps the handler word and cuts the count, because the single form has no operand and a word
    // left behind would be taken for the next instruction.
    truncate(i1 + 1);
    code[i1] = reinterpret_cast<uint64_t>(handlers[form[1]]);
    // The single form may now complete a pair: doubleLoadN 1; doubleStoreN 1 shrinks to
    // doubleLoad; doubleStore and is then merged into doubleAssignN 1.
    optimise();
    return true;
  }
  return false;
}
