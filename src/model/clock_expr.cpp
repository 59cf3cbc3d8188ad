#include "model/clock_expr.h"

#include <array>
#include <typeinfo>
#include <utility>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"

namespace {

bool isPlainConstant(const ObjectRef<Expression>& e) {
  const Expression& expression = *e;
  return typeid(expression) == typeid(Constant);
}

int32_t constantValue(const ObjectRef<Expression>& e) {
  return static_cast<const Constant&>(*e).getValue();
}

// (value << 1) | weak with 32-bit wrapping; the compiler keeps bounds inside the representable
// range.
dbm::raw_bound_t rawBound(int32_t value, bool strict) {
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(value) * 2u + (strict ? 0u : 1u));
}

void unite(Expression::VariableSet& into, const Expression::VariableSet& from) {
  into.insert(from.begin(), from.end());
}

}  // namespace

// --- ClockConstraintTerm -------------------------------------------------------------------------

ClockConstraintTerm ClockConstraintTerm::negated() const {
  ClockConstraintTerm result;
  result.clockI = clockJ;
  result.clockJ = clockI;
  result.bound = ObjectRef<Expression>(new Product(ObjectRef<Expression>(new Constant(-1)), bound));
  result.strict = !strict;
  result.clocksI = clocksJ;
  result.clocksJ = clocksI;
  result.boundLow = static_cast<int32_t>(0u - static_cast<uint32_t>(boundHigh));
  result.boundHigh = static_cast<int32_t>(0u - static_cast<uint32_t>(boundLow));
  result.reads = reads;
  return result;
}

dbm::ClockConstraint ClockConstraintTerm::record(PublicState& state) const {
  const int32_t i = clockI->evaluate(state);
  const int32_t j = clockJ->evaluate(state);
  const int32_t value = bound->evaluate(state);
  return dbm::ClockConstraint{i, j, rawBound(value, strict)};
}

// --- ClockExpr -----------------------------------------------------------------------------------

ClockExpr::ClockExpr(const ClockConstraintTerm& term) : Expression(false, true), terms{term} {
  reads = term.reads;
}

ClockExpr::ClockExpr(const ClockExpr& first, const ClockExpr& second)
    : Expression(first.trivial, first.convex), terms(first.terms) {
  usesFP = first.usesFP;
  reads = first.reads;
  writes = first.writes;
  terms.insert(terms.end(), second.terms.begin(), second.terms.end());
  unite(reads, second.reads);
}

ClockExpr::~ClockExpr() = default;

ObjectRef<Expression> ClockExpr::conjoin(ObjectRef<Expression> a, ObjectRef<Expression> b) {
  if (a.isNull()) return b;
  if (b.isNull()) return a;
  const Expression& first = *a;
  const Expression& second = *b;
  if (typeid(first) == typeid(ClockExpr) && typeid(second) == typeid(ClockExpr)) {
    return ObjectRef<Expression>(
        new ClockExpr(static_cast<const ClockExpr&>(first), static_cast<const ClockExpr&>(second)));
  }
  return ObjectRef<Expression>(new AndExpr(std::move(a), std::move(b)));
}

void ClockExpr::accept(ExpressionVisitor& visitor) { visitor.visitClockExpr(*this); }

ObjectRef<Expression> ClockExpr::negate() {
  ObjectRef<Expression> result(new ClockExpr(terms.front().negated()));
  for (size_t k = 1; k < terms.size(); ++k) {
    result = ObjectRef<Expression>(
        new OrExpr(result, ObjectRef<Expression>(new ClockExpr(terms[k].negated()))));
  }
  return result;
}

int32_t ClockExpr::evaluate(PublicState& state) {
  switch (strategy) {
    case Strategy::Constant: return state.constrainAll(cache.get(), terms.size()) ? 1 : 0;
    case Strategy::General: return evaluateGeneral(state);
    case Strategy::FirstEvaluation: break;
  }
  return evaluateFirst(state);
}

