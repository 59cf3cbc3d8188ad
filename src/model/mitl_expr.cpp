/*
 * Builds the nodes of a MITL formula and lets them be walked, dispatched to a visitor and printed.
 * Operands are shared through counted references, and the walks recurse from a node into its
 * operands but stop at quantifiers. For a visitor, the node's class picks the visit operation and
 * a shared helper keeps the node alive during the call. The operations inherited from plain
 * expressions give neutral answers or throw, because a formula has no value in a single state.
 * Quantifiers differ from the other forms in that their instances are added after construction, in
 * two parallel lists.
 */
#include "model/mitl_expr.h"

#include <ostream>
#include <utility>

#include "model/exceptions.h"
#include "model/variable.h"

// --- MitlExpr ------------------------------------------------------------------------------------

MitlExpr::MitlExpr(bool markedTrivial, bool markedConvex)
    : Expression(markedTrivial, markedConvex) {}

MitlExpr::~MitlExpr() = default;

// The visitor gets no callback, so it does not reach the predicates inside the atoms either;
// collectAtoms is the way to those.
void MitlExpr::accept(ExpressionVisitor&) {}

// Makes a counted reference from `this`, so the node must already be owned by one. A node on the
// stack would be deleted when the count falls back to zero.
ObjectRef<Expression> MitlExpr::negate() { return ObjectRef<Expression>(this); }

// The 0 says nothing about the formula: MitlTrue inherits it as well. Ask isTrue and isFalse
// instead.
int32_t MitlExpr::evaluate(PublicState&) { return 0; }

// False from both isTrue and isFalse means undecided. Operands are not inspected, so a conjunction
// of two MitlTrue nodes also counts as undecided.
bool MitlExpr::isTrue() { return false; }

bool MitlExpr::isFalse() { return false; }

// An empty set would read as "depends on no variable", which is wrong for a formula with atoms, so
// the call throws instead.
const Expression::VariableSet& MitlExpr::getReads() const {
  throw Bug("getReads should not be called on MitlExpressions");
}

namespace {

// Holds a counted reference to the node for the whole visit, so that a visitor dropping the other
// references cannot destroy the node under it.
template <class Visit>
void visitCounted(MitlExpr* node, MitlVisitor& visitor, Visit visit) {
  const ObjectRef<MitlExpr> self(node);
  (visitor.*visit)(self);
}

// Runs in the base class initializer of MitlAtom, before any member is set up. The null check
// therefore comes before the first dereference, and the flags are read before the constructor
// moves the predicate into its member.
const Expression& checkedPredicate(const ObjectRef<Expression>& predicate) {
  if (!predicate) throw Bug("MitlAtom without a predicate");
  return *predicate;
}

// Only instance formulas of quantifiers go through this check. The operands of the other forms are
// printed directly and must not be null.
void printOrNull(std::ostream& out, const ObjectRef<MitlExpr>& formula) {
  if (formula) {
    formula->print(out);
  } else {
    out << "(NULL)";
  }
}

}  // namespace

// --- Atoms and constants -------------------------------------------------------------------------

MitlAtom::MitlAtom(ObjectRef<Expression> statePredicate, QELT::expression_t sourceExpression)
    : MitlExpr(checkedPredicate(statePredicate).isTrivial(),
               checkedPredicate(statePredicate).isConvex()),
      predicate(std::move(statePredicate)),
      source(std::move(sourceExpression)) {}

// Duplicates are kept: an atom that is reached twice appends its predicate twice.
void MitlAtom::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  atoms.push_back(predicate);
}

void MitlAtom::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlAtom);
}

bool MitlAtom::containsNext() { return false; }

// Prints the model expression without parentheses of its own, so an atom looks the same alone and
// inside a larger formula.
void MitlAtom::print(std::ostream& out) { out << source; }

// A new constant is not marked trivial; whoever needs the mark sets it afterwards with setTrivial.
MitlTrue::MitlTrue() : MitlExpr(false, false) {}

void MitlTrue::collectAtoms(std::vector<ObjectRef<Expression>>&) {}

bool MitlTrue::isTrue() { return true; }

void MitlTrue::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlTrue);
}

bool MitlTrue::containsNext() { return false; }

void MitlTrue::print(std::ostream& out) { out << "(true)"; }

MitlFalse::MitlFalse() : MitlExpr(false, false) {}

void MitlFalse::collectAtoms(std::vector<ObjectRef<Expression>>&) {}

bool MitlFalse::isFalse() { return true; }

void MitlFalse::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlFalse);
}

bool MitlFalse::containsNext() { return false; }

void MitlFalse::print(std::ostream& out) { out << "(false)"; }

// --- Binary forms --------------------------------------------------------------------------------

MitlBinary::MitlBinary(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand)
    : MitlExpr(false, false), left(std::move(leftOperand)), right(std::move(rightOperand)) {}

// Neither operand may be null, which the constructor does not check. A subformula shared by two
// parents is walked once for each of them.
void MitlBinary::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  left->collectAtoms(atoms);
  right->collectAtoms(atoms);
}

// Stops at the left operand if that has a next. The result is not cached, so each call walks the
// operands again.
bool MitlBinary::containsNext() { return left->containsNext() || right->containsNext(); }

MitlConj::MitlConj(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand)
    : MitlBinary(std::move(leftOperand), std::move(rightOperand)) {}

void MitlConj::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlConj);
}

