// The interpreter, one instruction family at a time, on code assembled with the optimiser off so
// that every instruction runs as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/no_state.h"
#include "compiler/program.h"
#include "compiler/program_expression.h"
#include "compiler/program_test_support.h"
#include "language/system.h"
#include "model/exceptions.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"

namespace {

using compiler_test::doublePush;
using compiler_test::evaluationError;
using compiler_test::Instruction;
using compiler_test::Machine;
using compiler_test::OptimiserSetting;

// The expected cells in left are listed from the bottom of the integer stack to its top: the swap
// case pushes 1 then 2 and expects {2, 1}, so 1 has ended up on top.
struct StackCase {
  const char* name;
  std::vector<Instruction> code;
  std::vector<int32_t> left;
};

// Runs each case on a Machine of its own, so cells, variables or code left by one case cannot
// reach the next. The optimiser setting comes first because it has to be in force when assemble is
// called; with folding on, a case such as 3 + 4 might not execute opPlus at all.
void expectStacks(const std::vector<StackCase>& cases) {
  OptimiserSetting off(false);
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    EXPECT_EQ(m.runAt(m.assemble(c.code)), c.left);
  }
}

// The number that execute returns is also the index of the top cell: with a single push the depth
// is 1 and the value is read back at index 1, not 0. Code that pushes nothing returns 0.
TEST(Interpreter, HaltReturnsTheDepthAndLeavesTheTopInItsEntry) {
  OptimiserSetting off(false);
  Machine m;
  EXPECT_EQ(m.program->execute(m.state.get(), static_cast<int32_t>(m.assemble({{opPush, 7}}))), 1);
  EXPECT_EQ(m.program->intStackAt(1), 7);
  EXPECT_EQ(m.program->execute(m.state.get(), static_cast<int32_t>(m.assemble({}))), 0);
}

// The boundary cases pin down results that plain C++ int arithmetic leaves undefined. 65536 *
// 65536 is 2^32 and wraps to 0; -2^31 / -1 would be 2^31, does not fit, and must wrap back to
// -2^31 instead of trapping. Division and remainder agree with each other: -7 / 2 is -3, and -7 -
// (-3 * 2) leaves -1. A shift count of 33 acts as 33 mod 32 = 1, so 1 becomes 2.
TEST(Interpreter, IntegerArithmetic) {
  expectStacks({
      {"plus", {{opPush, 3}, {opPush, 4}, {opPlus}}, {7}},
      {"plus wraps", {{opPush, INT_MAX}, {opPush, 1}, {opPlus}}, {INT_MIN}},
      {"minus wraps", {{opPush, INT_MIN}, {opPush, 1}, {opMinus}}, {INT_MAX}},
      {"mult wraps", {{opPush, 65536}, {opPush, 65536}, {opMult}}, {0}},
      {"div truncates", {{opPush, -7}, {opPush, 2}, {opDiv}}, {-3}},
      {"mod takes the sign of a", {{opPush, -7}, {opPush, 2}, {opMod}}, {-1}},
      {"mod of positive by negative", {{opPush, 7}, {opPush, -2}, {opMod}}, {1}},
      {"div of -2^31 by -1 wraps", {{opPush, INT_MIN}, {opPush, -1}, {opDiv}}, {INT_MIN}},
      {"mod of -2^31 by -1", {{opPush, INT_MIN}, {opPush, -1}, {opMod}}, {0}},
      {"band", {{opPush, 12}, {opPush, 10}, {opBand}}, {8}},
      {"bor", {{opPush, 12}, {opPush, 10}, {opBor}}, {14}},
      {"bxor", {{opPush, 12}, {opPush, 10}, {opBxor}}, {6}},
      {"blsh counts modulo 32", {{opPush, 1}, {opPush, 33}, {opBlsh}}, {2}},
      {"blsh into the sign", {{opPush, 1}, {opPush, 31}, {opBlsh}}, {INT_MIN}},
      {"brsh is arithmetic", {{opPush, -8}, {opPush, 1}, {opBrsh}}, {-4}},
      {"and", {{opPush, 2}, {opPush, 3}, {opAnd}}, {1}},
      {"and with zero", {{opPush, 2}, {opPush, 0}, {opAnd}}, {0}},
      {"xor of two true", {{opPush, 2}, {opPush, -3}, {opXor}}, {0}},
      {"xor of one true", {{opPush, 0}, {opPush, 5}, {opXor}}, {1}},
      {"lt", {{opPush, -1}, {opPush, 0}, {opLt}}, {1}},
      {"lt equal", {{opPush, 4}, {opPush, 4}, {opLt}}, {0}},
      {"le equal", {{opPush, 4}, {opPush, 4}, {opLe}}, {1}},
      {"eq", {{opPush, 4}, {opPush, 5}, {opEq}}, {0}},
      {"min", {{opPush, 4}, {opPush, -5}, {opMin}}, {-5}},
      {"max", {{opPush, 4}, {opPush, -5}, {opMax}}, {4}},
      {"uminus wraps", {{opPush, INT_MIN}, {opUminus}}, {INT_MIN}},
      {"uminus", {{opPush, 6}, {opUminus}}, {-6}},
      {"not of 0", {{opPush, 0}, {opNot}}, {1}},
      {"not of -3", {{opPush, -3}, {opNot}}, {0}},
      {"copy", {{opPush, 9}, {opCopy}}, {9, 9}},
      {"pop", {{opPush, 9}, {opPush, 8}, {opPop}}, {9}},
      {"swap", {{opPush, 1}, {opPush, 2}, {opSwap}}, {2, 1}},
      {"operands are taken from the right depth",
       {{opPush, 100}, {opPush, 10}, {opPush, 3}, {opMinus}},
       {100, 7}},
      {"nop", {{opPush, 1}, {opNop}}, {1}},
  });
}

// Gives the four instructions four different positions, so that an error reported at a
// neighbouring push or at the halt shows up as a mismatch. The code is the first emitted into a
// fresh Machine and therefore starts at address 0, and it runs with a null state because these
// instructions touch no variable.
TEST(Interpreter, IntegerErrorsCarryThePositionOfTheFailingInstruction) {
  struct Case {
    const char* message;
    int32_t a, b, opcode;
  };
  // A negative shift count is an error, unlike a count above 31, which is reduced modulo 32.
  const Case cases[] = {{"Division by zero", 7, 0, opDiv},
                        {"Division by zero", 7, 0, opMod},
                        {"Left shift count is negative", 1, -1, opBlsh},
                        {"Right shift count is negative", 1, -1, opBrsh}};
  OptimiserSetting off(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(mnemonic(c.opcode));
    Machine m;
    m.program->emit(QELT::position_t(1, 2), opPush, c.a);
    m.program->emit(QELT::position_t(3, 4), opPush, c.b);
    m.program->emit(QELT::position_t(5, 6), c.opcode);
    m.program->emit(QELT::position_t(7, 8), opHalt);
    // Filled in by evaluationError through the pointer, so it has to be compared after the call
    // that checks the message.
    QELT::position_t position;
    EXPECT_EQ(evaluationError([&] { m.program->execute(nullptr, 0); }, &position), c.message);
    EXPECT_EQ(position, QELT::position_t(5, 6));
  }
}

