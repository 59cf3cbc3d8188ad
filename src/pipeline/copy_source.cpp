/*
 * Runs an inner chain on a clone, then swaps the remembered source back into the items it yields.
 */
#include "pipeline/copy_source.h"

#include "model/symbolic_state.h"

bool CopySource::put(SymbolicState* state) {
  source = state;
  return next->put(state->clone().release());
}

bool RestoreSource::put(Successor* item) {
  if (item == nullptr) return next->put(nullptr);
  item->state->recycle();
  item->state = copySource->getSource();
  return next->put(item);
}
