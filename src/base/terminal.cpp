/*
 * Computes dumbTerminal once during static initialisation; later changes of TERM don't reach it.
 */
#include "base/terminal.h"

#include <cstdlib>
#include <cstring>

bool detectDumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

bool dumbTerminal = detectDumbTerminal();