TEST(Interpreter, VariableReadsAndWrites) {
  OptimiserSetting off(false);
  Machine m;
  // Instructions name variables by number, and these numbers are pushed like ordinary integers.
  // Neighbouring variables have consecutive numbers, which is what lets the N forms work on a
  // block from its first number.
  const int32_t a = m.number(m.a), b = m.number(m.b), c0 = m.number(m.cells[0]);
  m.state->integers()[2] = 11;  // c[0]
  m.state->integers()[3] = 12;
  m.state->integers()[4] = 13;
  // opLoad replaces the variable number on the stack by the value of that variable, here the 2 it
  // has in a new Machine.
  EXPECT_EQ(m.run({{opPush, a}, {opLoad}}), std::vector<int32_t>{2});
  EXPECT_EQ(m.run({{opPush, c0}, {opLoadN, 3}}), (std::vector<int32_t>{11, 12, 13}));
  // A block of zero cells still consumes its start number and pushes nothing, so just the 5
  // beneath it remains.
  EXPECT_EQ(m.run({{opPush, 5}, {opPush, c0}, {opLoadN, 0}}), std::vector<int32_t>{5});
  EXPECT_EQ(m.run({{opLid, m.number(m.k)}}), std::vector<int32_t>{42});
  // A clock variable reads as its clock number.
  EXPECT_EQ(m.run({{opLid, m.number(m.y)}}), std::vector<int32_t>{2});

  // opStore consumes the value but leaves the target's number on the stack. Code that does not
  // need it must pop it or use opStoreIPop, which leaves nothing, as the checks below show.
  EXPECT_EQ(m.run({{opPush, b}, {opPush, -9}, {opStore}}), std::vector<int32_t>{b});
  EXPECT_EQ(m.value(m.b), -9);
  EXPECT_EQ(m.run({{opPush, c0}, {opPush, 1}, {opPush, 2}, {opPush, 3}, {opStoreN, 3}}),
            std::vector<int32_t>{c0});
  EXPECT_EQ(m.value(m.cells[0]), 1);
  EXPECT_EQ(m.value(m.cells[1]), 2);
  EXPECT_EQ(m.value(m.cells[2]), 3);
  EXPECT_EQ(m.run({{opStoreI, a, 7}}), std::vector<int32_t>{a});
  EXPECT_EQ(m.value(m.a), 7);
  EXPECT_EQ(m.run({{opStoreIPop, a, 8}}), std::vector<int32_t>{});
  EXPECT_EQ(m.value(m.a), 8);
  // c[1..3] := c[0..2]: cells are copied in order, so an overlapping move repeats c[0].
  EXPECT_EQ(m.run({{opPush, c0 + 1}, {opPush, c0}, {opAssignN, 3}}), std::vector<int32_t>{c0 + 1});
  // The cells held 1, 2, 3 before the move. c[1] takes 1 from c[0], c[2] then takes the new 1 from
  // c[1], and c[3] takes the 1 from c[2]. A copy through a temporary block would have given 1, 2,
  // 3 in c[1..3] instead.
  EXPECT_EQ(m.value(m.cells[1]), 1);
  EXPECT_EQ(m.value(m.cells[2]), 1);
  EXPECT_EQ(m.value(m.cells[3]), 1);
  EXPECT_EQ(m.run({{opPush, b}, {opPush, 4}, {opIncrement}}), std::vector<int32_t>{b});
  // The increment is added to the -9 stored earlier in this test: -9 + 4 = -5. The steps of this
  // test build on each other, so moving one changes the expected values of later ones.
  EXPECT_EQ(m.value(m.b), -5);
}

// State integers and system-wide integers are read and written without their virtual calls; a
// refused write, a state without cells and a run without a state answer as through the variable.
TEST(Interpreter, PlainAndSystemWideIntegersKeepTheirChecks) {
  OptimiserSetting off(false);
  Machine m;
  // The range of w is -5..5, so -5 is the lowest value it accepts and 6 the first above the range.
  // After the refused write the old -5 must still be there.
  Variable* w = m.system->addSystemMetaVariable("w", -5, 5, 0, false);
  const int32_t a = m.number(m.a), wn = m.number(w);
  EXPECT_EQ(m.run({{opStoreIPop, wn, -5}, {opLid, wn}}), std::vector<int32_t>{-5});
  EXPECT_EQ(w->getValue(*m.state), -5);
  EXPECT_EQ(evaluationError([&] { m.run({{opStoreIPop, wn, 6}}); }), "Assignment is out of range");
  EXPECT_EQ(w->getValue(*m.state), -5);
  EXPECT_EQ(m.run({{opStoreIPop, a, 10}, {opLid, a}}), std::vector<int32_t>{10});
  EXPECT_EQ(evaluationError([&] { m.run({{opStoreIPop, a, -1}}); }), "Assignment is out of range");
  EXPECT_EQ(m.value(m.a), 10);

  // Reading a without a state must raise Bug, since its value lives in the state. The value of w
  // lives outside any state, so the same kind of read succeeds and still sees the -5 written by an
  // earlier run.
  NoState none;
  const uint32_t read = m.assemble({{opLid, a}});
  EXPECT_THROW(m.runAt(read, &none), Bug);
  const uint32_t readWide = m.assemble({{opLid, wn}});
  EXPECT_EQ(m.runAt(readWide, &none), std::vector<int32_t>{-5});
}

// With the cells at 1, 2, 1, 3, one cell from c[0] and one from c[2] are equal (1 and 1), while
// two cells differ (1, 2 against 1, 3). Comparing zero cells answers 1 even though c[0] and c[1]
// hold different values.
TEST(Interpreter, CompareN) {
  OptimiserSetting off(false);
  Machine m;
  const int32_t c0 = m.number(m.cells[0]);
  int32_t* cells = m.state->integers() + 2;
  cells[0] = 1, cells[1] = 2, cells[2] = 1, cells[3] = 3;
  EXPECT_EQ(m.run({{opPush, c0}, {opPush, c0 + 2}, {opCompareN, 1}}), std::vector<int32_t>{1});
  EXPECT_EQ(m.run({{opPush, c0}, {opPush, c0 + 2}, {opCompareN, 2}}), std::vector<int32_t>{0});
  EXPECT_EQ(m.run({{opPush, c0}, {opPush, c0 + 1}, {opCompareN, 0}}), std::vector<int32_t>{1});
}

