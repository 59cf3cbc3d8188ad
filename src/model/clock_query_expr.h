#pragma once
// The remaining clock-related runtime expressions: sums over a range in queries, the supremum and
// infimum of a clock ("sup" and "inf" queries), a clock difference against a floating-point bound,
// and one raw clock constraint.
//
// `ClockSupExpr` and `ClockInfExpr` yield raw bounds (`(value << 1) | weak`), not plain values. On
// a concrete state the supremum is the clock's value rounded up and the infimum rounded down, both
// weak. Sums, suprema and infima cannot be negated (`Bug`).
//
//   ObjectRef<SumExpr> sum(new SumExpr);
//   sum->addOperand(a); sum->addOperand(b);            // evaluated and visited b, then a
//   ClockInfExpr inf(clock, {1});
//   inf.evaluate(concreteStateWithClock1At2_3);        // 5: the weak bound 2

#include <cstdint>
#include <forward_list>
#include <set>

#include "model/expression.h"
#include "zones/bound.h"

// Sum of operands with 32-bit wrapping, in list order (the newest operand first).
class SumExpr : public Expression {
 public:
  SumExpr();

  // Puts the operand at the front; a non-trivial operand makes the sum non-trivial and non-convex.
  void addOperand(ObjectRef<Expression> operand);

  void accept(ExpressionVisitor& visitor) override;
  // Throws Bug "SumExpr cannot be negated.".
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

 private:
  std::forward_list<ObjectRef<Expression>> operands;
};

// The raw supremum of one clock in the state: on a zone the largest raw upper bound over its
// members; on a concrete state the ceiling of the clock value as a weak bound.
class ClockSupExpr : public Expression {
 public:
  using ClockSet = std::set<uint32_t>;

  // `clockIndex` evaluates to a zone index; `clocks` are the indices it may denote.
  ClockSupExpr(ObjectRef<Expression> clockIndex, ClockSet clocks);

  void accept(ExpressionVisitor& visitor) override;
  // Throws Bug "ClockSupExpr cannot be negated.".
  ObjectRef<Expression> negate() override;
  // Throws Bug "ClockIndexExp cannot be evaluated" on a state that is neither symbolic nor
  // concrete; the state is unchanged.
  int32_t evaluate(PublicState& state) override;

  const ClockSet& clocks() const { return clockSet; }

 protected:
  int32_t evaluateBound(PublicState& state, bool supremum);

 private:
  ObjectRef<Expression> clock;
  ClockSet clockSet;
};

// The raw infimum of one clock: on a zone derived from the largest raw lower-bound entry; on a
// concrete state the floor of the clock value as a weak bound. Visited as a ClockSupExpr.
class ClockInfExpr : public ClockSupExpr {
 public:
  ClockInfExpr(ObjectRef<Expression> clockIndex, ClockSet clocks);

  int32_t evaluate(PublicState& state) override;
};

// x_i - x_j below a floating-point bound ("<" when strict); a negated one compares with the bound's
// opposite. Evaluation hands the constraint to PublicState::tightenDouble.
class DoubleClockExpr : public Expression {
 public:
  DoubleClockExpr(ObjectRef<Expression> firstClock, ObjectRef<Expression> secondClock,
                  ObjectRef<Expression> limit, bool markedStrict, bool markedNegated);

  void accept(ExpressionVisitor& visitor) override;
  // x_j - x_i with the same bound, strictness and negation inverted.
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

 private:
  ObjectRef<Expression> clockI;
  ObjectRef<Expression> clockJ;
  ObjectRef<Expression> bound;
  bool strict;
  bool negated;
};

// One raw constraint record handed to PublicState::constrainAll.
class SimpleConstraintExpr : public Expression {
 public:
  explicit SimpleConstraintExpr(dbm::ClockConstraint clockConstraint);

  void accept(ExpressionVisitor& visitor) override;
  // {j, i, 1 - raw}: the complement.
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

  const dbm::ClockConstraint& getConstraint() const { return constraint; }

 private:
  dbm::ClockConstraint constraint;
};
