/*
 * Ends a run's pipeline with a sink that evaluates one expression on each arriving state. The
 * expression must be set before the first put, and the results go through pointers to the owner's
 * variables.
 */
#include "smc/concrete_sinks.h"

#include "model/exceptions.h"
#include "pipeline/property_keys.h"

void ConcreteQuery::setProperty(const char* key, const void* value) {
  if (auto givenQuery = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    query = *givenQuery;
  }
}

bool ConcreteQuery::put(ConcreteState* state) {
  // A failing query leaves flags raised earlier untouched; clearing them is the owner's task.
  if (query->evaluate(*state) == 0) return false;
  *runOver = true;
  *satisfied = true;
  return true;
}

void ConcreteValue::setProperty(const char* key, const void* expression) {
  if (auto givenValue = base::matchProperty(pipeline::kPropertyExpression, key, expression)) {
    value = *givenValue;
  }
}

bool ConcreteValue::put(ConcreteState* state) {
  const int32_t result = value->evaluate(*state);
  if (!clock) {
    *slot = static_cast<double>(result);
    return true;
  }
  const ClockVector& clocks = state->clockVector();
  // With 3 clocks, results 0 to 2 are accepted, while -1 or 3 throws before the slot is written.
  if (result < 0 || static_cast<uint64_t>(result) >= clocks.size()) {
    throw Bug("Observed clock outside the state");
  }
  *slot = clocks.values[static_cast<uint64_t>(result)];
  return true;
}
