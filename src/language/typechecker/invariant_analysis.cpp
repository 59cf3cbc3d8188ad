#include "language/typechecker/invariant_analysis.h"

#include "language/typechecker/type_predicates.h"

namespace QELT {

void InvariantAnalysis::addConjunct(const expression_t& conjunct, kind_t kind) {
  if (invariant.empty()) {
    invariant = conjunct;
    return;
  }
  invariant = expression_t::createBinary(AND, invariant, conjunct, conjunct.getPosition(),
                                         type_t::createPrimitive(kind));
}

void InvariantAnalysis::analyseInvariant(const expression_t& e, bool nested) {
  if (e.empty()) return;
  if (isInvariant(e)) {
    // Only the operator at the top of a plain conjunct counts: "5 > x" is not seen.
    if (e.getKind() == LT) hasStrictBound = true;
    if (!nested) addConjunct(e, INVARIANT);
    return;
  }
  const kind_t kind = e.getKind();
  if (kind == AND && e.getSize() == 2) {
    analyseInvariant(e[0], nested);
    analyseInvariant(e[1], nested);
  } else if (kind == EQ && e.getSize() == 2 && !e[0].empty() && !e[1].empty()) {
    analyseRateEquation(e, nested);
  } else {
    // A conjunct with rates inside (a quantifier over rates, a disjunction with a rate): its body
    // gives the facts, and it is kept whole.
    if (e.getSize() > 1) analyseInvariant(e[1], true);
    if (!nested) addConjunct(e, INVARIANT_WR);
  }
}

void InvariantAnalysis::analyseRateEquation(const expression_t& e, bool nested) {
  // The rate may be written on either side: x' == 2 or 2 == x'.
  const bool rateFirst = e[0].getType().getKind() == RATE;
  const expression_t& rate = rateFirst ? e[0] : e[1];
  const expression_t& value = rateFirst ? e[1] : e[0];
  const bool costRated = rate.getSize() > 0 && !rate[0].empty() && rate[0].getType().is(COST);
  if (costRated) {
    costRate = value;
    ++costRateCount;
    return;
  }
  hasRate = true;
  if (!nested) addConjunct(e, INVARIANT_WR);
}

namespace {

bool isBinaryKind(const expression_t& e, kind_t kind) {
  return e.getKind() == kind && e.getSize() == 2 && !e[0].empty() && !e[1].empty();
}

// e bounds a clock strictly by an integral value. clockSideOfLt is the operand of a "<" that holds
// the clock: 0 for an upper bound (x < 5), 1 for a lower bound (5 < x); ">" has it on the other
// side.
bool boundsClock(const expression_t& e, uint32_t clockSideOfLt) {
  if (isBinaryKind(e, LT)) {
    return isClock(e[clockSideOfLt]) && isIntegral(e[1 - clockSideOfLt]);
  }
  if (isBinaryKind(e, GT)) {
    return isClock(e[1 - clockSideOfLt]) && isIntegral(e[clockSideOfLt]);
  }
  return false;
}

// Children first, in order; the first hit decides.
bool hasStrictBound(const expression_t& e, uint32_t clockSideOfLt) {
  if (e.empty()) return false;
  for (uint32_t i = 0; i < e.getSize(); ++i) {
    if (hasStrictBound(e[i], clockSideOfLt)) return true;
  }
  return boundsClock(e, clockSideOfLt);
}

}  // namespace

bool hasStrictUpperBound(const expression_t& e) { return hasStrictBound(e, 0); }

bool hasStrictLowerBound(const expression_t& e) { return hasStrictBound(e, 1); }

}  // namespace QELT
