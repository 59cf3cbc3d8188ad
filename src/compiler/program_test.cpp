// The Program as a container of code: emitting, labels and back-patching, marks and rollback,
// stack sizing, operand counts and the listing.
#include "compiler/program.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/program_test_support.h"
#include "model/exceptions.h"

namespace {

using compiler_test::Machine;
using compiler_test::OptimiserSetting;

// Both push counters start at 1, not 0, so the counts expected in later tests are one higher than
// the number of values pushed.
TEST(Program, FreshProgramIsEmptyWithItsInitialStacks) {
  Machine m;
  EXPECT_EQ(m.program->size(), 0u);
  EXPECT_EQ(m.program->getIntCapacity(), 1024u);
  EXPECT_EQ(m.program->getDoubleCapacity(), 512u);
  EXPECT_EQ(m.program->getIntPushes(), 1u);
  EXPECT_EQ(m.program->getDoublePushes(), 1u);
}

TEST(Program, EmitLaysOutHandlerAndSignExtendedOperandsWithPositions) {
  OptimiserSetting off(false);
  Machine m;
  // Three operands make this instruction four words long, at indexes 0 to 3, which puts the plus
  // at index 4.
  m.program->emit(QELT::position_t(3, 9), opCexpri, 1, 2, -7);
  m.program->emit(QELT::position_t(10, 12), opPlus);
  ASSERT_EQ(m.program->size(), 5u);
  EXPECT_EQ(m.program->opcodeAt(0), opCexpri);
  // Sign extension turns -7 into the 64-bit word 0xFFFFFFFFFFFFFFF9, so casting the word back to
  // 32 bits gives -7 again.
  EXPECT_EQ(m.program->getCode()[3], static_cast<uint64_t>(int64_t{-7}));
  EXPECT_EQ(m.program->operandAt(0, 2), -7);
  EXPECT_EQ(m.program->opcodeAt(4), opPlus);
  // Operand words carry the position too, which keeps the position list as long as the code and
  // lets one index serve both.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.program->getPositions()[i], QELT::position_t(3, 9));
  EXPECT_EQ(m.program->getPositions()[4], QELT::position_t(10, 12));
  EXPECT_EQ(m.program->getWindow(), (std::vector<uint32_t>{0, 4}));
}

TEST(Program, PushCountersGrowTheStacksKeepingTheirEntries) {
  OptimiserSetting off(false);
  Machine m;
  // A run leaves 1..3 in entries 1..3; growing must keep them.
  m.program->execute(m.state.get(),
                     static_cast<int32_t>(m.assemble({{opPush, 1}, {opPush, 2}, {opPush, 3}})));
  // The counter goes from 1 to 4 with the three pushes above and to 1 + 3 + 1021 = 1025 here. That
  // is past the initial 1024 cells, and the new capacity is twice the count, 2050.
  for (int i = 0; i < 1021; ++i) m.program->emit(QELT::position_t(), opPush, i);
  EXPECT_EQ(m.program->getIntPushes(), 1025u);
  EXPECT_EQ(m.program->getIntCapacity(), 2050u);
  // A run started from outside any other has its base at 0 and its results are counted from 1, so
  // the three values lie in cells 1 to 3.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(m.program->intStackAt(static_cast<uint64_t>(i)), i);

  // This instruction counts as many double pushes as its operand says: 1 + 600 = 601, and twice
  // that is the capacity of 1202.
  m.program->emit(QELT::position_t(), opClockLoadN, 600);
  EXPECT_EQ(m.program->getDoublePushes(), 601u);
  EXPECT_EQ(m.program->getDoubleCapacity(), 1202u);
  // Instructions that pop or only write do not count.
  m.program->emit(QELT::position_t(), opPop);
  m.program->emit(QELT::position_t(), opStoreIPop, 0, 0);
  EXPECT_EQ(m.program->getIntPushes(), 1025u);
}

TEST(Program, DeepProgramRunsWithoutOutgrowingItsStack) {
  // With the optimiser on, the constant sums could be folded while they are emitted, and the run
  // would not get 3000 cells deep.
  OptimiserSetting off(false);
  Machine m;
  std::vector<compiler_test::Instruction> code;
  for (int i = 0; i < 3000; ++i) code.push_back({opPush, i});
  // Each plus replaces two cells by one, so 2999 of them bring 3000 values down to the single
  // result 4498500.
  for (int i = 0; i < 2999; ++i) code.push_back({opPlus});
  const std::vector<int32_t> left = m.runAt(m.assemble(code));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], 2999 * 3000 / 2);
}

TEST(Program, LabelClosesTheWindowAndReturnsTheNextIndex) {
  Machine m;
  m.program->emit(QELT::position_t(), opPush, 3);
  // A push takes two words, so the next free index is 2. A jump may land there, which is why the
  // optimiser must not merge the instruction at that index with the one before it.
  EXPECT_EQ(m.program->label(), 2);
  EXPECT_TRUE(m.program->getWindow().empty());
  m.program->emit(QELT::position_t(), opPush, 4);
  m.program->emit(QELT::position_t(), opPlus);
  // Not folded: the push before the label is out of reach.
  EXPECT_EQ(m.program->size(), 5u);
  EXPECT_EQ(m.program->opcodeAt(4), opPlus);
}

