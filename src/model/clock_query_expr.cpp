/*
 * Evaluates sums, clock supremum and infimum queries, and constraints that narrow a state
 * directly. Operands are evaluated against the same PublicState, which carries the zone or clock
 * values and also returns double results through its doubleResult field. Queries answer with raw
 * bounds, in which a weak bound v is 2 * v + 1, while constraints answer 1 or 0 for whether the
 * narrowing succeeded. Constraints are negated by swapping their two clocks and flipping bound and
 * strictness; sums and queries throw a Bug instead.
 */
#include "model/clock_query_expr.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/symbolic_state.h"

namespace {

// Rounded clock value as an int32; out-of-range values saturate instead of being undefined.
int32_t saturate(double value) {
  // NaN fails both range comparisons below and would reach the cast, whose result is then
  // undefined.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

dbm::raw_bound_t weakBound(int32_t value) {
  // Doubling in unsigned arithmetic avoids signed overflow; 3 gives 7 and -3 gives -5.
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(value) * 2u + 1u);
}

}  // namespace

// --- SumExpr -------------------------------------------------------------------------------------

SumExpr::SumExpr() : Expression(true, true) {}

void SumExpr::addOperand(ObjectRef<Expression> operand) {
  // While the sum is trivial it takes over the flags of the new operand, so constants followed by
  // one clock expression end up with that expression's flags. Once it is non-trivial, a further
  // operand of whatever kind clears convexity.
  if (trivial) {
    convex = operand->isConvex();
    trivial = operand->isTrivial();
  } else {
    convex = false;
    trivial = false;
  }
  addReads(operand->getReads());
  addWrites(operand->getWrites());
  // Comes last because the move gives up the reference that the lines above still read. Inserting
  // at the front sets the order in which evaluate and accept run.
  operands.push_front(std::move(operand));
}

void SumExpr::accept(ExpressionVisitor& visitor) {
  for (const ObjectRef<Expression>& operand : operands) operand->accept(visitor);
  visitor.visitSumExpr(*this);
}

ObjectRef<Expression> SumExpr::negate() { throw Bug("SumExpr cannot be negated."); }

int32_t SumExpr::evaluate(PublicState& state) {
  // Unsigned addition wraps modulo 2^32, where signed overflow would be undefined.
  uint32_t sum = 0;
  for (const ObjectRef<Expression>& operand : operands) {
    sum += static_cast<uint32_t>(operand->evaluate(state));
  }
  return static_cast<int32_t>(sum);
}

// --- ClockSupExpr and ClockInfExpr ---------------------------------------------------------------

ClockSupExpr::ClockSupExpr(ObjectRef<Expression> clockIndex, ClockSet clocks)
    : Expression(false, true), clock(std::move(clockIndex)), clockSet(std::move(clocks)) {
  // Reads the member, because the constructor parameter has already been moved from.
  shareVariables(*this->clock);
}

void ClockSupExpr::accept(ExpressionVisitor& visitor) { visitor.visitClockSupExpr(*this); }

ObjectRef<Expression> ClockSupExpr::negate() { throw Bug("ClockSupExpr cannot be negated."); }

int32_t ClockSupExpr::evaluate(PublicState& state) { return evaluateBound(state, true); }

int32_t ClockSupExpr::evaluateBound(PublicState& state, bool supremum) {
  const uint32_t k = static_cast<uint32_t>(clock->evaluate(state));
  if (SymbolicState* symbolic = state.asSymbolic()) {
    // Checked before the zone is indexed. A negative index turns into a huge unsigned value and is
    // caught here as well.
    if (k >= symbolic->zone.getDimension()) {
      throw Bug("ClockSupExpr: clock " + std::to_string(k) + " is not a clock of the zone");
    }
    if (supremum) return symbolic->zone.maxUpperRaw(k);
    // The largest lower-bound entry bounds 0 - x_k; the infimum is its negated value with the same
    // strictness.
    const dbm::raw_bound_t r = symbolic->zone.maxLowerRaw(k);
    // For x_k >= 2 the entry is 0 - x_k <= -2, and the result is the weak bound 2.
    return dbm_boundFromValue(-dbm_rawToValue(r), dbm_isWeak(r));
  }
  if (state.asConcrete() != nullptr) {
    // Decorators over a concrete state forward getClock to it, so this is the concrete value.
    double value = 0.0;
    state.getClock(k, value);
    // Rounding outwards keeps the clock value between both answers: 2.3 gives 3 as supremum and 2
    // as infimum.
    return weakBound(saturate(supremum ? std::ceil(value) : std::floor(value)));
  }
  throw Bug("ClockIndexExp cannot be evaluated");
}

ClockInfExpr::ClockInfExpr(ObjectRef<Expression> clockIndex, ClockSet clocks)
    : ClockSupExpr(std::move(clockIndex), std::move(clocks)) {}

int32_t ClockInfExpr::evaluate(PublicState& state) { return evaluateBound(state, false); }

// --- DoubleClockExpr -----------------------------------------------------------------------------

DoubleClockExpr::DoubleClockExpr(ObjectRef<Expression> firstClock,
                                 ObjectRef<Expression> secondClock, ObjectRef<Expression> limit,
                                 bool markedStrict, bool markedNegated)
    : Expression(false, true),
      clockI(std::move(firstClock)),
      clockJ(std::move(secondClock)),
      bound(std::move(limit)),
      strict(markedStrict),
      negated(markedNegated) {}

void DoubleClockExpr::accept(ExpressionVisitor& visitor) { visitor.visitDoubleClockExpr(*this); }

ObjectRef<Expression> DoubleClockExpr::negate() {
  // Not (i - j < b) is j - i <= -b. The bound expression is shared and only a flag records the
  // sign, so negating twice restores the original fields.
  return ObjectRef<Expression>(new DoubleClockExpr(clockJ, clockI, bound, !strict, !negated));
}

int32_t DoubleClockExpr::evaluate(PublicState& state) {
  const uint32_t i = static_cast<uint32_t>(clockI->evaluate(state));
  const uint32_t j = static_cast<uint32_t>(clockJ->evaluate(state));
  // The value arrives in state.doubleResult, not in the return value. The clocks are evaluated
  // earlier so that nothing can overwrite it before it is read.
  bound->evaluate(state);
  const double value = negated ? -state.doubleResult : state.doubleResult;
  return state.tightenDouble(i, j, strict, value) ? 1 : 0;
}

// --- SimpleConstraintExpr ------------------------------------------------------------------------

SimpleConstraintExpr::SimpleConstraintExpr(dbm::ClockConstraint clockConstraint)
    : Expression(false, true), constraint(clockConstraint) {}

void SimpleConstraintExpr::accept(ExpressionVisitor& visitor) {
  visitor.visitSimpleConstraintExpr(*this);
}

ObjectRef<Expression> SimpleConstraintExpr::negate() {
  return ObjectRef<Expression>(new SimpleConstraintExpr(
      dbm::ClockConstraint{constraint.j, constraint.i, dbm_negateRaw(constraint.bound)}));
}

int32_t SimpleConstraintExpr::evaluate(PublicState& state) {
  return state.constrainAll(&constraint, 1) ? 1 : 0;
}
