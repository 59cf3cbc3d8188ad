/*
 * Checks each storage kind against a TestState whose cells and clocks can be set and inspected
 * directly, so a write through a variable is compared with the raw cell it should reach. Covered
 * are refused writes, clock limits, constants, packed bits, truncation, states without cells and
 * the exact description texts. Tables of cases hold the variables as ObjectRef<Variable>, so their
 * calls go through the virtual interface.
 */
#include "model/variable.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

#include "model/exceptions.h"
#include "model/state_decorators.h"
#include "model/state_test_support.h"

namespace {

using model_test::TestState;

// Prints through operator<<, so the comparisons also cover its forwarding to describe.
std::string describe(Variable& v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

TEST(Variable, RangeChecksRefuseAndStoreNothing) {
  TestState state;
  ObjectRef<StateVariable> n(new StateVariable(2, 0, 10, "n", 3));
  ObjectRef<StateMetaVariable> m(new StateMetaVariable(0, -5, 5, "m", 1));
  ObjectRef<SystemMetaVariable> s(new SystemMetaVariable(3, 1, 4, "s"));

  EXPECT_TRUE(n->setValue(state, 10));
  EXPECT_FALSE(n->setValue(state, 11));
  EXPECT_EQ(state.ints[3], 10);
  // From 10 this asks for 11, which the range 0..10 refuses, so increment passes on the false.
  EXPECT_FALSE(n->increment(state, 1));
  EXPECT_EQ(n->getValue(state), 10);
  EXPECT_TRUE(n->increment(state, -10));
  EXPECT_EQ(state.ints[3], 0);
  EXPECT_FALSE(n->setValue(state, -1));

  EXPECT_TRUE(m->setValue(state, -5));
  EXPECT_FALSE(m->setValue(state, 6));
  EXPECT_EQ(state.metaCells[1], -5);
  EXPECT_EQ(m->evaluate(state), -5);

  EXPECT_EQ(s->getValue(state), 1);  // starts at its lower bound
  EXPECT_FALSE(s->setValue(state, 5));
  EXPECT_TRUE(s->setValue(state, 4));
  EXPECT_EQ(s->getValue(state), 4);
  // Uses the base initialise, an ordinary setValue: 3 is stored because it lies in 1..4.
  s->initialise(state, 3);
  EXPECT_EQ(s->getValue(state), 3);

  // The base setDouble truncates and answers true even when the write is refused.
  EXPECT_TRUE(n->setDouble(state, 7.9));
  EXPECT_EQ(state.ints[3], 7);
  EXPECT_TRUE(n->setDouble(state, 12.5));
  EXPECT_EQ(state.ints[3], 7);
  // 1e300 becomes 2147483647, which is still outside 0..10, so the 7 stays.
  EXPECT_TRUE(n->setDouble(state, 1e300));  // saturates instead of undefined conversion
  EXPECT_EQ(state.ints[3], 7);
}

TEST(Variable, ClocksRefuseValuesBeyondTheZoneAndEvaluateToTheirIndex) {
  TestState state;
  ObjectRef<ClockVariable> x(new ClockVariable("x", 2, 0.5));
  // A fractional time that differs from the index 2 shows which of the two a read returns.
  state.clocks[2] = 1.25;
  EXPECT_FALSE(x->setValue(state, -1));
  // This is 1073741823, equal to the declared upper bound and still refused, because a clock tests
  // kLargestValue and not its range.
  EXPECT_FALSE(x->setValue(state, ClockVariable::kLargestValue + 1));
  EXPECT_FALSE(x->setValue(state, 1500000000));
  // None of the three refused writes may have reset the clock.
  EXPECT_EQ(state.clocks[2], 1.25);
  EXPECT_EQ(x->getValue(state), 2);
  EXPECT_EQ(x->evaluate(state), 2);
  EXPECT_EQ(x->getDouble(state), 1.25);
  EXPECT_TRUE(x->setValue(state, 4));
  EXPECT_EQ(state.clocks[2], 4.0);
  EXPECT_TRUE(x->setDouble(state, 0.75));
  EXPECT_EQ(state.clocks[2], 0.75);
  EXPECT_TRUE(x->isConstant());
  EXPECT_EQ(x->getUpper(), 1073741823);
  EXPECT_TRUE(x->setValue(state, ClockVariable::kLargestValue));
  EXPECT_EQ(state.clocks[2], 1073741822.0);
}

TEST(Variable, ConstantsRefuseWrites) {
  TestState state;
  struct Case {
    const char* name;
    ObjectRef<Variable> variable;
  };
  const Case cases[] = {
      {"Variable", ObjectRef<Variable>(new Variable(true, 1, 0, 1, "v"))},
      {"ConstantVariable", ObjectRef<Variable>(new ConstantVariable(4, false))},
      {"ConstantFPVariable", ObjectRef<Variable>(new ConstantFPVariable(2.5))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.variable->setValue(state, 1);
      // Reached only if setValue returns. It records the failure without leaving the test, so the
      // increment check below still runs.
      ADD_FAILURE() << "no Bug thrown";
    } catch (const Bug& e) {
      EXPECT_STREQ(e.what(), "Variable::setValue() should never be called.");
    }
    // increment reads the value first and then fails in the same setValue.
    EXPECT_THROW(c.variable->increment(state, 1), Bug);
  }
  ObjectRef<ConstantVariable> k(new ConstantVariable(4, false));
  EXPECT_EQ(k->evaluate(state), 4);
  EXPECT_TRUE(k->isConstant());
  k->initialise(state, 9);
  EXPECT_EQ(k->getValue(state), 9);
  EXPECT_EQ(k->getLower(), 9);
  EXPECT_EQ(k->getUpper(), 9);
  // The same value made for a dynamic process must not count as constant.
  EXPECT_FALSE(ObjectRef<ConstantVariable>(new ConstantVariable(4, true))->isConstant());

  ObjectRef<ConstantFPVariable> pi(new ConstantFPVariable(3.25));
  EXPECT_EQ(pi->getDouble(state), 3.25);
  // The integer reading comes from the base's initial value of 0, not from truncating 3.25 to 3.
  EXPECT_EQ(pi->getValue(state), 0);
  pi->initialiseDouble(state, -1.5);
  EXPECT_EQ(pi->getDouble(state), -1.5);
}

TEST(Variable, PackedBooleans) {
  TestState state;
  ObjectRef<StateBitVariable> b(new StateBitVariable("b", 33, 1, 2));
  EXPECT_TRUE(b->setValue(state, 7));
  EXPECT_EQ(state.ints[2], 2);  // position 33 is bit 1
  EXPECT_EQ(b->getValue(state), 1);
  // Starts with all 32 bits set, so that clearing bit 1 would show any neighbour changed with it;
  // the result ~2 lacks that bit alone.
  state.ints[2] = ~0;
  EXPECT_TRUE(b->setValue(state, 0));
  EXPECT_EQ(state.ints[2], ~2);
  EXPECT_EQ(b->getValue(state), 0);
  EXPECT_EQ(b->getLower(), 0);
  EXPECT_EQ(b->getUpper(), 1);

  ObjectRef<StateMetaBitVariable> mb(new StateMetaBitVariable("mb", 31, 0, 0));
  // Position 31 is the sign bit of the cell, and -3 counts as true because it is not 0. The cell
  // is compared as unsigned to show that one bit.
  EXPECT_TRUE(mb->setValue(state, -3));
  EXPECT_EQ(static_cast<uint32_t>(state.metaCells[0]), 0x80000000u);
  EXPECT_EQ(mb->getValue(state), 1);
}

TEST(Variable, FloatingPointVariablesTruncateTowardZero) {
  TestState state;
  ObjectRef<FPVariable> f(new FPVariable("f", 1, 0.5));
  state.doubleCells[1] = -2.7;
  // Rounding down would give -3 here; truncation toward zero gives -2.
  EXPECT_EQ(f->getValue(state), -2);
  EXPECT_EQ(f->getDouble(state), -2.7);
  EXPECT_TRUE(f->setValue(state, 3));
  EXPECT_EQ(state.doubleCells[1], 3.0);
  // The cell takes 1e12 in full, and only the integer reading below saturates.
  EXPECT_TRUE(f->setDouble(state, 1e12));
  EXPECT_EQ(f->getValue(state), 2147483647);  // saturated, not undefined

  ObjectRef<SystemMetaFPVariable> g(new SystemMetaFPVariable("g", 9.9));
  EXPECT_EQ(g->getValue(state), 9);
  EXPECT_TRUE(g->setValue(state, -4));
  EXPECT_EQ(g->getDouble(state), -4.0);
}

TEST(Variable, ReadingThroughAStateWithoutCellsIsReported) {
  TestState state;
  // The view wraps the same state but offers no cells, so each access must end in Bug and not in a
  // null dereference.
  ConstStateDecorator view(state);
  ObjectRef<StateVariable> n(new StateVariable(0, 0, 10, "n", 0));
  ObjectRef<FPVariable> f(new FPVariable("f", 0, 0.0));
  EXPECT_THROW(n->getValue(view), Bug);
  // The value 1 is in range on purpose: one outside 0..10 would be refused with false before the
  // cells are looked up.
  EXPECT_THROW(n->setValue(view, 1), Bug);
  EXPECT_THROW(f->getDouble(view), Bug);
}

TEST(Variable, Descriptions) {
  struct Case {
    std::string expected;
    ObjectRef<Variable> variable;
  };
  // All cases get id 4 in the loop, yet the floating-point constant shows none. For the packed
  // booleans the last number is the cell, so position 40 of "b" does not appear.
  const Case cases[] = {
      {"4:var:0:10:2:3:n", new StateVariable(2, 0, 10, "n", 3)},
      {"4:unknown\n", new Variable(false, 0, 0, 1, "u")},
      {"4:const:-7", new ConstantVariable(-7, false)},
      {"const:2.5", new ConstantFPVariable(2.5)},
      {"4:clock:2:x", new ClockVariable("x", 2, 0.0)},
      {"4:meta:-1:1:0:5:m", new StateMetaVariable(0, -1, 1, "m", 5)},
      {"4:var:0:1:1:6:b", new StateBitVariable("b", 40, 1, 6)},
      {"4:meta:0:1:0:2:mb", new StateMetaBitVariable("mb", 3, 0, 2)},
      {"4:fpvar:0.333333:1:f", new FPVariable("f", 1, 1.0 / 3)},
      {"4:sys_meta:1:9:s", new SystemMetaVariable(5, 1, 9, "s")},
      {"4:sys_meta_fpvar:1e+06:g", new SystemMetaFPVariable("g", 1e6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    c.variable->setId(4);
    EXPECT_EQ(describe(*c.variable), c.expected);
  }
  // The stream's own floating-point settings do not leak into descriptions.
  std::ostringstream out;
  out << std::fixed << std::setprecision(2);
  ObjectRef<FPVariable> f(new FPVariable("f", 1, 1.0 / 3));
  f->describe(out);
  out << " " << 0.5;
  // The leading 0 is the id before registration. The final 0.50 shows that fixed notation and
  // precision 2 are back after describe.
  EXPECT_EQ(out.str(), "0:fpvar:0.333333:1:f 0.50");
}

}  // namespace
