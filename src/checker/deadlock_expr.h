#pragma once
// DeadlockExpr and NotDeadlockExpr: the runtime form of the query predicate "deadlock" and of its
// negation. Evaluated on a symbolic state, DeadlockExpr narrows the zone to the valuations from
// which no transition can be taken, now or after any delay; NotDeadlockExpr narrows it to the
// valuations from which some transition can. Each answers whether the narrowed zone is non-empty.
//
// Both are ready when constructed (their DeadlockHelper is connected, given the System and
// prepared) and keep nothing from one evaluation to the next. The registry must outlive them.
//
//   ObjectRef<Expression> deadlock(new DeadlockExpr(registry, system));
//   if (deadlock->evaluate(*state)) ...      // state->zone is now its deadlocked part
//   ObjectRef<Expression> live = deadlock->negate();

#include "base/object.h"
#include "checker/deadlock_helper.h"
#include "checker/filter_configuration.h"
#include "model/expression.h"
#include "model/system.h"
#include "pipeline/connectable_collection.h"
#include "zones/fed.h"

class DeadlockExpr : public Expression {
 public:
  DeadlockExpr(FilterConfiguration& configuration, ObjectRef<System> compiledSystem);
  ~DeadlockExpr() override;

  void accept(ExpressionVisitor& visitor) override;
  // A new NotDeadlockExpr over the same registry and System.
  ObjectRef<Expression> negate() override;
  // Precondition: a symbolic state (Bug otherwise). Its zone becomes its deadlocked part; on an
  // error from the model the zone is left as it was.
  int32_t evaluate(PublicState& state) override;

 private:
  bool removeEnabled(dbm::fed_t* enabled);

  FilterConfiguration* registry;  // not owned
  DeadlockHelper* helper;         // owned by stages
  pipeline::ConnectableCollection stages;
  ObjectRef<System> system;
  dbm::fed_t working;  // empty between evaluations
};

class NotDeadlockExpr : public Expression {
 public:
  NotDeadlockExpr(FilterConfiguration& configuration, ObjectRef<System> compiledSystem);
  ~NotDeadlockExpr() override;

  void accept(ExpressionVisitor& visitor) override;
  // A new DeadlockExpr over the same registry and System.
  ObjectRef<Expression> negate() override;
  // Precondition: a symbolic state (Bug otherwise). Its zone becomes its part from which some
  // transition is enabled; on an error from the model the zone is left as it was.
  int32_t evaluate(PublicState& state) override;

 private:
  bool addEnabled(dbm::fed_t* enabled);

  FilterConfiguration* registry;  // not owned
  DeadlockHelper* helper;         // owned by stages
  ObjectRef<System> system;
  pipeline::ConnectableCollection stages;
  dbm::fed_t working;  // empty, of the System's dimension, between evaluations
};
