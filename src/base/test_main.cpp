// The entry of every test binary (the korvel_test helper compiles it into each): the tests run with
// the compiler checking every piece of code it makes, so that a stack fault of compiled code fails
// the test that compiled it instead of corrupting the interpreter's memory.
#include <gtest/gtest.h>

#include "base/settings.h"

int main(int argc, char** argv) {
  base::Settings checked = base::settings();
  checked.verifyBytecode = true;
  base::useSettings(checked);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
