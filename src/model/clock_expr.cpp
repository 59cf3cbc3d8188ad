/*
 * Builds, negates and evaluates clock constraints. Conjunctions are kept as flat term lists where
 * possible and become binary nodes once other expressions take part; large ones are joined as
 * balanced trees to limit recursion depth. Evaluation turns terms into records and hands them to
 * the state together, which on a symbolic state narrows the zone. Operand order therefore matters:
 * a conjunction runs its right side on what the left side leaves, and a disjunction has to save
 * and restore the zone between its sides.
 */
#include "model/clock_expr.h"

#include <array>
#include <typeinfo>
#include <utility>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"

namespace {

// Tests for the exact class, not for a constant value: the Product that negated() puts around a
// bound does not count, so negated terms are computed anew on every evaluation.
bool isPlainConstant(const ObjectRef<Expression>& e) {
  const Expression& expression = *e;
  return typeid(expression) == typeid(Constant);
}

// The cast is unchecked; call this only after isPlainConstant has held for e.
int32_t constantValue(const ObjectRef<Expression>& e) {
  return static_cast<const Constant&>(*e).getValue();
}

// (value << 1) | weak with 32-bit wrapping; the compiler keeps bounds inside the representable
// range.
dbm::raw_bound_t rawBound(int32_t value, bool strict) {
  // For example, "<= 5" gives 11, "< 5" gives 10 and "< -3" gives -6. The unsigned multiplication
  // wraps where a signed one would be undefined on overflow.
  return static_cast<dbm::raw_bound_t>(static_cast<uint32_t>(value) * 2u + (strict ? 0u : 1u));
}

bool isClockExpr(const ObjectRef<Expression>& e) {
  const Expression& expression = *e;
  return typeid(expression) == typeid(ClockExpr);
}

// Joins the operands, in their order, pairwise and level by level until one is left: a tree whose
// depth is the logarithm of their number. Three operands give join(join(o0, o1), o2).
template <class Join>
ObjectRef<Expression> joinPairwise(std::vector<ObjectRef<Expression>> operands, Join join) {
  while (operands.size() > 1) {
    size_t joined = 0;
    for (size_t k = 0; k < operands.size(); k += 2) {
      // Five operands shrink to three, two and one; an odd last operand moves up unchanged. The
      // write position never passes k, so no operand is overwritten before it has been read.
      operands[joined++] =
          k + 1 < operands.size() ? join(operands[k], operands[k + 1]) : operands[k];
    }
    operands.resize(joined);
  }
  // Needs at least one operand; conjoinBalanced returns early when it has none.
  return operands.front();
}

}  // namespace

// --- ClockConstraintTerm -------------------------------------------------------------------------

ClockConstraintTerm ClockConstraintTerm::negated() const {
  ClockConstraintTerm result;
  result.clockI = clockJ;
  result.clockJ = clockI;
  // Wrapped and not computed, as the bound may depend on the state. x1 - 0 <= 5 turns into 0 - x1
  // < -5.
  result.bound = ObjectRef<Expression>(new Product(ObjectRef<Expression>(new Constant(-1)), bound));
  result.strict = !strict;
  result.clocksI = clocksJ;
  result.clocksJ = clocksI;
  // The ends swap roles: a range of 2 to 7 becomes -7 to -2. Unsigned subtraction keeps the
  // smallest int32_t from overflowing; it wraps to itself.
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
  addReads(term.reads);
}

ClockExpr::ClockExpr(const std::vector<const ClockExpr*>& run)
    : Expression(run.front()->trivial, run.front()->convex) {
  usesFP = run.front()->usesFP;
  addWrites(run.front()->getWrites());
  size_t count = 0;
  for (const ClockExpr* member : run) count += member->terms.size();
  terms.reserve(count);
  for (const ClockExpr* member : run) {
    terms.insert(terms.end(), member->terms.begin(), member->terms.end());
    addReads(member->getReads());
  }
}

ClockExpr::~ClockExpr() = default;

ObjectRef<Expression> ClockExpr::conjoin(ObjectRef<Expression> a, ObjectRef<Expression> b) {
  if (a.isNull()) return b;
  if (b.isNull()) return a;
  const Expression& first = *a;
  const Expression& second = *b;
  if (typeid(first) == typeid(ClockExpr) && typeid(second) == typeid(ClockExpr)) {
    // The braces form a run of two for the private constructor, which copies the terms, so a and b
    // stay as they were.
    return ObjectRef<Expression>(new ClockExpr(
        {static_cast<const ClockExpr*>(&first), static_cast<const ClockExpr*>(&second)}));
  }
  return ObjectRef<Expression>(new AndExpr(std::move(a), std::move(b)));
}

