// Program::makeExpression, ProgramExpression and the constant caches.
#include "compiler/program_expression.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "compiler/program_test_support.h"

namespace {

using compiler_test::Machine;
using compiler_test::OptimiserSetting;

const Expression::VariableSet kNone;

TEST(ProgramExpression, ConstantCodeGivesTheSharedConstantAcrossModels) {
  OptimiserSetting on(true);
  // Two machines have two separate Programs, so one pointer for both results can only come from
  // the process-wide cache.
  Machine first, second;
  const uint32_t one = first.assemble({{opPush, 2}, {opPush, 3}, {opPlus}});  // folded: push 5
  // makeExpression takes a push for a constant only when a halt follows it. None is listed here,
  // so the test relies on assemble ending the code with one.
  const uint32_t two = second.assemble({{opPush, 5}});
  ObjectRef<Expression> a(first.program->makeExpression(one, kNone, kNone));
  ObjectRef<Expression> b(second.program->makeExpression(two, kNone, kNone));
  EXPECT_EQ(a.get(), b.get());
  ASSERT_NE(dynamic_cast<Constant*>(a.get()), nullptr);
  EXPECT_EQ(a->evaluate(*first.state), 5);
  EXPECT_TRUE(a->isConstant());
  // The code stays in the Program.
  EXPECT_EQ(first.program->opcodeAt(one), opPush);
  EXPECT_EQ(cachedIntConstant(5), a.get());
  EXPECT_NE(cachedIntConstant(6), a.get());
}

TEST(ProgramExpression, DoubleConstantsAreSharedAndZeroesShareOneEntry) {
  OptimiserSetting off(false);
  Machine m;
  auto doubleCode = [&](double value) {
    // The operands of a double push are the low and then the high half of the bit pattern. For
    // 0.375, which is 0x3FD8000000000000, they are 0 and 0x3FD80000.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    return m.assemble({{opDoublePush, static_cast<int32_t>(static_cast<uint32_t>(bits)),
                        static_cast<int32_t>(bits >> 32)},
                       {opDoubleRet}});
  };
  ObjectRef<Expression> half(m.program->makeExpression(doubleCode(0.375), kNone, kNone));
  ObjectRef<Expression> again(m.program->makeExpression(doubleCode(0.375), kNone, kNone));
  EXPECT_EQ(half.get(), again.get());
  auto* constant = dynamic_cast<DoubleConstant*>(half.get());
  ASSERT_NE(constant, nullptr);
  EXPECT_EQ(constant->getValue(), 0.375);
  half->evaluate(*m.state);
  EXPECT_EQ(m.state->doubleResult, 0.375);

  // Whichever zero comes first answers for both.
  DoubleConstant* zero = cachedDoubleConstant(0.0);
  EXPECT_EQ(cachedDoubleConstant(-0.0), zero);
  // This takes the route through the bytecode: -0.0 arrives as the halves 0 and 0x80000000, is put
  // together again and still finds the entry made for 0.0.
  ObjectRef<Expression> negativeZero(m.program->makeExpression(doubleCode(-0.0), kNone, kNone));
  EXPECT_EQ(negativeZero.get(), zero);

  // NaN has no place in the cache's order: a fresh constant each time.
  ObjectRef<DoubleConstant> nan1(cachedDoubleConstant(std::nan("")));
  // Both references are held at once, so the second constant cannot land on the address of a freed
  // first one and make the pointers equal by chance.
  ObjectRef<DoubleConstant> nan2(cachedDoubleConstant(std::nan("")));
  EXPECT_NE(nan1.get(), nan2.get());
  EXPECT_EQ(cachedDoubleConstant(1.0), cachedDoubleConstant(1.0));
}

TEST(ProgramExpression, ReadingOneVariableGivesTheVariableItself) {
  OptimiserSetting on(true);
  Machine m;
  // The peephole rewrite matters here: left as push and load, the code would match none of the
  // special cases in makeExpression and would come back as a ProgramExpression.
  const uint32_t entry = m.assemble({{opPush, m.number(m.b)}, {opLoad}});  // becomes lid b
  ObjectRef<Expression> e(m.program->makeExpression(entry, kNone, kNone));
  EXPECT_EQ(e.get(), m.b);
  m.state->integers()[1] = -17;
  EXPECT_EQ(e->evaluate(*m.state), -17);
}

