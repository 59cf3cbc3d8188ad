#pragma once
// Progress measures of the sweep-line search: ProgressExpression, a guarded measure, and
// ProgressVector, the values of all measures of a state compared component-wise.
//
// A guarded measure whose guard is false takes the lowest progress value 0xC0000001, which is not
// above any other value. Vectors are partially ordered: a >= b when every component is, so two
// vectors may be incomparable.
//
//   ObjectRef<Expression> p(new ProgressExpression(guard, value));
//   ProgressVector v;
//   v.evaluate(measures, *state);
//   if (v.greaterEqual(sweepLine)) ...

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/object.h"
#include "model/expression.h"

class SymbolicState;
class System;

inline constexpr int32_t kLowestProgress = -0x3fffffff;  // 0xC0000001

class ProgressExpression : public TrivialExpression {
 public:
  ProgressExpression(ObjectRef<Expression> guardExpression, ObjectRef<Expression> valueExpression);

  // The guard, then the value.
  void accept(ExpressionVisitor& visitor) override;
  // The value where the guard holds, else kLowestProgress.
  int32_t evaluate(PublicState& state) override;

 private:
  ObjectRef<Expression> guard;
  ObjectRef<Expression> value;
};

// The progress expressions of a System, in the order of its measures: a ProgressExpression for a
// guarded measure, the value itself for an unguarded one.
std::vector<ObjectRef<Expression>> progressExpressions(const System& system);

struct ProgressVector {
  std::vector<int32_t> values;

  static ProgressVector makeLowest(size_t count);
  // Component j := expression j on the state.
  void evaluate(const std::vector<ObjectRef<Expression>>& expressions, SymbolicState& state);
  // Every component of this vector is at least the other's (over this vector's length).
  bool greaterEqual(const ProgressVector& other) const;
  bool notEqual(const ProgressVector& other) const;
};
