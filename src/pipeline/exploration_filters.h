#pragma once
// The small stages between the transition stage and the stores of a symbolic search.
//
// LazyCopyFilter gives every transition of one source state its own state while copying the source
// one time fewer than there are transitions: each transition is held back until the next one (or
// the end item) arrives, and the last one takes the source state itself. After it, every item owns
// its state and a null item ends the group. QueryFilter passes a successor only where the query
// holds; CanonizeZoneFilter passes everything unchanged; SuccessorToSymbolicStateFilter hands on
// the bare state.
//
//   LazyCopyFilter copy;
//   transitions.connect(&copy);  copy.connect(&successors);
//   transitions.put(s);     // successors sees (clone, t1) ... (s, tn), then nullptr

#include <memory>

#include "base/object.h"
#include "model/expression.h"
#include "pipeline/pipeline.h"
#include "pipeline/successor.h"

class LazyCopyFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<LazyCopyFilter> create() {
    return std::unique_ptr<LazyCopyFilter>(new LazyCopyFilter);
  }

  // Always true, whatever downstream answered. A source state without transitions is recycled and
  // nothing is forwarded, not even the null item. When a put downstream throws, the transition held
  // back is dropped with the rest of its source state's group.
  bool put(Successor* item) override;

 private:
  // Interned (never freed), or the shared empty transition.
  Edge* const* pending = noTransition();
};

class QueryFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<QueryFilter> create() {
    return std::unique_ptr<QueryFilter>(new QueryFilter);
  }

  using pipeline::Connectable::setProperty;
  // Keeps a counted reference to the Expression given with kPropertyExpression.
  void setProperty(const char* key, const void* value) override;
  // False (state recycled) where the expression is 0; evaluation errors leave after the state has
  // been recycled.
  bool put(Successor* item) override;

 private:
  ObjectRef<Expression> expression;
};

class CanonizeZoneFilter : public pipeline::AbstractFilter<Successor, Successor> {
 public:
  static std::unique_ptr<CanonizeZoneFilter> create() {
    return std::unique_ptr<CanonizeZoneFilter>(new CanonizeZoneFilter);
  }

  bool put(Successor* item) override { return next->put(item); }
};

class SuccessorToSymbolicStateFilter : public pipeline::AbstractFilter<Successor, SymbolicState> {
 public:
  static std::unique_ptr<SuccessorToSymbolicStateFilter> create() {
    return std::unique_ptr<SuccessorToSymbolicStateFilter>(new SuccessorToSymbolicStateFilter);
  }

  // The same state object goes on; transition and constraint are dropped.
  bool put(Successor* item) override { return next->put(item->state); }
};
