#pragma once
// PolyhedraFilter: confirms, on polyhedra, a successor that satisfies the query in zones. The path
// from the initial state to the successor (its trace in the trace store) is replayed on a
// polyhedral state, whose delay follows the clock rates of the current locations, so that a path
// the zones allow but stopped clocks forbid is found out. The successor goes on unchanged when the
// replay reaches a polyhedral state where the query holds (the first such state on the path
// suffices); otherwise its state is recycled.
//
// The replay is one pass over the path: the query is tested on each state as the replay reaches it,
// on a copy of the polyhedron where the query has clock conditions (their evaluation narrows the
// state it runs on).
//
//   PolyhedraFilter f;
//   f.setProperty(pipeline::kPropertySystem, system);
//   f.setProperty(pipeline::kPropertyExpression, query);
//   f.setProperty(pipeline::kPropertyTraceStore, store);
//   f.setProperty(pipeline::kPropertyDbmOkPolNok, &candidate);
//   f.put(&item);             // forwarded or recycled; candidate == true

#include <memory>

#include "base/object.h"
#include "model/expression.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"
#include "pipeline/trace.h"
#include "pipeline/trace_store.h"

class System;

class PolyhedraFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<PolyhedraFilter> create() {
    return std::unique_ptr<PolyhedraFilter>(new PolyhedraFilter);
  }

  using pipeline::Connectable::setProperty;
  // kPropertyExpression and kPropertyTraceStore (counted), kPropertySystem and
  // kPropertyDbmOkPolNok (pointers kept); other keys are ignored. The system, the expression and
  // the trace store must be set before the first put.
  void setProperty(const char* key, const void* value) override;
  // Sets the candidate flag, then forwards (the downstream answer) or recycles (false). Errors of
  // the replay leave after the state has been recycled.
  bool put(Successor* item) override;

  // True when the replay of `path`, read from its start, reaches a polyhedral state where `query`
  // holds. Reads each step of the path once.
  static bool replayConfirms(System& system, Expression& query, Trace& path);

 private:
  ObjectRef<Expression> expression;
  ObjectRef<TraceStore> traceStore;
  System* system = nullptr;       // not owned
  bool* candidateFlag = nullptr;  // owned by the reachability check
};
