#pragma once
// The command loop of the server: one command per line, each answered in full and flushed before
// the next line is read.
//
// A line is at most 99 characters; an empty line is skipped; the whole line, case-sensitive and
// untrimmed, is looked up in the command table. The handler reads its own payload and writes its
// whole answer. Exceptions become error answers: exhausted memory answers "error",
// "$memory_exhausted", "."; every other std::exception answers "error" and its message as a text
// field. The loop goes on after each, with the model loaded, except after a `Bug` (a broken
// internal invariant), which ends the process with status 1.
//
//   ServerState state;
//   Session session{std::cin, std::cout, state};
//   return runCommandLoop(session);   // 0 after "quit" or at the end of the input

#include "server/server_state.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

// Reads its own payload from the session's input and writes its whole answer.
using CommandHandler = void (*)(Session&);

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;  // null for "quit", which ends the loop
};

// The table entry of a command line, matched exactly and case-sensitively; null for any other
// line.
const CommandEntry* lookupCommand(const char* line, std::size_t length);

// Serves commands until "quit" or the end of the input and returns the process's exit status: 0,
// or 1 after an exception that the server does not survive.
int runCommandLoop(Session& session);

// Answers the std::exception being handled (call it only inside a catch block): exhausted memory
// with "error", "$memory_exhausted" and ".", any other with "error" and the message as a text
// field, and flushes. Returns false after a `Bug`: the server must then end with status 1.
bool answerCurrentException(std::ostream& out);

// "KORVEL version <version>, <month> <year> -- server."
std::string versionBanner();

// The handler of "version": "ok" and the banner as a text field.
void version(Session& session);
