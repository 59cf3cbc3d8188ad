// The parse-and-check entry points on model text (both syntaxes), XML documents, single
// expressions, and queries typed over a model the entry points loaded.
#include "language/typechecker/entry_points.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "language/parser/query_collector_test_support.h"
#include "language/parser/statement_builder.h"
#include "language/typechecker/type_checker.h"

namespace {

using QELT::expression_t;
using QELT::TimedAutomataSystem;

// The directory comes from a macro that the build has to define as a string.
std::string testdata(const std::string& name) {
  return std::string(KORVEL_TYPECHECKER_TESTDATA) + "/" + name;
}

// A file that cannot be opened gives an empty string and no failure here, so the caller's own
// expectations have to catch it.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Keeps the order of the records but drops their positions, so whole lists can be compared and
// printed in one expectation.
std::vector<std::string> messagesOf(const std::vector<QELT::error_t>& records) {
  std::vector<std::string> messages;
  for (const QELT::error_t& record : records) messages.push_back(record.message);
  return messages;
}

using Messages = std::vector<std::string>;

// Closes the streams the tests open, since parseXTAFile leaves its stream open. A unique_ptr does
// not call its deleter on a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

TEST(ParseXTA, OldSyntaxModelFromAStreamChecksCleanOnlyUnderTheOldSyntax) {
  {
    std::unique_ptr<FILE, FileCloser> stream(std::fopen(testdata("old_syntax.xta").c_str(), "r"));
    ASSERT_NE(stream, nullptr);
    TimedAutomataSystem system;
    EXPECT_TRUE(QELT::parseXTAFile(stream.get(), &system, false));
    EXPECT_EQ(messagesOf(system.getErrors()), Messages{});
    EXPECT_EQ(messagesOf(system.getWarnings()), Messages{});
    ASSERT_EQ(system.getTemplates().size(), 2u);
    // The invariant was checked and rewritten: the analysis keeps its clock bound.
    EXPECT_EQ(system.getTemplates().front().states.front().invariant.toString(), "1 && x < 5");
  }
  // Read as the current syntax, the same text does not parse and no type check runs.
  std::unique_ptr<FILE, FileCloser> stream(std::fopen(testdata("old_syntax.xta").c_str(), "r"));
  // The file is opened a second time because the first parse read its stream to the end. The
  // system is new as well, so the errors below belong to this parse alone.
  ASSERT_NE(stream, nullptr);
  TimedAutomataSystem system;
  EXPECT_FALSE(QELT::parseXTAFile(stream.get(), &system, true));
  EXPECT_FALSE(system.getErrors().empty());
}

// Runs one small model through both stages with a different fault each time. The exact lists
// matter as much as the result: they show which stage spoke and that the other added nothing.
TEST(ParseXTA, ResultCountsErrorsOfBothStagesButNoWarnings) {
  struct Case {
    const char* name;
    const char* text;
    bool result;
    Messages errors;
    Messages warnings;
  };
  const char* const edges = "process P() { state s; init s; trans s -> s { %s }; }\nsystem P;";
  // Puts the declarations before the process and replaces the first %s with the edge's labels, so
  // the declarations must not contain %s themselves. With "int n;" and "guard (n = 1) > 0;" the
  // edge becomes trans s -> s { guard (n = 1) > 0; }.
  auto model = [edges](const std::string& declarations, const std::string& edge) {
    std::string text = declarations + "\n" + edges;
    return text.replace(text.find("%s"), 2, edge);
  };
  // These strings are named variables because the cases below keep only their c_str() pointers;
  // they must live until the loop has finished.
  const std::string clean = model("int n; clock x;", "guard x > 1 && n < 2; assign n++;");
  const std::string typeError = model("int n;", "guard (n = 1) > 0;");
  // Only the statement n + 1 is useless. The call f() on the edge writes n through n++, so it
  // draws no second warning.
  const std::string warningOnly = model("int n; void f() { n++; n + 1; }", "assign f();");
  // The undeclared name stops the model before the checker would see the faulty guard.
  const std::string buildError = model("int n;", "guard (n = 1) > 0; assign m = 1;");
  // The parser stops at the semicolon where an operand is due. The assignment inside the guard
  // would be a type error, but the check is skipped and only the syntax error is listed.
  const std::string syntaxError = model("int n;", "guard (n = 1) > ; ");
  const Case cases[] = {
      {"clean", clean.c_str(), true, {}, {}},
      {"type error", typeError.c_str(), false, {"$Guard_must_be_side-effect_free"}, {}},
      {"warning only", warningOnly.c_str(), true, {}, {"$Expression_does_not_have_any_effect"}},
      {"building error", buildError.c_str(), false, {"$Unknown_identifier: m"}, {}},
      {"syntax error", syntaxError.c_str(), false, {"$syntax_error: $unexpected ';'"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors and warnings pile up in a system, so each case needs its own.
    TimedAutomataSystem system;
    EXPECT_EQ(QELT::parseXTABuffer(c.text, &system, true), c.result);
    EXPECT_EQ(messagesOf(system.getErrors()), c.errors);
    EXPECT_EQ(messagesOf(system.getWarnings()), c.warnings);
  }
}

// What the last of a long chain of functions does is seen at a call of the first: a write makes
// a guard refused, a read of a variable makes a constant's initialiser refused.
TEST(ParseXTA, EffectsReachThroughLongChainsOfCalls) {
  constexpr int kLength = 3000;
  // Three chains start here: w0 writes n, r0 reads n, and c0 touches only its parameter. Every
  // later function just calls its predecessor, so these three bodies alone decide what the ends of
  // the chains do.
  std::string functions =
      "int n;\nint w0() { n = 1; return 0; }\nint r0(int k) { return k + n; }\n";
  functions += "int c0(int k) { return k; }\n";
  // Starts at 1 because the functions numbered 0 are written out above. Each function names only
  // the one before it, so every callee is already declared.
  for (int i = 1; i < kLength; ++i) {
    const std::string me = std::to_string(i), before = std::to_string(i - 1);
    functions += "int w" + me + "() { return w" + before + "(); }\n";
    functions += "int r" + me + "(int k) { return r" + before + "(k); }\n";
    // Each c function calls its predecessor twice. Following every call afresh would double the
    // work at each step, about 2 to the power 2999 visits for the last one, so this chain only
    // finishes if a function's effects are worked out once and reused.
    functions += "int c" + me + "(int k) { return c" + before + "(k) + c" + before + "(k); }\n";
  }
  const std::string last = std::to_string(kLength - 1);
  struct Case {
    std::string declarations;
    std::string edge;
    Messages errors;
  };
  // The same write is refused in a guard and accepted in an assignment. The read of n is refused
  // in a constant's initialiser but is no side effect, so the last case may use it in a guard,
  // with an argument C that the c chain shows to be constant.
  const Case cases[] = {
      {"", "guard w" + last + "() == 0;", {"$Guard_must_be_side-effect_free"}},
      {"", "assign n = w" + last + "();", {}},
      {"const int C = r" + last + "(1);", "", {"$Must_be_computable_at_compile_time"}},
      {"const int C = c" + last + "(0);", "guard r" + last + "(C) == 0;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declarations + " " + c.edge);
    // The extra declarations follow the functions because their initialisers call them.
    const std::string text = functions + c.declarations +
                             "\nprocess P() { state s; init s; trans s -> s { " + c.edge +
                             " }; }\nsystem P;";
    TimedAutomataSystem system;
    QELT::parseXTABuffer(text.c_str(), &system, true);
    EXPECT_EQ(messagesOf(system.getErrors()), c.errors);
  }
}

// Each model is built to raise at most one fact, and all five are compared every time, so a fact
// raised by the wrong construct fails as well.
TEST(ParseXTA, RecordsTheModelWideFactsOfTheWalk) {
  // All facts default to false, so a case names only the one it expects.
  struct Facts {
    bool stopWatch = false;
    bool strictInvariants = false;
    bool strictLowerBound = false;
    bool urgentClockGuard = false;
    bool broadcastClockGuard = false;
  };
  struct Case {
    const char* name;
    const char* text;
    Facts facts;
  };
  // The first model holds the near misses: a non-strict invariant x <= 2, a non-strict guard x >=
  // 1 and an ordinary channel. The others change one such detail, for example x < 2 for the strict
  // invariant. The uncontrollable edge, written -u->, has the strict guard x > 1 and still raises
  // nothing.
  const Case cases[] = {
      {"none",
       "clock x; chan c;\n"
       "process P() { state s { x <= 2 }; init s; trans s -> s { guard x >= 1; sync c!; }; }\n"
       "process Q() { state s; init s; trans s -> s { sync c?; }; }\nsystem P, Q;",
       {}},
      {"stopwatch",
       "clock x;\nprocess P() { state s { x <= 2 && x' == 0 }; init s; }\nsystem P;",
       {.stopWatch = true}},
      {"strict invariant",
       "clock x;\nprocess P() { state s { x < 2 }; init s; }\nsystem P;",
       {.strictInvariants = true}},
      {"strict lower bound on a controllable edge",
       "clock x;\nprocess P() { state s; init s; trans s -> s { guard x > 1; }; }\nsystem P;",
       {.strictLowerBound = true}},
      {"strict lower bound on an uncontrollable edge",
       "clock x;\nprocess P() { state s; init s; trans s -u-> s { guard x > 1; }; }\nsystem P;",
       {}},
      {"clock guard on an urgent edge",
       "clock x; urgent chan u;\n"
       "process P() { state s; init s; trans s -> s { guard x >= 1; sync u!; }; }\n"
       "process Q() { state s; init s; trans s -> s { sync u?; }; }\nsystem P, Q;",
       {.urgentClockGuard = true}},
      {"clock guard on a broadcast receiver",
       "clock x; broadcast chan b;\n"
       "process P() { state s; init s; trans s -> s { sync b!; }; }\n"
       "process Q() { state s; init s; trans s -> s { guard x >= 1; sync b?; }; }\nsystem P, Q;",
       {.broadcastClockGuard = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedAutomataSystem system;
    EXPECT_TRUE(QELT::parseXTABuffer(c.text, &system, true));
    EXPECT_EQ(messagesOf(system.getErrors()), Messages{});
    EXPECT_EQ(system.hasStopWatch(), c.facts.stopWatch);
    EXPECT_EQ(system.hasStrictInvariants(), c.facts.strictInvariants);
    EXPECT_EQ(system.hasStrictLowerBoundOnControllableEdges(), c.facts.strictLowerBound);
    EXPECT_EQ(system.urgentEdgeWithClockGuard, c.facts.urgentClockGuard);
    EXPECT_EQ(system.clockGuardedBroadcastReceiver(), c.facts.broadcastClockGuard);
    // Synchronisations on edges alone never set the style; only IO declarations do.
    EXPECT_EQ(system.syncStyle, QELT::SYNC_STYLE_NONE);
  }
}

// Loads one document by both routes and holds both systems to the same expectations. The result 0
// only says that the document was read, so the error lists are looked at separately.
TEST(ParseXML, BufferAndFileReadTheSameCleanModel) {
  const std::string path = testdata("correct_network.xml");
  TimedAutomataSystem fromFile;
  EXPECT_EQ(QELT::parseXMLFile(path.c_str(), &fromFile, true), 0);
  TimedAutomataSystem fromBuffer;
  // The string from readFile is a temporary that lives until the end of this statement, long
  // enough for the parse but not for any later use of the pointer.
  EXPECT_EQ(QELT::parseXMLBuffer(readFile(path).c_str(), &fromBuffer, true), 0);
  for (TimedAutomataSystem* system : {&fromFile, &fromBuffer}) {
    EXPECT_EQ(messagesOf(system->getErrors()), Messages{});
    EXPECT_EQ(messagesOf(system->getWarnings()), Messages{});
    EXPECT_EQ(system->getTemplates().size(), 3u);
    EXPECT_EQ(system->syncStyle, QELT::SYNC_STYLE_NONE);
  }
}

TEST(ParseXML, OldSyntaxLabelsFollowTheFlag) {
  // The declaration without an equals sign, the commas between conditions and the := assignments
  // are old syntax. The comparison signs are escaped because the labels are XML text.
  const std::string document = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
  <declaration>const MAX 2;
int n;
clock x;</declaration>
  <template>
    <name>P</name>
    <location id="a"><name>s</name><label kind="invariant">x &lt; 4, n &lt;= MAX</label></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/><target ref="a"/>
      <label kind="guard">x &gt; 1, n &lt; MAX</label>
      <label kind="assignment">n := n + 1, x := 0</label>
    </transition>
  </template>
  <system>system P;</system>
</nta>)";
  TimedAutomataSystem oldSyntax;
  EXPECT_EQ(QELT::parseXMLBuffer(document.c_str(), &oldSyntax, false), 0);
  EXPECT_EQ(messagesOf(oldSyntax.getErrors()), Messages{});
  ASSERT_EQ(oldSyntax.getTemplates().size(), 1u);
  const QELT::template_t& p = oldSyntax.getTemplates().front();
  // Checked and rewritten: the comma list became one conjunct after the constant the analysis
  // starts from.
  EXPECT_EQ(p.states.front().invariant.toString(), "1 && (x < 4 && n <= MAX)");
  ASSERT_EQ(p.edges.size(), 1u);
  // The comma became a conjunction here too, but a guard gets no leading constant, unlike the
  // invariant above.
  EXPECT_EQ(p.edges.front().guard.toString(), "x > 1 && n < MAX");
  // A lower bound on a clock joined with an integer test still has the kind INVARIANT, the same
  // kind x >= 3 gets when it is parsed as a single expression.
  EXPECT_EQ(p.edges.front().guard.getType().getKind(), QELT::INVARIANT);
  // The guard x > 1 is the strict bound. The fact is recorded during the check, so it also shows
  // that the check ran.
  EXPECT_TRUE(oldSyntax.hasStrictLowerBoundOnControllableEdges());

  TimedAutomataSystem newSyntax;
  // The result is 0 even though the labels do not parse, because faults of the model go to the
  // error list. The strict bound then stays unrecorded, since a system with errors is not walked.
  EXPECT_EQ(QELT::parseXMLBuffer(document.c_str(), &newSyntax, true), 0);
  EXPECT_FALSE(newSyntax.getErrors().empty());
  EXPECT_FALSE(newSyntax.hasStrictLowerBoundOnControllableEdges());
}

TEST(ParseXML, ReadingThatCannotStartOrBreaksOff) {
  TimedAutomataSystem missing;
  // No record is added when the file cannot be read, so the result is the only sign of the
  // failure.
  EXPECT_EQ(QELT::parseXMLFile(testdata("no_such_document.xml").c_str(), &missing, true), -1);
  EXPECT_EQ(messagesOf(missing.getErrors()), Messages{});

  // A structure fault leaves the entry; what was built before it stays, and no check ran.
  const std::string truncated =
      "<nta><declaration>int n; int m = n;</declaration><template><name>P</name><location "
      "id=\"a\">";
  TimedAutomataSystem broken;
  EXPECT_THROW(QELT::parseXMLBuffer(truncated.c_str(), &broken, true), std::runtime_error);
  std::vector<std::string> names;
  for (const QELT::variable_t& v : broken.getGlobals().variables) names.push_back(v.uid.getName());
  // The names are read from the end, so globals listed ahead of n and m do not matter. The size is
  // asserted first because names.size() - 2 would wrap around on a shorter list.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "n");
  EXPECT_EQ(names.back(), "m");
  EXPECT_EQ(messagesOf(broken.getErrors()), Messages{});
}

// A model the expression and query tests type against.
const char* const kContext =
    "const int N = 2;\n"
    "clock x, y;\n"
    "int[0,5] n;\n"
    "bool b;\n"
    "double d;\n"
    "int a[N];\n"
    "chan c;\n"
    "int inc(int v) { return v + 1; }\n"
    "process P() { state idle, busy; init idle; trans idle -> busy { sync c!; assign n = inc(n); "
    "}; }\n"
    "process Q() { state s; init s; trans s -> s { sync c?; }; }\n"
    "system P, Q;";

// Gives each test its own freshly loaded copy of the model. If loading fails in SetUp, the test
// body does not run.
class EntryOverModel : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QELT::parseXTABuffer(kContext, &system, true)); }
  TimedAutomataSystem system;
};

// All cases share one system, which works only because none of them may leave an error: a single
// record would keep the later expressions from being typed.
TEST_F(EntryOverModel, ExpressionsGetTheirTypeClass) {
  struct Case {
    const char* text;
    bool newSyntax;
    QELT::kind_t kind;
    const char* printed;
  };
  // An assignment takes the type of its left side, so n = inc(2) is a RANGE although inc returns a
  // plain int. For clocks the comparison decides: bounds give INVARIANT, equality GUARD and
  // inequality CONSTRAINT. The printed form may differ from the input: := comes out as = and 2.5
  // with six decimals.
  const Case cases[] = {
      {"n + a[1] * N", true, QELT::INT, "n + a[1] * N"},
      {"b && n < 3", true, QELT::BOOL, "b && n < 3"},
      {"inc(n) == 2", true, QELT::BOOL, "inc(n) == 2"},
      {"x <= 3 && y - x < 2", true, QELT::INVARIANT, "x <= 3 && y - x < 2"},
      {"x >= 3", true, QELT::INVARIANT, "x >= 3"},
      {"x == 3", true, QELT::GUARD, "x == 3"},
      {"x != 3", true, QELT::CONSTRAINT, "x != 3"},
      {"d * 2.5", true, QELT::DOUBLE, "d * 2.500000"},
      {"n = inc(2)", true, QELT::RANGE, "n = inc(2)"},
      {"n := 2", false, QELT::RANGE, "n = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const expression_t e = QELT::parseExpression(c.text, &system, c.newSyntax);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.toString(), c.printed);
    EXPECT_EQ(e.getType().getKind(), c.kind);
    EXPECT_EQ(messagesOf(system.getErrors()), Messages{});
  }
}

// Checks that a fault is reported once and on the smallest node that has it: in x' == 2 + c the
// sum is named, and the comparison around it adds no second record.
TEST_F(EntryOverModel, IllTypedExpressionsRecordOneErrorAtTheInnermostNode) {
  struct Case {
    const char* text;
    const char* message;
    const char* at;  // the text of the node the record names
  };
  const Case cases[] = {
      {"n + c", "$Type_error", "n + c"},
      {"x' == 2 + c", "$Type_error", "2 + c"},
      {"b ? c : n", "$Incompatible_arguments_to_inline_if", "b ? c : n"},
      {"inc(x < 2)", "$Incompatible_argument", "x < 2"},
      {"inc(1, 2)", "$Wrong_number_of_arguments", "inc(1, 2)"},
      {"a[x]", "$Incompatible_type", "x"},
      {"N = 3", "$Left_hand_side_value_expected", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TimedAutomataSystem fresh;
    // Each case leaves an error behind, which would stop the next expression from being checked,
    // so the model is loaded anew every time.
    ASSERT_TRUE(QELT::parseXTABuffer(kContext, &fresh, true));
    const expression_t e = QELT::parseExpression(c.text, &fresh, true);
    ASSERT_FALSE(e.empty());
    ASSERT_EQ(messagesOf(fresh.getErrors()), Messages{c.message});
    const std::string text = c.text;
    // The expected position is computed from the text, with columns counted from 0 and the end
    // exclusive. In inc(x < 2) the node x < 2 is found at 4 and is 5 characters long, so the
    // record must span columns 4 to 9. The search takes the first match, so the node's text must
    // not occur earlier.
    const size_t from = text.find(c.at);
    std::ostringstream expected;
    expected << c.message << " at line 1 column " << from << " to line 1 column "
             << from + std::string(c.at).size();
    std::ostringstream printed;
    printed << fresh.getErrors().front();
    EXPECT_EQ(printed.str(), expected.str());
  }
}

TEST_F(EntryOverModel, SyntaxErrorsAndEarlierErrorsSkipTheCheck) {
  // Nothing was built: the result is empty.
  EXPECT_TRUE(QELT::parseExpression("+", &system, true).empty());
  ASSERT_EQ(system.getErrors().size(), 1u);
  EXPECT_EQ(system.getErrors().front().message, "$syntax_error: $unexpected $end");

  // The system now reports an error: what the text gives is built but neither typed nor checked.
  const expression_t sum = QELT::parseExpression("n + 1", &system, true);
  ASSERT_FALSE(sum.empty());
  EXPECT_TRUE(sum.getType().empty());
  // In a system without errors n + c is a type error, as the test above shows. The count staying
  // at 1 therefore proves that the check was skipped.
  const expression_t faulty = QELT::parseExpression("n + c", &system, true);
  ASSERT_FALSE(faulty.empty());
  EXPECT_EQ(system.getErrors().size(), 1u);

  // Only the current error list holds the check back, so clearing it is enough to have expressions
  // typed again on the same model.
  system.clearErrors();
  EXPECT_EQ(QELT::parseExpression("n + 1", &system, true).getType().getKind(), QELT::INT);
}

// Parsing a query only collects it; typing is a separate step that the test performs itself with a
// checker over the loaded model.
TEST_F(EntryOverModel, QueriesOverTheLoadedModel) {
  struct Case {
    const char* query;
    Messages errors;
  };
  // A property may be an integer, as inc(n) shows, but not a double or a clock sum such as x + 1.
  // Writing to n inside a query is refused, while calling a function that only computes is not.
  const Case cases[] = {
      {"E<> P.busy && x > 2", {}},
      {"A[] n <= 5 && not deadlock", {}},
      {"P.idle --> P.busy", {}},
      {"sup: x, n", {}},
      {"Pr[<=10](<> P.busy)", {}},
      {"E<> (n = 2) > 1", {"$Property_must_be_side-effect_free"}},
      {"E<> inc(n)", {}},
      // A conjunction under a box that holds a path quantifier is nesting like any other.
      {"A[] (b && A<> P.busy)", {"$Nesting_of_path_quantifiers_is_not_allowed"}},
      {"E<> x + 1", {"$Type_error"}},
      {"E<> d", {"$Type_error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    TimedAutomataSystem fresh;
    ASSERT_TRUE(QELT::parseXTABuffer(kContext, &fresh, true));
    QueryCollector collector(&fresh);
    ASSERT_EQ(QELT::parsePropertyBuffer(c.query, &collector), 0);
    ASSERT_EQ(collector.properties.size(), 1u);
    // The list must be empty before the checker starts, so that whatever is found afterwards comes
    // from the checking and not from the parsing.
    ASSERT_EQ(messagesOf(fresh.getErrors()), Messages{});
    QELT::TypeChecker checker(&fresh);
    checker.checkProperty(collector.properties.front());
    EXPECT_EQ(messagesOf(fresh.getErrors()), c.errors);
  }
}

}  // namespace
