#pragma once
// Syntactic analyses of typed clock expressions.
//
// InvariantAnalysis splits a location invariant into its conjuncts: cost-rate equations are taken
// out (the location keeps their value as its cost rate), everything else is rebuilt as a left-deep
// conjunction after the seed the caller gives, and two facts are noted: a "<" bound among the plain
// conjuncts, and a rate on a variable that is not a cost (a stopwatch or clock rate). Each new AND
// node is typed by the conjunct just added: INVARIANT for a plain one, INVARIANT_WR for one with
// rates. The expression analysed is never changed.
//
//   QELT::InvariantAnalysis a;
//   a.invariant = QELT::expression_t::createConstant(1);
//   a.analyseInvariant(inv, false);   // x <= 5 && y' == 0 && cost' == 3
//   // a.invariant: (1 && x <= 5) && y' == 0;  a.costRate: 3;  a.hasRate: true
//
// hasStrictUpperBound and hasStrictLowerBound find a strict bound of a clock by an integral value
// anywhere in a guard, by the operator alone (under a negation too).

#include <cstdint>

#include "language/expression.h"

namespace QELT {

struct InvariantAnalysis {
  expression_t costRate;   // the value of the last cost-rate equation met; empty when none
  expression_t invariant;  // the rewritten invariant, extended conjunct by conjunct
  bool hasStrictBound = false;
  bool hasRate = false;
  uint64_t costRateCount = 0;

  // Analyses `e` into this record. With `nested` set (inside a conjunct taken whole) only the facts
  // and cost rates are collected; nothing is added to the invariant.
  void analyseInvariant(const expression_t& e, bool nested);

 private:
  void addConjunct(const expression_t& conjunct, kind_t kind);
  void analyseRateEquation(const expression_t& e, bool nested);
};

bool hasStrictUpperBound(const expression_t& e);
bool hasStrictLowerBound(const expression_t& e);

}  // namespace QELT
