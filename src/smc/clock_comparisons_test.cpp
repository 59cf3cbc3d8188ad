// Comparisons of two clock terms (x != y, x != y + 1, x == y + 1 and their mirror images, over
// global clocks, a process's clock, array elements, a conditional and a dynamic instance's clock)
// answer as the same comparison written as a difference (x - y != 0) does: symbolic and
// statistical queries alike, and where the difference form is refused (a guard, an invariant, a
// bool function, arithmetic, an expected value) they are refused with the same message. Both
// kinds of checker run here, since this library installs the statistical ones.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

#include "smc/statistical_test_support.h"

namespace {

using smc_test::QueryJob;
using smc_test::StatisticalSession;

// No clock is reset until P leaves `before` at time 1 and resets its own clock y and a[1]: from
// then on x - P.y and a[0] - a[1] are 1, while x, y, z and a[0] stay equal throughout.
const char* const kShifted = R"(
clock x, y, z;
clock a[2];
bool c = true;
process P() { clock y; state before { x <= 1 }, after; init before;
  trans before -> after { guard x >= 1; assign y = 0, a[1] = 0; }; }
system P;
)";

// A child is spawned at time 1: from then on x - c.y is 1.
const char* const kSpawned = R"(
clock x;
dynamic Child(const int[0,1] id);
process Child(const int[0,1] id) { clock y; state A; init A; }
process Parent() { state start { x <= 1 }, done; init start;
  trans start -> done { guard x >= 1; assign spawn Child(0); }; }
system Parent;
)";

// A query's answer: its refusal, "T" or "F" for a symbolic verdict, or the estimated probability.
std::string answer(StatisticalSession& session, const std::string& query) {
  ObjectRef<PropertyBuilder> builder = session.checker->createPropertyBuilder();
  builder->parse(query.c_str());
  const bool refused = session.parsed.hasErrors();
  const std::string message = refused ? session.parsed.getErrors().front().message : "";
  session.parsed.clearErrors();
  if (refused) return message;
  if (builder->getProperties().size() != 1) return "not one query";
  ObjectRef<QueryJob> job(new QueryJob(*builder->getProperties().front()));
  try {
    session.checker->run(*job);
  } catch (const std::exception& e) {
    return e.what();
  }
  const PropertyKind kind = job->kind;
  if (kind == PropertyKind::kReach || kind == PropertyKind::kAlways) {
    return job->status == JobStatus::kSatisfied ? "T" : "F";
  }
  // The models are deterministic: every run agrees.
  if (job->probability == 0) return "p=0";
  if (job->probability == 1) return "p=1";
  return "p=" + std::to_string(job->probability);
}

struct QueryCase {
  const char* query;
  const char* differenceForm;  // empty where the operands are no two single clock terms
  const char* expected;
};

void expectAnswers(const char* model, const std::vector<QueryCase>& cases) {
  StatisticalSession session(model);
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string got = answer(session, c.query);
    EXPECT_EQ(got, c.expected);
    if (*c.differenceForm != '\0') {
      EXPECT_EQ(answer(session, c.differenceForm), got) << c.differenceForm;
    }
  }
}

TEST(ClockComparisons, QueriesAnswerAsTheirDifferenceForms) {
  expectAnswers(
      kShifted,
      {
          {"E<> P.before && x != y", "E<> P.before && x - y != 0", "F"},
          {"E<> P.after && x != y", "E<> P.after && x - y != 0", "F"},
          {"E<> P.before && x != P.y", "E<> P.before && x - P.y != 0", "F"},
          {"E<> P.after && x != P.y", "E<> P.after && x - P.y != 0", "T"},
          {"E<> P.after && P.y != x", "E<> P.after && P.y - x != 0", "T"},
          {"E<> P.after && x != P.y + 1", "E<> P.after && x - P.y != 1", "F"},
          {"E<> P.after && P.y + 1 != x", "E<> P.after && P.y - x != -1", "F"},
          {"E<> P.before && x - 1 != P.y", "E<> P.before && x - P.y != 1", "T"},
          {"E<> P.after && x == P.y + 1", "E<> P.after && x - P.y == 1", "T"},
          {"E<> P.before && 1 + P.y == x", "E<> P.before && P.y - x == -1", "F"},
          {"E<> P.after && a[0] != a[1]", "E<> P.after && a[0] - a[1] != 0", "T"},
          {"E<> P.before && a[0] != a[1]", "E<> P.before && a[0] - a[1] != 0", "F"},
          {"E<> (c ? x : y) != z", "E<> (c ? x : y) - z != 0", "F"},
          {"E<> P.after && z != (c ? a[1] : y)", "E<> P.after && z - (c ? a[1] : y) != 0", "T"},
          {"E<> P.after && !(x != P.y + 1)", "E<> P.after && !(x - P.y != 1)", "T"},
          {"A[] x != P.y + 1", "A[] x - P.y != 1", "F"},
          {"A[] P.before || x == P.y + 1", "A[] P.before || x - P.y == 1", "T"},
          {"Pr[<=3](<> x != y)", "Pr[<=3](<> x - y != 0)", "p=0"},
          {"Pr[<=3](<> x != P.y)", "Pr[<=3](<> x - P.y != 0)", "p=1"},
          {"Pr[<=3](<> P.after && P.y + 1 != x)", "Pr[<=3](<> P.after && P.y - x != -1)", "p=0"},
          {"Pr[<=3](<> a[0] != a[1])", "Pr[<=3](<> a[0] - a[1] != 0)", "p=1"},
          {"Pr[<=3]([] x == y)", "Pr[<=3]([] x - y == 0)", "p=1"},
          {"Pr[<=3]([] !(x != z))", "Pr[<=3]([] !(x - z != 0))", "p=1"},
          {"Pr(<>[0;3] (x != y))", "Pr(<>[0;3] (x - y != 0))", "p=0"},
          {"Pr(<>[0;3] (x != P.y))", "Pr(<>[0;3] (x - P.y != 0))", "p=1"},
          {"E[<=2; 10](max: x != y)", "E[<=2; 10](max: x - y != 0)", "$Integer_expected"},
          // Two differences, or a difference and a clock, are compared by value.
          {"Pr[<=3](<> x - P.y != z - a[1])", "", "p=0"},
          {"Pr[<=3](<> x - P.y == z - a[1])", "", "p=1"},
          {"Pr[<=3](<> P.after && x - P.y == z)", "", "p=1"},
          {"Pr[<=3](<> P.after && z == x - P.y)", "", "p=1"},
          {"Pr[<=3](<> P.after && x - P.y != z)", "", "p=1"},
          {"E<> x - P.y != z - a[1]", "", "$Property_cannot_be_checked_on_this_system"},
          {"E<> x - P.y == z", "", "$Property_cannot_be_checked_on_this_system"},
          // A clock compared with a value that is not an int is compared by value too.
          {"Pr[<=3](<> x != 1.5)", "", "p=1"},
          {"E<> x != 1.5", "", "$Property_cannot_be_checked_on_this_system"},
          {"E<> a == a", "", "$Type_error"},
      });
}

