#include "pipeline/exploration_filters.h"

#include <utility>

#include "model/symbolic_state.h"
#include "model/transition.h"
#include "pipeline/property_keys.h"

namespace {

// Forwards a temporary item with a null constraint; the answer is of no interest to the caller.
void forward(pipeline::Sink<Successor>* next, SymbolicState* state, Edge* const* edges) {
  Successor successor{state, edges, nullptr};
  next->put(&successor);
}

}  // namespace

bool LazyCopyFilter::put(Successor* item) {
  if (hasTransition(*item)) {
    // Taken out before the clone is handed on: a throw downstream ends this source state's group,
    // and its transition must not be held over to the next source state.
    Edge* const* held = std::exchange(pending, noTransition());
    if (held[0] != nullptr) forward(next, item->state->clone().release(), held);
    pending = internEdgeVector(item->edges);
    return true;
  }
  if (pending[0] == nullptr) {
    item->state->recycle();
    return true;
  }
  Edge* const* last = pending;
  pending = noTransition();
  forward(next, item->state, last);
  next->put(nullptr);
  return true;
}

void QueryFilter::setProperty(const char* key, const void* value) {
  if (auto givenExpression = base::matchProperty(pipeline::kPropertyExpression, key, value)) {
    expression = ObjectRef<Expression>(*givenExpression);
  }
}

bool QueryFilter::put(Successor* item) {
  OwnedState state(item->state);
  if (expression->evaluate(*state) == 0) return false;
  state.release();
  return next->put(item);
}