TEST(ProgramExpression, OtherCodeRunsFromItsEntry) {
  OptimiserSetting on(true);
  Machine m;
  const Expression::VariableSet reads = {3, 4};
  const Expression::VariableSet writes = {5};
  // With this code in front the entry is not 0, so an evaluation that wrongly started at index 0
  // would give 99.
  m.assemble({{opPush, 99}});  // other code before the entry
  const uint32_t entry =
      m.assemble({{opPush, 5}, {opLid, 3}, {opLid, 4}, {opPlus}, {opStore}, {opLid, 5}});
  ObjectRef<Expression> e(m.program->makeExpression(entry, reads, writes));
  auto* compiled = dynamic_cast<ProgramExpression*>(e.get());
  ASSERT_NE(compiled, nullptr);
  EXPECT_EQ(compiled->getEntry(), static_cast<int32_t>(entry));
  EXPECT_EQ(e->getReads(), reads);
  EXPECT_EQ(e->getWrites(), writes);
  EXPECT_FALSE(e->isConstant());
  EXPECT_TRUE(e->isTrivial());
  // Variable 3 starts at 2, so the sum stored in variable 5 is 2 + 6 = 8.
  m.state->integers()[1] = 6;
  EXPECT_EQ(e->evaluate(*m.state), 8);  // c[0] := a + b, then its value
  EXPECT_EQ(m.value(m.cells[0]), 8);
  // The negation of a trivial expression wraps it.
  EXPECT_EQ(e->negate()->evaluate(*m.state), 0);
}

TEST(ProgramExpression, CodeThatLeavesNothingEvaluatesToZero) {
  OptimiserSetting on(true);
  Machine m;
  // The store writes 7 to variable 3 and leaves the value on the stack; the pop removes it, so the
  // run ends with no int cell and evaluate answers 0.
  const uint32_t update = m.assemble({{opPush, 3}, {opPush, 7}, {opStore}, {opPop}});
  ObjectRef<Expression> e(m.program->makeExpression(update, kNone, {3}));
  ASSERT_NE(dynamic_cast<ProgramExpression*>(e.get()), nullptr);
  EXPECT_EQ(e->evaluate(*m.state), 0);
  EXPECT_EQ(m.value(m.a), 7);

  // Variable 3 still holds the 7 written above. The conversion moves it to the double stack, so
  // the int result is 0 again and 7.0 shows up in doubleResult.
  const uint32_t real = m.assemble({{opLid, 3}, {opInt2Double}, {opDoubleRet}});
  ObjectRef<Expression> d(m.program->makeExpression(real, kNone, kNone));
  EXPECT_EQ(d->evaluate(*m.state), 0);
  EXPECT_EQ(m.state->doubleResult, 7.0);
}

TEST(ProgramExpression, KeepsItsProgramAlive) {
  Machine m;
  const uint32_t entry = m.assemble({{opLid, 3}, {opPush, 1}, {opPlus}});
  ObjectRef<Expression> e = m.program->makeExpression(entry, kNone, kNone);
  // This drops the machine's own reference. The expression holds a counted one, so the code must
  // still be there to run and give 2 + 1 = 3.
  m.program = nullptr;
  EXPECT_EQ(e->evaluate(*m.state), 3);
}

TEST(ProgramExpression, RunTimeErrorsPassThroughEvaluate) {
  OptimiserSetting on(true);
  Machine m;
  // Closing the window first keeps the optimiser from merging this code with anything emitted
  // earlier, so the size read next is a reliable entry index.
  m.program->label();
  const uint32_t entry = m.program->size();
  m.program->emit(QELT::position_t(4, 9), opLid, 3);
  m.program->emit(QELT::position_t(4, 9), opPush, 0);
  // The division has a position of its own, unlike the other three instructions, so the check
  // below can tell the failing instruction's position from that of the entry.
  m.program->emit(QELT::position_t(12, 15), opDiv);
  m.program->emit(QELT::position_t(4, 9), opHalt);
  ObjectRef<Expression> e(m.program->makeExpression(entry, kNone, kNone));
  try {
    e->evaluate(*m.state);
    FAIL() << "no error";
  } catch (const CannotEvaluateExpression& error) {
    EXPECT_STREQ(error.what(), "Division by zero");
    EXPECT_EQ(error.getPosition(), QELT::position_t(12, 15));
  }
}

}  // namespace
