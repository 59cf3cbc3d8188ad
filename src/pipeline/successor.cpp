#include "pipeline/successor.h"

#include <exception>

#include "model/symbolic_state.h"

Edge* const* noTransition() {
  static Edge* const kEmpty[1] = {nullptr};
  return kEmpty;
}

RecycleOnThrow::RecycleOnThrow(SymbolicState* guarded)
    : state(guarded), uncaught(std::uncaught_exceptions()) {}

RecycleOnThrow::~RecycleOnThrow() {
  if (state != nullptr && std::uncaught_exceptions() > uncaught) state->recycle();
}
