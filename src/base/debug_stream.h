#pragma once
// debugStream: the one stream every diagnostic dump of the library is written to. It is standard
// error unless redirected; the protocol's standard output never carries a dump. A redirection lasts
// until the next one, and the stream it names must outlive its use.
//
//   if (base::settings().dumpState) base::debugStream() << "cost=" << cost << '\n';
//
//   std::ostringstream seen;                                  // in a test
//   std::ostream& before = base::redirectDebugStream(seen);
//   ...
//   base::redirectDebugStream(before);

#include <iosfwd>

namespace base {

std::ostream& debugStream();

// Sends later dumps to `out`; returns the stream they went to before.
std::ostream& redirectDebugStream(std::ostream& out);

}  // namespace base