// A block write is not atomic: the cells before the refused one keep their new values, and a
// caller that needs all or nothing has to arrange that itself. A single refused write leaves its
// variable unchanged.
TEST(Interpreter, RefusedWritesFailAndKeepEarlierCells) {
  OptimiserSetting off(false);
  const int32_t outside = 11;  // a is 0..10
  struct Case {
    const char* name;
    std::vector<Instruction> code;
  };
  // Serves just to look up variable numbers while the case table is built. The cases run on other
  // Machines, so this relies on each new Machine numbering its variables in the same way.
  Machine probe;
  const int32_t a = probe.number(probe.a), b = probe.number(probe.b);
  const int32_t c0 = probe.number(probe.cells[0]);
  // The increment case starts from a = 2, so adding 9 gives 11, one above the range. The assignN
  // case first puts 5 and 500 into c[0] and c[1], which those cells accept; it is the copy of 500
  // into b that is refused.
  const Case cases[] = {
      {"store", {{opPush, a}, {opPush, outside}, {opStore}}},
      {"storeI", {{opStoreI, a, outside}}},
      {"storeIPop", {{opStoreIPop, a, outside}}},
      {"increment", {{opPush, a}, {opPush, 9}, {opIncrement}}},
      // b := 4, c[0] := 50, c[1] := 5000 (refused).
      {"storeN", {{opPush, b}, {opPush, 4}, {opPush, 50}, {opPush, 5000}, {opStoreN, 3}}},
      // a := c[0] = 5, b := c[1] = 500 (refused: b is -100..100).
      {"assignN",
       {{opStoreIPop, c0, 5},
        {opStoreIPop, c0 + 1, 500},
        {opPush, a},
        {opPush, c0},
        {opAssignN, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    EXPECT_EQ(evaluationError([&] { m.runAt(m.assemble(c.code)); }), "Assignment is out of range");
    // The names are C strings, and comparing two of them with == would compare addresses, hence
    // the conversion to std::string.
    if (std::string(c.name) == "storeN") {
      EXPECT_EQ(m.value(m.b), 4);  // written before the third value was refused
      EXPECT_EQ(m.value(m.cells[0]), 50);
    } else if (std::string(c.name) == "assignN") {
      EXPECT_EQ(m.value(m.a), 5);  // the first cell was copied before the second failed
    } else {
      EXPECT_EQ(m.value(m.a), 2);  // the refused variable keeps its value
    }
  }
}

// opArray takes a base and an index and leaves base + index * element size, with the array length
// as its first operand and the element size as its second: 100 + 2 * 4 = 108.
TEST(Interpreter, ArrayIndexing) {
  expectStacks({
      {"first", {{opPush, 100}, {opPush, 0}, {opArray, 3, 4}}, {100}},
      {"last", {{opPush, 100}, {opPush, 2}, {opArray, 3, 4}}, {108}},
  });
  OptimiserSetting off(false);
  // 3 is the first index past the end. INT_MIN matters because INT_MIN * 4 wraps to 0 in 32 bits,
  // so a bounds check made after the scaling would accept it.
  for (int32_t index : {3, -1, INT_MIN}) {
    SCOPED_TRACE(index);
    Machine m;
    EXPECT_EQ(evaluationError([&] {
                m.run({{opPush, 100}, {opPush, index}, {opArray, 3, 4}});
              }),
              "Index out of range");
  }
}

// Assembles its code by hand with emit, because a loop needs addresses that are not known until
// the code around them exists. c[0] counts from 10 down to 0 and b adds up 10 + 9 + ... + 1 = 55.
TEST(Interpreter, JumpsAndALoop) {
  OptimiserSetting off(false);
  Machine m;
  const QELT::position_t p;
  const int32_t b = m.number(m.b), c0 = m.number(m.cells[0]);
  // b := 0; c[0] := 10; while (c[0]) { b := b + c[0]; c[0] -= 1 }; push b.
  const uint32_t entry = static_cast<uint32_t>(m.program->label());
  m.program->emit(p, opStoreIPop, b, 0);
  m.program->emit(p, opStoreIPop, c0, 10);
  const int32_t loop = m.program->label();
  m.program->emit(p, opLid, c0);
  m.program->emit(p, opJmpz, 0);
  // The exit address is not known yet, so jmpz is emitted with a 0 in its place. Its operand is
  // the last word emitted, which makes size() - 1 the index to patch; emitting anything before
  // this line is reached would make it point to the wrong word.
  const uint32_t exitOperand = m.program->size() - 1;
  // The target's number goes under the two operands, so that after opPlus the stack holds b's
  // number and the sum, the order opStore expects. The opPop then removes the number that opStore
  // leaves; without it the stack would grow on each pass and the final result would not be a
  // single cell.
  m.program->emit(p, opPush, b);
  m.program->emit(p, opLid, b);
  m.program->emit(p, opLid, c0);
  m.program->emit(p, opPlus);
  m.program->emit(p, opStore);
  m.program->emit(p, opPop);
  m.program->emit(p, opPush, c0);
  m.program->emit(p, opPush, -1);
  m.program->emit(p, opIncrement);
  m.program->emit(p, opPop);
  m.program->emit(p, opJmp, loop);
  // The exit of the loop is here, at the next instruction to be emitted, so the placeholder in
  // jmpz can now be filled in.
  m.program->patch(exitOperand, m.program->label());
  m.program->emit(p, opLid, b);
  m.program->emit(p, opHalt);
  EXPECT_EQ(m.runAt(entry), std::vector<int32_t>{55});

  // jmpz falls through on a non-zero value; jmp skips code.
  const uint32_t second = static_cast<uint32_t>(m.program->label());
  m.program->emit(p, opPush, 1);
  // The target 0 is the start of the loop program above. If this jump were taken by mistake, the
  // run would end with 55 instead of 5.
  m.program->emit(p, opJmpz, 0);
  // Counts words from second: the push, the jmpz, this jmp and the push of 99 take an opcode and
  // an operand each, 8 words in all. The target is therefore the push of 5, and an instruction
  // added in between would need a different offset.
  m.program->emit(p, opJmp, static_cast<int32_t>(second) + 8);
  m.program->emit(p, opPush, 99);
  m.program->emit(p, opPush, 5);
  m.program->emit(p, opHalt);
  EXPECT_EQ(m.runAt(second), std::vector<int32_t>{5});
}

TEST(Interpreter, CallsAndReturns) {
  OptimiserSetting off(false);
  Machine m;
  const QELT::position_t p;
  const int32_t b = m.number(m.b);
  // F: b := b + 5; return.  G: call F twice; return.
  m.program->emit(p, opJmp, 0);
  // The function bodies sit ahead of the main code, so the program opens with a jump over them.
  // That jump takes words 0 and 1, and its operand, word 1, is patched once the main code's
  // address is known.
  const int32_t f = m.program->label();
  m.program->emit(p, opPush, b);
  m.program->emit(p, opPush, 5);
  m.program->emit(p, opIncrement);
  m.program->emit(p, opPop);
  m.program->emit(p, opPush, 77);  // left on the stack: return drops it
  m.program->emit(p, opReturn);
  const int32_t g = m.program->label();
  // A call does not take an address directly. It takes the number of a variable whose value is the
  // entry address, so each function's address is wrapped in a constant of the system.
  const int32_t fVariable = m.number(m.system->addConstant(f, false));
  const int32_t gVariable = m.number(m.system->addConstant(g, false));
  m.program->emit(p, opPush, fVariable);
  m.program->emit(p, opCall);
  m.program->emit(p, opPush, fVariable);
  m.program->emit(p, opCall);
  m.program->emit(p, opReturn);
  m.program->patch(1, m.program->label());
  // These two cells belong to the caller and have to survive the nested calls, while the 77 that F
  // leaves behind must be gone. The 33 pushed after the call shows that execution resumes in the
  // right place and at the right depth.
  m.program->emit(p, opPush, 11);
  m.program->emit(p, opPush, 22);
  m.program->emit(p, opPush, gVariable);
  m.program->emit(p, opCall);
  m.program->emit(p, opPush, 33);
  m.program->emit(p, opHalt);
  EXPECT_EQ(m.runAt(0), (std::vector<int32_t>{11, 22, 33}));
  EXPECT_EQ(m.value(m.b), 10);
}

TEST(Interpreter, RunawayRecursionFailsInsteadOfOverrunningTheStack) {
  OptimiserSetting off(false);
  Machine m;
  const QELT::position_t p;
  // The constant holds 0, the address at which the code below begins, so the function calls itself
  // with no way to stop. This works because nothing has been emitted into this Machine before.
  const int32_t self = m.number(m.system->addConstant(0, false));
  m.program->emit(p, opPush, self);
  m.program->emit(p, opCall);
  m.program->emit(p, opReturn);
  EXPECT_EQ(evaluationError([&] { m.runAt(0); }), "Stack overflow");
  // The program is usable afterwards.
  EXPECT_EQ(m.run({{opPush, 3}}), std::vector<int32_t>{3});
}

// opAssert consumes its condition and leaves the cells beneath it alone; a condition of 0 raises
// the error.
TEST(Interpreter, Assert) {
  OptimiserSetting off(false);
  Machine m;
  EXPECT_EQ(m.run({{opPush, 4}, {opPush, 1}, {opAssert}}), std::vector<int32_t>{4});
  EXPECT_EQ(evaluationError([&] { m.run({{opPush, 0}, {opAssert}}); }), "Assertion failure");
}

TEST(Interpreter, ClocksOnAConcreteState) {
  OptimiserSetting off(false);
  Machine m;
  const int32_t x = m.number(m.x);
  double* clocks = m.state->clockValues();
  clocks[1] = 1.5;
  clocks[2] = 4.25;
  // Clock values go to the double stack and clock numbers come from the integer stack, so the 9 is
  // untouched while 4.25 appears on the other stack.
  EXPECT_EQ(m.run({{opPush, 9}, {opPush, 2}, {opClockLoad}}), std::vector<int32_t>{9});
  EXPECT_EQ(m.doublesLeft(), std::vector<double>{4.25});
  EXPECT_EQ(m.run({{opPush, 1}, {opClockLoadN, 2}}), std::vector<int32_t>{});
  EXPECT_EQ(m.doublesLeft(), (std::vector<double>{1.5, 4.25}));
  // The two operand words of opDoublePush are the low and the high half of the double, in that
  // order; high word 0x40200000 with a low word of 0 is 8.0. The store names its target by
  // variable number, whereas the loads above name clocks by clock number, and the two must not be
  // mixed up.
  EXPECT_EQ(m.run({{opPush, x}, {opDoublePush, 0, 0x40200000}, {opClockStore}}),
            std::vector<int32_t>{x});
  EXPECT_EQ(clocks[1], 8.0);
  // opClockCopy takes the variable number of the target but the clock number of the source, here
  // 2.
  EXPECT_EQ(m.run({{opPush, x}, {opPush, 2}, {opClockCopy}}), std::vector<int32_t>{x});
  EXPECT_EQ(clocks[1], 4.25);
  clocks[1] = 1.0;
  // x, y := y, x in one block: both are loaded before either is stored.
  EXPECT_EQ(m.run({{opPush, x},
                   {opPush, 2},
                   {opClockLoadN, 1},
                   {opPush, 1},
                   {opClockLoadN, 1},
                   {opClockStoreN, 2}}),
            std::vector<int32_t>{x});
  // The loads push 4.25 (y) and then 1.0 (x), and the block store gives the lower value to x and
  // the upper one to y. Storing x before loading it for y would leave 4.25 in both.
  EXPECT_EQ(clocks[1], 4.25);
  EXPECT_EQ(clocks[2], 1.0);
  // The block copy takes variable numbers for both its target and its source, unlike opClockCopy.
  // x still holds 4.25 from the exchange, which is what y receives.
  EXPECT_EQ(m.run({{opPush, x + 1}, {opPush, x}, {opClockCopyN, 1}}), std::vector<int32_t>{x + 1});
  EXPECT_EQ(clocks[2], 4.25);
}

// The zone 2 < x <= 5, 0 <= y < 3 over the clocks x (1) and y (2).
dbm::fed_t clockTestZone() {
  // Dimension 3 counts the reference clock 0 besides x and y. constrainBound(i, j, b) bounds x_i -
  // x_j from above, so the lower limit x > 2 has to be written as 0 - x < -2. The limit 0 <= y
  // needs no call, because setInit already leaves just the non-negative clock values. The second
  // argument of dbm_boundFromValue is true for an inclusive bound.
  dbm::fed_t zone(3);
  zone.setInit();
  zone.constrainBound(1, 0, dbm_boundFromValue(5, true));    // x <= 5
  zone.constrainBound(0, 1, dbm_boundFromValue(-2, false));  // x > 2
  zone.constrainBound(2, 0, dbm_boundFromValue(3, false));   // y < 3
  return zone;
}

// cexpr and cexpri answer whether the zone has a point with x_i - x_j within the bound, and leave
// the zone as it was; checked against intersecting the zone with the constraint.
TEST(Interpreter, ClockConstraintsAgainstZones) {
  OptimiserSetting off(false);
  Machine m;
  // release() takes the state away from its owning pointer, so the test itself must hand it back
  // with recycle() at the end. The checks in between are EXPECTs, which do not leave the function
  // early.
  SymbolicState* s = m.system->allocateState().release();
  const dbm::fed_t zone = clockTestZone();
  s->getZone() = zone;
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      if (i == j) continue;
      for (int32_t bound = -6; bound <= 6; ++bound) {
        for (int32_t strict = 0; strict <= 1; ++strict) {
          SCOPED_TRACE(testing::Message()
                       << "x" << i << " - x" << j << (strict ? " < " : " <= ") << bound);
          // The instruction's flag is 1 for a strict bound, while dbm_boundFromValue wants true
          // for an inclusive one, hence the inversion.
          const dbm::raw_bound_t raw = dbm_boundFromValue(bound, strict == 0);
          // The constraint goes into a copy, because constrainBound changes the federation it is
          // called on and the original is needed for the remaining combinations. For example, x <=
          // 2 empties a zone with x > 2, so 0 is expected, while x <= 3 keeps part of it and gives
          // 1.
          dbm::fed_t narrowed = zone;
          const bool expected =
              narrowed.constrainBound(static_cast<uint32_t>(i), static_cast<uint32_t>(j), raw) &&
              !narrowed.isEmpty();
          EXPECT_EQ(
              m.runAt(m.assemble({{opPush, i}, {opPush, j}, {opPush, bound}, {opCexpr, strict}}),
                      s),
              std::vector<int32_t>{expected});
          EXPECT_EQ(m.runAt(m.assemble({{opCexpri, i, j, raw}}), s),
                    std::vector<int32_t>{expected});
          // The same state serves all the combinations. If an instruction narrowed the zone in
          // place, later answers would be wrong too, so the zone is compared with the original
          // each time.
          EXPECT_EQ(s->getZone().relation(zone), dbm::Equal);
        }
      }
    }
  }
  s->recycle();
}

TEST(Interpreter, CexprRawBounds) {
  // cexpr 0 with bound 5 is the raw bound 11 (<= 5), cexpr 1 the raw bound 10 (< 5).
  OptimiserSetting off(false);
  // Puts both bounds exactly on the edge of the zone, where strictness alone decides the answer: x
  // >= 5 and x <= 5 share the points with x = 5, x >= 5 and x < 5 share none.
  Machine m;
  SymbolicState* s = m.system->allocateState().release();
  dbm::fed_t zone(3);
  zone.setInit();
  zone.constrainBound(0, 1, dbm_boundFromValue(-5, true));  // x >= 5
  s->getZone() = zone;
  EXPECT_EQ(m.runAt(m.assemble({{opPush, 1}, {opPush, 0}, {opPush, 5}, {opCexpr, 0}}), s),
            std::vector<int32_t>{1});
  EXPECT_EQ(m.runAt(m.assemble({{opPush, 1}, {opPush, 0}, {opPush, 5}, {opCexpr, 1}}), s),
            std::vector<int32_t>{0});
  s->recycle();
}

// Lists the expected double stack from the bottom up, and the expected integer stack beside it.
// The integer part is empty by default, so a case has to give it just when something is left
// there, such as the 0 or 1 of a comparison.
struct DoubleCase {
  const char* name;
  std::vector<Instruction> code;
  std::vector<double> doubles;
  std::vector<int32_t> ints = {};
};

// cexprd answers whether the zone has a point with x_i - x_j within a floating-point bound, and
// on clock values compares them; the zone's differences are written out by hand.
TEST(Interpreter, ClockConstraintsWithDoubleBounds) {
  OptimiserSetting off(false);
  Machine m;
  SymbolicState* s = m.system->allocateState().release();
  const dbm::fed_t zone = clockTestZone();
  s->getZone() = zone;
  // The smallest value of x_i - x_j in the zone, and whether the zone reaches it.
  struct Difference {
    int32_t i, j;
    double smallest;
    bool reached;
  };
  // Derived from 2 < x <= 5 and 0 <= y < 3. The smallest x - y combines x just above 2 with y just
  // below 3, so it approaches -1 without reaching it. The smallest y - x is 0 - 5 = -5, reached
  // because both y = 0 and x = 5 belong to the zone.
  const Difference differences[] = {
      {1, 0, 2, false},  {0, 1, -5, true},  {2, 0, 0, true},
      {0, 2, -3, false}, {1, 2, -1, false}, {2, 1, -5, true},
  };
  for (const Difference& d : differences) {
    // Holds each smallest difference of the table exactly, where strictness and reachability
    // matter, along with fractional values in between that an integer bound could not express.
    for (double bound : {-5.5, -5.0, -3.0, -1.0, -0.5, 0.0, 1.7, 2.0, 2.25}) {
      for (int32_t strict = 0; strict <= 1; ++strict) {
        SCOPED_TRACE(testing::Message()
                     << "x" << d.i << " - x" << d.j << (strict ? " < " : " <= ") << bound);
        // A bound above the smallest difference always leaves a point. A bound equal to it does so
        // just when the zone reaches that value and the comparison is not strict: for 0 - x and
        // -5.0, <= holds and < does not, whereas for x and 2.0 both fail.
        const bool expected = d.smallest < bound || (d.smallest == bound && d.reached && !strict);
        EXPECT_EQ(
            m.runAt(
                m.assemble({{opPush, d.i}, {opPush, d.j}, doublePush(bound), {opCexprd, strict}}),
                s),
            std::vector<int32_t>{expected});
        EXPECT_EQ(s->getZone().relation(zone), dbm::Equal);
      }
    }
  }
  s->recycle();
  // On clock values: x = 1.5, y = 0.25.
  double* clocks = m.state->clockValues();
  // 1.5 and 0.25 are exact in binary, so the differences 1.25 and -1.25 are exact too and the
  // cases that lie right on the bound do not depend on rounding.
  clocks[1] = 1.5;
  clocks[2] = 0.25;
  const struct {
    int32_t i, j;
    double bound;
    int32_t strict;
    int32_t holds;
  } concrete[] = {
      {1, 0, 1.5, 1, 0},  {1, 0, 1.5, 0, 1},   {1, 2, 1.3, 1, 1},   {0, 1, -1.6, 0, 0},
      {0, 1, -1.5, 0, 1}, {2, 1, -1.25, 0, 1}, {2, 1, -1.25, 1, 0},
  };
  for (const auto& c : concrete) {
    EXPECT_EQ(m.run({{opPush, c.i}, {opPush, c.j}, doublePush(c.bound), {opCexprd, c.strict}}),
              std::vector<int32_t>{c.holds})
        << "x" << c.i << " - x" << c.j << (c.strict ? " < " : " <= ") << c.bound;
  }
}

TEST(Interpreter, FloatingPoint) {
  const double nan = std::nan("");
  // Several cases mark a limit. 1e-15 is still an acceptable divisor. The exponent -2^31 cannot be
  // negated in 32 bits, yet the power must finish and give 1. log is expected as the natural
  // logarithm over a fixed constant, compared exactly, so a different formula could fail in the
  // last bit. min and max return the lower operand when the top one is NaN, and comparisons with
  // NaN give 0.
  const std::vector<DoubleCase> cases = {
      {"doublePush", {doublePush(0.5)}, {0.5}},
      {"plus", {doublePush(0.5), doublePush(2), {opDoublePlus}}, {2.5}},
      {"minus", {doublePush(0.5), doublePush(2), {opDoubleMinus}}, {-1.5}},
      {"mul", {doublePush(0.5), doublePush(3), {opDoubleMul}}, {1.5}},
      {"div", {doublePush(1), doublePush(4), {opDoubleDiv}}, {0.25}},
      {"div by 1e-15", {doublePush(1), doublePush(1e-15), {opDoubleDiv}}, {1 / 1e-15}},
      {"neg", {doublePush(0.5), {opDoubleNeg}}, {-0.5}},
      {"int2Double", {{opPush, -3}, {opInt2Double}}, {-3}},
      {"rational2Double",
       {{opPush, 9}, {opPush, 1}, {opPush, 4}, {opRational2Double}},
       {0.25},
       {9}},
      {"cos", {doublePush(0), {opDoubleCos}}, {1}},
      {"sin", {doublePush(0), {opDoubleSin}}, {0}},
      {"exp", {doublePush(1), {opDoubleExp}}, {std::exp(1.0)}},
      {"ln", {doublePush(1), {opDoubleLn}}, {0}},
      {"log", {doublePush(100), {opDoubleLog}}, {std::log(100.0) / 2.302585092994046}},
      {"sqrt", {doublePush(2.25), {opDoubleSqrt}}, {1.5}},
      {"sqrt of NaN", {doublePush(nan), {opDoubleSqrt}}, {nan}},
      {"pow", {doublePush(-2), doublePush(3), {opDoublePow}}, {-8}},
      {"int power", {doublePush(2), {opPush, -2}, {opDoubleInt}}, {0.25}},
      {"int power 0", {doublePush(2), {opPush, 0}, {opDoubleInt}}, {1}},
      {"int power 5", {doublePush(-1.5), {opPush, 5}, {opDoubleInt}}, {-7.59375}},
      {"int power -2^31 ends", {doublePush(1), {opPush, INT_MIN}, {opDoubleInt}}, {1}},
      {"fabs", {doublePush(-2), {opDoubleFAbs}}, {2}},
      {"ceil", {doublePush(-2.5), {opDoubleCeil}}, {-2}},
      {"floor", {doublePush(-2.5), {opDoubleFloor}}, {-3}},
      {"min", {doublePush(1), doublePush(-1), {opDoubleMin}}, {-1}},
      {"min with NaN top", {doublePush(1), doublePush(nan), {opDoubleMin}}, {1}},
      {"max", {doublePush(1), doublePush(-1), {opDoubleMax}}, {1}},
      {"max with NaN top", {doublePush(1), doublePush(nan), {opDoubleMax}}, {1}},
      {"eq", {doublePush(1), doublePush(1), {opDoubleEQ}}, {}, {1}},
      {"lt", {doublePush(1), doublePush(2), {opDoubleLT}}, {}, {1}},
      {"le", {doublePush(2), doublePush(1), {opDoubleLE}}, {}, {0}},
      {"lt with NaN", {doublePush(nan), doublePush(2), {opDoubleLT}}, {}, {0}},
      {"le with NaN", {doublePush(1), doublePush(nan), {opDoubleLE}}, {}, {0}},
  };
  OptimiserSetting off(false);
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    EXPECT_EQ(m.runAt(m.assemble(c.code)), c.ints);
    const std::vector<double> left = m.doublesLeft();
    // An ASSERT because the loop below indexes both vectors; if the sizes differed it would read
    // past the end of one. A mismatch here ends the whole test, so the cases after it do not run.
    ASSERT_EQ(left.size(), c.doubles.size());
    for (size_t i = 0; i < left.size(); ++i) {
      // NaN is not equal to itself, so EXPECT_EQ would fail even on the right result.
      if (std::isnan(c.doubles[i])) {
        EXPECT_TRUE(std::isnan(left[i]));
      } else {
        EXPECT_EQ(left[i], c.doubles[i]);
      }
    }
  }
}

