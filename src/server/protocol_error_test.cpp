/*
 * Checks the text what() returns at and past the length limit, and with percent signs in it.
 */
#include "server/protocol_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ProtocolError, FormatsArgumentsAndCutsAt255) {
  EXPECT_STREQ(ProtocolError("%s: Unknown command", "quit ").what(), "quit : Unknown command");

  const std::string line(300, 'q');
  // The 300 letters alone overflow the buffer, so nothing of the suffix survives.
  const ProtocolError cut("%s: Unknown command", line.c_str());
  EXPECT_EQ(std::strlen(cut.what()), 255u);
  EXPECT_EQ(std::string(cut.what()), line.substr(0, 255));
}

TEST(ProtocolError, ClientTextIsNeverAFormat) {
  // Read as a format, this would fetch arguments nobody passed and shrink %% to one sign.
  const char* hostile = "%s%n%x%%";
  EXPECT_EQ(std::string(ProtocolError("%s: Unknown command", hostile).what()),
            std::string(hostile) + ": Unknown command");
}

TEST(InputError, CopiesTheTextAndCutsAt255) {
  EXPECT_STREQ(InputError("$syntax_error %s").what(), "$syntax_error %s");
  EXPECT_STREQ(InputError("").what(), "");

  // With its terminator this fills all 256 bytes; "tail" is then lost whole.
  const std::string exact(255, 'e');
  EXPECT_EQ(std::string(InputError(exact).what()), exact);
  const std::string longer = exact + "tail";
  EXPECT_EQ(std::string(InputError(longer).what()), exact);
}

}  // namespace
