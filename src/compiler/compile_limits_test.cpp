// Limits of work chosen by the model: the step budgets of constant and run-time evaluation and the
// size checks before arrays and quantifiers are expanded.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "compiler/compiler_test_support.h"

namespace {

using compiler_test::CompiledModel;

constexpr const char* kBudgetMessage = "Evaluation stopped after too many steps";

const QELT::variable_t& globalVariable(QELT::TimedAutomataSystem& parsed, const std::string& name) {
  for (const QELT::variable_t& v : parsed.getGlobals().variables) {
    if (v.uid.getName() == name) return v;
  }
  throw std::logic_error("no global " + name);
}

// Functions f0 .. f<levels> where each calls the one below twice: 2^levels calls for the top one,
// without a loop. The values stay small, so only the number of calls can go wrong.
std::string doublingCalls(const std::string& name, int levels) {
  std::string text = "int " + name + "0() { return 1; }\n";
  for (int k = 1; k <= levels; ++k) {
    const std::string below = name + std::to_string(k - 1) + "()";
    text += "int " + name + std::to_string(k) + "() { return (" + below + " + " + below +
            ") % 1000; }\n";
  }
  return text;
}

TEST(CompileTimeBudget, EndlessComputationsAreRefusedAtTheirInitialiser) {
  struct Case {
    const char* name;
    std::string declarations;
  };
  const Case cases[] = {
      {"endless while", "int f() { while (true) {} return 0; }\nconst int N = f();"},
      {"endless do-while", "int f() { do {} while (true); return 0; }\nconst int N = f();"},
      {"endless for",
       "int f() { int i; for (i = 0; i >= 0; i = 0) {} return i; }\nconst int N = f();"},
      {"2^40 calls", doublingCalls("f", 40) + "const int N = f40();"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledModel m(c.declarations, false);
    try {
      m.compiler->declareGlobals();
      ADD_FAILURE() << "the constant was computed";
    } catch (const CannotEvaluateExpression& e) {
      EXPECT_STREQ(e.what(), kBudgetMessage);
      const QELT::position_t expected = globalVariable(m.parsed, "N").init.getPosition();
      EXPECT_EQ(e.getPosition().start, expected.start);
      EXPECT_EQ(e.getPosition().end, expected.end);
    }
  }
}

TEST(CompileTimeBudget, LongButFiniteComputationsFinishWithTheirValue) {
  // A million loop iterations and 2^20 calls stay well within the budget.
  CompiledModel m(
      "int f() { int s = 0; int i; int j; for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) "
      "s = (s * 31 + i + j) % 30011; return s; }\n"
      "const int N = f();\n" +
      doublingCalls("g", 20) + "const int M = g20();\nint n = N;\nint k = M;");
  int64_t s = 0;
  for (int64_t i = 0; i < 1000; ++i) {
    for (int64_t j = 0; j < 1000; ++j) s = (s * 31 + i + j) % 30011;
  }
  EXPECT_EQ(m.read("n"), s);
  EXPECT_EQ(m.read("k"), (1 << 20) % 1000);
}

TEST(RunTimeBudget, AnEndlessGuardOrUpdateIsAnErrorWithinItsExpression) {
  CompiledModel m(
      "int n;\nint f() { while (true) {} return 0; }\n"
      "int g() { int i; int j; for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) "
      "n = (n * 7 + j) % 1009; return n; }");
  for (const char* text : {"f() == 0", "n = f()"}) {
    SCOPED_TRACE(text);
    const QELT::expression_t parsed = m.parse(text);
    ObjectRef<Expression> e = m.compiler->makeRuntimeExpression(parsed);
    try {
      e->evaluate(m.initialState());
      ADD_FAILURE() << "the evaluation finished";
    } catch (const CannotEvaluateExpression& error) {
      EXPECT_STREQ(error.what(), kBudgetMessage);
      EXPECT_GE(error.getPosition().start, parsed.getPosition().start);
      EXPECT_LE(error.getPosition().end, parsed.getPosition().end);
    }
  }
  // A million loop iterations in one evaluation are still computed.
  EXPECT_GE(m.value("g()"), 0);
}

// A harness may lower the budget for the whole process: a loop of a thousand steps is then refused
// at load and in a guard, and once the budget is back it is computed again.
TEST(StepBudgetOfTheProcess, ALoweredBudgetRefusesShortLoopsUntilRestored) {
  const std::string loop =
      "int f() { int s = 0; int i; for (i = 0; i < 1000; i++) s = (s + i) % 97; return s; }\n";
  const int64_t expected = 499500 % 97;
  ASSERT_EQ(evaluationSteps(), kEvaluationSteps);
  setEvaluationSteps(100);
  {
    CompiledModel m(loop + "const int N = f();", false);
    EXPECT_THROW(m.compiler->declareGlobals(), CannotEvaluateExpression);
  }
  {
    CompiledModel m(loop);
    ObjectRef<Expression> guard = m.compiler->makeRuntimeExpression(m.parse("f() > 0"));
    EXPECT_THROW(guard->evaluate(m.initialState()), CannotEvaluateExpression);
  }
  setEvaluationSteps(kEvaluationSteps);
  CompiledModel m(loop + "const int N = f();\nint n = N;");
  EXPECT_EQ(m.read("n"), expected);
  EXPECT_EQ(m.value("f()"), expected);
}

TEST(ExpansionSize, ArraysThatCannotBeHeldAreRefusedBeforeAllocation) {
  struct Case {
    const char* name;
    const char* declarations;
    bool refused;
  };
  const Case cases[] = {
      {"the largest int range", "int a[2147483647];", true},
      // 2^32 + 65536 cells: more than a layout size can count, refused rather than wrapped.
      {"a product past 2^32", "int a[65536][65537];", true},
      {"a record array past memory",
       "typedef struct { int x; int y[1000]; } r_t;\nr_t a[100000000];", true},
      {"an ordinary array", "int a[1000][10];", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledModel m(c.declarations, false);
    if (c.refused) {
      EXPECT_THROW(m.compiler->declareGlobals(), std::bad_alloc);
    } else {
      EXPECT_NO_THROW(m.compiler->declareGlobals());
    }
  }
}

TEST(ExpansionSize, QuantifiersOverEveryIntAreRefusedAndSmallOnesExpand) {
  CompiledModel m("int a[2] = {3, 3};");
  EXPECT_THROW(m.value("forall (i : int[-2147483648,2147483647]) a[i % 2] == 3"), std::bad_alloc);
  EXPECT_THROW(m.value("sum (i : int[0,2147483647]) a[i % 2]"), std::bad_alloc);
  // 2^16 values, each expanding an inner quantifier of 2^16 values: 2^32 instances of the body.
  EXPECT_THROW(m.value("forall (i : int[0,65535]) forall (j : int[0,65535]) a[(i + j) % 2] == 3"),
               std::bad_alloc);
  // A refusal leaves the compiler as it was: the next quantifier is counted afresh.
  EXPECT_EQ(m.value("sum (i : int[0,9]) a[i % 2]"), 30);
  EXPECT_EQ(m.value("sum (i : int[0,2]) sum (j : int[0,2]) a[(i + j) % 2]"), 27);
  EXPECT_EQ(m.value("exists (i : int[0,9]) a[i % 2] == 4"), 0);
}

// Every expanded chart and mapping is counted before any is built: a product of parameter ranges,
// a selection range, or parameters times selections that cannot be held are refused.
TEST(ExpansionSize, GanttChartsThatCannotBeHeldAreRefusedBeforeTheyAreBuilt) {
  struct Case {
    const char* name;
    const char* gantt;
    bool refused;
  };
  const Case cases[] = {
      {"parameters", "G(i : int[0,30000], j : int[0,30000]) : n == i -> j;", true},
      {"a selection", "G : for (m : int[0,2000000000]) n == m -> m;", true},
      {"parameters times selections",
       "G(i : int[0,100000]) : for (m : int[0,100000]) n == i + m -> m;", true},
      {"an ordinary chart", "G(i : int[0,3]) : for (m : int[0,2]) n == i + m -> m;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string processes =
        "process P() { state s; init s; }\nsystem P;\ngantt {\n  " + std::string(c.gantt) + "\n}\n";
    CompiledModel m("int n;", false, processes);
    if (c.refused) {
      EXPECT_THROW(m.compiler->compile(), std::bad_alloc);
    } else {
      EXPECT_EQ(m.compiler->compile()->getGanttCharts().size(), 4u);
    }
  }
}

}  // namespace
