#pragma once
// Clock-constraint expressions: clock guards, clock invariants and the clock parts of queries.
//
// A `ClockConstraintTerm` describes one difference constraint x_i - x_j < b or x_i - x_j <= b whose
// clock indices and bound are computed by runtime expressions (a `Constant` 0 stands for the
// reference clock). A `ClockExpr` is a conjunction of terms that hands all its records to the state
// in one `PublicState::constrainAll` call: on a symbolic state that narrows the zone, on a concrete
// state it tests the clock values. `AndExpr` and `OrExpr` connect clock expressions (an `OrExpr` on
// a zone leaves the union of the two narrowed zones), and `ClockExpr::conjoin` merges conjunctions
// of terms into one `ClockExpr`. Every class negates into an expression of these classes.
//
// A `ClockExpr` whose terms are all plain `Constant`s computes its records once, on its first
// evaluation, and afterwards hands the stored array to the state; otherwise it evaluates the terms
// on every call into call-local storage.
//
//   ClockConstraintTerm t = ...;                 // x1 - 0 <= 5
//   ObjectRef<Expression> guard(new ClockExpr(t));
//   guard->evaluate(state);                      // constrainAll({1, 0, 11}, 1)
//   ObjectRef<Expression> g2 = ClockExpr::conjoin(guard, other);   // one ClockExpr, both terms

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "model/expression.h"
#include "zones/bound.h"

class SymbolicState;

struct ClockConstraintTerm {
  using ClockSet = std::set<uint32_t>;

  ObjectRef<Expression> clockI;  // zone index of the first clock (Constant 0: reference clock)
  ObjectRef<Expression> clockJ;  // zone index of the second clock (Constant 0: reference clock)
  ObjectRef<Expression> bound;   // integer bound value
  bool strict = false;           // "<" when true, "<=" otherwise
  ClockSet clocksI;              // indices clockI may denote; empty for the reference clock
  ClockSet clocksJ;              // the same for clockJ
  int32_t boundLow = 0;          // range of values bound may take
  int32_t boundHigh = 0;
  Expression::VariableSet reads;  // variables read by the three expressions

  // x_i - x_j < b becomes x_j - x_i <= -b (and <= becomes <): clocks and clock sets exchanged, the
  // bound multiplied by -1, strictness inverted, the range mirrored, the reads kept.
  ClockConstraintTerm negated() const;
  // The record {i, j, raw} of the term on a state; evaluates clockI, clockJ, then bound.
  dbm::ClockConstraint record(PublicState& state) const;
};

class ClockExpr : public Expression {
 public:
  explicit ClockExpr(const ClockConstraintTerm& term);
  ~ClockExpr() override;

  // The conjunction of a and b (either may be null: the other is returned). Two objects of exactly
  // this class merge into a new ClockExpr with a's terms followed by b's; anything else gives an
  // AndExpr. Neither operand changes.
  static ObjectRef<Expression> conjoin(ObjectRef<Expression> a, ObjectRef<Expression> b);
  // The same as conjoin applied to the operands from the left, ((o0 and o1) and o2) and so on,
  // built in time linear in the number of terms: the leading run of ClockExprs merges at once
  // instead of being copied at every step.
  static ObjectRef<Expression> conjoinAll(const std::vector<ObjectRef<Expression>>& operands);
  // The conjunction of the operands, in their order, with every run of ClockExprs merged into one
  // and the rest joined pairwise by AndExpr: a tree of logarithmic depth. For conjunctions expanded
  // from a quantifier, which may have millions of operands, where a chain would be walked by a
  // recursion as deep as it is long. Null operands are skipped; none at all gives null.
  static ObjectRef<Expression> conjoinBalanced(const std::vector<ObjectRef<Expression>>& operands);

  // Visits only this expression (the terms are not visited).
  void accept(ExpressionVisitor& visitor) override;
  // The disjunction of the negated terms, joined pairwise: OrExpr(OrExpr(not t0, not t1), not t2)
  // for three, a tree of logarithmic depth for more (OrExpr::disjoinBalanced).
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

  std::vector<ClockConstraintTerm> getTerms() const { return terms; }
  uint64_t termCount() const { return terms.size(); }

 private:
  enum class Strategy { FirstEvaluation, Constant, General };

  // The terms of every member in order; the flags, the writes and the floating-point mark of the
  // first, the reads of all. Precondition: `run` is not empty.
  explicit ClockExpr(const std::vector<const ClockExpr*>& run);
  // One ClockExpr for a non-empty run of them: the member itself when it is alone.
  static ObjectRef<Expression> merge(const std::vector<ObjectRef<Expression>>& run);

  int32_t evaluateFirst(PublicState& state);
  int32_t evaluateGeneral(PublicState& state);

  std::vector<ClockConstraintTerm> terms;
  std::unique_ptr<dbm::ClockConstraint[]> cache;
  Strategy strategy = Strategy::FirstEvaluation;
};

// left and right, right evaluated only when left holds.
class AndExpr : public Expression {
 public:
  AndExpr(ObjectRef<Expression> left, ObjectRef<Expression> right);

  void accept(ExpressionVisitor& visitor) override;
  // OrExpr of the negated operands.
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

  const ObjectRef<Expression>& getLeft() const { return left; }
  const ObjectRef<Expression>& getRight() const { return right; }

 private:
  ObjectRef<Expression> left;
  ObjectRef<Expression> right;
};

// left or right. A trivial operand is evaluated first and decides alone when it holds (the zone is
// then left as it was); two clock operands on a zone leave the union of the two narrowed zones.
class OrExpr : public Expression {
 public:
  OrExpr(ObjectRef<Expression> left, ObjectRef<Expression> right);

  // The disjunction of the operands, in their order, joined pairwise level by level: ((o0 or o1)
  // or o2) for three, a tree of logarithmic depth for more, so that a disjunction of millions of
  // operands is never walked by a recursion as deep as it is long. The union it leaves on a zone
  // is that of the chain folded from the left. Precondition: `operands` is not empty.
  static ObjectRef<Expression> disjoinBalanced(std::vector<ObjectRef<Expression>> operands);

  void accept(ExpressionVisitor& visitor) override;
  // ClockExpr::conjoin of the negated operands.
  ObjectRef<Expression> negate() override;
  int32_t evaluate(PublicState& state) override;

  const ObjectRef<Expression>& getLeft() const { return left; }
  const ObjectRef<Expression>& getRight() const { return right; }

 private:
  int32_t leftFirst(PublicState& state);
  // Both operands are clock expressions and the state is a zone: the union of the two narrowings.
  int32_t unionOnZone(SymbolicState& state);

  ObjectRef<Expression> left;
  ObjectRef<Expression> right;
};
