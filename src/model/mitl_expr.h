#pragma once
// MITL formulas: the compiled form of a query in metric interval temporal logic, a tree (in fact a
// DAG of shared, counted nodes) of `MitlExpr` nodes over state predicates.
//
// A formula is an `Expression` so that it can stand where compiled query expressions are kept, but
// it is never evaluated as a whole (evaluate gives 0, negate gives the formula itself); only its
// atoms are evaluated, by the rewriting of smc/mitl_rewriting.h. Nodes never change after
// construction, except the instance lists of an instantiated quantifier, which only the rewriting
// makes and changes in place. Until and release bounds are model-time distances from the state at
// which the node is rewritten; the strict flag only changes the printed form.
//
//   ObjectRef<MitlExpr> p(new MitlAtom(predicate, source));        // source prints as "x > 2"
//   ObjectRef<MitlExpr> eventually(new MitlUntil(yes, p, 0, 0, 10));
//   eventually->print(out);                                         // "(1U[0;10]x > 2)"
//   eventually->containsNext();                                     // false

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "base/object.h"
#include "language/expression.h"
#include "model/expression.h"
#include "model/variable.h"

class MitlVisitor;

class MitlExpr : public Expression {
 public:
  ~MitlExpr() override;

  // Formulas are not visited by expression visitors.
  void accept(ExpressionVisitor& visitor) override;
  // No negated formula is ever made: a new reference to this formula.
  ObjectRef<Expression> negate() override;
  // 0: a formula is decided by rewriting along a run, never on one state.
  int32_t evaluate(PublicState& state) override;

  // Appends the predicate of every atom, depth first, left before right; quantifiers add nothing.
  virtual void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) = 0;
  // Whether the formula is decided true, respectively false.
  virtual bool isTrue();
  virtual bool isFalse();
  // Calls the visit operation of the node's class with a counted reference held for the call.
  virtual void accept(MitlVisitor& visitor) = 0;
  virtual bool containsNext() = 0;
  // Formulas have no meaningful read set: throws Bug.
  virtual const VariableSet& getReads() const;
  // The formula as text; bounds use the stream's current number formatting.
  virtual void print(std::ostream& out) = 0;

  // The rewriting marks the constants it makes as trivial.
  void setTrivial(bool value) { trivial = value; }

 protected:
  MitlExpr(bool trivial, bool convex);
};

// A state predicate, true in a state when its evaluation is not 0.
class MitlAtom : public MitlExpr {
 public:
  // `statePredicate` must not be null; `sourceExpression` is the model expression it was compiled
  // from, used only for printing.
  MitlAtom(ObjectRef<Expression> statePredicate, QELT::expression_t sourceExpression);

  using MitlExpr::accept;
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  void accept(MitlVisitor& visitor) override;
  bool containsNext() override;
  void print(std::ostream& out) override;

  const ObjectRef<Expression>& getPredicate() const { return predicate; }
  const QELT::expression_t& getSource() const { return source; }

 private:
  ObjectRef<Expression> predicate;
  QELT::expression_t source;
};

class MitlTrue : public MitlExpr {
 public:
  MitlTrue();

  using MitlExpr::accept;
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  bool isTrue() override;
  void accept(MitlVisitor& visitor) override;
  bool containsNext() override;
  void print(std::ostream& out) override;
};

class MitlFalse : public MitlExpr {
 public:
  MitlFalse();

  using MitlExpr::accept;
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  bool isFalse() override;
  void accept(MitlVisitor& visitor) override;
  bool containsNext() override;
  void print(std::ostream& out) override;
};

// The common part of the binary forms: two shared operands, walked left first.
class MitlBinary : public MitlExpr {
 public:
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  bool containsNext() override;

  const ObjectRef<MitlExpr>& getLeft() const { return left; }
  const ObjectRef<MitlExpr>& getRight() const { return right; }

 protected:
  MitlBinary(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand);

  ObjectRef<MitlExpr> left;
  ObjectRef<MitlExpr> right;
};

class MitlConj : public MitlBinary {
 public:
  MitlConj(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand);

  using MitlExpr::accept;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

class MitlDisj : public MitlBinary {
 public:
  MitlDisj(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand);

  using MitlExpr::accept;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

// The operand must hold from the next observed state on.
class MitlNext : public MitlExpr {
 public:
  explicit MitlNext(ObjectRef<MitlExpr> subformula);

