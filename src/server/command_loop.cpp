#include "server/command_loop.h"

#include "base/version.h"
#include "model/exceptions.h"
#include "server/concrete_simulation.h"
#include "server/framing.h"
#include "server/model_loading.h"
#include "server/options.h"
#include "server/progress_report.h"
#include "server/protocol_error.h"
#include "server/query_commands.h"
#include "server/symbolic_simulation.h"

#include <array>
#include <exception>
#include <new>

namespace {

// A longer line is refused as a command and the rest of it is discarded.
constexpr std::size_t kMaxCommandLine = 99;

constexpr std::size_t kMinCommandLength = 4;
constexpr std::size_t kMaxCommandLength = 20;
constexpr std::size_t kCommandSlots = 29;

// The commands the server serves. The query and concrete simulation commands join the table with
// the parts of the model checker they stand on; until then they are unknown commands.
constexpr CommandEntry kCommands[] = {
    {"quit", nullptr},
    {"version", version},
    {"setOptions", setOptions},
    {"getOptionsInfo", getOptionsInfo},
    {"newXMLSystem2", newXMLSystem2},
    {"newXMLSystem3", newXMLSystem3},
    {"getSystemInfo", getSystemInfo},
    {"getInitialState", getInitialState},
    {"getTransitions", getTransitions},
    {"modelCheck", modelCheck},
    {"modelCheckFromState", modelCheckFromState},
    {"concreteGetInitial", concreteGetInitial},
    {"concreteGetSuccessor", concreteGetSuccessor},
    {"concreteModelCheck", concreteModelCheck},
};

// The commands form a perfect hash: the slot of a line is its length plus the value of its last
// character; a slot beyond the table holds nothing. The values leave room for every command of
// the protocol.
constexpr std::size_t lastCharValue(char c) {
  switch (c) {
    case '3':
    case 'n':
    case 's':
    case 't': return 0;
    case '2': return 4;
    case 'e':
    case 'k':
    case 'o':
    case 'r': return 5;
    case 'l': return 10;
    default: return kCommandSlots;
  }
}

constexpr std::size_t commandSlot(std::string_view line) {
  return line.size() + lastCharValue(line.back());
}

consteval std::array<const CommandEntry*, kCommandSlots> buildCommandSlots() {
  std::array<const CommandEntry*, kCommandSlots> slots{};
  for (const CommandEntry& command : kCommands) {
    const std::size_t slot = commandSlot(command.name);
    if (slot >= kCommandSlots || slots[slot] != nullptr) throw "commands do not hash perfectly";
    slots[slot] = &command;
  }
  return slots;
}

constexpr std::array<const CommandEntry*, kCommandSlots> kCommandSlotTable = buildCommandSlots();

void answerError(std::ostream& out, const char* message) {
  out << "error\n";
  writeTextField(out, message);
  out.flush();
}

enum class Served { kContinue, kQuit };

// Reads one line and serves it. Throws whatever the handler throws. A line that names no command
// is answered here: it is the refusal a client meets most, and an exception would only carry it
// to the same answer.
Served serveOneLine(Session& session) {
  std::string line;
  // A last line cut off by the end of the input still names a whole command. Of a line over the
  // limit only the first 99 characters are kept; they name no command and are refused below.
  if (readLine(session.in, kMaxCommandLine, line) == LineStatus::kEndOfInput) {
    return Served::kContinue;
  }
  if (line.empty()) return Served::kContinue;
  const CommandEntry* command = lookupCommand(line.data(), line.size());
  if (command == nullptr) {
    answerError(session.out, ProtocolError("%s: Unknown command", line.c_str()).what());
    return Served::kContinue;
  }
  if (command->handler == nullptr) return Served::kQuit;
  command->handler(session);
  session.out.flush();
  return Served::kContinue;
}

bool atEndOfInput(std::istream& in) { return in.peek() == std::istream::traits_type::eof(); }

}  // namespace

const CommandEntry* lookupCommand(const char* line, std::size_t length) {
  if (length < kMinCommandLength || length > kMaxCommandLength) return nullptr;
  const std::string_view name(line, length);
  const std::size_t slot = commandSlot(name);
  if (slot >= kCommandSlots) return nullptr;
  const CommandEntry* command = kCommandSlotTable[slot];
  return command != nullptr && command->name == name ? command : nullptr;
}

bool answerCurrentException(std::ostream& out) {
  try {
    throw;
  } catch (const ProtocolError& e) {
    answerError(out, e.what());
  } catch (const InputError& e) {
    answerError(out, e.what());
  } catch (const std::bad_alloc&) {
    out << "error\n$memory_exhausted\n.\n";
    out.flush();
  } catch (const Bug& e) {
    answerError(out, e.what());
    return false;
  } catch (const std::exception& e) {
    // A refusal of what the client sent, whatever class carries it: the model stays loaded.
    answerError(out, e.what());
  }
  return true;
}

int runCommandLoop(Session& session) {
  for (;;) {
    try {
      if (atEndOfInput(session.in)) {
        session.state.releaseCurrentModelChecker();
        return 0;
      }
      if (serveOneLine(session) == Served::kQuit) return 0;
    } catch (const std::exception&) {
      if (!answerCurrentException(session.out)) return 1;
    }
  }
}

std::string versionBanner() {
  return "KORVEL version " KORVEL_VERSION_TEXT ", " KORVEL_RELEASE_MONTH " " KORVEL_RELEASE_YEAR
         " -- server.";
}

void version(Session& session) {
  session.out << "ok\n";
  writeTextField(session.out, versionBanner());
}