TEST(Interpreter, FloatingPointErrors) {
  struct Case {
    const char* message;
    std::vector<Instruction> code;
  };
  const double nan = std::nan("");
  // Division refuses more than an exact zero: 1e-17 counts as zero although 1e-15 divides, so the
  // limit lies somewhere between the two. A negative base is accepted by pow with an integral
  // exponent such as 3, but has no real result for 1/3.
  const Case cases[] = {
      {"Division by zero", {doublePush(1), doublePush(1e-17), {opDoubleDiv}}},
      {"Division by zero", {doublePush(1), doublePush(-0.0), {opDoubleDiv}}},
      {"Division by zero", {{opPush, 1}, {opPush, 0}, {opRational2Double}}},
      {"Log of non-positive number", {doublePush(0), {opDoubleLn}}},
      {"Log of non-positive number", {doublePush(-1), {opDoubleLog}}},
      {"Sqrt of negative number", {doublePush(-1), {opDoubleSqrt}}},
      {"Bad values for pow", {doublePush(-8), doublePush(1.0 / 3), {opDoublePow}}},
      {"Bad values for pow", {doublePush(-8), doublePush(nan), {opDoublePow}}},
  };
  OptimiserSetting off(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Machine m;
    EXPECT_EQ(evaluationError([&] { m.runAt(m.assemble(c.code)); }), c.message);
  }
  // A NaN divisor divides.
  Machine m;
  // Comparisons with NaN are false, so a NaN divisor does not count as close to zero and the
  // quotient is simply NaN. A zero check rewritten the other way round could turn this into an
  // error.
  m.runAt(m.assemble({doublePush(1), doublePush(nan), {opDoubleDiv}}));
  EXPECT_TRUE(std::isnan(m.doublesLeft().at(0)));
}