  using MitlExpr::accept;
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  void accept(MitlVisitor& visitor) override;
  bool containsNext() override;
  void print(std::ostream& out) override;

  const ObjectRef<MitlExpr>& getOperand() const { return operand; }

 private:
  ObjectRef<MitlExpr> operand;
};

// The bounded forms left U[lower; upper] right and left R[lower; upper] right.
class MitlBounded : public MitlBinary {
 public:
  double getLower() const { return lower; }
  double getUpper() const { return upper; }
  int32_t getStrict() const { return strict; }

 protected:
  MitlBounded(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand, int32_t strictness,
              double lowerBound, double upperBound);
  void printBounded(std::ostream& out, const char* op);

  double lower;
  double upper;
  int32_t strict;
};

// Right must hold at an observed state at a model-time distance in [lower, upper] from the current
// one, and left at every observed state before it.
class MitlUntil : public MitlBounded {
 public:
  MitlUntil(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand, int32_t strictness,
            double lowerBound, double upperBound);

  using MitlExpr::accept;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

// The dual form of until, with the rewriting rules of smc/mitl_rewriting.h.
class MitlRelease : public MitlBounded {
 public:
  MitlRelease(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand, int32_t strictness,
              double lowerBound, double upperBound);

  using MitlExpr::accept;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

// The common part of the two quantifiers over the live instances of one dynamic template. As
// compiled the node is not instantiated and its body is the pattern for every instance; the
// rewriting makes instantiated nodes whose instance formula i belongs to instance id i (both lists
// always have the same length).
class MitlQuantifier : public MitlExpr {
 public:
  // Quantifiers do not look into their body or their instances.
  void collectAtoms(std::vector<ObjectRef<Expression>>& atoms) override;
  bool containsNext() override;

  // Appends (id, formula) and marks the node instantiated.
  void addSubscript(int32_t id, ObjectRef<MitlExpr> formula);
  void setInstantiated() { instantiated = true; }

  const ObjectRef<Variable>& getVariable() const { return variable; }
  const ObjectRef<MitlExpr>& getBody() const { return body; }
  int32_t getTemplateIndex() const { return templateIndex; }
  bool isInstantiated() const { return instantiated; }
  std::vector<ObjectRef<MitlExpr>>& getInstanceFormulas() { return instanceFormulas; }
  std::vector<int32_t>& getInstanceIds() { return instanceIds; }

 protected:
  MitlQuantifier(ObjectRef<Variable> boundVariable, ObjectRef<MitlExpr> quantifiedBody,
                 int32_t rangeTemplate);
  void printInstances(std::ostream& out, const char* separator);

  ObjectRef<Variable> variable;
  ObjectRef<MitlExpr> body;
  int32_t templateIndex;
  bool instantiated = false;
  std::vector<ObjectRef<MitlExpr>> instanceFormulas;
  std::vector<int32_t> instanceIds;
};

// The body holds for at least one live instance; decided false once instantiated with no instance
// formula left.
class MitlExists : public MitlQuantifier {
 public:
  MitlExists(ObjectRef<Variable> boundVariable, ObjectRef<MitlExpr> quantifiedBody,
             int32_t rangeTemplate);

  using MitlExpr::accept;
  bool isFalse() override;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

// The body holds for every live instance; decided true once instantiated with no instance formula
// left.
class MitlForall : public MitlQuantifier {
 public:
  MitlForall(ObjectRef<Variable> boundVariable, ObjectRef<MitlExpr> quantifiedBody,
             int32_t rangeTemplate);

  using MitlExpr::accept;
  bool isTrue() override;
  void accept(MitlVisitor& visitor) override;
  void print(std::ostream& out) override;
};

// One operation per formula class; implementations keep their results in their own members. There
// is deliberately no virtual destructor: visitors are members of other objects and never deleted
// through this interface.
class MitlVisitor {
 public:
  virtual void visitMitlConj(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlDisj(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlUntil(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlRelease(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlAtom(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlNext(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlTrue(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlFalse(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlExists(const ObjectRef<MitlExpr>& node) = 0;
  virtual void visitMitlForall(const ObjectRef<MitlExpr>& node) = 0;

 protected:
  ~MitlVisitor() = default;
};
