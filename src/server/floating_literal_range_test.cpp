// A floating literal past the range of a double is the infinity the decimal conversion gives it, a
// minus in front giving the negative one, and one below the range is 0: every check meets such a
// literal as it meets the same value computed in the model, x >= 1e400 as x >= 1e300 * 1e300. Each
// model is served the same commands twice, on fresh servers drawing the same random numbers, once
// with the literal and once with the computation, and the answers must agree; what an infinite
// bound or value must give is checked on its own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/random_generator.h"
#include "server/simulation_test_support.h"
#include "smc/checker_factories.h"

namespace {

using server_test::Forms;
using server_test::serve;
using server_test::stateText;
using server_test::stepModel;
using server_test::stepRequest;
using server_test::transitionLines;

// Every '@' of the text replaced by the value.
std::string with(std::string text, const std::string& value) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, value);
    at += value.size();
  }
  return text;
}

struct Command {
  std::string line;
  std::string payload;
};

Command query(const std::string& text) { return {"modelCheck", text + "\n.\n"}; }

// P's step from C to A, whose answer lists the transitions from A at every clock 0.
Command stepToA(size_t clocks) {
  return {"concreteGetSuccessor", stepRequest(stateText(2, {}, std::vector<double>(clocks), 0), 0)};
}

// The answers to loading the model and then to each command, on a fresh server.
std::vector<std::string> session(const std::string& model, const std::vector<Command>& commands) {
  installSmcCheckers();
  setRandomSeed(7);
  ServerState state;
  std::vector<std::string> answers{serve(state, "newXMLSystem3", model + "\n.\n")};
  for (const Command& command : commands) {
    answers.push_back(serve(state, command.line, command.payload));
  }
  return answers;
}

struct Context {
  const char* name;
  Forms forms;  // '@' stands for the value in each text
  std::vector<Command> commands;
};

std::string modelWith(const Forms& forms, const std::string& value) {
  return stepModel({with(forms.declarations, value).c_str(), with(forms.guard, value).c_str(),
                    with(forms.update, value).c_str(), with(forms.invariant, value).c_str(),
                    forms.templates, with(forms.sourceInvariant, value)});
}

std::vector<std::string> answersWith(const Context& context, const std::string& value) {
  std::vector<Command> commands;
  for (const Command& command : context.commands) {
    commands.push_back({command.line, with(command.payload, value)});
  }
  return session(modelWith(context.forms, value), commands);
}

const std::vector<Context>& contexts() {
  static const std::vector<Context> all = {
      {"a lower guard",
       {"clock x;", "x >= @", "", "", "", "x <= 2"},
       {query("E<> P.B"),
        {"getInitialState", ""},
        {"concreteGetInitial", ""},
        stepToA(1),
        query("simulate 1 [<=3] {x}"),
        query("Pr[<=3](<> P.B)")}},
      {"an upper guard",
       {"clock x; clock y;", "x - y < @", "", "", "", "x <= 2"},
       {query("E<> P.B"), stepToA(2), query("Pr[<=3](<> P.B)")}},
      {"an invariant",
       {"clock x;", "x >= 1", "", "", "", "x <= @"},
       {query("E<> P.B"), {"concreteGetInitial", ""}, stepToA(1), query("Pr[<=3](<> P.B)")}},
      {"an invariant of the target",
       {"clock x;", "x >= 1", "", "x <= @", "", "x <= 1"},
       {query("E<> P.B"), query("simulate 1 [<=3] {x}")}},
      {"an initialiser",
       {"clock x; double d = @;", "x >= 1", "", "", "", "x <= 1"},
       {query("E<> d > 0"),
        {"concreteGetInitial", ""},
        query("simulate 1 [<=2] {d}"),
        query("Pr[<=2](<> d > 1e308)")}},
      {"a constant",
       {"clock x; const double c = @;", "x >= c", "", "", "", "x <= 2"},
       {stepToA(1), query("Pr[<=3](<> P.B)")}},
      {"an update",
       {"clock x; double d;", "x >= 1", "d = @", "", "", "x <= 1"},
       {query("simulate 1 [<=2] {d}"), query("Pr[<=2](<> d < 0)")}},
      {"a query",
       {"clock x; double d = 1.5;", "x >= 1", "", "", "", "x <= 2"},
       {query("E<> x >= @"), query("A[] x < @"), query("Pr[<=3](<> x >= @)"),
        query("Pr[<=3]([] d < @)"), query("Pr[<=@](<> P.B)")}},
  };
  return all;
}

TEST(FloatingLiteralRange, ALiteralPastEitherEndAnswersAsTheValueComputedInTheModel) {
  struct Spelling {
    const char* literal;
    const char* computed;
  };
  const Spelling spellings[] = {
      {"1.8e308", "(1e300 * 1e300)"},
      {"1e309", "(1e300 * 1e300)"},
      {"1e400", "(1e300 * 1e300)"},
      {"1e99999999999", "(1e300 * 1e300)"},
      {"-1.8e308", "-(1e300 * 1e300)"},
      {"-1e400", "-(1e300 * 1e300)"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
  };
  for (const Context& context : contexts()) {
    for (const Spelling& spelling : spellings) {
      SCOPED_TRACE(std::string(context.name) + " with " + spelling.literal);
      EXPECT_EQ(answersWith(context, spelling.literal), answersWith(context, spelling.computed));
    }
  }
}

const Context& context(const std::string& name) {
  for (const Context& c : contexts()) {
    if (name == c.name) return c;
  }
  throw std::logic_error("no context " + name);
}

TEST(FloatingLiteralRange, InfiniteBoundsAndValuesAnswerAsInfinity) {
  const std::string refused = "error\n$Property_cannot_be_checked_on_this_system.\n";
  // A guard x >= inf never holds: nothing is listed, and the symbolic search is refused as for
  // any bound no zone holds; x >= -inf holds from 0 on.
  const std::vector<std::string> above = answersWith(context("a lower guard"), "1e400");
  EXPECT_EQ(above[1], refused);
  EXPECT_EQ(transitionLines(above[4]), "");
  const std::vector<std::string> below = answersWith(context("a lower guard"), "-1e400");
  EXPECT_EQ(transitionLines(below[4]),
            "0 0.000000 0 2.000000 0 0.000000 0 2.000000 0 0 1 0 1 ; \n.\n ");
  // An invariant x <= inf never binds: the delay is unbounded where the bound 1e300 would stop it.
  const std::vector<std::string> invariant = answersWith(context("an invariant"), "1e400");
  EXPECT_TRUE(invariant[2].ends_with(" 0.000000 1 inf 1 \n.\n")) << invariant[2];
  // A variable holding inf is an overflow where a simulation observes it.
  const std::vector<std::string> initialised = answersWith(context("an initialiser"), "1e400");
  EXPECT_NE(initialised[3].find("M Overflow on observed variable"), std::string::npos)
      << initialised[3];
  // A time bound must be a finite number: an infinite one is refused as a computed one is.
  const std::vector<std::string> bounded = answersWith(context("a query"), "1e400");
  EXPECT_EQ(bounded[5], "error\n$Invalid_bound_value.\n");
  // The probability a hypothesis names is a literal alone: an infinite one is no probability.
  const std::vector<std::string> hypothesis =
      session(modelWith(context("a query").forms, ""), {query("Pr[<=3](<> P.B) >= 1e400")});
  EXPECT_EQ(hypothesis[1], "error\nInvalid theta+delta = inf.\n");
}

}  // namespace