TEST(Interpreter, FloatingPointVariablesAndTheDoubleResult) {
  OptimiserSetting off(false);
  Machine m;
  const int32_t f = m.number(m.f), a = m.number(m.a), b = m.number(m.b), c0 = m.number(m.cells[0]);
  EXPECT_EQ(m.run({{opPush, f}, doublePush(2.75), {opDoubleStore}}), std::vector<int32_t>{f});
  EXPECT_EQ(m.f->getDouble(*m.state), 2.75);
  // opDoubleLoad also accepts an integer variable and converts its value, so a contributes 2.0.
  m.run({{opPush, f}, {opDoubleLoad}, {opPush, a}, {opDoubleLoad}});
  EXPECT_EQ(m.doublesLeft(), (std::vector<double>{2.75, 2.0}));
  // Integer variables take doubles truncated toward zero; the result of setDouble is not tested.
  EXPECT_EQ(m.run({{opPush, b}, doublePush(-3.9), doublePush(7.2), {opDoubleStoreN, 2}}),
            std::vector<int32_t>{b});
  // Rounding down would have given -4 here. The two values go to consecutive variables, the lower
  // one on the stack to b and the upper one to c[0].
  EXPECT_EQ(m.value(m.b), -3);
  EXPECT_EQ(m.value(m.cells[0]), 7);
  m.run({{opPush, b}, {opDoubleLoadN, 2}});
  EXPECT_EQ(m.doublesLeft(), (std::vector<double>{-3, 7}));
  EXPECT_EQ(m.run({{opPush, c0 + 1}, {opPush, b}, {opDoubleAssignN, 2}}),
            std::vector<int32_t>{c0 + 1});
  EXPECT_EQ(m.value(m.cells[1]), -3);
  EXPECT_EQ(m.value(m.cells[2]), 7);
  // opDoubleRet moves the top double into the state, where it outlasts the run, and takes it off
  // the double stack.
  EXPECT_EQ(m.run({doublePush(6.5), {opDoubleRet}}), std::vector<int32_t>{});
  EXPECT_EQ(m.state->doubleResult, 6.5);
  EXPECT_EQ(m.program->doubleDepth(), 0);
  // A double is dropped from its own stack.
  m.runAt(m.assemble({doublePush(1.5), doublePush(2.5), {opDoublePop}}));
  EXPECT_EQ(m.doublesLeft(), std::vector<double>{1.5});
  // Cells compare by their double values, where the integer comparison sees 2.75 as 2.
  EXPECT_EQ(m.run({{opPush, f}, {opPush, a}, {opCompareN, 1}}), std::vector<int32_t>{1});
  EXPECT_EQ(m.run({{opPush, f}, {opPush, a}, {opDoubleCompareN, 1}}), std::vector<int32_t>{0});
  EXPECT_EQ(m.run({{opPush, f}, {opPush, f}, {opDoubleCompareN, 1}}), std::vector<int32_t>{1});
}

