/*
 * Composes small models read from XML and compares the resulting locations, edges, globals and
 * processes with expected text. The helpers write chart elements, fill them into a model document
 * and pick out the observer, which is the last process after a composition. In the expected lines
 * "!" after a location marks it as committed, and an edge reads source -> target [guard]
 * synchronisation {update}. The numbers compared with src and dst are positions in the process
 * list, counted from 1. Many tests end with a type check, which shows that the rewritten
 * expressions still fit their scopes.
 */
#include "scenario/composer.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "language/parser/expression_builder.h"
#include "scenario/scenario_test_support.h"

namespace scenario_test {
namespace {

using Lines = std::vector<std::string>;

// The location number gives the place of the message from top to bottom, so message(1, "m") is
// observed before message(2, "n") on the same pair of lines.
std::string message(int location, const std::string& label, const char* from = "i1",
                    const char* to = "i2") {
  return std::string("<message><source ref=\"") + from + "\"/><target ref=\"" + to +
         "\"/><lsclocation>" + std::to_string(location) + "</lsclocation><label kind=\"message\">" +
         label + "</label></message>\n";
}

// The label goes into the XML unchanged, so a caller must write the reserved characters as
// entities. The condition is anchored on both lines and so waits for earlier regions on either of
// them.
std::string condition(int location, const std::string& label, bool hot) {
  return "<condition><anchor instanceid=\"i1\"/><anchor instanceid=\"i2\"/><lsclocation>" +
         std::to_string(location) + "</lsclocation><temperature>" + (hot ? "hot" : "cold") +
         "</temperature><label kind=\"condition\">" + label + "</label></condition>\n";
}

// Elements with a smaller location number than the boundary belong to the prechart: with
// prechart(3), messages at 1 and 2 do and one at 4 does not.
std::string prechart(int boundary) {
  return "<prechart><lsclocation>" + std::to_string(boundary) + "</lsclocation></prechart>\n";
}

std::unique_ptr<Model> pairModel(const std::string& chart, const std::string& globals = "",
                                 const std::string& mode = "invariant") {
  return loadModel(
      readDocument("pair.xml", {{"CHART", chart}, {"GLOBALS", globals}, {"MODE", mode}}));
}

const QELT::template_t& observer(Model& model) {
  return *findTemplate(*model.system, model.system->getProcesses().back().templ->uid.getName());
}

// The edges of the template between two named locations.
Lines edgesBetween(const QELT::template_t& templ, const std::string& from, const std::string& to) {
  // The match is by prefix, so an empty target selects all edges leaving the source, while "id1"
  // would also take in a target "id10".
  Lines selected;
  for (const std::string& e : edgesOf(templ)) {
    if (e.rfind(from + " -> " + to, 0) == 0) selected.push_back(e);
  }
  return selected;
}

void expectTypeChecks(Model& model) {
  typeCheck(*model.system);
  EXPECT_FALSE(model.system->hasErrors()) << messagesOf(model.system->getErrors());
}

// The smallest observer: lmin waits for m_o, a report with sender 1 and receiver 2 leads to the
// committed lmax, and the restart edge goes back from there at once. A message m between other
// processes stays in lmin through the negated self-loop. No edge reaches Err, since the one
// message of the chart is expected in lmin.
TEST(Composer, OneMessageObserver) {
  auto model = pairModel(message(1, "m"));
  compose(*model, "Chart");
  const QELT::template_t& obs = observer(*model);
  EXPECT_EQ(obs.uid.getName(), "obsTATemplate");
  EXPECT_EQ(locationsOf(obs), (Lines{"lmin", "lmax!", "Err!"}));
  EXPECT_EQ(obs.init.getName(), "lmin");
  EXPECT_EQ(edgesOf(obs),
            (Lines{
                "lmin -> lmax [src == 1 && dst == 2] m_o? {src = 0, dst = 0, nxtCmt = true}",
                "lmax -> lmin {nxtCmt = false}",
                "lmin -> lmin [!(src == 1 && dst == 2)] m_o? {src = 0, dst = 0}",
            }));
  for (const QELT::edge_t& e : obs.edges) EXPECT_EQ(e.actname, "SKIP");
  expectTypeChecks(*model);
}

TEST(Composer, ObserverJoinsTheSystemLast) {
  auto model = pairModel(message(1, "m"));
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  EXPECT_EQ(system.name, "obsTA");
  EXPECT_TRUE(system.getComposerFlag());
  ASSERT_EQ(system.getProcesses().size(), 3u);
  EXPECT_EQ(system.getProcesses().back().uid.getName(), "obsTA");
  EXPECT_EQ(system.getProcPriority("obsTA"), 0);
  EXPECT_FALSE(system.hasPriorityDeclaration());
  QELT::ExpressionBuilder builder(&system);
  const QELT::expression_t property = builder.makeScenarioProperty();
  EXPECT_EQ(property.getKind(), QELT::SCENARIO_LEADSTO);
}

// Only m is a message of the chart, so the sends on n and other stay whole. The split edge
// disappears from its place and its halves are appended at the end, the first of them keeping the
// old guard and update.
TEST(Composer, InstrumentsSendsOnMessageChannelsOnly) {
  auto model = pairModel(message(1, "m"));
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  const QELT::template_t& a = *findTemplate(system, "A");
  EXPECT_EQ(locationsOf(a), (Lines{"a0", "a1", "a2", "o_id0!"}));
  // The intermediate location keeps the invariant of the send's target.
  EXPECT_TRUE(a.states.back().invariant.equal(a.states[1].invariant));
  EXPECT_NE(a.states.back().invariant.toString().find("x <= 5"), std::string::npos);
  EXPECT_EQ(edgesOf(a), (Lines{
                            "a1 -> a2 n!",
                            "a2 -> a0 other!",
                            "a0 -> o_id0 [x > 1 && mayFire] m! {a = 1, mayFire = false, src = 1}",
                            "o_id0 -> a1 m_o! {mayFire = true}",
                        }));
  EXPECT_EQ(edgesOf(*findTemplate(system, "B")),
            (Lines{"b0 -> b1 m? {dst = 2}", "b1 -> b0 n?", "b1 -> b1 other?"}));
  Lines globals;
  for (const QELT::variable_t& v : system.getGlobals().variables) globals.push_back(v.toString());
  // The last five globals follow the order of the composition: prepareNames declares src and dst,
  // instrumentTemplates mayFire and then the copy m_o, and guardCommittedSends nxtCmt.
  EXPECT_EQ(
      Lines(globals.end() - 5, globals.end()),
      (Lines{"int src", "int dst", "bool mayFire = true", "chan m_o", "bool nxtCmt = false"}));
}

// The globals occupy the names the composer would like to use: src and src_o push the variable to
// src_o_o, and the channel req_o pushes the suffix of the copies from "_o" to "_o0".
TEST(Composer, GeneratedNamesAvoidTheModelsNames) {
  auto model =
      pairModel(message(1, "m"), "int src, src_o;\nchan req_o;\nint obsTA, obsTATemplate, o_id0;");
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  EXPECT_EQ(system.name, "obsTA_o");
  EXPECT_EQ(system.getProcesses().back().templ->uid.getName(), "obsTATemplate_o");
  Lines globals;
  for (const QELT::variable_t& v : system.getGlobals().variables) globals.push_back(v.toString());
  EXPECT_EQ(
      Lines(globals.end() - 5, globals.end()),
      (Lines{"int src_o_o", "int dst", "bool mayFire = true", "chan m_o0", "bool nxtCmt = false"}));
  // A global of the name does not rename the intermediate location: only the template's own scope
  // counts.
  EXPECT_EQ(locationsOf(*findTemplate(system, "A")).back(), "o_id0!");
  QELT::ExpressionBuilder builder(&system);
  EXPECT_EQ(builder.makeScenarioProperty().getKind(), QELT::SCENARIO_LEADSTO);
  expectTypeChecks(*model);
}

TEST(Composer, DisjointMessagesInterleave) {
  auto model = loadModel(readDocument("four.xml"));
  compose(*model, "Chart");
  // The two messages share no line, so both are enabled at the start. Taking m first gives id1 and
  // n first gives id3. The full cut reached through id3 is recognised as the known lmax, so both
  // paths end in one location.
  const QELT::template_t& obs = observer(*model);
  EXPECT_EQ(locationsOf(obs), (Lines{"lmin", "id1", "lmax!", "id3", "Err!"}));
  const Lines edges = edgesOf(obs);
  // The first five edges come from makeInitialLocation. Each observing edge is added after the
  // recursion below it has returned, which is why id1 -> lmax stands before lmin -> id1, and the
  // restart edge follows last.
  const Lines observing(edges.begin(), edges.begin() + 5);
  EXPECT_EQ(observing,
            (Lines{
                "id1 -> lmax [src == 3 && dst == 4] n_o? {src = 0, dst = 0, nxtCmt = true}",
                "lmin -> id1 [src == 1 && dst == 2] m_o? {src = 0, dst = 0}",
                "id3 -> lmax [src == 1 && dst == 2] m_o? {src = 0, dst = 0, nxtCmt = true}",
                "lmin -> id3 [src == 3 && dst == 4] n_o? {src = 0, dst = 0}",
                "lmax -> lmin {nxtCmt = false}",
            }));
  // Out-of-order repetitions lead to the error location; lmax gets neither loops nor error edges.
  EXPECT_EQ(edgesBetween(obs, "id1", "Err"),
            (Lines{"id1 -> Err [src == 1 && dst == 2] m_o? {nxtCmt = true}"}));
  EXPECT_EQ(edgesBetween(obs, "id3", "Err"),
            (Lines{"id3 -> Err [src == 3 && dst == 4] n_o? {nxtCmt = true}"}));
  // Both messages are enabled in lmin, so neither is out of order there.
  EXPECT_TRUE(edgesBetween(obs, "lmin", "Err").empty());
  EXPECT_EQ(edgesBetween(obs, "lmax", ""), (Lines{"lmax -> lmin {nxtCmt = false}"}));
  EXPECT_EQ(edgesBetween(obs, "lmin", "lmin").size(), 2u);
  expectTypeChecks(*model);
}

// Both messages lie on the same two lines, so n waits behind m and there is a single path lmin,
// id1, lmax.
TEST(Composer, ConsecutiveMessagesAreObservedInOrder) {
  auto model = pairModel(message(1, "m") + message(2, "n"));
  compose(*model, "Chart");
  const QELT::template_t& obs = observer(*model);
  EXPECT_EQ(locationsOf(obs), (Lines{"lmin", "id1", "lmax!", "Err!"}));
  EXPECT_EQ(edgesBetween(obs, "lmin", "id1").size(), 1u);
  EXPECT_TRUE(edgesBetween(obs, "lmin", "lmax").empty());
  // The second occurrence of m after m was observed is an error; so is n before m.
  EXPECT_EQ(edgesBetween(obs, "lmin", "Err"),
            (Lines{"lmin -> Err [src == 1 && dst == 2] n_o? {nxtCmt = true}"}));
  EXPECT_EQ(edgesBetween(obs, "id1", "Err"),
            (Lines{"id1 -> Err [src == 1 && dst == 2] m_o? {nxtCmt = true}"}));
  // Both message channels get a self-loop on every uncommitted location, other does not.
  EXPECT_EQ(edgesBetween(obs, "id1", "id1"),
            (Lines{"id1 -> id1 [!(src == 1 && dst == 2)] m_o? {src = 0, dst = 0}",
                   "id1 -> id1 [!(src == 1 && dst == 2)] n_o? {src = 0, dst = 0}"}));
  expectTypeChecks(*model);
}

// A conjunction fails as soon as one part fails, so each part gives an edge of its own. A
// disjunction fails when all its parts fail and gives one edge with a conjunction. The negation of
// a cold condition leads back to lmin, that of a hot one to Err.
TEST(Composer, ConditionsAreNegatedIntoResetAndErrorEdges) {
  struct Case {
    const char* label;  // as the document writes it
    Lines guards;
  };
  const Case cases[] = {
      {"x &gt; 3", {"x <= 3"}},
      {"a == 1 &amp;&amp; b == 2", {"a != 1", "b != 2"}},
      {"a &lt; 1 || b &lt; 2", {"a >= 1 && b >= 2"}},
      {"a &lt;= 1 || b &lt; 2", {"a > 1 && b >= 2"}},
      {"ok", {}},
      // A conjunction inside a disjunction is negated as a whole.
      {"a == 1 &amp;&amp; b == 2 || x &gt; 3", {"(a != 1 || b != 2) && x <= 3"}},
  };
  for (const Case& c : cases) {
    for (const bool hot : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (hot ? " hot" : " cold"));
      auto model = pairModel(message(1, "m") + condition(2, c.label, hot));
      compose(*model, "Chart");
      const QELT::template_t& obs = observer(*model);
      // The condition alone is enabled after m: its source location is committed.
      EXPECT_EQ(locationsOf(obs), (Lines{"lmin", "id1!", "lmax!", "Err!"}));
      Lines expected;
      // One edge is expected for each guard. The hot one raises nxtCmt because Err is committed,
      // and the cold one lowers it because it goes from a committed location to lmin, which is
      // not.
      for (const std::string& g : c.guards) {
        expected.push_back("id1 -> " + std::string(hot ? "Err" : "lmin") + " [" + g + "] {" +
                           (hot ? "nxtCmt = true" : "nxtCmt = false") + "}");
      }
      // Besides them only the repetition of m leads to the error location.
      Lines negations;
      for (const std::string& e : edgesBetween(obs, "id1", hot ? "Err" : "lmin")) {
        // In the hot case the edge for a repeated m also goes to Err. Its synchronisation tells it
        // apart from the negations, which have none.
        if (e.find("m_o?") == std::string::npos) negations.push_back(e);
      }
      EXPECT_EQ(negations, expected);
      EXPECT_EQ(edgesBetween(obs, "id1", "Err").size() - (hot ? expected.size() : 0), 1u);
      EXPECT_TRUE(edgesBetween(obs, "id1", "lmin").size() == (hot ? 0 : expected.size()));
      expectTypeChecks(*model);
    }
  }
}

// The messages m and n at 1 and 2 lie in the prechart, other at 4 in the main chart. The cut that
// holds m and n is the boundary and gets the name lmin, so the start is called lpmin.
TEST(Composer, PrechartResetsAndInvariantLoops) {
  auto model = pairModel(prechart(3) + message(1, "m") + message(2, "n") + message(4, "other"));
  compose(*model, "Chart");
  const QELT::template_t& obs = observer(*model);
  EXPECT_EQ(obs.init.getName(), "lpmin");
  EXPECT_EQ(locationsOf(obs), (Lines{"lpmin", "id1", "lmin", "lmax!", "Err!"}));
  // Within the prechart a message out of order restarts the observer.
  EXPECT_EQ(edgesBetween(obs, "id1", "lpmin"),
            (Lines{"id1 -> lpmin [src == 1 && dst == 2] m_o? {src = 0, dst = 0}",
                   "id1 -> lpmin [src == 1 && dst == 2] other_o? {src = 0, dst = 0}"}));
  // An invariant chart lets the initial location ignore every message: unguarded self-loops only.
  EXPECT_EQ(edgesBetween(obs, "lpmin", "lpmin"),
            (Lines{"lpmin -> lpmin m_o?", "lpmin -> lpmin n_o?", "lpmin -> lpmin other_o?"}));
  // Errors only once the main chart has begun.
  EXPECT_TRUE(edgesBetween(obs, "lpmin", "Err").empty());
  EXPECT_TRUE(edgesBetween(obs, "id1", "Err").empty());
  EXPECT_EQ(edgesBetween(obs, "lmin", "Err"),
            (Lines{"lmin -> Err [src == 1 && dst == 2] m_o? {nxtCmt = true}",
                   "lmin -> Err [src == 1 && dst == 2] n_o? {nxtCmt = true}"}));
  QELT::ExpressionBuilder builder(model->system.get());
  EXPECT_EQ(builder.makeScenarioProperty().getKind(), QELT::SCENARIO_LEADSTO);
  expectTypeChecks(*model);
}

// The chart is not invariant here, so buildObserver does not call addInvariantSelfLoops and lpmin
// keeps the loops with negated guards.
TEST(Composer, ExistentialPrechartKeepsGuardedLoops) {
  auto model = pairModel(prechart(2) + message(1, "m") + message(3, "n"), "", "existential");
  compose(*model, "Chart");
  const QELT::template_t& obs = observer(*model);
  EXPECT_EQ(edgesBetween(obs, "lpmin", "lpmin"),
            (Lines{"lpmin -> lpmin [!(src == 1 && dst == 2)] m_o? {src = 0, dst = 0}",
                   "lpmin -> lpmin [!(src == 1 && dst == 2)] n_o? {src = 0, dst = 0}"}));
}

// Two processes run the Worker template. The first gets the copy W1Template; when the second is
// looked at, it no longer shares with anyone and keeps the original. The hub is process 3.
TEST(Composer, SharedTemplatesAreCopiedAndArrayChannelsSplit) {
  auto model = loadModel(readDocument("shared.xml", {{"GLOBALS", ""}}));
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  auto process = system.getProcesses().begin();
  EXPECT_EQ(process->templ->uid.getName(), "W1Template");
  EXPECT_EQ((++process)->templ->uid.getName(), "Worker");
  const QELT::template_t& copy = *findTemplate(system, "W1Template");
  EXPECT_EQ(locationsOf(copy), (Lines{"w0", "w1!", "o_id0!"}));
  EXPECT_EQ(copy.functions.size(), 1u);
  // The sender leaves a committed location: it waits while the observer is committed too.
  EXPECT_EQ(edgesOf(copy), (Lines{
                               "w0 -> w1 {bump()}",
                               "w1 -> o_id0 [mayFire && !nxtCmt] c[id]! {mayFire = false, src = 1}",
                               "o_id0 -> w0 c_o[id]! {mayFire = true}",
                           }));
  EXPECT_EQ(edgesOf(*findTemplate(system, "Worker")).back(),
            "o_id0 -> w0 c_o[id]! {mayFire = true}");
  EXPECT_EQ(edgesOf(*findTemplate(system, "Hub")), (Lines{"h0 -> h0 c[i]? {dst = 3}"}));
  EXPECT_EQ(system.getGlobals().variables.back().toString(), "bool nxtCmt = false");
  bool declared = false;
  for (const QELT::variable_t& v : system.getGlobals().variables)
    declared |= v.toString() == "chan c_o[3]";
  EXPECT_TRUE(declared);
  // One self-loop per element the model synchronises on; only c[1] is a message of the chart.
  EXPECT_EQ(edgesBetween(observer(*model), "lmin", "lmin"),
            (Lines{"lmin -> lmin [!(src == 1 && dst == 3)] c_o[1]? {src = 0, dst = 0}",
                   "lmin -> lmin c_o[2]?", "lmin -> lmin c_o[0]?"}));
  expectTypeChecks(*model);
}

// The view lists no process for the chart's other line. checkInstanceLines throws before
// buildObserver sets the system's name, which must therefore still be empty.
TEST(Composer, InstanceLineWithoutProcessStopsTheComposition) {
  auto model = pairModel(message(1, "m"));
  model->view->setProcesses({{"A", "A", {}}});
  QELT::template_t* chart = findTemplate(*model->system, "Chart");
  scenario::Composer composer(model->system.get(), model->view.get(), chart);
  try {
    composer.compose();
    FAIL() << "composed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "$No_such_TA_process: B");
  }
  EXPECT_TRUE(model->system->name.empty());
}

// The first value has text left after its digits and is refused. In the second call the parameter
// comes twice, and the earlier value 2 is kept.
TEST(Composer, MalformedBindingsAreRefused) {
  auto model = loadModel(readDocument("shared.xml", {{"GLOBALS", ""}}));
  QELT::template_t* chart = findTemplate(*model->system, "Chart");
  scenario::Composer composer(model->system.get(), model->view.get(), chart);
  try {
    composer.getMapping({{"id", "1x"}}, *findTemplate(*model->system, "Worker"));
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error in Translator::getMapping().");
  }
  const auto mapping =
      composer.getMapping({{"id", "2"}, {"id", "0"}}, *findTemplate(*model->system, "Worker"));
  ASSERT_EQ(mapping.size(), 1u);
  EXPECT_EQ(mapping.begin()->second.getValue(), 2);
}

// The set leaves the system and its members are appended, so Hub is process 1 and Worker0 to
// Worker2 are 2 to 4. Worker2 is the last user of the Worker template and keeps it, while the two
// before it get clones.
TEST(Composer, ProcessSetsBecomeOneProcessPerMember) {
  auto model = loadModel(readDocument("process_set.xml", {{"GLOBALS", ""}}));
  model->view->setProcesses({{"Worker(0)", "Worker", {{"id", "0"}}},
                             {"Worker(1)", "Worker", {{"id", "1"}}},
                             {"Worker(2)", "Worker", {{"id", "2"}}},
                             {"Hub", "Hub", {}}});
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  Lines processes;
  for (const QELT::instance_t& p : system.getProcesses()) {
    processes.push_back(p.uid.getName() + ":" + p.templ->uid.getName());
  }
  EXPECT_EQ(processes, (Lines{"Hub:Hub", "Worker0:Worker0Template", "Worker1:Worker1Template",
                              "Worker2:Worker", "obsTA:obsTATemplate"}));
  // The chart's line follows its process; Worker1 is process 3, the hub process 1.
  EXPECT_EQ(findTemplate(system, "Chart")->instanceLines.front().uid.getName(), "Worker1");
  EXPECT_EQ(
      edgesBetween(observer(*model), "lmin", "lmax"),
      (Lines{"lmin -> lmax [src == 3 && dst == 1] c_o[1]? {src = 0, dst = 0, nxtCmt = true}"}));
  EXPECT_EQ(edgesOf(*findTemplate(system, "Worker1Template"))[1],
            "w1 -> o_id0 [mayFire && !nxtCmt] c[id]! {mayFire = false, src = 3}");
  expectTypeChecks(*model);
}

// Without regions the empty cut is already the full one, so exploreCuts returns at once and lmax
// is not declared. The restart edge and the commit of lmax then record errors instead of throwing.
TEST(Composer, ChartWithoutRegionsHasNoMaximalLocation) {
  auto model = pairModel("");
  compose(*model, "Chart");
  EXPECT_EQ(locationsOf(observer(*model)), (Lines{"lmin", "Err!"}));
  const std::string errors = messagesOf(model->system->getErrors());
  EXPECT_NE(errors.find("$No_such_location_or_branchpoint_(source)"), std::string::npos) << errors;
  EXPECT_NE(errors.find("$Location_expected"), std::string::npos) << errors;
}

// The names and the observer of the first composition stay in the model, so the second has to find
// free names and appends its process after obsTA.
TEST(Composer, SecondCompositionAddsAnotherObserver) {
  auto model = pairModel(message(1, "m"));
  compose(*model, "Chart");
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  EXPECT_EQ(system.name, "obsTA_o");
  Lines processes;
  for (const QELT::instance_t& p : system.getProcesses()) processes.push_back(p.uid.getName());
  EXPECT_EQ(processes, (Lines{"A", "B", "obsTA", "obsTA_o"}));
  EXPECT_EQ(system.getProcesses().back().templ->uid.getName(), "obsTATemplate_o");
  QELT::ExpressionBuilder builder(&system);
  EXPECT_EQ(builder.makeScenarioProperty().getKind(), QELT::SCENARIO_LEADSTO);
}

// The scenario is an instance here, with k bound to 1, and its argument must reach the observer's
// instance. The observing edge keeps c_o[k], while the self-loop names the element the model
// synchronises on, c_o[1]. Both mean the same channel in this instance.
TEST(Composer, ObserverTakesTheScenarioInstancesArguments) {
  auto model = loadModel(readDocument("chart_parameter.xml", {{"GLOBALS", ""}}));
  QELT::symbol_t symbol;
  ASSERT_TRUE(model->system->getGlobalFrame().resolve("S", symbol));
  auto* scenarioInstance = static_cast<QELT::instance_t*>(symbol.getData());
  scenario::Composer composer(model->system.get(), model->view.get(), scenarioInstance);
  composer.compose();
  const QELT::instance_t& obs = model->system->getProcesses().back();
  EXPECT_EQ(obs.uid.getName(), "obsTA");
  ASSERT_EQ(obs.mapping.size(), 1u);
  EXPECT_EQ(obs.mapping.begin()->first.getName(), "k");
  EXPECT_EQ(obs.mapping.begin()->second.toString(), "1");
  const QELT::template_t& templ = *obs.templ;
  EXPECT_EQ(templ.parameters.getSize(), 1u);
  // The message on c[k] is observed between W1 and the hub; k is 1 in this instance.
  EXPECT_EQ(
      edgesBetween(templ, "lmin", "lmax"),
      (Lines{"lmin -> lmax [src == 1 && dst == 3] c_o[k]? {src = 0, dst = 0, nxtCmt = true}"}));
  EXPECT_EQ(edgesBetween(templ, "lmin", "lmin").front(),
            "lmin -> lmin [!(src == 1 && dst == 3)] c_o[1]? {src = 0, dst = 0}");
  expectTypeChecks(*model);
}

// The first process shares the Coin template with another, so it gets a clone, and the original
// stays in the system for comparison.
TEST(Composer, TemplateCopiesKeepMarksSelectsAndBranchpoints) {
  auto model = loadModel(readDocument("coins.xml"));
  compose(*model, "Chart");
  QELT::TimedAutomataSystem& system = *model->system;
  const QELT::template_t& original = *findTemplate(system, "Coin");
  const QELT::template_t& copy = *findTemplate(system, "C1Template");
  EXPECT_EQ(system.getProcesses().front().templ, &copy);
  EXPECT_EQ(copy.init.getName(), "start");
  EXPECT_TRUE(copy.states.front().uid.getType().is(QELT::URGENT));
  ASSERT_EQ(copy.branchpoints.size(), 1u);
  ASSERT_EQ(copy.edges.size(), original.edges.size());
  // The select variable is the copy's own, and the update refers to it.
  const QELT::edge_t& choose = copy.edges.front();
  ASSERT_EQ(choose.select.getSize(), 1u);
  std::set<QELT::symbol_t> reads;
  // Equal names would not reveal an update bound to the wrong scope, but symbols do: the select
  // variable of the copied edge must be among those read, and that of the original edge must not.
  choose.assign.collectPossibleReads(reads);
  EXPECT_EQ(reads.count(choose.select[0]), 1u);
  EXPECT_EQ(reads.count(original.edges.front().select[0]), 0u);
  // The weights 3 and 1 sit on edges leaving the branchpoint, the case in which cloneTemplate
  // copies the probability.
  EXPECT_EQ(copy.edges[1].prob.toString(), "3");
  EXPECT_EQ(copy.edges[2].prob.toString(), "1");
  expectTypeChecks(*model);
}

}  // namespace
}  // namespace scenario_test
