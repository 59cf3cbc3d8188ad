/*
 * Evaluates the deadlock predicate and its negation by handing the state to a DeadlockHelper and
 * gathering the zones it emits, one for each transition that can be taken. DeadlockExpr starts
 * from the state's zone and subtracts them; NotDeadlockExpr starts from nothing and unites them.
 * Both gather in `working` and write the state's zone only after the helper has finished, because
 * the helper still reads that zone and an error must leave it unchanged. An object can therefore
 * run only one evaluation at a time.
 */
#include "checker/deadlock_expr.h"

#include <cstdint>
#include <memory>

#include "model/exceptions.h"
#include "model/public_state.h"
#include "model/symbolic_state.h"
#include "pipeline/property_keys.h"

namespace {

// Builds the helper and the result sink into `stages`, connects them and prepares them for the
// System.
template <class F>
DeadlockHelper* wire(pipeline::ConnectableCollection& stages, FilterConfiguration& registry,
                     System* system, F resultSink) {
  auto* helper = stages.add(std::make_unique<DeadlockHelper>(registry));
  auto* sink =
      stages.add(std::make_unique<pipeline::FunctionToSinkAdapter<F, dbm::fed_t>>(resultSink));
  helper->connect(sink);
  stages.setProperty(pipeline::kPropertySystem, system);
  stages.prepare();
  return helper;
}

SymbolicState& symbolicView(PublicState& state) {
  SymbolicState* symbolic = state.asSymbolic();
  if (symbolic == nullptr) throw Bug("The deadlock predicate needs a symbolic state");
  return *symbolic;
}

}  // namespace

DeadlockExpr::DeadlockExpr(FilterConfiguration& configuration, ObjectRef<System> compiledSystem)
    : Expression(false, false), registry(&configuration), system(std::move(compiledSystem)) {
  helper = wire(stages, configuration, system.get(),
                [this](dbm::fed_t* enabled) { return removeEnabled(enabled); });
}

DeadlockExpr::~DeadlockExpr() { stages.cleanup(); }

void DeadlockExpr::accept(ExpressionVisitor& visitor) { visitor.visitDeadlockExpr(*this); }

ObjectRef<Expression> DeadlockExpr::negate() {
  return ObjectRef<Expression>(new NotDeadlockExpr(*registry, system));
}

// A false answer tells the helper that nothing is left to subtract, so it can stop early. From 0
// <= x == y <= 5, an enabled part y <= 2 leaves 2 < x <= 5 and the answer is true.
bool DeadlockExpr::removeEnabled(dbm::fed_t* enabled) {
  working.subtractFed(*enabled);
  return !working.isEmpty();
}

int32_t DeadlockExpr::evaluate(PublicState& state) {
  SymbolicState& s = symbolicView(state);
  working = s.zone;
  try {
    helper->put(&s);
  } catch (...) {
    working = dbm::fed_t();
    throw;
  }
  s.zone = working;
  working = dbm::fed_t();
  return s.zone.isEmpty() ? 0 : 1;
}

// `working` takes its dimension from the member `system`, because the parameter has been moved
// from by then; this relies on `system` being declared before `working`.
NotDeadlockExpr::NotDeadlockExpr(FilterConfiguration& configuration,
                                 ObjectRef<System> compiledSystem)
    : Expression(false, false),
      registry(&configuration),
      system(std::move(compiledSystem)),
      working(static_cast<uint32_t>(system->clockCount())) {
  helper = wire(stages, configuration, system.get(),
                [this](dbm::fed_t* enabled) { return addEnabled(enabled); });
}

NotDeadlockExpr::~NotDeadlockExpr() { stages.cleanup(); }

void NotDeadlockExpr::accept(ExpressionVisitor& visitor) { visitor.visitNotDeadlockExpr(*this); }

ObjectRef<Expression> NotDeadlockExpr::negate() {
  return ObjectRef<Expression>(new DeadlockExpr(*registry, system));
}

// Never refuses, since a later transition may still add valuations.
bool NotDeadlockExpr::addEnabled(dbm::fed_t* enabled) {
  working.unionWith(*enabled);
  return true;
}

int32_t NotDeadlockExpr::evaluate(PublicState& state) {
  SymbolicState& s = symbolicView(state);
  try {
    helper->put(&s);
  } catch (...) {
    working.setEmpty();
    throw;
  }
  // The enabled part can reach outside the zone (predecessors, past); like every other expression
  // this one only narrows the zone.
  s.zone.intersectFed(working);
  working.setEmpty();
  return s.zone.isEmpty() ? 0 : 1;
}
