/*
 * These tests run small hand-built updates and guards against decorators around a `TestState`,
 * then compare the wrapped state's own arrays with the copies, scratch cells or records. They
 * check both sides: that an effect lands where the decorator sends it, and that it does not reach
 * the wrapped state when it should be held back. The helpers build expression trees from
 * reference-counted nodes, so one variable can appear in several assignments.
 */
#include "model/state_decorators.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/clock_expr.h"
#include "model/state_test_support.h"
#include "model/trivial_expressions.h"
#include "model/variable.h"

namespace {

using model_test::TestState;

// target := source, as a compiled update does it: evaluate the source, then write the variable.
class Assign : public TrivialExpression {
 public:
  Assign(ObjectRef<Variable> assigned, ObjectRef<Expression> valueSource)
      : target(std::move(assigned)), source(std::move(valueSource)) {}
  void accept(ExpressionVisitor&) override {}
  int32_t evaluate(PublicState& state) override {
    // Source and target get the same state object; under `ModestState` it is the choice of
    // `integers()` overload that separates the old value read from the new one written.
    target->setValue(state, source->evaluate(state));
    return 0;
  }

 private:
  ObjectRef<Variable> target;
  ObjectRef<Expression> source;
};

ObjectRef<Expression> assign(ObjectRef<Variable> target, ObjectRef<Expression> source) {
  return ObjectRef<Expression>(new Assign(std::move(target), std::move(source)));
}

ObjectRef<Expression> sequence(ObjectRef<Expression> a, ObjectRef<Expression> b) {
  return ObjectRef<Expression>(new CommaExpression(std::move(a), std::move(b)));
}

ObjectRef<Expression> constant(int32_t v) { return ObjectRef<Expression>(new Constant(v)); }

// The index alone decides which cell is used, so two variables made with the same index share one
// cell of the state.
ObjectRef<Variable> cell(uint64_t index) {
  return ObjectRef<Variable>(new StateVariable(0, -100, 100, "v", index));
}

TEST(SimulatingStateDecorator, UpdatesChangeOnlyTheCopies) {
  TestState state;
  state.ints = {1, 5, 0, 0, 0, 0, 0, 0};
  state.metaCells = {9, 0, 0, 0};
  state.doubleCells = {0.25, 1.5, 0, 0};
  std::vector<int32_t> ints(8), metas(4);
  std::vector<double> doubles(4);
  // The counts 2, 1 and 2 are smaller than the arrays and just cover the cells given values above.
  SimulatingStateDecorator simulated(state,
                                     {ints.data(), 2, metas.data(), 1, doubles.data(), 2});
  EXPECT_EQ(ints[1], 5);
  EXPECT_EQ(metas[0], 9);
  EXPECT_EQ(doubles[1], 1.5);

  // A floating-point cell is read and written in the copy.
  ObjectRef<Variable> d(new FPVariable("d", 1, 0.0));
  EXPECT_EQ(d->getDouble(simulated), 1.5);
  // 1.5, 0.25 and 1.75 are exact in binary, so exact comparison is sound.
  d->setDouble(simulated, d->getDouble(simulated) + 0.25);
  EXPECT_EQ(doubles[1], 1.75);
  EXPECT_EQ(state.doubleCells[1], 1.5);

  ObjectRef<Variable> i = cell(1);
  ObjectRef<Variable> m(new StateMetaVariable(0, 0, 100, "m", 0));
  // The product reads the copied 5 and stores 10 in `ints[1]`, while the state's own cell keeps 5.
  sequence(assign(i, ObjectRef<Expression>(new Product(i, constant(2)))), assign(m, constant(3)))
      ->evaluate(simulated);
  EXPECT_EQ(ints[1], 10);
  EXPECT_EQ(metas[0], 3);
  EXPECT_EQ(state.ints[1], 5);
  EXPECT_EQ(state.metaCells[0], 9);

  // Clock writes and constraints do not reach the wrapped state either.
  ObjectRef<Variable> x(new ClockVariable("x", 1, 0.0));
  state.clocks[1] = 2.0;
  x->setValue(simulated, 0);
  x->setDouble(simulated, 7.0);
  EXPECT_EQ(state.clocks[1], 2.0);
  EXPECT_EQ(x->getDouble(simulated), 2.0);  // clock values are read through
  // The clock stands at 2, so x1 <= -1 cannot hold; it is still accepted because the wrapped state
  // is never asked, as the call counter shows.
  dbm::ClockConstraint c{1, 0, dbm_boundFromValue(-1, true)};
  EXPECT_TRUE(simulated.constrainAll(&c, 1));
  EXPECT_EQ(state.constrainCalls, 0);
}

TEST(ModestState, SimultaneousSwap) {
  ObjectRef<Variable> a = cell(0);
  ObjectRef<Variable> b = cell(1);
  ObjectRef<Expression> swap = sequence(assign(a, b), assign(b, a));

  TestState sequential;
  sequential.ints[0] = 1;
  sequential.ints[1] = 2;
  // The contrast case: a := b makes a 2, then b := a reads that new 2, so the old 1 is lost.
  swap->evaluate(sequential);
  EXPECT_EQ(sequential.ints[0], 2);
  EXPECT_EQ(sequential.ints[1], 2);

  TestState state;
  state.ints[0] = 1;
  state.ints[1] = 2;
  std::vector<int32_t> scratch(state.ints.size());
  ModestState modest;
  modest.init(state, scratch.data(), scratch.size());
  // Both sources are read from the untouched state: scratch a becomes 2 and scratch b becomes 1.
  swap->evaluate(modest);
  EXPECT_EQ(state.ints[0], 1);  // nothing lands before commit
  modest.commit();
  EXPECT_EQ(state.ints[0], 2);
  EXPECT_EQ(state.ints[1], 1);

  // The scratch array is reused for the next transition.
  modest.init(state, scratch.data(), scratch.size());
  swap->evaluate(modest);
  modest.commit();
  EXPECT_EQ(state.ints[0], 1);
  EXPECT_EQ(state.ints[1], 2);
}

TEST(ModestState, PackedBooleansReadTheirNewValue) {
  TestState state;
  ObjectRef<Variable> bit(new StateBitVariable("b", 0, 0, 2));
  ObjectRef<Variable> n = cell(0);
  std::vector<int32_t> scratch(state.ints.size());
  ModestState modest;
  modest.init(state, scratch.data(), scratch.size());
  // Both writes come before both reads, so cells 3 and 4 show which values the reads saw: the bit
  // gives its new 1, while n gives the old 0 and not the 4 just written.
  sequence(sequence(assign(bit, constant(1)), assign(n, constant(4))),
           sequence(assign(cell(3), bit), assign(cell(4), n)))
      ->evaluate(modest);
  modest.commit();
  EXPECT_EQ(state.ints[3], 1);  // the bit was read through the written cells
  EXPECT_EQ(state.ints[4], 0);  // the plain variable was read as it was
}

TEST(StepBackRecorder, RecordsConstraintsAndResetsInOrder) {
  TestState state;
  std::vector<int32_t> ints(8), metas(4);
  std::vector<double> doubles(4);
  StepBackRecorder recorder(state, {ints.data(), 8, metas.data(), 4, doubles.data(), 4});

  ClockConstraintTerm t;
  t.clockI = constant(2);
  t.clockJ = constant(0);
  t.bound = constant(3);
  ObjectRef<Expression> guard(new ClockExpr(t));
  // The result is 1 because the recorder accepts every constraint it stores.
  EXPECT_EQ(guard->evaluate(recorder), 1);

  ObjectRef<Variable> x(new ClockVariable("x", 1, 0.0));
  ObjectRef<Variable> y(new ClockVariable("y", 2, 0.0));
  sequence(assign(x, constant(0)), assign(y, constant(4)))->evaluate(recorder);
  recorder.copyClock(1, 2);  // clock 1 := clock 2
  // Leaves no entry, which is why the expected list has four pairs for five operations.
  recorder.copyClock(2, 2);  // changes nothing
  recorder.recordCopy(2, 1);

  ASSERT_EQ(recorder.getConstraints().size(), 1u);
  // The raw bound 7 is 2 * 3 + 1: the DBM encoding doubles the value and sets the low bit for a
  // non-strict bound.
  EXPECT_EQ(recorder.getConstraints()[0], (dbm::ClockConstraint{2, 0, 7}));
  // The pairs are, in order, x := 0, y := 4, clock 1 := clock 2 and clock 2 := clock 1; a negative
  // second number names the source clock.
  EXPECT_EQ(recorder.getResets(), (std::vector<StepBackRecorder::Reset>{{1, 0}, {2, 4}, {1, -2}, {2, -1}}));
  EXPECT_EQ(state.constrainCalls, 0);
  EXPECT_EQ(state.clocks[1], 0.0);
  EXPECT_EQ(state.clocks[2], 0.0);
}

TEST(StateDecorators, ViewsOfTheWrappedState) {
  TestState plain;
  EXPECT_EQ(plain.asSymbolic(), nullptr);
  EXPECT_EQ(plain.asConcrete(), nullptr);

  TestState concrete;
  concrete.concrete = true;
  std::vector<int32_t> ints(8), metas(4), scratch(8);
  std::vector<double> doubles(4);
  const CellCopies copies{ints.data(), 8, metas.data(), 4, doubles.data(), 4};
  StateDecorator forwarding(concrete);
  ConstStateDecorator constView(concrete);
  SimulatingStateDecorator simulating(concrete, copies);
  StepBackRecorder recorder(concrete, copies);
  ModestState modest;
  modest.init(concrete, scratch.data(), scratch.size());

  EXPECT_EQ(forwarding.asConcrete(), concrete.asConcrete());
  EXPECT_EQ(modest.asConcrete(), concrete.asConcrete());
  EXPECT_EQ(constView.asConcrete(), nullptr);
  EXPECT_EQ(simulating.asConcrete(), nullptr);
  EXPECT_EQ(recorder.asConcrete(), nullptr);
  // All five give no symbolic view, for two different reasons: the forwarding ones pass on the
  // wrapped state's null, the others return null themselves.
  for (PublicState* s : std::initializer_list<PublicState*>{&forwarding, &constView, &simulating,
                                                            &recorder, &modest}) {
    EXPECT_EQ(s->dynamicProcessCount(), 0u);
    EXPECT_EQ(s->asSymbolic(), nullptr);
  }
  EXPECT_EQ(constView.integers(), nullptr);
  EXPECT_EQ(constView.doubles(), nullptr);
  EXPECT_EQ(simulating.doubles(), doubles.data());
  EXPECT_EQ(modest.doubles(), concrete.doubles());
  // The const overload must lead to the state's own cells and the mutable one to scratch;
  // simultaneous assignment depends on this split.
  EXPECT_EQ(std::as_const(modest).integers(), concrete.ints.data());
  EXPECT_EQ(modest.integers(), scratch.data());
}

TEST(StateDecorator, ForwardsClockOperations) {
  TestState state;
  StateDecorator forwarding(state);
  forwarding.resetClock(1, 3);
  forwarding.setClock(2, 1.5);
  double value = 0;
  forwarding.getClock(2, value);
  EXPECT_EQ(value, 1.5);
  EXPECT_EQ(state.clocks[1], 3.0);
  dbm::ClockConstraint c{1, 0, dbm_boundFromValue(2, true)};  // x1 <= 2 after x1 := 3
  // The refusal comes from the wrapped state, whose clock 1 is 3. The same constraint is accepted
  // by `constView` below, which does not consult it.
  EXPECT_FALSE(forwarding.constrainAll(&c, 1));
  EXPECT_TRUE(forwarding.tightenDouble(1, 0, true, 0.5));
  ASSERT_EQ(state.tightened.size(), 1u);

  // Wraps the same state, so clock 1 at 3 and the single tightening recorded above are the
  // baseline that must stay unchanged.
  ConstStateDecorator constView(state);
  constView.resetClock(1, 9);
  // Clock 2 holds 1.5, so a copy that got through would show in clock 1.
  constView.copyClock(1, 2);
  constView.setClock(1, 9.0);
  EXPECT_EQ(state.clocks[1], 3.0);
  EXPECT_TRUE(constView.constrainAll(&c, 1));
  EXPECT_TRUE(constView.tightenDouble(1, 0, true, -1.0));
  EXPECT_TRUE(constView.constrain(1, 0, 0));
  EXPECT_EQ(state.tightened.size(), 1u);
}

}  // namespace
