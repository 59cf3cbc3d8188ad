/*
 * Drives the command loop with in-memory streams and compares the whole output, the exit status
 * and whether the model checker was released. The other tests call the command lookup, the
 * exception answers and the version banner directly. Expected answers are spelled out in wire
 * form, where a text field doubles each dot of its message and ends with a single one.
 */
#include "server/command_loop.h"

#include "base/version.h"
#include "model/exceptions.h"
#include "server/model_checker_probe_test_support.h"
#include "server/protocol_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace {

using server_test::CountedProbe;

struct Outcome {
  int status;
  std::string output;
  bool checkerDropped;
};

Outcome serve(const std::string& input) {
  ServerState state;
  bool dropped = false;
  state.modelChecker = new CountedProbe(dropped);
  std::istringstream in(input);
  std::ostringstream out;
  Session session{in, out, state};
  const int status = runCommandLoop(session);
  // The outcome is built before state leaves scope, so dropped tells whether the loop released the
  // checker, not whether the end of this function did.
  return {status, out.str(), dropped};
}

TEST(LookupCommand, FindsServedCommandsExactly) {
  // Names of equal length are told apart by their last character: newXMLSystem2 gets slot 13 + 4 =
  // 17 and newXMLSystem3 slot 13 + 0 = 13.
  for (const char* name : {"quit", "version", "setOptions", "getOptionsInfo", "newXMLSystem2",
                           "newXMLSystem3", "getSystemInfo", "modelCheck", "concreteGetInitial",
                           "concreteGetSuccessor", "concreteModelCheck"}) {
    SCOPED_TRACE(name);
    const CommandEntry* command = lookupCommand(name, std::string(name).size());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->name, name);
  }
  // serveOneLine takes a null handler as the order to stop, so quit must be found and yet have
  // nothing to call.
  EXPECT_EQ(lookupCommand("quit", 4)->handler, nullptr);
  // Case, trailing characters, and commands whose subsystems are not served yet.
  for (const char* line :
       {"Quit", "quit ", "quit\r", "qui", "versions", "modelcheck", "newXMLSystem4",
        "getsystemInfo", "concreteGetinitial", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    SCOPED_TRACE(line);
    // The lines fail at different steps. "qui" and the empty line are under four characters, which
    // also keeps the hash from reading the last character of nothing. "quit\r" hashes to 5 + 29 =
    // 34, beyond the table. "Quit" shares slot 4 with quit and is refused only by the comparison
    // of names.
    EXPECT_EQ(lookupCommand(line, std::string(line).size()), nullptr);
  }
}

TEST(CommandLoop, QuitAndEndOfInput) {
  // Empty lines produce no answer and neither does quit. The empty output also shows that the
  // version command after quit is not served.
  const Outcome quit = serve("\n\nquit\nversion\n");
  EXPECT_EQ(quit.status, 0);
  EXPECT_EQ(quit.output, "");

  // At the end of the input the loop releases the model checker itself.
  const Outcome end = serve("version\n");
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(end.checkerDropped);
  // The banner's own final dot is doubled and the field's end adds one more, hence the three dots
  // before the line break.
  EXPECT_EQ(end.output, "ok\n" + std::string("KORVEL version 0..1..0 (rev.. 1), December 2026 "
                                             "-- server...\n"));
}

TEST(CommandLoop, UnknownCommandsAreAnsweredAndServingGoesOn) {
  const std::string longLine(150, 'z');
  // Of the 150 characters 99 are kept and echoed, and the other 51 are discarded. Were they left
  // in the input, they would be answered as a second unknown command.
  const Outcome run = serve("Quit\n" + longLine + "\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "error\nQuit: Unknown command.\nerror\n" + std::string(99, 'z') +
                            ": Unknown command.\n");
}

TEST(CommandLoop, RefusedOptionBlockRestReachesTheLoop) {
  // The handler stops at the refused reduction and leaves the rest of its block unread, so the
  // loop takes "reuse 1" and "." as commands. The lone dot comes back doubled in its error
  // message.
  const Outcome run = serve("setOptions\nreduction 8\nreuse 1\n.\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            "error\nInvalid reduction.\n"
            "error\nreuse 1: Unknown command.\n"
            "error\n..: Unknown command.\n");
  // Neither refused input nor quit releases the model checker; the loop does that only at the end
  // of the input.
  EXPECT_FALSE(run.checkerDropped);
}

