// The composition as the model checker runs it: the view over a real compilation, and scenario
// queries answered through ModelChecker::run.
#include "scenario/query_composition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "checker/model_checker.h"
#include "checker/scenario_step.h"
#include "model/channel_table.h"
#include "model/exceptions.h"
#include "scenario/scenario_test_support.h"

namespace scenario_test {
namespace {

using Process = scenario::CompilationView::Process;

std::string describe(const std::vector<Process>& list) {
  std::string text;
  for (const Process& p : list) {
    text += p.name + ":" + p.templateName;
    for (const auto& [parameter, value] : p.bindings) text += " " + parameter + "=" + value;
    text += "; ";
  }
  return text;
}

QELT::expression_t global(QELT::TimedAutomataSystem& system, const std::string& name) {
  QELT::symbol_t symbol;
  EXPECT_TRUE(system.getGlobalFrame().resolve(name, symbol)) << name;
  return QELT::expression_t::createIdentifier(symbol);
}

// A compilation of the parsed model, as a model checker's preparation makes one.
struct Compilation {
  explicit Compilation(QELT::TimedAutomataSystem& parsed) : compiler(new Compiler(&parsed)) {
    system = compiler->compile();
  }
  ~Compilation() {
    system.reset();
    compiler.reset();
    clearChannels();
  }
  ObjectRef<Compiler> compiler;
  ObjectRef<System> system;
};

TEST(CompilerView, ReadsTheCompiledProcessesConstantsAndRanges) {
  auto model = loadModel(
      readDocument("process_set.xml", {{"GLOBALS", "const int K = 2 * 3 + 1;\nint[-2,5] r;"}}));
  Compilation compiled(*model->system);
  scenario::CompilerView view(*compiled.compiler, *compiled.system);
  const std::vector<Process> expected = {{"Worker(0)", "Worker", {{"id", "0"}}},
                                         {"Worker(1)", "Worker", {{"id", "1"}}},
                                         {"Worker(2)", "Worker", {{"id", "2"}}},
                                         {"Hub", "Hub", {}}};
  EXPECT_EQ(describe(view.processes()), describe(expected));
  EXPECT_EQ(view.evaluate(global(*model->system, "K")), 7);
  EXPECT_EQ(view.getRange(global(*model->system, "r")), std::make_pair(-2, 5));
}

// Without process sets the compiled processes are those of the system line, with the argument
// values the parsed model binds: the view agrees with one computed from the parsed model alone.
TEST(CompilerView, AgreesWithTheParsedProcessesWithoutProcessSets) {
  for (const char* file : {"chart_parameter.xml", "four.xml", "shared.xml"}) {
    SCOPED_TRACE(file);
    auto model = loadModel(readDocument(file, {{"GLOBALS", ""}}));
    Compilation compiled(*model->system);
    scenario::CompilerView view(*compiled.compiler, *compiled.system);
    EXPECT_EQ(describe(view.processes()), describe(model->view->processes()));
  }
}

// ------------------------------------------------------------------------------------------------
// Scenario queries through the model checker.

class QueryJob : public AbstractJob {
 public:
  explicit QueryJob(const Property& property)
      : AbstractJob({property.line, property.number, property.kind}, property.formula) {}
  void resetLoadStatistic() override {}
  void tick() override {}
  void fail(const std::string& message) override { throw std::runtime_error(message); }
};

std::string e2eModel(const std::string& file) {
  std::ifstream in(std::string(KORVEL_SCENARIO_E2E_MODELS) + "/" + file);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A model checker over its own reading of one document, as the server runs a scenario query.
struct ScenarioRun {
  ScenarioRun(const std::string& document, const VerifierOptions& options)
      : model(loadModel(document)), checker(new ModelChecker(model->system.get(), options)) {}

  ObjectRef<QueryJob> job(const std::string& query) {
    ObjectRef<PropertyBuilder> builder = checker->createPropertyBuilder();
    builder->parse(query.c_str());
    EXPECT_FALSE(model->system->hasErrors()) << messagesOf(model->system->getErrors());
    EXPECT_EQ(builder->getProperties().size(), 1u);
    return ObjectRef<QueryJob>(new QueryJob(*builder->getProperties().front()));
  }

  std::unique_ptr<Model> model;
  ObjectRef<ModelChecker> checker;
};

class ScenarioQuery : public testing::Test {
 protected:
  void SetUp() override { scenario::installScenarioComposition(); }
  void TearDown() override { setScenarioComposition({}); }
};

// A chart every run follows, one a run can leave, one no run follows: the same verdict under every
// search order and with and without traces.
TEST_F(ScenarioQuery, VerdictsHoldUnderEverySearchOrder) {
  struct Case {
    const char* chart;
    JobStatus status;
  };
  const Case cases[] = {
      {"Request", JobStatus::kSatisfied},
      {"Acknowledged", JobStatus::kNotSatisfied},
      {"AnswerFirst", JobStatus::kNotSatisfied},
  };
  const std::string document = e2eModel("model.xml");
  for (SearchOrder order :
       {SearchOrder::kBreadthFirst, SearchOrder::kDepthFirst, SearchOrder::kRandomDepthFirst}) {
    for (TraceKind traceKind : {TraceKind::kNone, TraceKind::kSome}) {
      VerifierOptions options;
      options.searchOrder = order;
      options.traceKind = traceKind;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chart) + " order " +
                     std::to_string(static_cast<int32_t>(order)) + " trace " +
                     std::to_string(static_cast<int32_t>(traceKind)));
        ScenarioRun run(document, options);
        ObjectRef<QueryJob> job = run.job(std::string("sat: ") + c.chart);
        run.checker->run(*job);
        EXPECT_EQ(job->status, c.status);
        EXPECT_EQ(job->formula.getKind(), QELT::SCENARIO_LEADSTO);
        EXPECT_EQ(run.model->system->getProcesses().back().uid.getName(), "obsTA");
        // A violated chart comes with a run whenever traces are asked for.
        EXPECT_EQ(job->trace.get() != nullptr,
                  traceKind != TraceKind::kNone && c.status == JobStatus::kNotSatisfied);
      }
    }
  }
}

