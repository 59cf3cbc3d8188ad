/*
 * Keeps the query's formulas and compiled expressions as pairs in one list, so an index means the
 * same pair in every accessor. A missing index is handled differently by each reader:
 * getExpression falls back to a constant, while isClockFormula goes through at() and throws.
 */
#include "checker/abstract_job.h"

#include <cassert>

#include "language/kinds.h"
#include "language/type.h"
#include "model/symbolic_state.h"
#include "model/trivial_expressions.h"

AbstractJob::AbstractJob(const PropertyHeader& header, const QELT::expression_t& propertyFormula)
    : line(header.line),
      number(header.number),
      kind(header.kind),
      formula(propertyFormula),
      statistics(new DefaultStatisticsCollector) {
  initProcessStatUnits();
}

void AbstractJob::addExpression(const QELT::expression_t& queryFormula,
                                ObjectRef<Expression> expression) {
  expressions.emplace_back(queryFormula, std::move(expression));
}

bool AbstractJob::isClockFormula(uint64_t i) const {
  const QELT::type_t type = expressions.at(i).first.getType();
  // The empty check comes first, so a formula without a type answers false before is() is asked.
  return !type.empty() && type.is(QELT::CLOCK);
}

ObjectRef<Expression> AbstractJob::getExpression(uint64_t i) const {
  if (i >= expressions.size()) return ObjectRef<Expression>(new Constant(1));
  return expressions[i].second;
}

// The reference points into the list, so a later addExpression or clearExpressions can invalidate
// it.
const QELT::expression_t& AbstractJob::lastFormula() const {
  assert(!expressions.empty());
  return expressions.back().first;
}

const ObjectRef<Expression>& AbstractJob::lastExpression() const {
  assert(!expressions.empty());
  return expressions.back().second;
}

void AbstractJob::acceptAll(ExpressionVisitor& visitor) {
  for (auto& pair : expressions) pair.second->accept(visitor);
}

void AbstractJob::setTraces(ObjectRef<Trace> newTrace, ObjectRef<Trace> newLoopTrace) {
  trace = std::move(newTrace);
  loopTrace = std::move(newLoopTrace);
}