TEST(Interpreter, RandomScalesByAUniformDraw) {
  OptimiserSetting off(false);
  Machine m;
  // Assembled once and run repeatedly, so differences between the draws come from the random
  // source and not from the code.
  const uint32_t entry = m.assemble({doublePush(10), {opDoubleRandom}});
  std::vector<double> draws;
  for (int i = 0; i < 50; ++i) {
    m.runAt(entry);
    const double u = m.doublesLeft().at(0);
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 10.0);
    draws.push_back(u);
  }
  std::sort(draws.begin(), draws.end());
  // After sorting, the ends are the smallest and the largest draw. Together the two checks require
  // values on both sides of the middle, which a constant result or a wrong scale would not give.
  EXPECT_LT(draws.front(), 5.0);  // 50 draws all above 5: probability 2^-50
  EXPECT_GT(draws.back(), 5.0);
}

TEST(Interpreter, CodeWithoutStateRunsConstantsAndRefusesStateAccess) {
  OptimiserSetting off(false);
  Machine m;
  // A constant can be read without a state, so 42 + 1 gives 43 under a null state. A variable held
  // in the state must raise Bug there, and so must a number that names no variable, such as 1000.
  m.program->emit(QELT::position_t(), opLid, m.number(m.k));
  m.program->emit(QELT::position_t(), opPush, 1);
  m.program->emit(QELT::position_t(), opPlus);
  m.program->emit(QELT::position_t(), opHalt);
  EXPECT_EQ(m.program->execute(nullptr, 0), 1);
  EXPECT_EQ(m.program->intResult(1), 43);
  const uint32_t entry = m.assemble({{opLid, m.number(m.a)}});
  EXPECT_THROW(m.program->execute(nullptr, static_cast<int32_t>(entry)), Bug);
  EXPECT_THROW(m.run({{opLid, 1000}}), Bug);
}

// --- Dynamic processes ---------------------------------------------------------------------------

