#pragma once
// PolyhedraFilter: confirms, on polyhedra, a successor that satisfies the query in zones. The path
// from the initial state to the successor (its trace) is replayed on a polyhedral state, whose
// delay follows the clock rates of the current locations, so that a path the zones allow but
// stopped clocks forbid is found out. The successor goes on unchanged when the replay reaches a
// polyhedral state where the query holds (the first such state on the path suffices); otherwise
// its state is recycled.
//
// The path comes from a PathSource, given the successor state's trace number (-1: no step). The
// model checker binds it to its trace store.
//
//   PolyhedraFilter f;
//   f.setProperty(pipeline::kPropertySystem, system);
//   f.setProperty(pipeline::kPropertyExpression, query);
//   f.setProperty(pipeline::kPropertyDbmOkPolNok, &candidate);
//   f.setPathSource([&](int32_t n) { return pathOf(n); });
//   f.put(&item);             // forwarded or recycled; candidate == true

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class PolyhedraState;
class System;

class PolyhedraFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  // The transitions from the initial state to the state with that trace number, in order; each a
  // null-terminated edge array that stays valid while the run lasts.
  using Path = std::vector<Edge* const*>;
  using PathSource = std::function<Path(int32_t traceNumber)>;

  static PolyhedraFilter* create() { return new PolyhedraFilter; }

  // kPropertyExpression (counted), kPropertySystem and kPropertyDbmOkPolNok (pointers kept).
  void setProperty(const char* key, const void* value) override;
  void setPathSource(PathSource source) { pathSource = std::move(source); }
  // Sets the candidate flag, then forwards (the downstream answer) or recycles (false). Errors of
  // the replay leave after the state has been recycled.
  bool put(Successor* item) override;

  // True when the replay of `path` reaches a polyhedral state where `query` holds.
  static bool replayConfirms(System& system, Expression& query, const Path& path);

 private:
  ObjectRef<Expression> expression;
  System* system = nullptr;        // not owned
  bool* candidateFlag = nullptr;   // owned by the reachability check
  PathSource pathSource;
};
