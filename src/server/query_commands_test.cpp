#include "server/query_commands.h"

#include "checker/result_message.h"
#include "language/kinds.h"
#include "language/symbols.h"
#include "language/type.h"
#include "model/exceptions.h"
#include "model/trivial_expressions.h"
#include "server/command_loop.h"
#include "server/model_loading.h"
#include "smc/checker_factories.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// x must reach 1 before P may leave a, and P must leave a by x = 2; b is final.
const std::string kModel = R"(<nta>
  <declaration>clock x; int[0,3] n;</declaration>
  <template><name>P</name>
    <location id="a"><name>a</name><label kind="invariant">x &lt;= 2</label></location>
    <location id="b"><name>b</name></location>
    <init ref="a"/>
    <transition><source ref="a"/><target ref="b"/>
      <label kind="guard">x &gt;= 1</label><label kind="assignment">n = n + 1</label></transition>
  </template>
  <system>system P;</system>
</nta>
.
)";

ObjectRef<Job> makeJob(PropertyKind kind, JobStatus status, std::ostream& out) {
  ObjectRef<Job> job(new Job({1, 0, kind}, QELT::expression_t::createConstant(1), out));
  job->status = status;
  return job;
}

TEST(ResultBlock, StatusLetters) {
  struct Case {
    JobStatus status;
    const char* letter;
  };
  const Case cases[] = {
      {JobStatus::kSatisfied, "T"},      {JobStatus::kNotSatisfied, "F"},
      {JobStatus::kMaybeSatisfied, "M"}, {JobStatus::kMaybeNotSatisfied, "N"},
      {JobStatus::kFailed, "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    std::ostringstream out;
    writeResultBlock(out, *makeJob(PropertyKind::kReach, c.status, out), "");
    EXPECT_EQ(out.str(), "ok\n" + std::string(c.letter) + "\n.\n-1 0 \n");
  }
}

TEST(ResultBlock, StatusThatIsNotFinalIsAnInternalError) {
  for (JobStatus status : {JobStatus::kNew, JobStatus::kRunning, static_cast<JobStatus>(7)}) {
    std::ostringstream out;
    EXPECT_THROW(writeResultBlock(out, *makeJob(PropertyKind::kReach, status, out), ""), Bug);
  }
}

TEST(ResultBlock, MessageIsOneLineOfTheTextField) {
  std::ostringstream out;
  writeResultBlock(out, *makeJob(PropertyKind::kAlways, JobStatus::kFailed, out),
                   "see P.x. Then\nagain.");
  EXPECT_EQ(out.str(), "ok\nE\nM see P..x.. Then\nagain..\\\n.\n-1 0 \n");
}

// The trajectory plot is written into the field after the lines built before it, its dots doubled
// like theirs, and the field is closed after it.
TEST(ResultBlock, ASimulationPlotEndsTheTextField) {
  std::ostringstream out;
  ObjectRef<Job> job = makeJob(PropertyKind::kSimulateReach, JobStatus::kSatisfied, out);
  job->boundKind = 1;
  SimulationTrajectories& record = job->trajectories;
  record.hasPredicate = true;
  record.keptRuns = 2;
  record.totalRuns = 2;
  record.addSeries(ObjectRef<Expression>(new Constant(0)), false, "P.x");
  record.trajectoriesPerSeries = 2;
  record.series[0].trajectoryOf(1).points = {{0.5, 1}, {2, 1.25}};
  writeResultBlock(out, *job, "Tried 2 runs.");
  EXPECT_EQ(out.str(),
            "ok\nT\nM Tried 2 runs..\\\nR [0..158114,1]\\\n"
            "P 'Simulations (2)' 'time' 'value'\\\nD 'P..x' l 0xff0000 0 \\\n"
            "D '' l 0xff0000 2 0..5 1 2 1..25 \\\n.\n-1 0 \n");
}

// A sup or inf query "sup{n > 0}: x, n" over a clock x and an integer n.
struct SupQuery {
  QELT::frame_t frame = QELT::frame_t::createFrame();
  QELT::expression_t x = identifier("x", QELT::CLOCK);
  QELT::expression_t n = identifier("n", QELT::INT);
  std::ostringstream out;

  QELT::expression_t identifier(const char* name, QELT::kind_t kind) {
    const QELT::type_t type = QELT::type_t::createPrimitive(kind);
    QELT::expression_t e = QELT::expression_t::createIdentifier(frame.addSymbol(name, type));
    e.setType(type);
    return e;
  }

  // The whole answer for a satisfied query with this feedback.
  std::string answer(PropertyKind kind, const SupFeedbackEntry (&feedback)[2]) {
    ObjectRef<Job> job = makeJob(kind, JobStatus::kSatisfied, out);
    job->addExpression(
        QELT::expression_t::createBinary(QELT::GT, n, QELT::expression_t::createConstant(0)),
        ObjectRef<Expression>(new Constant(1)));
    job->addExpression(x, ObjectRef<Expression>(new Constant(1)));
    job->addExpression(n, ObjectRef<Expression>(new Constant(1)));
    std::string message;
    addResultMessage(message, *job, feedback, StatisticalParameters());
    out.str("");
    writeResultBlock(out, *job, message);
    return out.str();
  }
};

TEST(ResultBlock, SupAndInfLines) {
  SupQuery q;
  const SupFeedbackEntry reached[] = {{11, 0, true}, {3, 0, true}};
  EXPECT_EQ(q.answer(PropertyKind::kSup, reached),
            "ok\nT\nM sup{n > 0}:\nx <= 5\nn <= 3\n\\\n.\n-1 0 \n");
  const SupFeedbackEntry lower[] = {{0, 4, true}, {3, 1, true}};
  EXPECT_EQ(q.answer(PropertyKind::kInf, lower),
            "ok\nT\nM inf{n > 0}:\nx > 2\nn >= 1\n\\\n.\n-1 0 \n");
  // The condition never held: neither entry was set by a reached state.
  const SupFeedbackEntry untouched[] = {{1, 2147483646, false}, {0, 3, false}};
  EXPECT_EQ(q.answer(PropertyKind::kSup, untouched),
            "ok\nT\nM sup{n > 0}:\nx ???\nn ???\n\\\n.\n-1 0 \n");
  EXPECT_EQ(q.answer(PropertyKind::kInf, untouched),
            "ok\nT\nM inf{n > 0}:\nx ???\nn ???\n\\\n.\n-1 0 \n");
}

// Serves `input` through the command loop on `state`; the model, when given, is loaded first and
// its answer left out of the result.
std::string serve(ServerState& state, const std::string& input, bool loadModel = true,
                  const std::string& model = kModel) {
  std::ostringstream out;
  if (loadModel) {
    std::istringstream document(model);
    Session loading{document, out, state};
    newXMLSystem3(loading);
    EXPECT_EQ(out.str().rfind("ok\n", 0), 0u) << out.str();
    out.str("");
  }
  std::istringstream in(input);
  Session session{in, out, state};
  EXPECT_EQ(runCommandLoop(session), 0);
  return out.str();
}

TEST(ModelCheck, SatisfiedReachabilityWithoutTrace) {
  ServerState state;
  EXPECT_EQ(serve(state, "modelCheck\nE<> P.b\n.\nmodelCheck\r\n"),
            "ok\nT\n.\n-1 0 \n"
            "error\nmodelCheck\r: Unknown command.\n");
}

TEST(ModelCheck, RefusedQueriesLeaveTheServerReady) {
  struct Case {
    const char* name;
    const char* query;
    const char* answer;
  };
  const Case cases[] = {
      {"unknown name", "E<> P.c\n", "error\nP $has_no_member_named c.\n"},
      {"syntax error", "E<> (P.a\n", "error\n$syntax_error: $unexpected '\\n'.\n"},
      {"two properties", "E<> P.a\nE<> P.b\n", "error\n$Can_only_handle_one_property_at_a_time.\n"},
      {"no property", "\n", "error\n$Can_only_handle_one_property_at_a_time.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    const std::string output =
        serve(state, std::string("modelCheck\n") + c.query + ".\nmodelCheck\nE<> P.b\n.\n");
    EXPECT_EQ(output, std::string(c.answer) + "ok\nT\n.\n-1 0 \n");
    EXPECT_TRUE(state.parsedModel->getErrors().empty());
    EXPECT_TRUE(state.parsedModel->getWarnings().empty());
  }
}

TEST(ModelCheck, InputEndingInsideTheQuery) {
  ServerState state;
  EXPECT_EQ(serve(state, "modelCheck\nE<> P.b\n"),
            "error\nProtocol violation when receiving property.\n");
}

TEST(ModelCheck, WithoutAModel) {
  ServerState state;
  EXPECT_EQ(serve(state, "modelCheck\nE<> P.b\n.\n", false),
            "error\nNo system received.\nerror\nE<> P..b: Unknown command.\n"
            "error\n..: Unknown command.\n");
}

TEST(ModelCheck, ProgressReportsComeBeforeTheAnswer) {
  ServerState state;
  state.options.progress = true;
  const std::string output = serve(state, "modelCheck\nE<> P.b\n.\n");
  const std::size_t answer = output.find("ok\n");
  ASSERT_NE(answer, std::string::npos) << output;
  EXPECT_EQ(output.substr(answer), "ok\nT\n.\n-1 0 \n");
  // One report before the run, one after it, and any the search itself wrote.
  EXPECT_THAT(output.substr(0, answer),
              testing::MatchesRegex("(progress\n0( [0-9]+){9} \\.\n){2,}"));
}

// P must leave a by x = 2; Q must leave c by y = 1, and in d keeps y at most 1 above x.
const std::string kTwoInvariants = R"(<nta>
  <declaration>clock x, y; int[0,3] n;</declaration>
  <template><name>P</name>
    <location id="a"><name>a</name><label kind="invariant">x &lt;= 2</label></location>
    <location id="b"><name>b</name></location>
    <init ref="a"/>
    <transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label></transition>
  </template>
  <template><name>Q</name>
    <location id="c"><name>c</name><label kind="invariant">y &lt;= 1</label></location>
    <location id="d"><name>d</name><label kind="invariant">y - x &lt;= 1</label></location>
    <init ref="c"/>
    <transition><source ref="c"/><target ref="d"/><label kind="guard">y &gt;= 1</label></transition>
  </template>
  <system>system P, Q;</system>
</nta>
.
)";

// A simulation starts at one clock valuation of the client's zone; where that valuation breaks an
// invariant no run can start, and the request is refused with the server serving on. A symbolic
// query from the same state is answered (from none of its points is b reached).
TEST(ModelCheckFromState, AStartBeyondTheInvariantsIsRefusedAndServingGoesOn) {
  installSmcCheckers();
  struct Case {
    const char* name;
    const char* state;  // locations, zone and values as the client writes them
    bool refused;
  };
  const Case cases[] = {
      {"x >= 3 beyond x <= 2", "0 0 \n.\n0 1 -6\n.\n.\n0 \n.\n", true},
      {"x > 2 beyond x <= 2", "0 0 \n.\n0 1 -3\n.\n.\n0 \n.\n", true},
      {"y >= 2 beyond y <= 1", "0 0 \n.\n0 2 -4\n.\n.\n0 \n.\n", true},
      {"y >= 4 within P's invariant and Q's, not both", "0 1 \n.\n0 2 -8\n.\n.\n0 \n.\n", true},
      {"x >= 2 on the boundary", "0 0 \n.\n0 1 -4\n.\n.\n0 \n.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerState state;
    const std::string symbolic = "modelCheckFromState\n" + std::string(c.state) + "E<> P.b\n.\n";
    const std::string simulation =
        "modelCheckFromState\n" + std::string(c.state) + "simulate 1 [<=1] {x}\n.\n";
    const std::string output =
        serve(state, symbolic + simulation + "modelCheck\nE<> P.b\n.\n", true, kTwoInvariants);
    const std::string symbolicAnswer = c.refused ? "ok\nF\n.\n-1 0 \n" : "ok\nT\n.\n-1 0 \n";
    const std::string lastAnswer = "ok\nT\n.\n-1 0 \n";
    if (c.refused) {
      EXPECT_EQ(output, symbolicAnswer + "error\nState does not satisfy invariant.\n" + lastAnswer);
    } else {
      EXPECT_THAT(output, testing::StartsWith(symbolicAnswer + "ok\nT\nP 'Simulations (1)'"));
      EXPECT_THAT(output, testing::EndsWith(lastAnswer));
    }
  }
}

}  // namespace
