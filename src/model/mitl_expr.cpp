#include "model/mitl_expr.h"

#include <ostream>
#include <utility>

#include "model/exceptions.h"
#include "model/variable.h"

// --- MitlExpr ------------------------------------------------------------------------------------

MitlExpr::MitlExpr(bool trivial, bool convex) : Expression(trivial, convex) {}

MitlExpr::~MitlExpr() = default;

void MitlExpr::accept(ExpressionVisitor&) {}

ObjectRef<Expression> MitlExpr::negate() { return ObjectRef<Expression>(this); }

int32_t MitlExpr::evaluate(PublicState&) { return 0; }

bool MitlExpr::isTrue() { return false; }

bool MitlExpr::isFalse() { return false; }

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

const Expression& checkedPredicate(const ObjectRef<Expression>& predicate) {
  if (!predicate) throw Bug("MitlAtom without a predicate");
  return *predicate;
}

void printOrNull(std::ostream& out, const ObjectRef<MitlExpr>& formula) {
  if (formula) {
    formula->print(out);
  } else {
    out << "(NULL)";
  }
}

}  // namespace

// --- Atoms and constants -------------------------------------------------------------------------

MitlAtom::MitlAtom(ObjectRef<Expression> predicate, QELT::expression_t source)
    : MitlExpr(checkedPredicate(predicate).isTrivial(), checkedPredicate(predicate).isConvex()),
      predicate(std::move(predicate)),
      source(std::move(source)) {}

void MitlAtom::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  atoms.push_back(predicate);
}

void MitlAtom::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlAtom);
}

bool MitlAtom::containsNext() { return false; }

void MitlAtom::print(std::ostream& out) { out << source; }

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

MitlBinary::MitlBinary(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right)
    : MitlExpr(false, false), left(std::move(left)), right(std::move(right)) {}

void MitlBinary::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  left->collectAtoms(atoms);
  right->collectAtoms(atoms);
}

bool MitlBinary::containsNext() { return left->containsNext() || right->containsNext(); }

MitlConj::MitlConj(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right)
    : MitlBinary(std::move(left), std::move(right)) {}

void MitlConj::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlConj);
}

void MitlConj::print(std::ostream& out) {
  out << "(";
  left->print(out);
  out << "/\\";
  right->print(out);
  out << ")";
}

MitlDisj::MitlDisj(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right)
    : MitlBinary(std::move(left), std::move(right)) {}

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

MitlNext::MitlNext(ObjectRef<MitlExpr> operand) : MitlExpr(false, false), operand(std::move(operand)) {}

void MitlNext::collectAtoms(std::vector<ObjectRef<Expression>>& atoms) {
  operand->collectAtoms(atoms);
}

void MitlNext::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlNext);
}

bool MitlNext::containsNext() { return true; }

void MitlNext::print(std::ostream& out) {
  out << "(X ";
  operand->print(out);
  out << ")";
}

MitlBounded::MitlBounded(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right, int32_t strict,
                         double lower, double upper)
    : MitlBinary(std::move(left), std::move(right)), lower(lower), upper(upper), strict(strict) {}

void MitlBounded::printBounded(std::ostream& out, const char* op) {
  out << "(";
  left->print(out);
  out << op << lower << ";" << upper << "]";
  if (strict != 0) out << "*";
  right->print(out);
  out << ")";
}

MitlUntil::MitlUntil(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right, int32_t strict,
                     double lower, double upper)
    : MitlBounded(std::move(left), std::move(right), strict, lower, upper) {}

void MitlUntil::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlUntil);
}

void MitlUntil::print(std::ostream& out) { printBounded(out, "U["); }

MitlRelease::MitlRelease(ObjectRef<MitlExpr> left, ObjectRef<MitlExpr> right, int32_t strict,
                         double lower, double upper)
    : MitlBounded(std::move(left), std::move(right), strict, lower, upper) {}

void MitlRelease::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlRelease);
}

void MitlRelease::print(std::ostream& out) { printBounded(out, "R["); }

// --- Quantifiers ---------------------------------------------------------------------------------

MitlQuantifier::MitlQuantifier(ObjectRef<Variable> variable, ObjectRef<MitlExpr> body,
                               int32_t templateIndex)
    : MitlExpr(false, false),
      variable(std::move(variable)),
      body(std::move(body)),
      templateIndex(templateIndex) {}

void MitlQuantifier::collectAtoms(std::vector<ObjectRef<Expression>>&) {}

bool MitlQuantifier::containsNext() { return false; }

void MitlQuantifier::addSubscript(int32_t id, ObjectRef<MitlExpr> formula) {
  instanceFormulas.push_back(std::move(formula));
  instanceIds.push_back(id);
  instantiated = true;
}

void MitlQuantifier::printInstances(std::ostream& out, const char* separator) {
  out << "(";
  for (const ObjectRef<MitlExpr>& formula : instanceFormulas) {
    printOrNull(out, formula);
    out << separator;
  }
  out << "=";
}

MitlExists::MitlExists(ObjectRef<Variable> variable, ObjectRef<MitlExpr> body,
                       int32_t templateIndex)
    : MitlQuantifier(std::move(variable), std::move(body), templateIndex) {}

bool MitlExists::isFalse() { return instantiated && instanceFormulas.empty(); }

void MitlExists::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlExists);
}

void MitlExists::print(std::ostream& out) { printInstances(out, "||"); }

MitlForall::MitlForall(ObjectRef<Variable> variable, ObjectRef<MitlExpr> body,
                       int32_t templateIndex)
    : MitlQuantifier(std::move(variable), std::move(body), templateIndex) {}

bool MitlForall::isTrue() { return instantiated && instanceFormulas.empty(); }

void MitlForall::accept(MitlVisitor& visitor) {
  visitCounted(this, visitor, &MitlVisitor::visitMitlForall);
}

void MitlForall::print(std::ostream& out) {
  if (isTrue()) {
    out << "(true)" << std::endl;
    return;
  }
  printInstances(out, "&&");
}
