// The peephole optimiser: its rewrite rules on the instruction sequences the compiler emits, its
// compile-time errors, its barriers, and a random cross-check that optimised code computes what
// the code as emitted computes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/program.h"
#include "compiler/program_test_support.h"

namespace {

using compiler_test::evaluationError;
using compiler_test::Instruction;
using compiler_test::Machine;
using compiler_test::OptimiserSetting;

// Splits the 64-bit pattern into the two operands of opDoublePush, low word first, the order in
// which listing() joins them again. For 1.0, which is 0x3FF0000000000000, the operands are 0 and
// 0x3FF00000.
Instruction doublePush(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return {opDoublePush, static_cast<int32_t>(static_cast<uint32_t>(bits)),
          static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
}

// The code from `from` on as "mnemonic operands; ...", doublePush with its value.
std::string listing(const Program& program, uint32_t from = 0) {
  // Opcodes and their operands lie in one sequence of cells, so from must be the index of an
  // opcode. Starting on an operand would decode it as an opcode and put every later step out of
  // line.
  std::ostringstream out;
  for (uint32_t index = from; index < program.size();) {
    const int32_t opcode = program.opcodeAt(index);
    if (index != from) out << "; ";
    out << mnemonic(opcode);
    if (opcode == opDoublePush) {
      // The low word goes through uint32_t first. A negative int32_t widened directly would be
      // sign-extended and overwrite the high word with ones.
      const uint64_t bits =
          static_cast<uint32_t>(program.operandAt(index, 0)) |
          (static_cast<uint64_t>(static_cast<uint32_t>(program.operandAt(index, 1))) << 32);
      // The stream keeps its default six significant digits, which is why the case table expects
      // 4294967296 as 4.29497e+09.
      out << " " << std::bit_cast<double>(bits);
    } else {
      for (int32_t k = 0; k < Program::operandCount(opcode); ++k) {
        out << " " << program.operandAt(index, static_cast<uint32_t>(k));
      }
    }
    index += 1 + static_cast<uint32_t>(Program::operandCount(opcode));
  }
  return out.str();
}

void emitAll(Program& program, const std::vector<Instruction>& code) {
  for (const Instruction& i : code) program.emit(QELT::position_t(), i.opcode, i.a, i.b, i.c);
}

// Variable numbers of the Machine: t(0) 0, x 1, y 2, a 3, b 4, c[0..3] 5..8, k 9 (constant 42),
// f 10 (floating point).
TEST(Optimiser, MachineNumbering) {
  // The tests below and the generator write variable numbers as plain literals. Pinning the
  // numbers here makes a changed declaration order in Machine fail in this test, not only as
  // puzzling mismatches elsewhere.
  Machine m;
  EXPECT_EQ(m.number(m.a), 3);
  EXPECT_EQ(m.number(m.b), 4);
  EXPECT_EQ(m.number(m.cells[0]), 5);
  EXPECT_EQ(m.number(m.k), 9);
  EXPECT_EQ(m.number(m.f), 10);
}

// Emits each sequence into an empty program and compares the whole listing, so a case also shows
// how rewrites feed each other: 3, 4, plus becomes push 7, and that push then combines with push 2
// and mult to push 14. Cases whose result equals their input pin down where a rule must hold back.
TEST(Optimiser, Rewrites) {
  struct Case {
    const char* name;
    std::vector<Instruction> code;
    // Compared as exact text with listing(), so mnemonic spelling, separators and number format
    // all count.
    const char* result;
  };
  // Some results need arithmetic. A cexpri bound is twice the constant, plus one when the opCexpr
  // operand is 0: 5 gives 10 or 11. An array index inside the size is scaled by the second
  // operand, so index 2 with array 3 4 adds 8, while index 4 or -1 leaves the array instruction in
  // place. Two nots vanish after lt, whose result is already 0 or 1, but must stay after lid 3,
  // where they turn a value such as 5 into 1.
  const std::vector<Case> cases = {
      {"clock test with constants",
       {{opPush, 1}, {opPush, 2}, {opPush, 5}, {opCexpr, 1}},
       "cexpri 1 2 10"},
      {"weak clock test", {{opPush, 1}, {opPush, 2}, {opPush, 5}, {opCexpr, 0}}, "cexpri 1 2 11"},
      {"(3+4)*2", {{opPush, 3}, {opPush, 4}, {opPlus}, {opPush, 2}, {opMult}}, "push 14"},
      {"folds wrap", {{opPush, 2147483647}, {opPush, 1}, {opPlus}}, "push -2147483648"},
      {"logical folds", {{opPush, 2}, {opPush, 3}, {opAnd}, {opPush, 0}, {opXor}}, "push 1"},
      {"comparison folds",
       {{opPush, 2}, {opPush, 3}, {opLe}, {opPush, 7}, {opPush, -1}, {opMin}, {opEq}},
       "push 0"},
      {"div is never folded", {{opPush, 7}, {opPush, 0}, {opDiv}}, "push 7; push 0; div"},
      {"mod is never folded", {{opPush, 7}, {opPush, 2}, {opMod}}, "push 7; push 2; mod"},
      {"shifts are never folded", {{opPush, 1}, {opPush, 2}, {opBlsh}}, "push 1; push 2; blsh"},
      {"swap of pushes", {{opPush, 5}, {opPush, 3}, {opSwap}}, "push 3; push 5"},
      {"swap of lid and push", {{opLid, 3}, {opPush, 3}, {opSwap}}, "push 3; lid 3"},
      {"swap then fold", {{opPush, 5}, {opPush, 3}, {opSwap}, {opMinus}}, "push -2"},
      {"double not after lt",
       {{opLid, 3}, {opLid, 4}, {opLt}, {opNot}, {opNot}},
       "lid 3; lid 4; lt"},
      {"double not after lid", {{opLid, 3}, {opNot}, {opNot}}, "lid 3; not; not"},
      {"store of a constant", {{opPush, 3}, {opPush, 7}, {opStore}}, "storeI 3 7"},
      {"store of a constant, popped",
       {{opPush, 3}, {opPush, 7}, {opStore}, {opPop}},
       "storeIPop 3 7"},
      {"constant read", {{opLid, 9}}, "push 42"},
      {"constant loaded", {{opPush, 9}, {opLoad}}, "push 42"},
      {"variable loaded", {{opPush, 3}, {opLoad}}, "lid 3"},
      {"uminus of a constant", {{opPush, 6}, {opUminus}}, "push -6"},
      {"not of a constant", {{opPush, 0}, {opNot}}, "push 1"},
      {"plus 0", {{opLid, 3}, {opPush, 0}, {opPlus}}, "lid 3"},
      {"minus 0", {{opLid, 3}, {opPush, 0}, {opMinus}}, "lid 3"},
      {"times 1", {{opLid, 3}, {opPush, 1}, {opMult}}, "lid 3"},
      {"array index outside",
       {{opLid, 4}, {opPush, 4}, {opArray, 3, 1}},
       "lid 4; push 4; array 3 1"},
      {"array index negative",
       {{opLid, 4}, {opPush, -1}, {opArray, 3, 1}},
       "lid 4; push -1; array 3 1"},
      {"array index inside", {{opLid, 4}, {opPush, 2}, {opArray, 3, 4}}, "lid 4; push 8; plus"},
      {"array index 0", {{opLid, 4}, {opPush, 0}, {opArray, 3, 4}}, "lid 4"},
      {"array of a constant base", {{opPush, 5}, {opPush, 2}, {opArray, 4, 1}}, "push 7"},
      {"copy of a constant", {{opPush, 4}, {opCopy}}, "push 4; push 4"},
      {"int2Double of a constant", {{opPush, 3}, {opInt2Double}}, "doublePush 3"},
      {"rational constant", {{opPush, 1}, {opPush, 4}, {opRational2Double}}, "doublePush 0.25"},
      {"load; store",
       {{opPush, 4}, {opPush, 5}, {opLid, 3}, {opArray, 4, 1}, {opLoad}, {opStore}},
       "push 4; push 5; lid 3; array 4 1; assignN 1"},
      {"doubleLoad; doubleStore",
       {{opPush, 10}, {opPush, 3}, {opDoubleLoad}, {opDoubleStore}},
       "push 10; push 3; doubleAssignN 1"},
      {"clockLoad; clockStore",
       {{opPush, 1}, {opPush, 2}, {opClockLoad}, {opClockStore}},
       "push 1; push 2; clockCopy"},
      {"block move",
       {{opPush, 5}, {opPush, 7}, {opLoadN, 2}, {opStoreN, 2}},
       "push 5; push 7; assignN 2"},
      {"block move of different sizes",
       {{opPush, 5}, {opPush, 7}, {opLoadN, 2}, {opStoreN, 3}},
       "push 5; push 7; loadN 2; storeN 3"},
      {"double block move",
       {{opPush, 5}, {opPush, 7}, {opDoubleLoadN, 2}, {opDoubleStoreN, 2}},
       "push 5; push 7; doubleAssignN 2"},
      {"clock block move",
       {{opPush, 1}, {opPush, 1}, {opClockLoadN, 2}, {opClockStoreN, 2}},
       "push 1; push 1; clockCopyN 2"},
      {"loadN 1", {{opLid, 3}, {opLoadN, 1}}, "lid 3; load"},
      {"storeN 1", {{opLid, 3}, {opLid, 4}, {opStoreN, 1}}, "lid 3; lid 4; store"},
      {"clockLoadN 1", {{opLid, 3}, {opClockLoadN, 1}}, "lid 3; clockLoad"},
      {"clockStoreN 1", {{opLid, 3}, {opClockStoreN, 1}}, "lid 3; clockStore"},
      {"doubleLoadN 1", {{opLid, 3}, {opDoubleLoadN, 1}}, "lid 3; doubleLoad"},
      {"doubleStoreN 1", {{opLid, 3}, {opDoubleStoreN, 1}}, "lid 3; doubleStore"},
      {"double folds",
       {doublePush(2), doublePush(3), {opDoublePlus}, doublePush(4), {opDoubleMul}},
       "doublePush 20"},
      {"double pow fold", {doublePush(2), doublePush(10), {opDoublePow}}, "doublePush 1024"},
      {"double min fold", {doublePush(2), doublePush(-3), {opDoubleMin}}, "doublePush -3"},
      {"double max fold", {doublePush(2), doublePush(-3), {opDoubleMax}}, "doublePush 2"},
      {"double division fold", {doublePush(1), doublePush(8), {opDoubleDiv}}, "doublePush 0.125"},
      {"power 3",
       {{opLid, 3}, {opInt2Double}, doublePush(3), {opDoublePow}},
       "lid 3; int2Double; push 3; doubleInt"},
      {"power 1", {{opLid, 3}, {opInt2Double}, doublePush(1), {opDoublePow}}, "lid 3; int2Double"},
      {"power 0.5",
       {{opLid, 3}, {opInt2Double}, doublePush(0.5), {opDoublePow}},
       "lid 3; int2Double; doubleSqrt"},
      {"power 2.5",
       {{opLid, 3}, {opInt2Double}, doublePush(2.5), {opDoublePow}},
       "lid 3; int2Double; doublePush 2.5; doublePow"},
      {"power -2",
       {{opLid, 3}, {opInt2Double}, doublePush(-2), {opDoublePow}},
       "lid 3; int2Double; push -2; doubleInt"},
      {"power beyond int",
       {{opLid, 3}, {opInt2Double}, doublePush(4294967296.0), {opDoublePow}},
       "lid 3; int2Double; doublePush 4.29497e+09; doublePow"},
      {"times 1.0",
       {{opLid, 3}, {opInt2Double}, doublePush(1), {opDoubleMul}},
       "lid 3; int2Double"},
      {"divided by 1.0",
       {{opLid, 3}, {opInt2Double}, doublePush(1), {opDoubleDiv}},
       "lid 3; int2Double"},
      {"plus 0.0",
       {{opLid, 3}, {opInt2Double}, doublePush(0), {opDoublePlus}},
       "lid 3; int2Double"},
      {"minus -0.0",
       {{opLid, 3}, {opInt2Double}, doublePush(-0.0), {opDoubleMinus}},
       "lid 3; int2Double"},
      {"times 1.0 opening the window", {doublePush(1), {opDoubleMul}}, "doublePush 1; doubleMul"},
      {"log fold", {doublePush(100), {opDoubleLog}}, "doublePush 2"},
      {"cos fold", {doublePush(0), {opDoubleCos}}, "doublePush 1"},
      {"floor fold", {doublePush(-1.5), {opDoubleFloor}}, "doublePush -2"},
      {"sqrt fold", {doublePush(2.25), {opDoubleSqrt}}, "doublePush 1.5"},
      {"ln of NaN folds quietly", {doublePush(std::nan("")), {opDoubleLn}}, "doublePush nan"},
  };
  // Must be in force before the first emit, because rewriting happens while instructions are
  // emitted; the listing is read straight afterwards with no separate pass.
  OptimiserSetting on(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Machine for each case keeps the instructions of one case from combining with those of
    // the case before.
    Machine m;
    emitAll(*m.program, c.code);
    EXPECT_EQ(listing(*m.program), c.result);
    // There is one position for each code cell, operands included, so a rewrite that shortens the
    // code must shorten the positions with it. For push 14 both sizes are 2.
    EXPECT_EQ(m.program->getPositions().size(), m.program->size());
  }
}

// Gives every instruction its own position, so that the surviving ones show which instruction they
// came from.
TEST(Optimiser, RewritesTakeThePositionOfTheirFirstInstruction) {
  OptimiserSetting on(true);
  Machine m;
  m.program->emit(QELT::position_t(1, 2), opPush, 1);
  m.program->emit(QELT::position_t(3, 4), opPush, 2);
  m.program->emit(QELT::position_t(5, 6), opPush, 5);
  m.program->emit(QELT::position_t(7, 8), opCexpr, 1);
  // This pair starts at index 4, since cexpri takes one opcode cell and three operand cells. After
  // the swap, push 2 fills cells 4 and 5 and lid 3 fills cells 6 and 7.
  m.program->emit(QELT::position_t(9, 9), opLid, 3);
  m.program->emit(QELT::position_t(10, 10), opPush, 2);
  m.program->emit(QELT::position_t(11, 11), opSwap);
  EXPECT_EQ(listing(*m.program), "cexpri 1 2 10; push 2; lid 3");
  const std::vector<QELT::position_t>& positions = m.program->getPositions();
  // All four cells of cexpri must carry the position of the first push, not just the opcode cell.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(positions[i], QELT::position_t(1, 2));
  // A swap exchanges the instructions; the positions stay with the code indices.
  EXPECT_EQ(positions[4], QELT::position_t(9, 9));
  // The position given to opSwap itself, (11, 11), disappears with the instruction.
  EXPECT_EQ(positions[6], QELT::position_t(10, 10));
}

// Folding evaluates at compile time, so an operation that must fail does so while its last
// instruction is being emitted. The test checks both the message and the position that the error
// carries.
TEST(Optimiser, CompileTimeErrors) {
  struct Case {
    const char* message;
    std::vector<Instruction> code;
    bool atFirst;  // at the first instruction's position, else unset
  };
  // Only the rational fold reports a position, that of the numerator's push; the double folds
  // report a default one. Negative zero is listed separately because its bit pattern differs from
  // that of 0.0 although both compare equal to zero.
  const std::vector<Case> cases = {
      {"Division by zero", {{opPush, 7}, {opPush, 0}, {opRational2Double}}, true},
      {"Division by zero", {doublePush(1), doublePush(0), {opDoubleDiv}}, false},
      {"Division by zero", {doublePush(1), doublePush(-0.0), {opDoubleDiv}}, false},
      {"Bad value for pow", {doublePush(-8), doublePush(0.5), {opDoublePow}}, false},
      {"ln of non-positive", {doublePush(0), {opDoubleLn}}, false},
      {"log of non-positive", {doublePush(-1), {opDoubleLog}}, false},
      {"sqrt of negative", {doublePush(-1), {opDoubleSqrt}}, false},
  };
  OptimiserSetting on(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Machine m;
    QELT::position_t position(-1, -1);
    const std::string message = evaluationError(
        [&] {
          // Successive instructions get (10, 11), (11, 12) and so on, so the expected (10, 11) can
          // only belong to the first.
          int32_t at = 10;
          for (const Instruction& i : c.code) {
            m.program->emit(QELT::position_t(at, at + 1), i.opcode, i.a, i.b, i.c);
            ++at;
          }
        },
        &position);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(position, c.atFirst ? QELT::position_t(10, 11) : QELT::position_t());
  }
}

// Each of the three parts puts a barrier between instructions that would otherwise match a rule,
// and expects the listing to come out exactly as emitted.
TEST(Optimiser, NothingCombinesAcrossALabelOrAfterHaltAndReturn) {
  OptimiserSetting on(true);
  Machine m;
  m.program->emit(QELT::position_t(), opPush, 1);
  // Without the label, the three instructions would fold to push 3. Code that jumps to the label
  // brings its own value on the stack and still needs push 2 and plus to be there.
  m.program->label();
  m.program->emit(QELT::position_t(), opPush, 2);
  m.program->emit(QELT::position_t(), opPlus);
  EXPECT_EQ(listing(*m.program), "push 1; push 2; plus");

  // The parts share one program. Remembering the size lets listing() start at the new code; here
  // the start is 5, after two pushes of two cells and a plus of one.
  const uint32_t second = m.program->size();
  m.program->emit(QELT::position_t(), opPush, 3);
  m.program->emit(QELT::position_t(), opReturn);
  // If the return were no barrier, push 3 and not could be taken for neighbours, although control
  // does not run from one to the other.
  m.program->emit(QELT::position_t(), opNot);
  m.program->emit(QELT::position_t(), opHalt);
  m.program->emit(QELT::position_t(), opPop);
  EXPECT_EQ(listing(*m.program, second), "push 3; return; not; halt; pop");

  const uint32_t third = m.program->size();
  m.program->emit(QELT::position_t(), opPush, 3);
  // The reserved cell shows up as nop and must survive. Folding push 3 with the not behind it
  // would give push 0 and lose that cell.
  m.program->reserve(QELT::position_t(), 1);
  m.program->emit(QELT::position_t(), opNot);
  EXPECT_EQ(listing(*m.program, third), "push 3; nop; not");
}

// Uses three groups that the table above shows being rewritten, the sum, the read of constant 9
// and loadN 1, and expects each to stay. The random cross-check depends on this, because its
// reference code is assembled with the optimiser off.
TEST(Optimiser, SwitchedOffNothingIsRewritten) {
  OptimiserSetting off(false);
  Machine m;
  emitAll(*m.program, {{opPush, 3}, {opPush, 4}, {opPlus}, {opLid, 9}, {opLoadN, 1}});
  EXPECT_EQ(listing(*m.program), "push 3; push 4; plus; lid 9; loadN 1");
}

// --- Random cross-check
// ---------------------------------------------------------------------------

// Random straight-line code in the shapes the compiler emits, with every operand kept valid, over
// the Machine's variables. Values stay small so that folds and run-time errors both occur.
class CodeGenerator {
 public:
  // The seed alone determines the program, so the seed printed with a failure is enough to
  // generate the same code again with the same standard library.
  explicit CodeGenerator(uint32_t seed) : random(seed) {}

  // Statements leave the stacks as they found them. The two closing expressions then leave one
  // integer and one double, which gives the comparison a computed result to check besides the
  // variables.
  std::vector<Instruction> program() {
    code.clear();
    const int statements = pick(1, 4);
    for (int i = 0; i < statements; ++i) statement();
    intExpression(3);
    doubleExpression(2);
    return code;
  }

 private:
  // Both ends are inclusive. The callers index their tables with the last index written as a
  // literal, so adding an entry to a table means raising that literal too.
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  void add(Instruction i) { code.push_back(i); }
  // Includes 9, the constant 42, so that reads of it are turned into pushes; being read-only, it
  // is absent from the targets in statement().
  int32_t integerVariable() {
    static const int32_t kVariables[] = {3, 4, 5, 6, 7, 8, 9};
    return kVariables[pick(0, 6)];
  }
  int32_t smallConstant() {
    // The large values make folds wrap: 1 << 30 added to itself gives INT32_MIN. 31 and 33 lie on
    // either side of the 32-bit width when used as shift counts.
    static const int32_t kConstants[] = {0, 1, 2, 3, -1, -2, 5, 7, 31, 33, 1 << 30, INT32_MIN};
    return kConstants[pick(0, 11)];
  }
  double doubleConstant() {
    // Holds the operands that have rules of their own, such as 1.0, both zeros and the exponent
    // 0.5, along with negative values that make ln, log and sqrt fail.
    static const double kConstants[] = {0.0, -0.0, 0.5,  1.0,  2.0,  -2.0,
                                        3.0, 1.5,  -0.5, 10.0, 100.0};
    return kConstants[pick(0, 10)];
  }

  // Appends one assignment. The target address is pushed before the value, and every branch ends
  // in opPop to remove what the store leaves behind, so statements can follow one another without
  // the stack growing.
  void statement() {
    // Covers a, b and the four array cells, leaving out the constant 9 and the floating-point
    // variable 10.
    const int32_t target = pick(3, 8);
    switch (pick(0, 9)) {
      case 0:
        add({opPush, target});
        intExpression(2);
        add({opStore});
        add({opPop});
        break;
      // A constant stored directly, the shape that shrinks to a single storeIPop; the branch above
      // reaches it only when its expression folds.
      case 1:
        add({opPush, target});
        add({opPush, smallConstant()});
        add({opStore});
        add({opPop});
        break;
      case 2:
        add({opPush, target});
        intExpression(1);
        add({opIncrement});
        add({opPop});
        break;
      // Both indices are read at run time. The initial states range over 0 to 4, so an index of 4
      // misses the four-cell array and gives the failing runs that the comparison also needs.
      case 3:  // array element copy: c[a] := c[b]
        add({opPush, 5});
        add({opLid, 3});
        add({opArray, 4, 1});
        add({opPush, 5});
        add({opLid, 4});
        add({opArray, 4, 1});
        add({opLoad});
        add({opStore});
        add({opPop});
        break;
      // Copies cells 7 and 8 over cells 5 and 6; the two blocks do not overlap.
      case 4:
        add({opPush, 5});
        add({opPush, 7});
        add({opLoadN, 2});
        add({opStoreN, 2});
        add({opPop});
        break;
      case 5:
        add({opPush, 10});
        doubleExpression(2);
        add({opDoubleStore});
        add({opPop});
        break;
      case 6:
        add({opPush, 10});
        add({opPush, pick(3, 8)});
        add({opDoubleLoad});
        add({opDoubleStore});
        add({opPop});
        break;
      case 7:
        add({opPush, 1});
        add({opPush, 2});
        add({opClockLoad});
        add({opClockStore});
        add({opPop});
        break;
      // Source and target are the same block, clocks 1 and 2. Starting at 2 would run past the
      // last of the three clocks.
      case 8:
        add({opPush, 1});
        add({opPush, 1});
        add({opClockLoadN, 2});
        add({opClockStoreN, 2});
        add({opPop});
        break;
      // Blocks of size one are first reduced to a plain load and store, which can then combine
      // further.
      default:
        add({opPush, target});
        add({opPush, pick(5, 8)});
        add({opLoadN, 1});
        add({opStoreN, 1});
        add({opPop});
        break;
    }
  }

  // Appends code whose net effect is one more integer on the stack. Every recursive call,
  // including those through doubleExpression(), passes a smaller depth or 0, and at depth 0 only
  // the leaf choices -1 to 2 are drawn, so generation ends.
  void intExpression(int depth) {
    // Constants are drawn most often, so that whole subexpressions fold.
    const int choice = depth <= 0 ? pick(-1, 2) : pick(-1, 14);
    switch (choice) {
      case -1:
      case 0: add({opPush, smallConstant()}); break;
      case 1: add({opLid, integerVariable()}); break;
      case 2:
        add({opPush, integerVariable()});
        add({opLoad});
        break;
      case 3:
      case 4:
      case 5: {
        // opDiv and opMod can meet a zero right operand. They are never folded, so such code has
        // to fail at run time in both versions.
        static const int32_t kBinary[] = {opPlus, opMinus, opMult, opDiv,  opMod, opBand,
                                          opBor,  opBxor,  opBlsh, opBrsh, opAnd, opXor,
                                          opLt,   opLe,    opEq,   opMin,  opMax};
        intExpression(depth - 1);
        intExpression(depth - 1);
        add({kBinary[pick(0, 16)]});
        break;
      }
      case 6:
        intExpression(depth - 1);
        add({pick(0, 1) == 0 ? opUminus : opNot});
        break;
      // The operand may be any integer, so the pair may be dropped only where that operand is
      // known to be 0 or 1. Choice 13 below builds the case where it is known.
      case 7:
        intExpression(depth - 1);
        add({opNot});
        add({opNot});
        break;
      case 8:
        intExpression(depth - 1);
        add({opCopy});
        add({opPlus});
        break;
      // Pushes two simple operands in the wrong order and swaps them, so the result is the second
      // minus the first.
      case 9:
        if (pick(0, 1) == 0) {
          add({opPush, smallConstant()});
        } else {
          add({opLid, integerVariable()});
        }
        add({opLid, integerVariable()});
        add({opSwap});
        add({opMinus});
        break;
      // An index that folds to a constant in range removes the whole access: push 5, push 2 and
      // array 4 1 give push 7, which with the load becomes lid 7. An index out of range must still
      // fail when run.
      case 10:
        add({opPush, 5});
        intExpression(depth - 1);
        add({opArray, 4, 1});
        add({opLoad});
        break;
      case 11:
        doubleExpression(depth - 1);
        doubleExpression(depth - 1);
        // The nested draw gives each comparison a chance of one third: the first draw takes a
        // third for opDoubleEQ, and the second halves the rest.
        add({pick(0, 2) == 0 ? opDoubleEQ : pick(0, 1) == 0 ? opDoubleLT : opDoubleLE});
        break;
      case 12:
        add({opPush, pick(0, 2)});
        add({opPush, pick(0, 2)});
        add({opPush, pick(-2, 5)});
        add({opCexpr, pick(0, 1)});
        break;
      case 13:
        intExpression(depth - 1);
        intExpression(depth - 1);
        add({opLt});
        add({opNot});
        add({opNot});
        break;
      // Here the bound is already encoded: -4 to 10 corresponds to the bounds -2 to 5 of the
      // branch that emits opCexpr.
      default: add({opCexpri, pick(0, 2), pick(0, 2), pick(-4, 10)}); break;
    }
  }

  // Appends code whose net effect is one more double. Integers pushed on the way, as addresses,
  // exponents or conversion operands, are consumed again.
  void doubleExpression(int depth) {
    const int choice = depth <= 0 ? pick(0, 1) : pick(0, 8);
    switch (choice) {
      case 0: {
        const double v = doubleConstant();
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        add({opDoublePush, static_cast<int32_t>(static_cast<uint32_t>(bits)),
             static_cast<int32_t>(bits >> 32)});
        break;
      }
      case 1:
        intExpression(0);
        add({opInt2Double});
        break;
      // The denominator is drawn from -2 to 3, so about one in six is zero; with the optimiser on,
      // that fails while assembling.
      case 2:
        add({opPush, smallConstant()});
        add({opPush, pick(-2, 3)});
        add({opRational2Double});
        break;
      case 3:
      case 4: {
        static const int32_t kBinary[] = {opDoublePlus, opDoubleMinus, opDoubleMul, opDoubleDiv,
                                          opDoublePow,  opDoubleMin,   opDoubleMax};
        doubleExpression(depth - 1);
        doubleExpression(depth - 1);
        add({kBinary[pick(0, 6)]});
        break;
      }
      case 5: {
        static const int32_t kUnary[] = {opDoubleCos,   opDoubleSin,  opDoubleExp,  opDoubleLn,
                                         opDoubleLog,   opDoubleSqrt, opDoubleFAbs, opDoubleCeil,
                                         opDoubleFloor, opDoubleNeg};
        doubleExpression(depth - 1);
        add({kUnary[pick(0, 9)]});
        break;
      }
      case 6:
        add({opPush, pick(1, 2)});
        add({opClockLoad});
        break;
      // Raises the double to an integer power taken from the integer stack, the form into which
      // opDoublePow is rewritten when its exponent is a whole constant.
      case 7:
        doubleExpression(depth - 1);
        intExpression(0);
        add({opDoubleInt});
        break;
      default:
        add({opPush, pick(3, 10)});
        add({opDoubleLoad});
        break;
    }
  }

  std::mt19937 random;
  std::vector<Instruction> code;
};

// Everything a run can leave behind that the comparison looks at: both stacks, the integer
// variables, the clocks and f.
struct Outcome {
  bool failed = false;
  std::vector<int32_t> ints;
  std::vector<double> doubles;
  // Holds all integer variables of the state, a and b as well as the array.
  std::vector<int32_t> cells;
  std::vector<double> clocks;
  double f = 0;
};

// Sets every variable before running, because the same Machine is used for several runs and would
// otherwise start from what the last run wrote. The vectors must match the numbers of integers and
// clocks in the state, since their sizes bound both the copy in and the copy out.
Outcome runOn(Machine& m, uint32_t entry, const std::vector<int32_t>& cells,
              const std::vector<double>& clocks) {
  std::copy(cells.begin(), cells.end(), m.state->integers());
  std::copy(clocks.begin(), clocks.end(), m.state->clockValues());
  m.f->setDouble(*m.state, 0.25);
  Outcome outcome;
  try {
    outcome.ints = m.runAt(entry);
    outcome.doubles = m.doublesLeft();
  } catch (const CannotEvaluateExpression&) {
    // When runAt() throws, ints and doubles stay empty; the variables are still read below, but
    // expectSame() ignores them for failed runs.
    outcome.failed = true;
  }
  outcome.cells.assign(m.state->integers(), m.state->integers() + cells.size());
  outcome.clocks.assign(m.state->clockValues(), m.state->clockValues() + clocks.size());
  outcome.f = m.f->getDouble(*m.state);
  return outcome;
}

// The tolerance is relative, 1e-10 for values near 100, since a rewritten power may round
// differently from the original call. The equality test comes first because the difference of two
// equal infinities is NaN and would fail the last comparison. NaN matches only NaN.
bool sameDouble(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  if (x == y) return true;
  return std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
}

void expectSame(const Outcome& plain, const Outcome& optimised) {
  EXPECT_EQ(plain.failed, optimised.failed);
  if (plain.failed || optimised.failed) return;  // writes made before the error may differ in order
  EXPECT_EQ(plain.ints, optimised.ints);
  EXPECT_EQ(plain.cells, optimised.cells);
  // Must be an ASSERT: the loop below indexes both vectors by the size of the first, so it may not
  // run when the sizes differ.
  ASSERT_EQ(plain.doubles.size(), optimised.doubles.size());
  for (size_t i = 0; i < plain.doubles.size(); ++i) {
    EXPECT_TRUE(sameDouble(plain.doubles[i], optimised.doubles[i]))
        << plain.doubles[i] << " vs " << optimised.doubles[i];
  }
  // Clocks are compared exactly, because the generated code only copies them and never computes a
  // new value for one.
  for (size_t i = 0; i < plain.clocks.size(); ++i) EXPECT_EQ(plain.clocks[i], optimised.clocks[i]);
  EXPECT_TRUE(sameDouble(plain.f, optimised.f));
}

// Every program runs as emitted and as optimised on the same random states; both must fail or
// both must leave the same stacks, variables and clocks. A fold that fails at compile time must
// correspond to code that fails when run.
TEST(Optimiser, OptimisedCodeComputesWhatTheEmittedCodeComputes) {
  std::mt19937 inputs(7);
  // The two counters use different units: folded counts programs, while compileErrors counts runs,
  // so one program that fails to assemble adds 8.
  int folded = 0, compileErrors = 0;
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    const std::vector<Instruction> code = CodeGenerator(seed).program();
    // Two machines with the same variables, so the same instruction operands mean the same thing
    // in both.
    Machine plain, optimised;
    uint32_t plainEntry = 0, optimisedEntry = 0;
    {
      // The setting matters only while code is assembled, so each one is confined to its own block
      // and the runs below need neither.
      OptimiserSetting off(false);
      plainEntry = plain.assemble(code);
    }
    bool compileError = false;
    {
      OptimiserSetting on(true);
      try {
        // If this throws, optimisedEntry keeps its 0 and does not point at usable code;
        // compileError keeps it from being run.
        optimisedEntry = optimised.assemble(code);
      } catch (const CannotEvaluateExpression&) {
        compileError = true;
      }
    }
    // Size counts cells, so a rewrite that only reorders, such as a swap of constants written out
    // by hand, would show here just through the dropped opSwap.
    if (!compileError && optimised.program->size() < plain.program->size()) ++folded;
    for (int run = 0; run < 8; ++run) {
      std::vector<int32_t> cells(6);
      for (int32_t& cell : cells) cell = std::uniform_int_distribution<int32_t>(0, 4)(inputs);
      // Clock 0 stays at 0 and the others take halves from 0 to 4. Halves are exact in binary, so
      // clock tests meet both equality with an integer bound and values strictly between two
      // bounds.
      std::vector<double> clocks = {0.0, std::uniform_int_distribution<int>(0, 8)(inputs) / 2.0,
                                    std::uniform_int_distribution<int>(0, 8)(inputs) / 2.0};
      SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
      // The plain code runs even when optimising failed, since its outcome decides whether that
      // failure was justified.
      const Outcome expected = runOn(plain, plainEntry, cells, clocks);
      if (compileError) {
        ++compileErrors;
        // Checked for every one of the 8 states: a fold uses only constants, so the emitted code
        // has to fail whatever the variables hold.
        EXPECT_TRUE(expected.failed) << "the fold failed, but the emitted code runs";
        continue;
      }
      expectSame(expected, runOn(optimised, optimisedEntry, cells, clocks));
    }
  }
  // The generator must exercise the optimiser, not just pass by.
  EXPECT_GT(folded, 1000);
  // Guards the branch above: without a single failing fold, the check that such code also fails at
  // run time would never have been made.
  EXPECT_GT(compileErrors, 0);
}

}  // namespace
