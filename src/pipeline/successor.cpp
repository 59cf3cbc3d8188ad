/*
 * Supplies one static edge array that holds only the terminator.
 */
#include "pipeline/successor.h"

Edge* const* noTransition() {
  static Edge* const kEmpty[1] = {nullptr};
  return kEmpty;
}