// The members of a process set are known only by their compiled names and parameter values.
TEST_F(ScenarioQuery, ProcessSetsExpandThroughTheCompilation) {
  ScenarioRun run(readDocument("process_set.xml", {{"GLOBALS", ""}}), VerifierOptions());
  ObjectRef<QueryJob> job = run.job("sat: Chart");
  run.checker->run(*job);
  // A worker may stay idle for ever, so the message need not come.
  EXPECT_EQ(job->status, JobStatus::kNotSatisfied);
  std::string names;
  for (const QELT::instance_t& p : run.model->system->getProcesses()) {
    names += p.uid.getName() + " ";
  }
  EXPECT_EQ(names, "Hub Worker0 Worker1 Worker2 obsTA ");
  EXPECT_FALSE(run.model->system->hasErrors()) << messagesOf(run.model->system->getErrors());
}

TEST_F(ScenarioQuery, CompositionProblemsRefuseTheQuery) {
  const std::string document = e2eModel("errors.xml");
  {
    SCOPED_TRACE("a copy of a template takes a name already defined");
    ScenarioRun run(document, VerifierOptions());
    ObjectRef<QueryJob> job = run.job("sat: Pass");
    try {
      run.checker->run(*job);
      ADD_FAILURE() << "no refusal";
    } catch (const SystemException& e) {
      EXPECT_STREQ(e.what(), "$Duplicate_definition_of N0Template");
    }
    EXPECT_EQ(run.checker->getSystem().get(), nullptr);
  }
  {
    SCOPED_TRACE("an instance line names no process");
    ScenarioRun run(document, VerifierOptions());
    ObjectRef<QueryJob> job = run.job("sat: Printing");
    try {
      run.checker->run(*job);
      ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "$No_such_TA_process: Printer");
    }
    EXPECT_EQ(job->formula.getKind(), QELT::SCENARIO);
  }
}

TEST(ScenarioQueryWithoutComposition, IsAnInternalError) {
  setScenarioComposition({});
  ScenarioRun run(e2eModel("model.xml"), VerifierOptions());
  ObjectRef<QueryJob> job = run.job("sat: Request");
  EXPECT_THROW(run.checker->run(*job), Bug);
  EXPECT_EQ(run.model->system->getProcesses().size(), 2u);
}

}  // namespace
}  // namespace scenario_test
