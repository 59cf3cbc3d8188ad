/*
 * Answers questions about an opcode from one constant table: its printed name, its number of
 * operand words, its stack effect and where control goes next. Each query goes through the same
 * bounds-checked lookup, so an opcode outside the table raises Bug whichever question is asked.
 * The stack effect is the row's fixed part plus, for counted instructions, the count the caller
 * hands in. Rows have to stand in the order of the enum in opcode.h; the compile-time check covers
 * only the operand that jumps and counts need, not that order.
 */
#include "compiler/opcode.h"

#include "model/exceptions.h"

namespace {

// Which count of the stack effect grows by the instruction's operand 0.
enum class Counted : int8_t { kNone, kIntsTaken, kIntsLeft, kDoublesTaken, kDoublesLeft };

using enum Counted;
using enum ControlFlow;

// The effect holds only what does not depend on n. For storeN that is {1, 1, 0, 0}, the variable
// number it takes and leaves again; the counted field says that the n values come on top of the
// integers taken.
struct OpcodeInfo {
  const char* mnemonic;
  int32_t operands;
  StackEffect effect;  // without the count
  // An instruction can have an operand n and still be kNone: assignN copies n variables but takes
  // two variable numbers and leaves one whatever n is.
  Counted counted;
  ControlFlow flow;
};

// Indexed by opcode. "call " keeps the trailing blank the listing has always printed. The stack
// effects are those the comments of opcode.h give; interpreter_test.cpp runs every instruction
// against them.
constexpr OpcodeInfo kOpcodes[kOpcodeCount] = {
    {"push", 1, {0, 1, 0, 0}, kNone, kNext},
    {"load", 0, {1, 1, 0, 0}, kNone, kNext},
    {"loadN", 1, {1, 0, 0, 0}, kIntsLeft, kNext},
    {"lid", 1, {0, 1, 0, 0}, kNone, kNext},
    {"plus", 0, {2, 1, 0, 0}, kNone, kNext},
    {"minus", 0, {2, 1, 0, 0}, kNone, kNext},
    {"mult", 0, {2, 1, 0, 0}, kNone, kNext},
    {"div", 0, {2, 1, 0, 0}, kNone, kNext},
    {"mod", 0, {2, 1, 0, 0}, kNone, kNext},
    {"band", 0, {2, 1, 0, 0}, kNone, kNext},
    {"bor", 0, {2, 1, 0, 0}, kNone, kNext},
    {"bxor", 0, {2, 1, 0, 0}, kNone, kNext},
    {"blsh", 0, {2, 1, 0, 0}, kNone, kNext},
    {"brsh", 0, {2, 1, 0, 0}, kNone, kNext},
    {"and", 0, {2, 1, 0, 0}, kNone, kNext},
    {"xor", 0, {2, 1, 0, 0}, kNone, kNext},
    {"lt", 0, {2, 1, 0, 0}, kNone, kNext},
    {"le", 0, {2, 1, 0, 0}, kNone, kNext},
    {"eq", 0, {2, 1, 0, 0}, kNone, kNext},
    {"min", 0, {2, 1, 0, 0}, kNone, kNext},
    {"max", 0, {2, 1, 0, 0}, kNone, kNext},
    {"store", 0, {2, 1, 0, 0}, kNone, kNext},
    {"storeN", 1, {1, 1, 0, 0}, kIntsTaken, kNext},
    {"storeI", 2, {0, 1, 0, 0}, kNone, kNext},
    {"storeIPop", 2, {0, 0, 0, 0}, kNone, kNext},
    {"assignN", 1, {2, 1, 0, 0}, kNone, kNext},
    {"increment", 0, {2, 1, 0, 0}, kNone, kNext},
    {"compareN", 1, {2, 1, 0, 0}, kNone, kNext},
    {"uminus", 0, {1, 1, 0, 0}, kNone, kNext},
    {"not", 0, {1, 1, 0, 0}, kNone, kNext},
    {"copy", 0, {1, 2, 0, 0}, kNone, kNext},
    {"pop", 0, {1, 0, 0, 0}, kNone, kNext},
    {"swap", 0, {2, 2, 0, 0}, kNone, kNext},
    {"clockLoad", 0, {1, 0, 0, 1}, kNone, kNext},
    {"clockStore", 0, {1, 1, 1, 0}, kNone, kNext},
    {"clockLoadN", 1, {1, 0, 0, 0}, kDoublesLeft, kNext},
    {"clockStoreN", 1, {1, 1, 0, 0}, kDoublesTaken, kNext},
    {"clockCopy", 0, {2, 1, 0, 0}, kNone, kNext},
    {"clockCopyN", 1, {2, 1, 0, 0}, kNone, kNext},
    {"cexpr", 1, {3, 1, 0, 0}, kNone, kNext},
    {"cexpri", 3, {0, 1, 0, 0}, kNone, kNext},
    {"array", 2, {2, 1, 0, 0}, kNone, kNext},
    {"jmp", 1, {0, 0, 0, 0}, kNone, kJump},
    {"jmpz", 1, {1, 0, 0, 0}, kNone, kBranch},
    {"halt", 0, {0, 0, 0, 0}, kNone, kHalt},
    {"call ", 0, {1, 0, 0, 0}, kNone, kNext},
    {"return", 0, {0, 0, 0, 0}, kNone, kReturn},
    {"assert", 0, {1, 0, 0, 0}, kNone, kNext},
    {"doublePush", 2, {0, 0, 0, 1}, kNone, kNext},
    {"doubleStore", 0, {1, 1, 1, 0}, kNone, kNext},
    {"doublePlus", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleMinus", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleMul", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleDiv", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleNeg", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleLoad", 0, {1, 0, 0, 1}, kNone, kNext},
    {"int2Double", 0, {1, 0, 0, 1}, kNone, kNext},
    {"doubleRet", 0, {0, 0, 1, 0}, kNone, kNext},
    {"rational2Double", 0, {2, 0, 0, 1}, kNone, kNext},
    {"doubleCos", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleSin", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleExp", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleLn", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleLog", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleSqrt", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleRandom", 0, {0, 0, 1, 1}, kNone, kNext},
    {"opSpawn", 0, {1, 1, 0, 0}, kNone, kNext},
    {"opExit", 0, {1, 1, 0, 0}, kNone, kNext},
    {"opNumOf", 0, {1, 1, 0, 0}, kNone, kNext},
    {"opDynamicEval", 0, {2, 1, 0, 0}, kNone, kNext},
    {"opDynProcessIndex", 0, {2, 1, 0, 0}, kNone, kNext},
    {"doublePow", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleInt", 0, {1, 0, 1, 1}, kNone, kNext},
    {"doubleFAbs", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleCeil", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleFloor", 0, {0, 0, 1, 1}, kNone, kNext},
    {"doubleEQ", 0, {0, 1, 2, 0}, kNone, kNext},
    {"doubleLT", 0, {0, 1, 2, 0}, kNone, kNext},
    {"doubleLE", 0, {0, 1, 2, 0}, kNone, kNext},
    {"doubleMin", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleMax", 0, {0, 0, 2, 1}, kNone, kNext},
    {"doubleLoadN", 1, {1, 0, 0, 0}, kDoublesLeft, kNext},
    {"doubleStoreN", 1, {1, 1, 0, 0}, kDoublesTaken, kNext},
    {"doubleAssignN", 1, {2, 1, 0, 0}, kNone, kNext},
    {"nop", 0, {0, 0, 0, 0}, kNone, kNext},
    {"cexprd", 1, {2, 1, 1, 0}, kNone, kNext},
    {"doublePop", 0, {0, 0, 1, 0}, kNone, kNext},
    {"doubleCompareN", 1, {2, 1, 0, 0}, kNone, kNext},
    {"clockCompare", 1, {2, 1, 1, 0}, kNone, kNext},
};

// The reference points into a constant table that lasts for the whole run, so callers may keep it
// or the mnemonic it holds.
const OpcodeInfo& info(int32_t opcode) {
  // Opcodes come from the table itself.
  if (opcode < 0 || opcode >= kOpcodeCount) throw Bug("Unsupported operation");
  return kOpcodes[opcode];
}

// Control reads its target from operand 0, and a count is operand 0.
consteval bool operandZeroIsThere() {
  for (const OpcodeInfo& row : kOpcodes) {
    const bool needsOperand = row.counted != kNone || row.flow == kJump || row.flow == kBranch;
    // A jmp row declared with 0 operands, for example, would give false here and stop the build at
    // the static_assert.
    if (needsOperand && row.operands < 1) return false;
  }
  return true;
}
static_assert(operandZeroIsThere());

}  // namespace

int32_t operandCountOf(int32_t opcode) { return info(opcode).operands; }

const char* mnemonic(int32_t opcode) { return info(opcode).mnemonic; }

bool isCountedOpcode(int32_t opcode) { return info(opcode).counted != kNone; }

StackEffect stackEffectOf(int32_t opcode, int32_t count) {
  const OpcodeInfo& row = info(opcode);
  // Works on a copy, so adding the count leaves the table row as it was.
  StackEffect effect = row.effect;
  // At most one of the four numbers grows. storeN with count 3 goes from {1, 1, 0, 0} to {4, 1, 0,
  // 0}, and clockLoadN with count 2 from {1, 0, 0, 0} to {1, 0, 0, 2}. With the default count of 0
  // a counted opcode yields just its fixed part, so callers must pass operand 0 for those.
  switch (row.counted) {
    case kNone: break;
    case kIntsTaken: effect.intsTaken += count; break;
    case kIntsLeft: effect.intsLeft += count; break;
    case kDoublesTaken: effect.doublesTaken += count; break;
    case kDoublesLeft: effect.doublesLeft += count; break;
  }
  return effect;
}

// A call yields kNext because control comes back to the instruction after it once the function
// returns, the same view its stack effect takes.
ControlFlow controlFlowOf(int32_t opcode) { return info(opcode).flow; }
