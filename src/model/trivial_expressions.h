#pragma once
// The integer-valued runtime expressions: constants, negation, sequence, product, the depth counter
// and the per-instance iterator of queries over dynamically created processes.
//
// The composite classes (`NotExpression`, `CommaExpression`, `Product`) accept only trivial
// operands (no clock constraint) and throw `Bug` at construction otherwise; their read and write
// sets are the unions of their operands' sets. Products wrap at 32 bits.
//
//   ObjectRef<Expression> big(new Constant(65536));
//   Product(big, big).evaluate(state);          // 0
//   ObjectRef<Expression> n = big->negate();    // NotExpression: evaluates to 0
//   n->negate() == big;                         // the operand itself

#include <cstdint>
#include <string>

#include "model/expression.h"

class Variable;

class Constant : public TrivialExpression {
 public:
  explicit Constant(int32_t constantValue);

  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;
  bool isConstant() override;
  int32_t getValue() const { return value; }

 private:
  int32_t value;
};

// Evaluation stores the value in the state's doubleResult and yields 0. Not visited.
class DoubleConstant : public TrivialExpression {
 public:
  explicit DoubleConstant(double constantValue);

  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;
  bool isConstant() override;
  double getValue() const { return value; }

 private:
  double value;
};

// 1 when the operand evaluates to 0, else 0. Negation gives back the operand itself.
class NotExpression : public TrivialExpression {
 public:
  // Throws Bug when the operand is not trivial.
  explicit NotExpression(ObjectRef<Expression> negatedOperand);

  void accept(ExpressionVisitor& visitor) override;
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;
  const ObjectRef<Expression>& getOperand() const { return operand; }

 private:
  ObjectRef<Expression> operand;
};

// Evaluates first, then second; yields second's value.
class CommaExpression : public TrivialExpression {
 public:
  // Throws Bug when an operand is not trivial.
  CommaExpression(ObjectRef<Expression> firstOperand, ObjectRef<Expression> secondOperand);

  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;

 private:
  ObjectRef<Expression> first;
  ObjectRef<Expression> second;
};

// left * right with 32-bit wrapping, left evaluated first.
class Product : public TrivialExpression {
 public:
  // Throws Bug when an operand is not trivial.
  Product(ObjectRef<Expression> leftFactor, ObjectRef<Expression> rightFactor);

  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;

 private:
  ObjectRef<Expression> left;
  ObjectRef<Expression> right;
};

// Adds 1 to a variable of the state (the "#depth" counter) and yields 0. The System owns the
// variable; this expression only points to it.
class IncrementVariable : public TrivialExpression {
 public:
  explicit IncrementVariable(Variable* counter);

  void accept(ExpressionVisitor& visitor) override;
  int32_t evaluate(PublicState& state) override;

 private:
  Variable* variable;
};

// A query body evaluated for one instance of a dynamically created template. The caller sets the
// instance with setVal before every evaluation: evaluation binds the loop variable to it, evaluates
// the body (a floating-point result stays in the state's doubleResult), forgets the value and
// yields 1. Negation yields the expression itself; nothing is visited.
class ForeachExpr : public Expression {
 public:
  ForeachExpr(ObjectRef<Expression> loopBody, Variable* loopVariable, int32_t rangeTemplate,
              std::string sourceText);

  void accept(ExpressionVisitor& visitor) override;
  ObjectRef<Expression> negate() override;
  // Throws Bug "Evaluate called before setVal" when no value is set; the state is then unchanged.
  int32_t evaluate(PublicState& state) override;
  // Always throws Bug: the read set of a per-instance body depends on the instance.
  virtual const VariableSet& getReads() const;

  void setVal(int32_t instance) { value = instance; }
  int32_t getTemplateNumber() const { return templateNumber; }
  const std::string& getText() const { return text; }

 private:
  std::string text;
  int32_t value = -1;
  Variable* variable;  // not owned: the System owns its variables
  int32_t templateNumber;
  ObjectRef<Expression> body;
};