// Two dynamic templates; template 1 has two live instances, processes 5 and 7.
struct DynamicMachine : Machine {
  // The dynindex of a template is its place in the list given to the system and also its row in
  // the instance table, so the three have to agree. Row 0 is left as constructed, which makes
  // template 0 the one without instances.
  DynamicMachine() {
    templates[0].dynindex = 0;
    templates[1].dynindex = 1;
    system->setDynamicTemplates({&templates[0], &templates[1]});
    auto table = std::make_shared<InstanceTable>(2);
    (*table)[1].liveCount = 2;
    (*table)[1].numbers = {5, 7};
    state->setInstances(table);
  }
  QELT::template_t templates[2];
};

TEST(Interpreter, InstanceCountsAndIndices) {
  OptimiserSetting off(false);
  DynamicMachine m;
  // The template's index is on top of the stack, and for opDynProcessIndex the instance's index is
  // beneath it. Instance 1 of template 1 is thus process 7. An instance index outside the live
  // ones gives -1, not an error, while a template index outside the list raises Bug.
  EXPECT_EQ(m.run({{opPush, 0}, {opNumOf}}), std::vector<int32_t>{0});
  EXPECT_EQ(m.run({{opPush, 1}, {opNumOf}}), std::vector<int32_t>{2});
  EXPECT_EQ(m.run({{opPush, 1}, {opPush, 1}, {opDynProcessIndex}}), std::vector<int32_t>{7});
  EXPECT_EQ(m.run({{opPush, -1}, {opPush, 1}, {opDynProcessIndex}}), std::vector<int32_t>{-1});
  EXPECT_EQ(m.run({{opPush, 2}, {opPush, 1}, {opDynProcessIndex}}), std::vector<int32_t>{-1});
  EXPECT_EQ(m.run({{opPush, 0}, {opPush, 0}, {opDynProcessIndex}}), std::vector<int32_t>{-1});
  EXPECT_THROW(m.run({{opPush, 2}, {opNumOf}}), Bug);
  // A symbolic search has no instances: a query or update that asks for them fails at its
  // position, as any run-time error of the model does, and the search goes on being served.
  SymbolicState* s = m.system->allocateState().release();
  EXPECT_THROW(m.runAt(m.assemble({{opPush, 1}, {opNumOf}}), s), CannotEvaluateExpression);
  EXPECT_THROW(m.runAt(m.assemble({{opPush, 1}, {opExit}}), s), CannotEvaluateExpression);
  EXPECT_THROW(m.runAt(m.assemble({{opPush, 0}, {opPush, 1}, {opDynProcessIndex}}), s),
               CannotEvaluateExpression);
  s->recycle();
}

// Stops process creation at the compiler, keeping what it was asked for.
class RecordingCompiler : public DynamicTemplateCompiler {
 public:
  // A type of its own lets the test tell that the compiler was reached from a failure before it,
  // which raises Bug.
  struct Stop {};
  ObjectRef<Process> compileDynamicTemplate(QELT::template_t& dynamicTemplate,
                                            const std::vector<int32_t>& values) override {
    // Recorded before the throw, which is what ends the spawn; the test reads these fields after
    // catching it. Throwing also avoids having to build a process to return.
    compiled = &dynamicTemplate;
    arguments = values;
    throw Stop();
  }
  QELT::template_t* compiled = nullptr;
  std::vector<int32_t> arguments;
};

TEST(Interpreter, SpawnHandsTheArgumentsInParameterOrderToTheSystem) {
  OptimiserSetting off(false);
  DynamicMachine m;
  // The number of parameters decides how many cells opSpawn takes beneath the template index. With
  // two parameters, a stack holding just the 8 is one argument short. The arguments must arrive in
  // the order they were pushed, {7, 8}, although the last one lies nearest the top.
  m.templates[0].parameters = QELT::frame_t::createFrame();
  m.templates[0].parameters.addSymbol("first", QELT::type_t());
  m.templates[0].parameters.addSymbol("second", QELT::type_t());
  EXPECT_THROW(m.run({{opPush, 7}, {opPush, 8}, {opPush, 0}, {opSpawn}}), Bug);  // no compiler yet
  RecordingCompiler compiler;
  m.program->setCompiler(&compiler);
  EXPECT_THROW(m.run({{opPush, 7}, {opPush, 8}, {opPush, 0}, {opSpawn}}), RecordingCompiler::Stop);
  EXPECT_EQ(compiler.compiled, &m.templates[0]);
  EXPECT_EQ(compiler.arguments, (std::vector<int32_t>{7, 8}));
  EXPECT_THROW(m.run({{opPush, 8}, {opPush, 0}, {opSpawn}}), Bug);  // an argument short
  EXPECT_THROW(m.run({{opPush, 9}, {opSpawn}}), Bug);               // no such template
  SymbolicState* s = m.system->allocateState().release();
  EXPECT_THROW(m.runAt(m.assemble({{opPush, 1}, {opSpawn}}), s),
               CannotEvaluateExpression);  // not concrete
  s->recycle();
}

// A process whose dynamic-evaluation entries are a constant and a ProgramExpression of the same
// Program, evaluated from inside a run that has cells of its own on the stack.
TEST(Interpreter, DynamicEvalRunsNestedCodeAboveTheOuterCells) {
  OptimiserSetting off(false);
  Machine m;
  ObjectRef<Process> process(new Process(0, "P"));
  m.system->addProcess(process.get(), false);
  // This code lives in the same Program as the outer run and therefore uses the same stack. It
  // needs three cells at once before adding up to 6000, enough to overwrite 11 and 22 if it
  // started from the bottom.
  const uint32_t inner =
      m.assemble({{opPush, 1000}, {opPush, 2000}, {opPush, 3000}, {opPlus}, {opPlus}});
  process->dynamicEvaluations.push_back(ObjectRef<Expression>(new Constant(4)));
  process->dynamicEvaluations.push_back(
      ObjectRef<Expression>(new ProgramExpression(m.program, static_cast<int32_t>(inner), {}, {})));
  const int32_t p = process->getNumber();
  // opDynamicEval takes the process number from the top and the entry's index beneath it, and
  // leaves the value of that entry in their place.
  EXPECT_EQ(m.run({{opPush, 11}, {opPush, 22}, {opPush, 0}, {opPush, p}, {opDynamicEval}}),
            (std::vector<int32_t>{11, 22, 4}));
  EXPECT_EQ(
      m.run({{opPush, 11}, {opPush, 22}, {opPush, 1}, {opPush, p}, {opDynamicEval}, {opPush, 33}}),
      (std::vector<int32_t>{11, 22, 6000, 33}));
  // The process has two entries, 0 and 1, so 2 is one past the end; p + 1 likewise follows the one
  // process that was added. Both must raise Bug.
  EXPECT_THROW(m.run({{opPush, 2}, {opPush, p}, {opDynamicEval}}), Bug);
  EXPECT_THROW(m.run({{opPush, 0}, {opPush, p + 1}, {opDynamicEval}}), Bug);
  // The expression holds the Program, which holds the System, which holds the process.
  process->dynamicEvaluations.clear();
}

// Stands for work done from inside a run that appends code to the Program (as compiling a spawned
// process does): the code vector and both stacks reallocate under the running instruction.
class GrowingExpression : public TrivialExpression {
 public:
  explicit GrowingExpression(Program& running) : program(running) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState&) override {
    // Emitted but not run: what counts is that the code grows and that each emit adds to the stack
    // space the Program has to provide. The clock loads leave doubles and the pushes leave
    // integers, so both stacks are affected.
    for (int i = 0; i < 5000; ++i) program.emit(QELT::position_t(), opClockLoad);
    for (int i = 0; i < 5000; ++i) program.emit(QELT::position_t(), opPush, i);
    return 5;
  }

 private:
  Program& program;
};