TEST(Program, PatchAndPatchOpcodeRewriteWordsInPlace) {
  OptimiserSetting off(false);
  Machine m;
  m.program->emit(QELT::position_t(), opJmpz, 0);
  // The jump takes words 0 and 1, so the reserved room starts at 2. A nop is a single word, so two
  // of them can later hold one instruction with one operand.
  const int32_t room = m.program->reserve(QELT::position_t(1, 2), 2);
  EXPECT_EQ(room, 2);
  EXPECT_TRUE(m.program->getWindow().empty());
  EXPECT_EQ(m.program->opcodeAt(2), opNop);
  EXPECT_EQ(m.program->opcodeAt(3), opNop);
  m.program->patch(1, -5);
  // The two nops become one push: its handler goes into word 2 and its operand into word 3.
  m.program->patchOpcode(2, opPush);
  m.program->patch(3, 9);
  EXPECT_EQ(m.program->operandAt(0, 0), -5);
  EXPECT_EQ(m.program->opcodeAt(2), opPush);
  EXPECT_EQ(m.program->operandAt(2, 0), 9);
  // Opcodes run from 0 to kOpcodeCount - 1, so this is the first value without a handler.
  EXPECT_THROW(m.program->patchOpcode(2, kOpcodeCount), Bug);
}

TEST(Program, MarkAndRollbackRestoreCodeAndWindow) {
  Machine m;
  m.program->emit(QELT::position_t(1, 1), opLid, m.number(m.a));
  m.program->emit(QELT::position_t(1, 1), opPush, 2);
  const std::vector<uint64_t> code = m.program->getCode();
  const std::vector<QELT::position_t> positions = m.program->getPositions();
  const std::vector<uint32_t> window = m.program->getWindow();
  const uint64_t pushes = m.program->getIntPushes();

  // The lid and the push fill two words each, so the mark returns 4. That number is both the start
  // of the temporary code and the size to roll back to.
  const int32_t size = m.program->mark();
  EXPECT_EQ(size, 4);
  EXPECT_TRUE(m.program->getWindow().empty());
  m.program->emit(QELT::position_t(), opPush, 5);
  m.program->emit(QELT::position_t(), opPush, 6);
  m.program->emit(QELT::position_t(), opPlus);
  m.program->emit(QELT::position_t(), opHalt);
  // A null state is allowed because this code touches no variable. The result is read before the
  // rollback removes the code that produced it.
  EXPECT_EQ(m.program->execute(nullptr, size), 1);
  EXPECT_EQ(m.program->intResult(1), 11);
  m.program->rollback(static_cast<uint32_t>(size));

  EXPECT_EQ(m.program->getCode(), code);
  EXPECT_EQ(m.program->getPositions(), positions);
  EXPECT_EQ(m.program->getWindow(), window);
  // Rollback leaves the push counters as they are, so they may overstate what the remaining code
  // can push. That errs towards larger stacks, never smaller ones.
  EXPECT_GT(m.program->getIntPushes(), pushes);
  // The restored window lets the next instruction combine with the ones before the mark.
  m.program->emit(QELT::position_t(), opPlus);
  EXPECT_EQ(m.program->size(), 5u);
}

TEST(Program, TruncateDropsTheWindowEntriesItCuts) {
  OptimiserSetting off(false);
  Machine m;
  m.program->emit(QELT::position_t(), opPush, 1);
  m.program->emit(QELT::position_t(), opPush, 2);
  m.program->emit(QELT::position_t(), opPop);
  // The instructions start at 0, 2 and 4. Cutting to two words removes the last two, and their
  // window entries must go as well, or the optimiser would look at words that no longer exist.
  m.program->truncate(2);
  EXPECT_EQ(m.program->size(), 2u);
  EXPECT_EQ(m.program->getPositions().size(), 2u);
  EXPECT_EQ(m.program->getWindow(), std::vector<uint32_t>{0});
}

TEST(Program, OperandCountsAndUnsupportedOpcodes) {
  struct Case {
    int32_t opcode;
    int32_t operands;
  };
  const Case cases[] = {
      {opPush, 1},          {opLoad, 0},  {opLoadN, 1},      {opStoreI, 2}, {opStoreIPop, 2},
      {opCexpri, 3},        {opArray, 2}, {opDoublePush, 2}, {opJmpz, 1},   {opClockCopyN, 1},
      {opDoubleAssignN, 1}, {opCall, 0},  {opNop, 0},        {opCexprd, 1}};
  // The trace adds the mnemonic to a failure message, since the opcode numbers alone would not
  // show which case broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(mnemonic(c.opcode));
    EXPECT_EQ(Program::operandCount(c.opcode), c.operands);
  }
  Machine m;
  try {
    m.program->emit(QELT::position_t(), kOpcodeCount);
    FAIL() << "opcode " << kOpcodeCount << " accepted";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), "Unsupported operation");
  }
  EXPECT_THROW(Program::operandCount(-1), Bug);
  // A rejected opcode must leave nothing behind, neither a handler word nor a position.
  EXPECT_EQ(m.program->size(), 0u);
}

