#include "checker/model_checker.h"

#include <gtest/gtest.h>

#include <string>

#include "language/typechecker/entry_points.h"
#include "model/process.h"

namespace {

const char* const kTwoTemplates = R"(
int[0,3] n = 1;
clock x;
chan go;
process Sender() { state idle, sent; init idle; trans idle -> sent { sync go!; assign n = 2; }; }
process Receiver(int k) { state wait { x <= 5 }, done; init wait;
  trans wait -> done { guard x >= 1; sync go?; assign x := 0; }; }
R = Receiver(3);
system Sender, R;
)";

struct ParsedModel {
  explicit ParsedModel(const std::string& text) {
    QELT::parseXTABuffer(text.c_str(), &parsed, true);
    for (const QELT::error_t& error : parsed.getErrors()) ADD_FAILURE() << error.message;
  }
  QELT::TimedAutomataSystem parsed;
};

TEST(ModelChecker, ConstructionCompilesTheModelWithACopyOfTheOptions) {
  ParsedModel model(kTwoTemplates);
  VerifierOptions options;
  options.modest = true;
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, options));
  options.modest = false;  // a later change does not reach the model checker

  EXPECT_FALSE(model.parsed.hasErrors());
  ASSERT_NE(checker->getSystem().get(), nullptr);
  EXPECT_EQ(checker->getParsedSystem(), &model.parsed);
  EXPECT_TRUE(checker->getOptions().modest);
  EXPECT_TRUE(checker->getSystem()->simultaneousAssignment);
  EXPECT_EQ(checker->getMessage(), "");
  EXPECT_FALSE(checker->hasNonZeroClockAssignments());

  const auto& processes = checker->getSystem()->getProcesses();
  ASSERT_EQ(processes.size(), 2u);
  EXPECT_EQ(processes[0]->templateName, "Sender");
  EXPECT_EQ(processes[1]->getName(), "R");
  EXPECT_EQ(processes[1]->templateName, "Receiver");
}

TEST(ModelChecker, ReportsNonZeroClockAssignments) {
  ParsedModel model(
      "clock x;\nprocess P() { state a, b; init a; trans a -> b { assign x := 2; }; }\n"
      "system P;\n");
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));
  ASSERT_NE(checker->getSystem().get(), nullptr);
  EXPECT_TRUE(checker->hasNonZeroClockAssignments());
}

TEST(ModelChecker, CompileErrorsBecomeErrorsOfTheModelAtTheirPosition) {
  const std::string text =
      "int[0,3] n = 5;\nprocess P() { state s; init s; }\nsystem P;\n";
  ParsedModel model(text);
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));

  EXPECT_EQ(checker->getSystem().get(), nullptr);
  ASSERT_EQ(model.parsed.getErrors().size(), 1u);
  const QELT::error_t& error = model.parsed.getErrors()[0];
  EXPECT_EQ(error.message, "$Initial_value_out_of_range");
  EXPECT_EQ(error.start.line, 1u);
  EXPECT_EQ(error.position.end - error.position.start, 1);  // the offending "5"
}

TEST(ModelChecker, ResetDropsTheCompiledModel) {
  ParsedModel model(kTwoTemplates);
  ObjectRef<ModelChecker> checker(new ModelChecker(&model.parsed, VerifierOptions()));
  ObjectRef<System> system = checker->getSystem();
  ASSERT_NE(system.get(), nullptr);
  checker->reset();
  EXPECT_EQ(checker->getSystem().get(), nullptr);
  EXPECT_EQ(system->getProcesses().size(), 2u);  // a holder's reference stays valid
}

}  // namespace
