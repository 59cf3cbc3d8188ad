#pragma once
// Runtime expressions: the executable form of every guard, invariant, update, rate, probability
// weight and query of a compiled model, and the two visitor protocols over them and over the
// runtime automata.
//
// An `Expression` is a counted `base::Object` evaluated against any state through `PublicState`.
// Its flags and variable sets are fixed at construction: `trivial` (no clock constraint: the value
// depends only on the discrete part and evaluation never narrows a zone), `convex` (the clock
// valuations that satisfy it form one zone), `usesFP` (set by the compiler on floating-point
// guards), and the ordered sets of variable indices that evaluation may read and write. Expressions
// are immutable after construction, apart from the few evaluation caches their classes document,
// and are shared freely between parents. The two sets are held in one counted record that
// expressions with the same sets share (a compiled model holds millions of expressions and most
// of them read the same few variables), copied only when a constructor adds to a shared one.
//
//   ObjectRef<Expression> two(new Constant(2));
//   ObjectRef<Expression> p(new Product(two, two));
//   p->evaluate(state);                    // 4
//   ObjectRef<Expression> q = p->negate(); // a NotExpression around p
//   p->accept(visitor);                    // visitor.visitProduct(*p) after both operands

#include <cstdint>
#include <set>

#include "base/object.h"

class PublicState;
class ExpressionVisitor;
class Expression;

// The value of an operand that several expressions share (see Expression::evaluateSharing), kept
// while one state, unchanged, is looked at; null when none is known yet.
struct SharedOperandValue {
  const Expression* operand = nullptr;
  int32_t value = 0;
};

class Expression : public base::Object {
 public:
  using VariableSet = std::set<uint32_t>;

  ~Expression() override;

  // Visits the operands (where the class has any), then the visit operation of the class.
  virtual void accept(ExpressionVisitor& visitor) = 0;
  // The logical negation. May share operands with this expression and never changes it.
  virtual ObjectRef<Expression> negate() = 0;
  // The integer value; Booleans are 0 or non-zero. A floating-point expression leaves its value in
  // the state's `doubleResult` and returns an integer the caller ignores. A clock expression on a
  // symbolic state narrows the zone and returns whether any valuation remains.
  virtual int32_t evaluate(PublicState& state) = 0;
  // The value evaluate gives, for an expression that may compare an operand it shares with others
  // (the guards of the edges unfolded from one select) with a value of its own: an operand whose
  // value `known` holds is not evaluated again, and one that is evaluated is left in `known`. The
  // state must not change between the calls that share one `known`.
  virtual int32_t evaluateSharing(PublicState& state, SharedOperandValue& known);
  virtual bool isConstant();

  bool isTrivial() const { return trivial; }
  bool isConvex() const { return convex; }
  bool usesFloatingPoint() const { return usesFP; }
  // The compiler marks guards whose evaluation involves floating-point values.
  void setUsesFloatingPoint(bool value) { usesFP = value; }
  const VariableSet& getReads() const { return variables->reads; }
  const VariableSet& getWrites() const { return variables->writes; }

  // The read and write sets of one or more expressions.
  struct Variables : base::Object {
    VariableSet reads;
    VariableSet writes;
  };

 protected:
  Expression(bool markedTrivial, bool markedConvex);

  // For constructors: add to the sets, or take the record of other expressions as it is.
  void addReads(const VariableSet& more);
  void addWrites(const VariableSet& more);
  void addRead(uint32_t variable);
  void setVariables(VariableSet readSet, VariableSet writeSet);
  void shareVariables(const Expression& other) { variables = other.variables; }
  void shareVariables(ObjectRef<Variables> record) { variables = std::move(record); }
  const ObjectRef<Variables>& getVariables() const { return variables; }

  bool trivial;
  bool convex;
  bool usesFP = false;

 private:
  Variables& ownVariables();

  ObjectRef<Variables> variables;
};

// Base of every expression without clocks: trivial and convex; its negation is a `NotExpression`
// around the expression itself.
class TrivialExpression : public Expression {
 public:
  ObjectRef<Expression> negate() override;

 protected:
  TrivialExpression();
};

class Product;
class CommaExpression;
class Constant;
class NotExpression;
class DeadlockExpr;
class NotDeadlockExpr;
class ClockExpr;
class AndExpr;
class OrExpr;
class SumExpr;
class SimpleConstraintExpr;
class ClockSupExpr;
class ClockInfExpr;
class DoubleClockExpr;

// Visitor over expression trees. Every visit operation has an empty default; composite expressions
// visit their operands before calling the visit of their own class, so a visitor that overrides
// only the leaves it cares about still reaches them inside any tree.
class ExpressionVisitor {
 public:
  virtual ~ExpressionVisitor();

  virtual void visitProduct(Product& expression);
  virtual void visitCommaExpression(CommaExpression& expression);
  virtual void visitConstant(Constant& expression);
  // Reserved: no expression class dispatches to these two.
  virtual void visitReserved5(Expression& expression);
  virtual void visitReserved6(Expression& expression);
  virtual void visitNotExpression(NotExpression& expression);
  virtual void visitDeadlockExpr(DeadlockExpr& expression);
  virtual void visitNotDeadlockExpr(NotDeadlockExpr& expression);
  virtual void visitClockExpr(ClockExpr& expression);
  virtual void visitAndExpr(AndExpr& expression);
  virtual void visitOrExpr(OrExpr& expression);
  virtual void visitSumExpr(SumExpr& expression);
  virtual void visitSimpleConstraintExpr(SimpleConstraintExpr& expression);
  // Both ClockSupExpr and ClockInfExpr dispatch here.
  virtual void visitClockSupExpr(ClockSupExpr& expression);
  // No class dispatches here (ClockInfExpr inherits the dispatch of ClockSupExpr).
  virtual void visitClockInfExpr(ClockInfExpr& expression);
  virtual void visitDoubleClockExpr(DoubleClockExpr& expression);
};

class ModelVisitor;

// An element of the runtime automata (System, Process, Location, Edge). Traversal always visits
// children before their parent: the locations and edges of a process before the process, the
// ordinary processes before the system.
class ModelElement {
 public:
  virtual ~ModelElement();
  virtual void accept(ModelVisitor& visitor) = 0;
};

class System;
class Process;
class Location;
class Edge;

class ModelVisitor {
 public:
  virtual ~ModelVisitor();

  virtual void visitSystem(System& system);
  virtual void visitProcess(Process& process);
  virtual void visitLocation(Location& location);
  virtual void visitEdge(Edge& edge);
};
