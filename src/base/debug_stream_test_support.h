#pragma once
// DebugCapture: collects what is written to the debug stream for one scope, then sends the dumps
// back where they went before.
//
//   base::DebugCapture dumps;
//   search.run();
//   EXPECT_EQ(dumps.text(), "cost=4\n");

#include <ostream>
#include <sstream>
#include <string>

#include "base/debug_stream.h"

namespace base {

class DebugCapture {
 public:
  DebugCapture() : before(redirectDebugStream(captured)) {}
  ~DebugCapture() { redirectDebugStream(before); }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::string text() const { return captured.str(); }

 private:
  std::ostringstream captured;
  std::ostream& before;
};

}  // namespace base