// Delivers `content`, then fails the next read by throwing `Failure`.
template <class Failure>
class FailingInput : public std::streambuf {
 public:
  // The content must not be empty, because the first underflow returns its first character.
  FailingInput(std::string content, const char* failureMessage)
      : text(std::move(content)), message(failureMessage) {}

 protected:
  // The stream calls this when its read area is used up: the first call exposes the whole text,
  // the second throws. The read area points into the text member, so the buffer must outlive the
  // reading.
  int_type underflow() override {
    if (delivered) throw Failure(message);
    delivered = true;
    setg(text.data(), text.data(), text.data() + text.size());
    return traits_type::to_int_type(text.front());
  }

 private:
  std::string text;
  std::string message;
  bool delivered = false;
};

TEST(CommandLoop, AnInternalErrorEndsTheServerWithStatusOne) {
  FailingInput<Bug> buffer("version\n", "Internal error");
  std::istream in(&buffer);
  // A stream normally swallows what its buffer throws and just sets badbit. With badbit in the
  // mask it rethrows the original exception, which is how the Bug reaches the loop.
  in.exceptions(std::ios::badbit);
  std::ostringstream out;
  ServerState state;
  Session session{in, out, state};
  // The version line is answered in full first. The next read then throws inside the loop's try
  // block, so the error is still written before the loop returns 1.
  EXPECT_EQ(runCommandLoop(session), 1);
  EXPECT_EQ(out.str(), "ok\n" +
                           std::string("KORVEL version 0..1..0 (rev.. 1), December 2026 "
                                       "-- server...\n") +
                           "error\nInternal error.\n");
}

TEST(AnswerCurrentException, AnswersByExceptionClass) {
  // The lambdas capture nothing and so convert to the plain function pointer in raise.
  struct Case {
    const char* name;
    void (*raise)();
    std::string answer;
    bool goesOn;
  };
  // Bug is the only class that must yield false. The answer for exhausted memory is a fixed text
  // and does not depend on what the exception says.
  const Case cases[] = {
      {"protocol error", [] { throw ProtocolError("No system received"); },
       "error\nNo system received.\n", true},
      {"input error", [] { throw InputError("$syntax_error at a.b"); },
       "error\n$syntax_error at a..b.\n", true},
      {"exhausted memory", [] { throw std::bad_alloc(); }, "error\n$memory_exhausted\n.\n", true},
      {"internal error", [] { throw Bug("Invalid zone format"); }, "error\nInvalid zone format.\n",
       false},
      // Refusals of what the client sent, whatever class carries them, keep the server serving.
      {"runtime exception", [] { throw RuntimeException("u0 must be > 0"); },
       "error\nu0 must be > 0.\n", true},
      {"system exception",
       [] { throw SystemException("$Clock_guards_are_not_allowed_on_urgent_edges"); },
       "error\n$Clock_guards_are_not_allowed_on_urgent_edges.\n", true},
      {"invalid options", [] { throw InvalidOptionsException("Invalid theta+delta"); },
       "error\nInvalid theta+delta.\n", true},
      {"initial state", [] { throw InitialStateUndefinedException(); },
       "error\nThe initial state is undefined.\n", true},
      {"compile error", [] { throw std::runtime_error("$Initial_value_out_of_range"); },
       "error\n$Initial_value_out_of_range.\n", true},
      {"standard exception", [] { throw std::logic_error("x"); }, "error\nx.\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    try {
      c.raise();
    } catch (const std::exception&) {
      // The call has to stay inside the catch block: it rethrows the current exception to sort it
      // by class, and with none being handled the rethrow would end the program.
      EXPECT_EQ(answerCurrentException(out), c.goesOn);
    }
    // Checked after the try statement, so a case that throws nothing fails too, with an empty
    // answer.
    EXPECT_EQ(out.str(), c.answer);
  }
}

TEST(Version, BannerNamesTheRelease) {
  // The pattern covers the whole banner but leaves numbers and month open, so a new release passes
  // here, while the literal banners in the loop tests must be updated. The dots are single because
  // no text field has been written yet.
  EXPECT_THAT(versionBanner(),
              testing::MatchesRegex(
                  "KORVEL version [0-9.]+ \\(rev\\. [0-9]+\\), [A-Z][a-z]+ [0-9]{4} -- server\\."));
}

}  // namespace
