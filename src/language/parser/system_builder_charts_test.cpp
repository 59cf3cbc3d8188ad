// Scenario charts built by explicit call sequences, as the XML reader drives them.
#include <gtest/gtest.h>

#include "language/exceptions.h"
#include "language/parser/parser.h"
#include "language/parser/system_builder.h"
#include "language/parser/system_builder_test_support.h"

namespace {

using builder_test::errorsOf;
using builder_test::Model;
using builder_test::parsePart;
using builder_test::warningsOf;
using Messages = std::vector<std::string>;

// Starts each test with the chart open, as it would be between procBegin and procEnd, so the tests
// can add lines and labels at once. P takes two arguments and Q none, which the naming tests rely
// on.
class Chart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(parsePart(model,
                        "chan c; int x; process P(int a, int b) { state s; init s; } "
                        "process Q() { state s; init s; }",
                        QELT::PART_DECLARATION),
              0);
    // The name must be listed before procBegin, which looks it up to choose between chart and
    // automaton.
    b.lscTemplateNames.push_back("Chart");
    b.procBegin("Chart", true, "universal", "invariant");
    // The tests add no further template, so this keeps pointing at the chart.
    chart = &model.system->getTemplates().back();
  }
  void line(const char* name) {
    b.procInstanceLine();
    b.instanceName(name, false);
  }

  Model model;
  // Initialised from model, so it must be declared after it.
  QELT::SystemBuilder& b = *model.builder;
  QELT::template_t* chart = nullptr;
};

// SetUp passes true for a timed automaton, so isTA being false shows that the listed name decided,
// and that type and mode were kept.
TEST_F(Chart, AnnouncedNamesBecomeChartsWithTheirTypeAndMode) {
  EXPECT_FALSE(chart->isTA);
  EXPECT_EQ(chart->type, "universal");
  EXPECT_TRUE(chart->isInvariant());
  EXPECT_EQ(chart->uid.getType().getKind(), QELT::LSC_INSTANCE);
  b.hasPrechart(true);
  EXPECT_TRUE(chart->hasPrechart);
}

TEST_F(Chart, InstanceLinesAndTheirNames) {
  // Wrong argument counts and unknown templates pop their arguments and name nothing.
  b.procInstanceLine();
  // P wants two arguments and gets one: one report, and the line stays unnamed.
  b.instanceNameBegin("P");
  b.exprNar(1);
  b.instancNameEnd("P", 1);
  // An unknown template gives no report here; only its argument is popped, which is why a single
  // error is expected below.
  b.instanceNameBegin("Nope");
  b.exprNar(1);
  b.instancNameEnd("Nope", 1);
  EXPECT_EQ(errorsOf(*model.system), Messages{"$Too_few_arguments"});
  EXPECT_TRUE(b.getExpressions().empty());
  EXPECT_TRUE(chart->instanceLines.back().uid.empty());

  line("Q");
  b.procInstanceLine();
  // The full form: the scope is opened, 1 and 2 are pushed in written order, and the end call
  // binds them to a and b.
  b.instanceNameBegin("P");
  b.exprNar(1);
  b.exprNar(2);
  b.instancNameEnd("P", 2);
  // P has two parameters, so naming a line plainly "P" is reported.
  line("P");
  // No new line was begun, so this names the fourth line again and adds nothing to the count.
  b.instanceName("Nope(1)", true);
  EXPECT_EQ(errorsOf(*model.system),
            (Messages{"$Too_few_arguments", "$Wrong_number_of_arguments_in_instance_line_name",
                      "$Not_a_template"}));
  // In order: the unnamed line from the start, Q, P(1,2), and the last one, named twice.
  ASSERT_EQ(chart->instanceLines.size(), 4u);
  EXPECT_EQ(chart->instanceLines[1].uid.getName(), "Q");
  const QELT::instanceLine_t& bound = chart->instanceLines[2];
  EXPECT_EQ(bound.uid.getName(), "P(1,2)");
  EXPECT_TRUE(bound.uid.getType().is(QELT::INSTANCE_LINE));
  EXPECT_EQ(bound.arguments, 2u);
  // One entry for each parameter of P.
  EXPECT_EQ(bound.mapping.size(), 2u);
  EXPECT_TRUE(b.getExpressions().empty());
}

