/*
 * Checks the static flag against the TERM that the process started with, then runs
 * detectDumbTerminal on changed values and puts TERM back.
 */
#include "base/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(Terminal, DumbOnlyForExactlyDumb) {
  const char* original = std::getenv("TERM");
  // Copied into a string, because the setenv and unsetenv calls below may invalidate the pointer
  // from getenv.
  const std::optional<std::string> saved =
      original ? std::optional<std::string>(original) : std::nullopt;
  EXPECT_EQ(dumbTerminal, saved.has_value() && *saved == "dumb");

  unsetenv("TERM");
  EXPECT_FALSE(detectDumbTerminal());
  struct Case {
    const char* term;
    bool dumb;
  };
  for (const Case& c : {Case{"dumb", true}, Case{"dumber", false}, Case{"Dumb", false},
                        Case{"", false}, Case{"xterm", false}}) {
    SCOPED_TRACE(c.term);
    setenv("TERM", c.term, 1);
    EXPECT_EQ(detectDumbTerminal(), c.dumb);
  }
  if (saved) {
    setenv("TERM", saved->c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
