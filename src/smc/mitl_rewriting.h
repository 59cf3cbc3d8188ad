#pragma once
// Deciding MITL formulas along a run by rewriting, and the two measures of a formula.
//
// `Alterator` does one step: given the formula the run must satisfy from an observed state on, that
// state and the model time d the run spends in it, it builds the formula the run must satisfy from
// the next observed state on. Atoms are evaluated on the state, a next operator yields its operand
// unevaluated, and the windows of untils and releases move by d; a formula the prefix decides
// becomes `MitlTrue` or `MitlFalse`. What a formula becomes depends on d only through the windows
// it leaves behind, and a decision taken at some d stands at every longer one. Operands that are
// not rewritten are shared, never copied. A quantifier is instantiated over the live instances of
// its template the first time it is rewritten; an instantiated one is rewritten in place.
//
//   Alterator alterator;
//   ObjectRef<MitlExpr> current = formula;
//   for (each observed state s with its delay d)
//     current = alterator.alter(current, s, d);   // until current->isTrue() or ->isFalse()
//   DepthCalculator().calculate(current);

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "model/mitl_expr.h"

class ConcreteState;

class Alterator : public MitlVisitor {
 public:
  virtual ~Alterator() = default;

  // Rewrites `formula` over `observed` (not owned; only the bound variables of quantifiers are
  // written in it) with `delay` model time spent there. CannotEvaluateExpression from an atom
  // passes through.
  ObjectRef<MitlExpr> alter(const ObjectRef<MitlExpr>& formula, ConcreteState& observed,
                            double delay);
  // The same, leaving every node of `formula` as it is (an instantiated quantifier is rewritten on
  // a copy): what the formula would become, for a look ahead that may be dropped.
  ObjectRef<MitlExpr> alterCopy(const ObjectRef<MitlExpr>& formula, ConcreteState& observed,
                                double delay);

  void visitMitlConj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlDisj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlUntil(const ObjectRef<MitlExpr>& node) override;
  void visitMitlRelease(const ObjectRef<MitlExpr>& node) override;
  void visitMitlAtom(const ObjectRef<MitlExpr>& node) override;
  void visitMitlNext(const ObjectRef<MitlExpr>& node) override;
  void visitMitlTrue(const ObjectRef<MitlExpr>& node) override;
  void visitMitlFalse(const ObjectRef<MitlExpr>& node) override;
  void visitMitlExists(const ObjectRef<MitlExpr>& node) override;
  void visitMitlForall(const ObjectRef<MitlExpr>& node) override;

  // Removes the given positions (ascending) from both instance lists, keeping the others in order.
  static void dropInstances(MitlQuantifier& node, const std::vector<size_t>& positions);

 private:
  // Rewrites a subformula with the same state and elapsed time.
  ObjectRef<MitlExpr> rewrite(const ObjectRef<MitlExpr>& formula);
  void visitQuantifier(const ObjectRef<MitlExpr>& node, bool existential);
  void instantiate(MitlQuantifier& node, bool existential);
  void rewriteInstances(const ObjectRef<MitlExpr>& original, bool existential);
  // A fresh instantiated quantifier with the instances of `node`.
  static ObjectRef<MitlExpr> copyInstances(const ObjectRef<MitlExpr>& node, bool existential);

  ConcreteState* state = nullptr;  // not owned
  double elapsed = 0;
  bool inPlace = true;
  ObjectRef<MitlExpr> result;
};

// Nesting depth: 1 for atoms, constants and next; 1 + the larger operand depth for the binary
// forms; a quantifier counts its body, or once instantiated 1 + the largest (depth of instance
// formula i) + i.
class DepthCalculator : public MitlVisitor {
 public:
  virtual ~DepthCalculator() = default;

  int32_t calculate(const ObjectRef<MitlExpr>& formula);

  void visitMitlConj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlDisj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlUntil(const ObjectRef<MitlExpr>& node) override;
  void visitMitlRelease(const ObjectRef<MitlExpr>& node) override;
  void visitMitlAtom(const ObjectRef<MitlExpr>& node) override;
  void visitMitlNext(const ObjectRef<MitlExpr>& node) override;
  void visitMitlTrue(const ObjectRef<MitlExpr>& node) override;
  void visitMitlFalse(const ObjectRef<MitlExpr>& node) override;
  void visitMitlExists(const ObjectRef<MitlExpr>& node) override;
  void visitMitlForall(const ObjectRef<MitlExpr>& node) override;

 private:
  void visitBinary(const ObjectRef<MitlExpr>& node);
  void visitQuantifier(const ObjectRef<MitlExpr>& node);

  int32_t depth = 0;
};

// Number of terminals: 1 for atoms and constants, the operand's for next, the sum of the operands'
// for the binary forms; a quantifier counts its body, or once instantiated the sum over its
// instance formulas.
class TermCalculator : public MitlVisitor {
 public:
  virtual ~TermCalculator() = default;

  int32_t calculate(const ObjectRef<MitlExpr>& formula);

  void visitMitlConj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlDisj(const ObjectRef<MitlExpr>& node) override;
  void visitMitlUntil(const ObjectRef<MitlExpr>& node) override;
  void visitMitlRelease(const ObjectRef<MitlExpr>& node) override;
  void visitMitlAtom(const ObjectRef<MitlExpr>& node) override;
  void visitMitlNext(const ObjectRef<MitlExpr>& node) override;
  void visitMitlTrue(const ObjectRef<MitlExpr>& node) override;
  void visitMitlFalse(const ObjectRef<MitlExpr>& node) override;
  void visitMitlExists(const ObjectRef<MitlExpr>& node) override;
  void visitMitlForall(const ObjectRef<MitlExpr>& node) override;

 private:
  void visitBinary(const ObjectRef<MitlExpr>& node);
  void visitQuantifier(const ObjectRef<MitlExpr>& node);

  int32_t terms = 0;
};