TEST_F(Chart, MessagesConditionsAndUpdates) {
  line("Q");
  line("x");  // a line may be named after anything; only templates are checked
  b.procMessage("Q", "x", 0, true);
  // The label form takes its channel from the stack, so the channel is pushed first; direction 0
  // prints as "c?".
  b.exprId("c");
  b.procMessage(0);
  ASSERT_EQ(chart->messages.size(), 1u);
  EXPECT_EQ(chart->messages[0].label.toString(), "c?");
  EXPECT_EQ(chart->messages[0].src, &chart->instanceLines[0]);

  // A refused message drops its label; the earlier one keeps its own.
  b.procMessage("ghost", "Q", 1, false);
  // Without the reset in procMessage, this label would turn the first message's "c?" into a send.
  b.exprId("c");
  b.procMessage(1);
  b.procMessage("Q", "ghost", 1, false);
  EXPECT_EQ(chart->messages.size(), 1u);
  EXPECT_EQ(chart->messages[0].label.toString(), "c?");

  std::vector<std::string> anchors = {"Q", "x"};
  // Hot and in the prechart: stored as cold with a warning, and labelled 1 until a label comes.
  b.procCondition(anchors, 2, true, true);
  ASSERT_EQ(chart->conditions.size(), 1u);
  EXPECT_FALSE(chart->conditions[0].isHot);
  EXPECT_EQ(chart->conditions[0].anchors.size(), 2u);
  EXPECT_EQ(chart->conditions[0].label.toString(), "1");
  b.exprId("x");
  b.procCondition();
  EXPECT_EQ(chart->conditions[0].label.toString(), "x");
  // Two of the three names are unknown, so two reports follow and no condition is added.
  std::vector<std::string> bad = {"ghost", "Q", "phantom"};
  b.procCondition(bad, 3, false, true);
  b.exprTrue();
  b.procCondition();
  EXPECT_EQ(chart->conditions.size(), 1u);
  EXPECT_EQ(chart->conditions[0].label.toString(), "x");

  b.procLscUpdate("x", 4, false);
  // Operands come before the operator: x and 1 are pushed, and the assignment joins them into the
  // one expression that the label call takes.
  b.exprId("x");
  b.exprNar(1);
  b.exprAssignment(QELT::ASSIGN);
  b.procLscUpdate();
  ASSERT_EQ(chart->updates.size(), 1u);
  EXPECT_EQ(chart->updates[0].label.toString(), "x = 1");
  b.procLscUpdate("ghost", 5, false);
  b.exprNar(2);
  b.procLscUpdate();
  EXPECT_EQ(chart->updates.size(), 1u);

  // In call order: the two refused messages, ghost and phantom from the condition, and ghost from
  // the update.
  EXPECT_EQ(errorsOf(*model.system),
            (Messages{"$No_such_instance_line_(source)", "$No_such_instance_line_(destination)",
                      "$No_such_instance_line_(anchor)", "$No_such_instance_line_(anchor)",
                      "$No_such_instance_line_(anchor)"}));
  EXPECT_EQ(warningsOf(*model.system), Messages{"$In_the_prechart_all_conditions_are_cold"});
  EXPECT_TRUE(b.getExpressions().empty());
  // Closes the chart that SetUp opened.
  b.procEnd();
}

// Follows one partial instantiation from the parsed text to the system line. Q binds both
// parameters of P but brings one of its own, x.
TEST(SystemBuilderInstances, PartialInstantiationBindsArgumentsAndRestrictions) {
  Model model;
  ASSERT_EQ(parsePart(model,
                      "const int K = 2; process P(int a, int b) { int arr[a]; state s; init s; } "
                      "Q(int[0,1] x) = P(x, K);",
                      QELT::PART_DECLARATION),
            0);
  EXPECT_TRUE(errorsOf(*model.system).empty());
  const QELT::template_t& p = model.system->getTemplates().front();
  ASSERT_EQ(p.restricted.size(), 1u);  // a sizes an array
  EXPECT_EQ(p.restricted.begin()->getName(), "a");
  const QELT::instance_t& q = model.system->instances.front();
  // Only x is still open; a and b are bound to x and K.
  EXPECT_EQ(q.unbound, 1u);
  EXPECT_EQ(q.parameters[0].getName(), "x");
  EXPECT_EQ(q.mapping.at(p.parameters[0]).toString(), "x");
  EXPECT_EQ(q.mapping.at(p.parameters[1]).toString(), "K");
  std::set<std::string> restricted;
  for (const QELT::symbol_t& s : q.restricted) restricted.insert(s.getName());
  // The restriction on a passes to its argument x. K stands for b, which is not restricted, so it
  // does not appear.
  EXPECT_EQ(restricted, std::set<std::string>{"x"});
  QELT::SystemBuilder& b = *model.builder;
  b.process("Q");
  // With x still open, Q stands for a set of processes, not a single one.
  EXPECT_EQ(model.system->getProcesses().back().uid.getType().getKind(), QELT::PROCESS_SET);
  // A second listing is refused by an exception, as is K, which is a constant and no template.
  EXPECT_THROW(b.process("Q"), QELT::TypeException);
  EXPECT_THROW(b.process("K"), QELT::TypeException);
}

TEST(SystemBuilderInstances, DynamicTemplateParameters) {
  Model model;
  ASSERT_EQ(
      parsePart(model, "dynamic A(int a, bool &b); dynamic B(clock c, int d); dynamic A(int e);",
                QELT::PART_DECLARATION),
      0);
  EXPECT_EQ(errorsOf(*model.system), (Messages{"Parameters to a dynamic template must be either "
                                               "booleans or integers and cannot be references",
                                               "$Duplicate_definition_of A"}));
  // The duplicate name does not stop the storing: the second A counts too.
  EXPECT_EQ(model.system->dynamicTemplates.size(), 3u);
}

}  // namespace