ObjectRef<Expression> ClockExpr::merge(const std::vector<ObjectRef<Expression>>& run) {
  if (run.size() == 1) return run.front();
  std::vector<const ClockExpr*> members;
  members.reserve(run.size());
  for (const ObjectRef<Expression>& e : run) {
    // Unchecked cast: callers pass only operands for which isClockExpr held.
    members.push_back(static_cast<const ClockExpr*>(e.get()));
  }
  return ObjectRef<Expression>(new ClockExpr(members));
}

ObjectRef<Expression> ClockExpr::conjoinAll(const std::vector<ObjectRef<Expression>>& operands) {
  std::vector<ObjectRef<Expression>> leadingRun;
  size_t k = 0;
  for (; k < operands.size(); ++k) {
    if (operands[k].isNull()) continue;
    if (!isClockExpr(operands[k])) break;
    leadingRun.push_back(operands[k]);
  }
  // With c1, c2, t, c3, where t is not a ClockExpr, k stops at t. The result is And(And(c1 c2, t),
  // c3), with c3 left unmerged.
  ObjectRef<Expression> result = leadingRun.empty() ? nullptr : merge(leadingRun);
  // Once the conjunction holds anything but a ClockExpr, every further operand joins by AndExpr.
  for (; k < operands.size(); ++k) result = conjoin(result, operands[k]);
  return result;
}

ObjectRef<Expression> ClockExpr::conjoinBalanced(
    const std::vector<ObjectRef<Expression>>& operands) {
  std::vector<ObjectRef<Expression>> pieces;
  std::vector<ObjectRef<Expression>> run;
  for (const ObjectRef<Expression>& operand : operands) {
    if (operand.isNull()) continue;
    if (isClockExpr(operand)) {
      run.push_back(operand);
      continue;
    }
    // The pending run is closed before the other operand is added, which keeps the operand order.
    if (!run.empty()) pieces.push_back(merge(run));
    run.clear();
    pieces.push_back(operand);
  }
  if (!run.empty()) pieces.push_back(merge(run));
  if (pieces.empty()) return nullptr;
  // Two ClockExprs are never neighbours here, since each run ends at an operand of another class;
  // every join therefore yields an AndExpr.
  return joinPairwise(std::move(pieces), conjoin);
}

void ClockExpr::accept(ExpressionVisitor& visitor) { visitor.visitClockExpr(*this); }

ObjectRef<Expression> ClockExpr::negate() {
  std::vector<ObjectRef<Expression>> negatedTerms;
  negatedTerms.reserve(terms.size());
  for (const ClockConstraintTerm& t : terms) negatedTerms.emplace_back(new ClockExpr(t.negated()));
  // There is at least one term, because both constructors supply one. A single term comes back as
  // a plain ClockExpr without an OrExpr around it.
  return OrExpr::disjoinBalanced(std::move(negatedTerms));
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
    // One part that is not a plain Constant sends the whole conjunction to the general path for
    // good; the records filled so far are discarded.
    if (!isPlainConstant(t.clockI) || !isPlainConstant(t.clockJ) || !isPlainConstant(t.bound)) {
      strategy = Strategy::General;
      return evaluateGeneral(state);
    }
    records[k] = dbm::ClockConstraint{constantValue(t.clockI), constantValue(t.clockJ),
                                      rawBound(constantValue(t.bound), t.strict)};
  }
  cache = std::move(records);
  strategy = Strategy::Constant;
  // The move has emptied records, so the call must go through cache.
  return state.constrainAll(cache.get(), terms.size()) ? 1 : 0;
}

