/*
 * Compares the text, kind or value that Translator's helpers return with literals, so a change in
 * how they build or print nodes shows at once. The first four tests go through one fixture: a
 * model document is filled with a chart fragment and loaded, and a translator is built over its
 * system, its view and the template "Chart". The last test uses a document with a channel array
 * and joins argument substitution, channel lookup and sync search on one edge.
 */
#include "scenario/translator.h"

#include <gtest/gtest.h>

#include "scenario/scenario_test_support.h"

namespace scenario_test {
namespace {

using QELT::expression_t;

// Opens the members a test sets directly.
class OpenTranslator : public scenario::Translator {
 public:
  using Translator::Translator;
  // The three ids are protected and start at -1, so only a subclass can put locationName in front
  // of chosen values.
  void setIds(int32_t lmin, int32_t lmax, int32_t err) {
    lminId = lmin;
    lmaxId = lmax;
    errId = err;
  }
};

// The order of the members matters: they are destroyed in reverse, so the translator goes before
// the model whose system and view it points to.
struct Fixture {
  std::unique_ptr<Model> model;
  std::unique_ptr<OpenTranslator> translator;
};

Fixture pairTranslator(const std::string& chart) {
  Fixture f;
  f.model = loadModel(readDocument(
      "pair.xml", {{"CHART", chart}, {"GLOBALS", "int src, dst;"}, {"MODE", "invariant"}}));
  // The translator holds raw pointers into the model. Returning the fixture moves only the
  // unique_ptrs, so the objects behind them keep their addresses.
  f.translator = std::make_unique<OpenTranslator>(f.model->system.get(), f.model->view.get(),
                                                  findTemplate(*f.model->system, "Chart"));
  return f;
}

const char* kMessage =
    "<message><source ref=\"i1\"/><target ref=\"i2\"/><lsclocation>1</lsclocation>"
    "<label kind=\"message\">m</label></message>";

TEST(Translator, ExpressionConstructions) {
  Fixture f = pairTranslator(kMessage);
  OpenTranslator& t = *f.translator;
  // x is an operand of several calls below and must still read "src == 4" in the last of them, so
  // a helper that changed its operand in place would show up here.
  const expression_t x = t.makeEquality("src", 4);
  EXPECT_EQ(x.toString(), "src == 4");
  EXPECT_EQ(x.getKind(), QELT::EQ);
  EXPECT_TRUE(x.getPosition().isUnset());
  EXPECT_EQ(t.combineWithCondition(expression_t::createConstant(1), x).toString(), "src == 4");
  EXPECT_EQ(t.combineWithCondition(expression_t(), x).toString(), "src == 4");
  // Unlike 1 or a null expression, the constant 0 is kept as a condition: dropping it would turn a
  // guard that never holds into src == 4.
  EXPECT_EQ(t.combineWithCondition(expression_t::createConstant(0), x).toString(), "0 && src == 4");
  EXPECT_EQ(t.makeInstanceExpression(x, "dst", 2).toString(), "src == 4 && dst == 2");
  // Any constant stands for "no update", whatever its value.
  EXPECT_EQ(t.appendUpdate(expression_t::createConstant(0), t.makeAssignment("src", 3)).toString(),
            "src = 3");
  EXPECT_EQ(t.appendAssignment(t.makeAssignment("src", 3), "dst", 1).toString(),
            "src = 3, dst = 1");
  EXPECT_EQ(t.makeFlagTest("src", true).toString(), "src");
  EXPECT_EQ(t.makeFlagTest("src", false).toString(), "!src");
  const expression_t flag = t.makeFlagAssignment("dst", false);
  // The text alone would not tell a boolean from an integer, so the type of the right operand,
  // child 1 of the assignment, is checked.
  EXPECT_EQ(flag[1].getType().getKind(), QELT::BOOL);
  EXPECT_EQ(t.appendFlagAssignment(expression_t::createConstant(1), "dst", true).toString(),
            "dst = true");
  EXPECT_EQ(t.resetSourceAndTarget().toString(), "src = 0, dst = 0");
}

TEST(Translator, UnknownProcessesHaveNumberZero) {
  Fixture f = pairTranslator(kMessage);
  const QELT::message_t& message = findTemplate(*f.model->system, "Chart")->messages.front();
  // Neither end of the message has a process number, so each half of the guard compares with 0
  // instead of the call failing.
  EXPECT_EQ(f.translator->messageGuard(message).toString(), "src == 0 && dst == 0");
  EXPECT_EQ(f.translator->processNumber("A"), 0);
}

TEST(Translator, LocationNames) {
  Fixture f = pairTranslator(kMessage);
  OpenTranslator& t = *f.translator;
  t.setIds(0, 0, 5);
  // Number 0 is the initial location even while lmin and lmax still say 0.
  EXPECT_EQ(t.locationName(0), "lmin");
  t.setIds(3, 4, 5);
  EXPECT_EQ(t.locationName(3), "lmin");
  EXPECT_EQ(t.locationName(4), "lmax");
  EXPECT_EQ(t.locationName(5), "Err");
  EXPECT_EQ(t.locationName(7), "id7");
  EXPECT_EQ(scenario::Translator::formatNumbered("o_id", 12), "o_id12");
}

TEST(Translator, InitialNameFollowsThePrechart) {
  Fixture f =
      pairTranslator(std::string("<prechart><lsclocation>2</lsclocation></prechart>") + kMessage);
  // The ids are still -1 here, so number 0 counts as the initial location by itself and takes the
  // name that depends on the prechart.
  EXPECT_EQ(f.translator->initialLocationName(), "lpmin");
  EXPECT_EQ(f.translator->locationName(0), "lpmin");
}

TEST(Translator, SubstitutesArgumentsAndFindsMessageChannels) {
  auto model = loadModel(readDocument("shared.xml", {{"GLOBALS", ""}}));
  QELT::template_t* chart = findTemplate(*model->system, "Chart");
  scenario::Translator t(model->system.get(), model->view.get(), chart);
  QELT::instance_t* w1 = nullptr;
  // The loop binds by reference because w1 keeps the address of the element; the address of a copy
  // would dangle after the iteration.
  for (QELT::instance_t& p : model->system->getProcesses()) {
    if (p.uid.getName() == "W1") w1 = &p;
  }
  ASSERT_NE(w1, nullptr);
  const QELT::template_t* worker = findTemplate(*model->system, "Worker");
  // The edge belongs to the template and substituteArguments rewrites leaves in place, so without
  // the clone the template itself would lose its id parameter.
  expression_t sync = worker->edges.back().sync.clone();
  EXPECT_EQ(sync.toString(), "c[id]!");
  t.substituteArguments(sync, *w1);
  EXPECT_EQ(sync.toString(), "c[1]!");
  // A constant index stays as it is.
  expression_t label = chart->messages.front().label.clone();
  t.substituteArguments(label, *w1);
  EXPECT_EQ(label.toString(), chart->messages.front().label.toString());
  // Elements of a channel array are message channels by the array's name.
  EXPECT_TRUE(t.isMessageChannel(sync[0]));
  // The sync comes from the worker's edge and the label from the chart, so they are separate trees
  // and the match must rest on content, not identity.
  EXPECT_TRUE(scenario::Translator::findSync({sync}, chart->messages.front().label));
}

}  // namespace
}  // namespace scenario_test
