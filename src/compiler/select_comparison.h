#pragma once
// SelectComparison: the guard of one edge unfolded from a select whose guard compares a select
// parameter with an integer expression that does not mention it ("n == i", "i < a[k]"). The
// expression is compiled once for all the unfolded edges and shared through a `Shape`; each edge
// keeps only its select value, so a select over a million values costs a million small objects
// rather than a million compiled guards.
//
// The result is that of the guard compiled with the value in place of the parameter: 1 when the
// comparison holds, 0 otherwise, errors of the operand passed through. The read and write sets are
// those of that compiled guard, shared by every edge of the shape. Looking at the edges of one
// state, the operand is evaluated once for all of them (evaluateSharing).
//
//   ObjectRef<SelectComparison::Shape> shape(new SelectComparison::Shape{operand, QELT::EQ, false,
//                                                                       compiledFirstGuard});
//   ObjectRef<Expression> guard(new SelectComparison(shape, 5));   // operand == 5

#include <cstdint>

#include "language/kinds.h"
#include "model/trivial_expressions.h"

class SelectComparison : public TrivialExpression {
 public:
  struct Shape : base::Object {
    Shape(ObjectRef<Expression> comparedOperand, QELT::kind_t comparison, bool valueOnLeft,
          ObjectRef<Expression> compiledGuard)
        : operand(std::move(comparedOperand)),
          relation(comparison),
          selectOnLeft(valueOnLeft),
          variablesOf(std::move(compiledGuard)) {}

    ObjectRef<Expression> operand;
    // One of LT, LE, EQ, NEQ, GE, GT, read with the select value on the side it was written on.
    QELT::kind_t relation;
    bool selectOnLeft;
    // A guard compiled for one of the values, whose read and write sets every edge takes.
    ObjectRef<Expression> variablesOf;
  };

  SelectComparison(ObjectRef<Shape> shape, int32_t selectValue);

  // Nothing to visit, as for compiled code.
  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;
  int32_t evaluateSharing(PublicState& state, SharedOperandValue& known) override;

  int32_t getValue() const { return value; }

 private:
  // The result for that value of the operand.
  int32_t compare(int32_t operand) const;

  ObjectRef<Shape> shape;
  int32_t value;
};