int32_t ClockExpr::evaluateGeneral(PublicState& state) {
  // Guards rarely have more terms than this; longer conjunctions fall back to the heap.
  constexpr size_t kLocalTerms = 32;
  std::array<dbm::ClockConstraint, kLocalTerms> local;
  std::unique_ptr<dbm::ClockConstraint[]> heap;
  dbm::ClockConstraint* records = local.data();
  // Up to 32 terms use the stack array, 33 or more the heap.
  if (terms.size() > kLocalTerms) {
    heap.reset(new dbm::ClockConstraint[terms.size()]);
    records = heap.get();
  }
  // Every record is computed before constrainAll can narrow the zone, so no term sees the effect
  // of another.
  for (size_t k = 0; k < terms.size(); ++k) records[k] = terms[k].record(state);
  return state.constrainAll(records, terms.size()) ? 1 : 0;
}

// --- AndExpr -------------------------------------------------------------------------------------

AndExpr::AndExpr(ObjectRef<Expression> l, ObjectRef<Expression> r)
    : Expression(l->isTrivial() && r->isTrivial(), l->isConvex() && r->isConvex()),
      left(std::move(l)),
      right(std::move(r)) {
  // l and r have been moved from by now; only the members may be used.
  addReads(left->getReads());
  addReads(right->getReads());
}

void AndExpr::accept(ExpressionVisitor& visitor) {
  // Operands are visited before the node itself, so a visitor can build its result from the bottom
  // up.
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitAndExpr(*this);
}

ObjectRef<Expression> AndExpr::negate() {
  return ObjectRef<Expression>(new OrExpr(left->negate(), right->negate()));
}

int32_t AndExpr::evaluate(PublicState& state) {
  // Nothing is restored on failure: a caller that needs the earlier zone must keep its own copy,
  // as OrExpr::unionOnZone does.
  if (left->evaluate(state) == 0) return 0;
  return right->evaluate(state) != 0 ? 1 : 0;
}

// --- OrExpr --------------------------------------------------------------------------------------

OrExpr::OrExpr(ObjectRef<Expression> l, ObjectRef<Expression> r)
    : Expression(l->isTrivial() && r->isTrivial(), l->isTrivial() ? r->isConvex() : false),
      left(std::move(l)),
      right(std::move(r)) {
  addReads(left->getReads());
  addReads(right->getReads());
}

ObjectRef<Expression> OrExpr::disjoinBalanced(std::vector<ObjectRef<Expression>> operands) {
  return joinPairwise(std::move(operands),
                      [](const ObjectRef<Expression>& left, const ObjectRef<Expression>& right) {
                        return ObjectRef<Expression>(new OrExpr(left, right));
                      });
}

void OrExpr::accept(ExpressionVisitor& visitor) {
  left->accept(visitor);
  right->accept(visitor);
  visitor.visitOrExpr(*this);
}

ObjectRef<Expression> OrExpr::negate() {
  // Negating a two-term guard twice leads back to one ClockExpr, because conjoin merges the two
  // negated sides.
  return ClockExpr::conjoin(left->negate(), right->negate());
}

int32_t OrExpr::evaluate(PublicState& state) {
  if (left->isTrivial()) return leftFirst(state);
  // The trivial side goes first although it is on the right: if it holds, the clock side never
  // gets to narrow the zone.
  if (right->isTrivial()) {
    if (right->evaluate(state) != 0) return 1;
    return left->evaluate(state) != 0 ? 1 : 0;
  }
  if (SymbolicState* symbolic = state.asSymbolic()) return unionOnZone(*symbolic);
  // Without a zone there is nothing to unite, so the first side that holds decides.
  return leftFirst(state);
}

int32_t OrExpr::leftFirst(PublicState& state) {
  if (left->evaluate(state) != 0) return 1;
  return right->evaluate(state) != 0 ? 1 : 0;
}

// Both operands narrow the same starting zone; the result is the union of the two narrowings.
int32_t OrExpr::unionOnZone(SymbolicState& state) {
  // On a zone with x from 0 to 10, "x <= 2 or x >= 5" narrows one copy to 0..2 and another to
  // 5..10, and leaves both parts in the result.
  const dbm::fed_t start = state.zone;
  const int32_t leftResult = left->evaluate(state);
  if (leftResult == 0) {
    // A failed left side may already have changed the zone, so the right side starts again from
    // the saved one.
    state.zone = start;
    return right->evaluate(state);
  }
  const dbm::fed_t leftZone = state.zone;
  state.zone = start;
  if (right->evaluate(state) != 0) {
    state.zone.unionWith(leftZone);
  } else {
    // The right side failed and may have altered the zone; the left narrowing alone is the result.
    state.zone = leftZone;
  }
  return 1;
}
