#pragma once
// The sinks at the end of a stochastic run's pipeline. ConcreteQuery watches a boolean query and
// raises its checker's run-over and satisfied flags when it holds; ConcreteValue evaluates an
// observed value into its checker's slot; SMCDummySink swallows states when a run only needs to
// be simulated. Both ConcreteQuery and ConcreteValue also serve as the delay stage's query sink,
// which receives every state whose delay the query expression or the stop condition cut short.
//
// The flags and the slot belong to the owning checker, which sets the pointers before the first
// run; the expressions arrive as "verifier:EXPRESSION".
//
//   ConcreteQuery query;
//   query.runOver = &runOver;  query.satisfied = &satisfied;
//   query.setProperty(pipeline::kPropertyExpression, goal);
//   query.put(state);                // true, and both flags raised, when goal holds

#include "base/object.h"
#include "model/concrete_state.h"
#include "model/expression.h"
#include "pipeline/pipeline.h"

class SMCDummySink : public pipeline::Sink<ConcreteState> {
 public:
  bool put(ConcreteState*) override { return true; }
};

class ConcreteQuery : public pipeline::Sink<ConcreteState> {
 public:
  using pipeline::Connectable::setProperty;
  // Takes only "verifier:EXPRESSION".
  void setProperty(const char* key, const void* value) override;
  // When the query holds: both flags raised, true; otherwise nothing changes, false.
  bool put(ConcreteState* state) override;

  bool* runOver = nullptr;    // not owned
  bool* satisfied = nullptr;  // not owned

 private:
  ObjectRef<Expression> query;
};

class ConcreteValue : public pipeline::Sink<ConcreteState> {
 public:
  using pipeline::Connectable::setProperty;
  // Takes only "verifier:EXPRESSION".
  void setProperty(const char* key, const void* value) override;
  // Writes the observed value into the slot: with the clock flag the expression names a clock and
  // the clock's real value is observed, otherwise the integer result. True.
  bool put(ConcreteState* state) override;

  double* slot = nullptr;  // not owned
  bool clock = false;

 private:
  ObjectRef<Expression> value;
};
