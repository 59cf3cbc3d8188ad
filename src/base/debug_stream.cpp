/*
 * Holds one shared, non-owning pointer to the dump stream; redirecting returns the old target so
 * that callers can restore it.
 */
#include "base/debug_stream.h"

#include <iostream>

namespace base {

namespace {

std::ostream* current = &std::cerr;

}  // namespace

std::ostream& debugStream() { return *current; }

std::ostream& redirectDebugStream(std::ostream& out) {
  std::ostream& before = *current;
  current = &out;
  return before;
}

}  // namespace base