// Each compound node brings its own parentheses, so nesting needs no precedence rules.
void MitlConj::print(std::ostream& out) {
  out << "(";
  left->print(out);
  out << "/\\";
  right->print(out);
  out << ")";
}

MitlDisj::MitlDisj(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand)
    : MitlBinary(std::move(leftOperand), std::move(rightOperand)) {}

void MitlDisj::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlDisj);
}

void MitlDisj::print(std::ostream& out) {
  out << "(";
  left->print(out);
  out << "\\/";
  right->print(out);
  out << ")";
}

MitlNext::MitlNext(ObjectRef<MitlExpr> subformula)
    : MitlExpr(false, false), operand(std::move(subformula)) {}

void MitlNext::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  operand->collectAtoms(atoms);
}

void MitlNext::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlNext);
}

// The node itself is the answer, so the operand is not searched.
bool MitlNext::containsNext() { return true; }

void MitlNext::print(std::ostream& out) {
  out << "(X ";
  operand->print(out);
  out << ")";
}

MitlBounded::MitlBounded(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand,
                         int32_t strictness, double lowerBound, double upperBound)
    : MitlBinary(std::move(leftOperand), std::move(rightOperand)),
      lower(lowerBound),
      upper(upperBound),
      strict(strictness) {}

// `op` holds the operator letter and the opening bracket. With "U[", bounds 1 and 2 and a nonzero
// strict flag, operands p and q print as (pU[1;2]*q); with a strict flag of 0 the star is left
// out.
void MitlBounded::printBounded(std::ostream& out, const char* op) {
  out << "(";
  left->print(out);
  out << op << lower << ";" << upper << "]";
  if (strict != 0) out << "*";
  right->print(out);
  out << ")";
}

MitlUntil::MitlUntil(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand,
                     int32_t strictness, double lowerBound, double upperBound)
    : MitlBounded(std::move(leftOperand), std::move(rightOperand), strictness, lowerBound,
                  upperBound) {}

void MitlUntil::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlUntil);
}

void MitlUntil::print(std::ostream& out) { printBounded(out, "U["); }

MitlRelease::MitlRelease(ObjectRef<MitlExpr> leftOperand, ObjectRef<MitlExpr> rightOperand,
                         int32_t strictness, double lowerBound, double upperBound)
    : MitlBounded(std::move(leftOperand), std::move(rightOperand), strictness, lowerBound,
                  upperBound) {}

void MitlRelease::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlRelease);
}

void MitlRelease::print(std::ostream& out) { printBounded(out, "R["); }

// --- Quantifiers ---------------------------------------------------------------------------------

MitlQuantifier::MitlQuantifier(ObjectRef<Variable> boundVariable,
                               ObjectRef<MitlExpr> quantifiedBody, int32_t rangeTemplate)
    : MitlExpr(false, false),
      variable(std::move(boundVariable)),
      body(std::move(quantifiedBody)),
      templateIndex(rangeTemplate) {}

// Stays empty even after instantiation; a caller that needs the atoms of the instances must go
// through the instance formulas itself.
void MitlQuantifier::collectAtoms(std::vector<ObjectRef<Expression>>&) {}

// A false result for a larger formula therefore does not rule out a next inside a quantified body.
bool MitlQuantifier::containsNext() { return false; }

// Both lists grow together, so that index i names one instance in each. Code that edits them
// through the getters must keep them in step. The formula may be null, and repeated ids are not
// detected.
void MitlQuantifier::addSubscript(int32_t id, ObjectRef<MitlExpr> formula) {
  instanceFormulas.push_back(std::move(formula));
  instanceIds.push_back(id);
  instantiated = true;
}

// The separator follows each formula, the last one included: p and q with "||" give (p||q||= and
// an empty list gives (=.
void MitlQuantifier::printInstances(std::ostream& out, const char* separator) {
  out << "(";
  for (const ObjectRef<MitlExpr>& formula : instanceFormulas) {
    printOrNull(out, formula);
    out << separator;
  }
  out << "=";
}

MitlExists::MitlExists(ObjectRef<Variable> boundVariable, ObjectRef<MitlExpr> quantifiedBody,
                       int32_t rangeTemplate)
    : MitlQuantifier(std::move(boundVariable), std::move(quantifiedBody), rangeTemplate) {}

// The flag matters because a freshly compiled quantifier also has an empty list and must stay
// undecided. Only the number of entries counts: a single entry, even a null one, keeps the node
// undecided.
bool MitlExists::isFalse() { return instantiated && instanceFormulas.empty(); }

void MitlExists::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlExists);
}

void MitlExists::print(std::ostream& out) { printInstances(out, "||"); }

MitlForall::MitlForall(ObjectRef<Variable> boundVariable, ObjectRef<MitlExpr> quantifiedBody,
                       int32_t rangeTemplate)
    : MitlQuantifier(std::move(boundVariable), std::move(quantifiedBody), rangeTemplate) {}

// The dual case: with no instance there is nothing that could violate the body.
bool MitlForall::isTrue() { return instantiated && instanceFormulas.empty(); }

void MitlForall::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlForall);
}

void MitlForall::print(std::ostream& out) {
  // A decided forall prints as a constant followed by a newline, whereas an exists without
  // instances goes through printInstances like any other.
  if (isTrue()) {
    out << "(true)" << std::endl;
    return;
  }
  printInstances(out, "&&");
}