// Decides once, for all terms together, whether the records can be computed without a state.
int32_t ClockExpr::evaluateFirst(PublicState& state) {
  std::unique_ptr<dbm::ClockConstraint[]> records(new dbm::ClockConstraint[terms.size()]);
  for (size_t k = 0; k < terms.size(); ++k) {
    const ClockConstraintTerm& t = terms[k];
    if (!isPlainConstant(t.clockI) || !isPlainConstant(t.clockJ) || !isPlainConstant(t.bound)) {
      strategy = Strategy::General;
      return evaluateGeneral(state);
    }
    records[k] = dbm::ClockConstraint{constantValue(t.clockI), constantValue(t.clockJ),
                                      rawBound(constantValue(t.bound), t.strict)};
  }
  cache = std::move(records);
  strategy = Strategy::Constant;
  return state.constrainAll(cache.get(), terms.size()) ? 1 : 0;
}

int32_t ClockExpr::evaluateGeneral(PublicState& state) {
  // Guards rarely have more terms than this; longer conjunctions fall back to the heap.
  constexpr size_t kLocalTerms = 32;
  std::array<dbm::ClockConstraint, kLocalTerms> local;
  std::unique_ptr<dbm::ClockConstraint[]> heap;
  dbm::ClockConstraint* records = local.data();
  if (terms.size() > kLocalTerms) {
    heap.reset(new dbm::ClockConstraint[terms.size()]);
    records = heap.get();
  }
  for (size_t k = 0; k < terms.size(); ++k) records[k] = terms[k].record(state);
  return state.constrainAll(records, terms.size()) ? 1 : 0;
}

// --- AndExpr -------------------------------------------------------------------------------------

AndExpr::AndExpr(ObjectRef<Expression> l, ObjectRef<Expression> r)
    : Expression(l->isTrivial() && r->isTrivial(), l->isConvex() && r->isConvex()),
      left(std::move(l)),
      right(std::move(r)) {
  unite(reads, left->getReads());
  unite(reads, right->getReads());
}

void AndExpr::accept(ExpressionVisitor& visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitAndExpr(*this);
}

ObjectRef<Expression> AndExpr::negate() {
  return ObjectRef<Expression>(new OrExpr(left->negate(), right->negate()));
}

int32_t AndExpr::evaluate(PublicState& state) {
  if (left->evaluate(state) == 0) return 0;
  return right->evaluate(state) != 0 ? 1 : 0;
}

// --- OrExpr --------------------------------------------------------------------------------------

OrExpr::OrExpr(ObjectRef<Expression> l, ObjectRef<Expression> r)
    : Expression(l->isTrivial() && r->isTrivial(), l->isTrivial() ? r->isConvex() : false),
      left(std::move(l)),
      right(std::move(r)) {
  unite(reads, left->getReads());
  unite(reads, right->getReads());
}

void OrExpr::accept(ExpressionVisitor& visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitOrExpr(*this);
}

ObjectRef<Expression> OrExpr::negate() {
  return ClockExpr::conjoin(left->negate(), right->negate());
}

int32_t OrExpr::evaluate(PublicState& state) {
  if (left->isTrivial()) return leftFirst(state);
  if (right->isTrivial()) {
    if (right->evaluate(state) != 0) return 1;
    return left->evaluate(state) != 0 ? 1 : 0;
  }
  if (SymbolicState* symbolic = state.asSymbolic()) return unionOnZone(*symbolic);
  return leftFirst(state);
}

int32_t OrExpr::leftFirst(PublicState& state) {
  if (left->evaluate(state) != 0) return 1;
  return right->evaluate(state) != 0 ? 1 : 0;
}

// Both operands narrow the same starting zone; the result is the union of the two narrowings.
int32_t OrExpr::unionOnZone(SymbolicState& state) {
  const dbm::fed_t start = state.zone;
  const int32_t leftResult = left->evaluate(state);
  if (leftResult == 0) {
    state.zone = start;
    return right->evaluate(state);
  }
  const dbm::fed_t leftZone = state.zone;
  state.zone = start;
  if (right->evaluate(state) != 0) {
    state.zone.unionWith(leftZone);
  } else {
    state.zone = leftZone;
  }
  return 1;
}