TEST(ClockComparisons, QueriesOverADynamicInstanceAnswerAsTheirDifferenceForms) {
  expectAnswers(kSpawned, {
                              {"Pr[<=3](<> exists (c : Child) (c.y != x))",
                               "Pr[<=3](<> exists (c : Child) (c.y - x != 0))", "p=1"},
                              {"Pr[<=3](<> exists (c : Child) (x != c.y + 1))",
                               "Pr[<=3](<> exists (c : Child) (x - c.y != 1))", "p=0"},
                              {"Pr[<=3](<> exists (c : Child) (x == c.y + 1))",
                               "Pr[<=3](<> exists (c : Child) (x - c.y == 1))", "p=1"},
                              {"Pr[<=3](<> exists (c : Child) (!(c.y + 1 != x)))",
                               "Pr[<=3](<> exists (c : Child) (!(c.y - x != -1)))", "p=1"},
                              {"Pr[<=3](<> exists (c : Child) (c.y - x != x))", "", "p=1"},
                          });
}

// The errors of a model, without their positions.
std::vector<std::string> errorsOf(const std::string& text) {
  QELT::TimedAutomataSystem parsed;
  QELT::parseXTABuffer(text.c_str(), &parsed, true);
  std::vector<std::string> messages;
  for (const QELT::error_t& error : parsed.getErrors()) messages.push_back(error.message);
  return messages;
}

// `pattern` with its "@" replaced by `form`.
std::string placed(const std::string& pattern, const std::string& form) {
  const std::string::size_type at = pattern.find('@');
  return pattern.substr(0, at) + form + pattern.substr(at + 1);
}

TEST(ClockComparisons, ModelsAreRefusedAsWithTheDifferenceForms) {
  const std::string declarations = "clock x, y, z;\nclock a[2], b[2];\nbool c = true;\n";
  const std::string process = "process P() { state s; init s; }\nsystem P;\n";
  struct Place {
    const char* name;
    std::string pattern;
    std::vector<std::string> errors;
  };
  const Place places[] = {
      {"guard",
       "process G() { state s, t; init s; trans s -> t { guard @; }; }\nsystem G;\n",
       {"$Expression_of_type (constraint) $cannot_be_used_as_a_guard"}},
      {"invariant",
       "process G() { state s { @ }; init s; }\nsystem G;\n",
       {"$Expression_of_type (constraint) $cannot_be_used_as_an_invariant"}},
      {"bool function", "bool differ() { return @; }\n" + process, {"$Incompatible_argument"}},
      {"arithmetic",
       "int plus() { return (@) + 1; }\n" + process,
       {"$Type_error", "$Incompatible_argument"}},
      {"conditional",
       "int pick() { return (@) ? 1 : 0; }\n" + process,
       {"$First_argument_of_inline_if_must_be_an_integer"}},
  };
  struct Form {
    const char* form;
    const char* differenceForm;
  };
  const Form forms[] = {
      {"x != y", "x - y != 0"},
      {"y != x", "y - x != 0"},
      {"x != y + 1", "x - y != 1"},
      {"y + 1 != x", "y - x != -1"},
      {"a[0] != a[1]", "a[0] - a[1] != 0"},
      {"(c ? x : y) != z", "(c ? x : y) - z != 0"},
      {"!(x != y)", "!(x - y != 0)"},
  };
  for (const Place& place : places) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(place.name) + ": " + form.form);
      const std::vector<std::string> errors =
          errorsOf(declarations + placed(place.pattern, form.form));
      EXPECT_EQ(errors, errorsOf(declarations + placed(place.pattern, form.differenceForm)));
      EXPECT_EQ(errors, place.errors);
    }
  }
  // Arrays of clocks would be compared by the clocks' numbers.
  for (const char* form : {"a == b", "a != b", "a[0] == b[1] && a != b"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(errorsOf(declarations + placed("bool same() { return @; }\n" + process, form)),
              (std::vector<std::string>{"$Type_error", "$Incompatible_argument"}));
  }
}

}  // namespace
