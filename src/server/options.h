#pragma once
// The option commands. "setOptions" reads option lines ("key value") up to a line "." and stores
// each value in the server's option record (or the zone format), dropping the current model
// checker for the keys that affect exploration. "getOptionsInfo" sends the option description
// document from which a client builds its option dialog.
//
// A refused line ends the command with a `ProtocolError`; the lines before it took effect, and the
// rest of the block reaches the command loop as commands. Unknown keys are ignored.
//
//   reuse 1
//   statistical 0.01 0.01 0.05 0.05 0.05 0.9 1.1 0 0 4000 0.01
//   .

#include "server/server_state.h"

#include <cstddef>
#include <string>
#include <string_view>

enum class OptionKey {
  kReuse,
  kModest,
  kHashSize,
  kReduction,
  kZoneFormat,
  kStatistical,
  kSmcParametric,
  kRepresentation,
  kTrace,
  kExtrapolation,
  kOrder,
};

struct OptionEntry {
  std::string_view name;
  OptionKey key;
};

// The entry of an option key, matched exactly and case-sensitively; null for any other key.
const OptionEntry* lookupOption(const char* key, std::size_t length);

// Applies one option line (without its newline) to `state`. Throws `ProtocolError` for a refused
// line; earlier effects of the line (the values of "statistical" before the refused one) stay.
void applyOptionLine(ServerState& state, std::string_view line);

// The handler of "setOptions".
void setOptions(Session& session);

// The option description document: one line of XML.
std::string optionsDocument();

// The handler of "getOptionsInfo".
void getOptionsInfo(Session& session);