TEST(Interpreter, RunContinuesAfterTheProgramGrewUnderIt) {
  OptimiserSetting off(false);
  Machine m;
  ObjectRef<Process> process(new Process(0, "P"));
  m.system->addProcess(process.get(), false);
  process->dynamicEvaluations.push_back(ObjectRef<Expression>(new GrowingExpression(*m.program)));
  // Keeps 11 on the integer stack and 2.5 on the double stack across the growth, and still has
  // instructions to fetch afterwards. A pointer held into the old code or stacks would go wrong
  // here. The expression returns 5, so the run ends with 33 + 5 = 38 and 2.5 + 0.5 = 3.0.
  const uint32_t entry = m.assemble({{opPush, 11},
                                     doublePush(2.5),
                                     {opPush, 0},
                                     {opPush, process->getNumber()},
                                     {opDynamicEval},
                                     {opPush, 33},
                                     {opPlus},
                                     doublePush(0.5),
                                     {opDoublePlus}});
  // Read after the assembly, so that the outer code's own needs do not count as growth.
  const uint64_t before = m.program->getIntCapacity();
  EXPECT_EQ(m.runAt(entry), (std::vector<int32_t>{11, 38}));
  EXPECT_EQ(m.doublesLeft(), std::vector<double>{3.0});
  // Shows that the stack really had to grow during the run; without this the test could pass while
  // exercising nothing.
  EXPECT_GT(m.program->getIntCapacity(), before);
  process->dynamicEvaluations.clear();
}

// The stack effects of the opcode table, which the program verifier reads, against what the
// interpreter does: each instruction runs on a stack holding what it takes and two cells more, with
// operand values it accepts, and must leave the depths the table gives.
TEST(Interpreter, EveryInstructionMovesTheStacksAsTheOpcodeTableSays) {
  OptimiserSetting off(false);
  const Machine probe;
  const int32_t a = probe.number(probe.a);
  // What the integer stack is filled with: 1, which no computation fails on and which names a
  // template with live instances, or the number of an integer variable, a clock or a double.
  enum Fill { kOne, kInteger, kClock, kDouble };
  // Indexed by Fill, so the order has to follow the enumerators.
  const int32_t fills[] = {1, a, probe.number(probe.x), probe.number(probe.f)};
  struct Sample {
    int32_t opcode;
    Fill fill;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
  };
  // Lists the opcodes that need particular operands or particular values on the stack. The first
  // operand also goes to stackEffectOf, because the effect of the block forms depends on their
  // count.
  std::vector<Sample> samples = {
      {opPush, kOne, 5},
      {opLoad, kInteger},
      {opLoadN, kInteger, 2},
      {opLid, kOne, a},
      {opStore, kInteger},
      {opStoreN, kInteger, 2},
      {opStoreI, kOne, a, 1},
      {opStoreIPop, kOne, a, 1},
      {opAssignN, kInteger, 1},
      {opIncrement, kInteger},
      {opCompareN, kInteger, 1},
      {opClockLoad, kClock},
      {opClockStore, kClock},
      {opClockLoadN, kClock, 2},
      {opClockStoreN, kClock, 2},
      {opClockCopy, kClock},
      {opClockCopyN, kClock, 1},
      {opCexpr, kClock, 1},
      {opCexprd, kClock, 1},
      {opClockCompare, kClock, 1},
      {opCexpri, kOne, 1, 0, 7},
      {opArray, kOne, 10, 1},
      {opDoubleStore, kDouble},
      {opDoubleLoad, kDouble},
      {opDoubleLoadN, kDouble, 1},
      {opDoubleStoreN, kDouble, 1},
      {opDoubleAssignN, kDouble, 1},
      {opDoubleCompareN, kDouble, 1},
  };
  // Tested on their own: a halt ends every sample, a call and return follow below, and spawn,
  // exit and the member evaluation need a compiler, an instance and a process. Every other
  // opcode only computes on the values 1.
  const std::set<int32_t> elsewhere = {opJmp,    opJmpz,  opHalt, opCall,
                                       opReturn, opSpawn, opExit, opDynamicEval};
  std::set<int32_t> sampled;
  for (const Sample& sample : samples) sampled.insert(sample.opcode);
  for (int32_t opcode = 0; opcode < kOpcodeCount; ++opcode) {
    // Opcodes in neither list get a sample with 1s on the stack and zero operands. A newly added
    // opcode is therefore tested without being listed, and needs an entry above if it cannot run
    // on such values.
    if (sampled.count(opcode) + elsewhere.count(opcode) == 0) samples.push_back({opcode, kOne});
  }
  // The jumps go to the instruction after them, so that the halt sees their depths.
  samples.push_back({opJmp, kOne});
  samples.push_back({opJmpz, kOne});

  for (const Sample& sample : samples) {
    SCOPED_TRACE(mnemonic(sample.opcode));
    DynamicMachine m;
    const StackEffect effect = stackEffectOf(sample.opcode, sample.a);
    // The two spare cells lie beneath what the instruction takes, so one that takes too many
    // changes the final depth instead of running into an empty stack.
    const int32_t ints = effect.intsTaken + 2;
    const int32_t doubles = effect.doublesTaken + 2;
    std::vector<Instruction> code(static_cast<size_t>(ints), {opPush, fills[sample.fill]});
    for (int32_t i = 0; i < doubles; ++i) code.push_back(doublePush(2.0));
    // Works out the address just after the tested instruction, in case it is a jump: the current
    // label, one word per opcode plus its operands, and 2 for the jump itself. With 3 integer
    // pushes of 2 words and 2 double pushes of 3 words, code starting at 0 puts the target at 6 +
    // 6 + 2 = 14, where the halt stands.
    uint32_t next = static_cast<uint32_t>(m.program->label());
    for (const Instruction& i : code) next += 1 + static_cast<uint32_t>(operandCountOf(i.opcode));
    next += 2;  // past the jump
    const bool jump = sample.opcode == opJmp || sample.opcode == opJmpz;
    code.push_back(
        {sample.opcode, jump ? static_cast<int32_t>(next) : sample.a, sample.b, sample.c});
    EXPECT_EQ(m.runAt(m.assemble(code)).size(),
              static_cast<size_t>(ints - effect.intsTaken + effect.intsLeft));
    EXPECT_EQ(m.program->doubleDepth(), doubles - effect.doublesTaken + effect.doublesLeft);
  }
}

// A call counts with what it takes once the function has returned.
TEST(Interpreter, ACallTakesItsFunctionsCellOnceTheFunctionReturns) {
  OptimiserSetting off(false);
  Machine m;
  // Assembling nothing yields a lone halt, and turning that into a return makes the shortest
  // possible function. This works in place because neither opcode has operands.
  const uint32_t body = m.assemble({});
  m.program->patchOpcode(body, opReturn);
  const int32_t function = m.number(m.system->addConstant(static_cast<int32_t>(body), false));
  const StackEffect effect = stackEffectOf(opCall);
  // Counts the depth after the return, not on entry to the function: three cells are pushed, and
  // the table's figures for opCall must account for what remains of them.
  EXPECT_EQ(m.run({{opPush, 1}, {opPush, 2}, {opPush, function}, {opCall}}).size(),
            static_cast<size_t>(3 - effect.intsTaken + effect.intsLeft));
  EXPECT_EQ(effect.doublesTaken + effect.doublesLeft, 0);
}

}  // namespace
