/*
 * Runs small hand-built expression trees against a TestState whose integer cells the tests set and
 * read back. Side effects serve as probes: an IncrementVariable in a tree shows in its cell how
 * often, and in which order, operands were evaluated. Other tests check object identity, reference
 * counts and the refusal of clock operands, and the last one records the order in which a visitor
 * reaches the nodes.
 */
#include "model/expression.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/clock_expr.h"
#include "model/exceptions.h"
#include "model/state_decorators.h"
#include "model/state_test_support.h"
#include "model/trivial_expressions.h"
#include "model/variable.h"

namespace {

using model_test::TestState;

ObjectRef<Expression> constant(int32_t v) { return ObjectRef<Expression>(new Constant(v)); }

// A registered state variable in integer cell `cell` (its read set is its id).
ObjectRef<Variable> stateVariable(uint32_t id, uint64_t cell, int32_t lower = -100,
                                  int32_t upper = 100) {
  ObjectRef<Variable> v(new StateVariable(0, lower, upper, "v" + std::to_string(id), cell));
  v->setId(id);
  return v;
}

ObjectRef<Expression> clockGuard() {
  // Serves just as an operand that is not trivial: the tests build it but never evaluate it, so
  // they need no state with clocks.
  ClockConstraintTerm t;
  t.clockI = constant(1);
  t.clockJ = constant(0);
  t.bound = constant(5);
  t.clocksI = {1};
  return ObjectRef<Expression>(new ClockExpr(t));
}

TEST(RuntimeExpression, EvaluatesOnASmallState) {
  TestState state;
  state.ints[0] = 4;
  state.ints[1] = -3;
  ObjectRef<Variable> a = stateVariable(0, 0);
  ObjectRef<Variable> b = stateVariable(1, 1);
  // (a++ via the depth counter, a * b)
  ObjectRef<Expression> e(new CommaExpression(ObjectRef<Expression>(new IncrementVariable(a.get())),
                                              ObjectRef<Expression>(new Product(a, b))));
  // 5 * -3 gives -15; reading a before the increment would give 4 * -3 = -12.
  EXPECT_EQ(e->evaluate(state), -15);  // the increment happened before the product read a
  EXPECT_EQ(state.ints[0], 5);
  EXPECT_EQ(e->getReads(), (Expression::VariableSet{0, 1}));
  // The increment of cell 0 is not reported as a write.
  EXPECT_TRUE(e->getWrites().empty());
  EXPECT_TRUE(e->isTrivial());
  EXPECT_TRUE(e->isConvex());
  EXPECT_FALSE(e->usesFloatingPoint());
  // Evaluates e a second time: cell 0 becomes 6 and the product -18, and a non-zero value negates
  // to 0.
  EXPECT_EQ(ObjectRef<Expression>(new NotExpression(e))->evaluate(state), 0);
}

TEST(RuntimeExpression, ProductWrapsAt32Bits) {
  TestState state;
  // 65536 * 65536 is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(Product(constant(65536), constant(65536)).evaluate(state), 0);
  EXPECT_EQ(Product(constant(-7), constant(6)).evaluate(state), -42);
}

TEST(RuntimeExpression, NegationIdentities) {
  TestState state;
  ObjectRef<Expression> zero = constant(0);
  ObjectRef<Expression> notZero = zero->negate();
  ASSERT_NE(dynamic_cast<NotExpression*>(notZero.get()), nullptr);
  EXPECT_EQ(notZero->evaluate(state), 1);
  EXPECT_EQ(notZero->negate(), zero);  // the operand itself, no new object

  ObjectRef<Expression> product(new Product(constant(2), constant(3)));
  ObjectRef<Expression> notProduct = product->negate();
  EXPECT_EQ(notProduct->evaluate(state), 0);
  EXPECT_EQ(notProduct->negate(), product);
}

TEST(RuntimeExpression, ConstantsAreConstant) {
  EXPECT_TRUE(Constant(3).isConstant());
  EXPECT_TRUE(DoubleConstant(2.5).isConstant());
  // The answer does not follow from the operands: a product of two constants still says false.
  EXPECT_FALSE(Product(constant(1), constant(1)).isConstant());
  EXPECT_FALSE(NotExpression(constant(1)).isConstant());
}

TEST(RuntimeExpression, CompositesRefuseClockOperands) {
  struct Case {
    const char* message;
    std::function<void()> build;
  };
  const Case cases[] = {
      {"NotExpression used with non-trivial expression.", [] { NotExpression e(clockGuard()); }},
      {"CommaExpression used with non-trivial expressions.",
       [] { CommaExpression e(constant(1), clockGuard()); }},
      {"Product used with non-trivial expressions.", [] { Product e(clockGuard(), constant(1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.build();
      ADD_FAILURE() << "no Bug thrown";
    } catch (const Bug& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The half-built expression released its operand: only our reference is left.
  ObjectRef<Expression> guard = clockGuard();
  // When a constructor throws, C++ destroys the members already built but does not run the class's
  // own destructor, so the release must rest on the members.
  EXPECT_THROW(Product p(constant(1), guard), Bug);
  EXPECT_EQ(guard->refCount(), 1);
}

TEST(RuntimeExpression, CommaEvaluatesItsFirstOperandForItsEffect) {
  TestState state;
  // Id 0 but cell 2, so the two evaluations below show up in ints[2].
  ObjectRef<Variable> depth = stateVariable(0, 2);
  CommaExpression e(ObjectRef<Expression>(new IncrementVariable(depth.get())), constant(9));
  EXPECT_EQ(e.evaluate(state), 9);
  EXPECT_EQ(e.evaluate(state), 9);
  EXPECT_EQ(state.ints[2], 2);
}

TEST(RuntimeExpression, DoubleConstantWritesTheEvaluatingObjectsResult) {
  TestState state;
  StateDecorator decorator(state);
  DoubleConstant d(2.5);
  // The 2.5 goes to the object passed in, here the decorator, and does not reach the state it
  // wraps.
  EXPECT_EQ(d.evaluate(decorator), 0);
  EXPECT_EQ(decorator.doubleResult, 2.5);
  EXPECT_EQ(state.doubleResult, 0.0);
}

TEST(ForeachExpr, EachEvaluationNeedsItsOwnValue) {
  TestState state;
  ObjectRef<Variable> instance = stateVariable(0, 0);
  ObjectRef<Variable> seen = stateVariable(1, 1);
  // The body counts its evaluations in cell 1 and reads the loop variable.
  ObjectRef<Expression> body(
      new CommaExpression(ObjectRef<Expression>(new IncrementVariable(seen.get())), instance));
  ObjectRef<ForeachExpr> each(new ForeachExpr(body, instance.get(), 2, "P(i).x"));
  EXPECT_EQ(each->getTemplateNumber(), 2);
  EXPECT_EQ(each->getText(), "P(i).x");

  EXPECT_THROW(each->evaluate(state), Bug);
  EXPECT_EQ(state.ints[1], 0);  // unchanged by the refused evaluation

  each->setVal(7);
  // The body yields 7, the loop variable, but the result is 1, so the body's value is not handed
  // on as it is.
  EXPECT_EQ(each->evaluate(state), 1);
  EXPECT_EQ(state.ints[0], 7);
  EXPECT_EQ(state.ints[1], 1);
  try {
    // The evaluation above used up the 7, so a new setVal is due before the next one.
    each->evaluate(state);
    ADD_FAILURE() << "second evaluation without setVal";
  } catch (const Bug& e) {
    EXPECT_STREQ(e.what(), "Evaluate called before setVal");
  }
  EXPECT_EQ(each->negate(), ObjectRef<Expression>(each));
  // Expression::getReads is not virtual, so this throwing version is found through the static type
  // ForeachExpr; a call through a plain Expression reference would return the set held in the
  // base.
  EXPECT_THROW(each->getReads(), Bug);
  EXPECT_FALSE(each->isTrivial());
  EXPECT_FALSE(each->isConvex());
}

// Records the visits, in order, of the classes it overrides.
class RecordingVisitor : public ExpressionVisitor {
 public:
  void visitProduct(Product& e) override { seen.push_back(&e); }
  std::vector<Expression*> seen;
};

TEST(ExpressionVisitor, OperandsComeBeforeTheirParent) {
  ObjectRef<Expression> inner1(new Product(constant(1), constant(2)));
  ObjectRef<Expression> inner2(new Product(constant(3), constant(4)));
  ObjectRef<Expression> outer(new Product(inner1, inner2));
  RecordingVisitor visitor;
  outer->accept(visitor);
  EXPECT_EQ(visitor.seen, (std::vector<Expression*>{inner1.get(), inner2.get(), outer.get()}));

  // A visitor that overrides nothing is a no-op over any tree.
  ExpressionVisitor nothing;
  ObjectRef<Expression> tree(new CommaExpression(outer, outer->negate()));
  tree->accept(nothing);
  RecordingVisitor throughNot;
  tree->accept(throughNot);
  // outer holds three products and is reached twice, directly and through the NotExpression. A
  // shared node is visited once per path, hence 2 * 3 = 6.
  EXPECT_EQ(throughNot.seen.size(), 6u);
}

}  // namespace