std::string lineOf(Machine& m, uint32_t index) {
  std::ostringstream out;
  m.program->printInstruction(out, index);
  return out.str();
}

TEST(Program, ListingLines) {
  OptimiserSetting off(false);
  Machine m;
  // Twelve one-word nops push the instructions that follow to two-digit indexes. The index is part
  // of the line's prefix, so its length affects the tabs.
  for (int i = 0; i < 12; ++i) m.program->emit(QELT::position_t(), opNop);
  m.program->emit(QELT::position_t(), opPush, 5);                                // 12
  m.program->emit(QELT::position_t(), opMinus);                                  // 14
  m.program->emit(QELT::position_t(), opCall);                                   // 15
  m.program->emit(QELT::position_t(), opStoreI, 3, 7);                           // 16
  m.program->emit(QELT::position_t(), opCexpri, 1, 0, 7);                        // 19
  m.program->emit(QELT::position_t(), opClockCopyN, 3);                          // 23
  m.program->emit(QELT::position_t(), opCexpri, 1000000, 2000000, -1073741823);  // 25
  // The operands are the low and high halves of 0.5. The listing shows them first as plain decimal
  // words, 0 and 1071644672, and then joined as the number.
  m.program->emit(QELT::position_t(), opDoublePush, 0, 0x3fe00000);              // 29: 0.5
  EXPECT_EQ(lineOf(m, 12), "12: 0 5 \t\tpush 5\n");
  EXPECT_EQ(lineOf(m, 14), "14: 5 \t\t\tminus\n");
  EXPECT_EQ(lineOf(m, 15), "15: 45 \t\t\tcall \n");
  EXPECT_EQ(lineOf(m, 16), "16: 23 3 7 \t\tstoreI 3 7\n");
  EXPECT_EQ(lineOf(m, 19), "19: 40 1 0 7 \t\tcexpri 1 0 7\n");
  EXPECT_EQ(lineOf(m, 23), "23: 38 3 \t\tclockCopyN3\n");
  EXPECT_EQ(lineOf(m, 25),
            "25: 40 1000000 2000000 -1073741823 \n\t\t\tcexpri 1000000 2000000 -1073741823\n");
  EXPECT_EQ(lineOf(m, 29), "29: 48 0 1071644672 \tdoublePush 0.5\n");
  // A prefix of 16 to 23 characters gets one tab.
  EXPECT_EQ(lineOf(m, 0), "0: 84 \t\t\tnop\n");

  std::ostringstream all;
  // The full listing steps from one instruction start to the next, so the indexes below skip
  // operand words: the push at 12 is followed by 14, the three-operand instruction at 19 by 23.
  all << *m.program;
  std::string expected;
  for (uint32_t index :
       {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 14u, 15u, 16u, 19u, 23u, 25u, 29u}) {
    expected += lineOf(m, index);
  }
  EXPECT_EQ(all.str(), expected);
}

TEST(Program, ListingTabsFollowThePrefixLength) {
  OptimiserSetting off(false);
  Machine m;
  // "0: 40 1 2 3 " is 12 characters: (23 - 12) / 8 + 1 = 2 tabs; "0: 40 100000 200000 3 " is 22:
  // 1 tab; 23 characters still get one tab and 24 break the line.
  m.program->emit(QELT::position_t(), opCexpri, 1, 2, 3);
  m.program->emit(QELT::position_t(), opCexpri, 100000, 200000, 3);
  m.program->emit(QELT::position_t(), opCexpri, 100000, 200000, 30);
  // This is the same instruction as the one before; only its index, 12 instead of 8, adds the
  // character that takes the prefix from 23 to 24 and breaks the line.
  m.program->emit(QELT::position_t(), opCexpri, 100000, 200000, 30);
  EXPECT_EQ(lineOf(m, 0), "0: 40 1 2 3 \t\tcexpri 1 2 3\n");
  EXPECT_EQ(lineOf(m, 4), "4: 40 100000 200000 3 \tcexpri 100000 200000 3\n");
  EXPECT_EQ(lineOf(m, 8), "8: 40 100000 200000 30 \tcexpri 100000 200000 30\n");
  EXPECT_EQ(lineOf(m, 12), "12: 40 100000 200000 30 \n\t\t\tcexpri 100000 200000 30\n");
}

// The optimiser setting decides whether a constant sum is folded as it is emitted.
TEST(Program, OptimiserSettingKeepsCodeAsEmitted) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "optimiser on" : "optimiser off");
    // The setting and the machine are made anew in each round, so neither the flag nor any code
    // carries over.
    OptimiserSetting setting(enabled);
    Machine m;
    m.program->emit(QELT::position_t(), opPush, 3);
    m.program->emit(QELT::position_t(), opPush, 4);
    m.program->emit(QELT::position_t(), opPlus);
    // Folded, the sum is a single push 7 of two words; as emitted, it is two pushes and a plus, 2
    // + 2 + 1 = 5 words.
    EXPECT_EQ(m.program->size(), enabled ? 2u : 5u);
  }
}

}  // namespace
