// Expressions and functions compiled from model text and run on the initial state of the model.
#include <gtest/gtest.h>

#include <cmath>

#include "compiler/compiler_test_support.h"

namespace compiler_test {
namespace {

// The values are chosen to tell results apart: m is negative to show how division, remainder and
// shift round, c is indexed from 3 so that the lower bound must be subtracted, and p and q start
// equal.
const char* kDeclarations = R"(
int[0,10] n = 3;
int m = -7;
bool b = true;
int a[4] = {1, 2, 3, 4};
int[3,5] i3 = 4;
typedef int[3,5] idx_t;
int c[idx_t];
typedef struct { int x; bool f; } pair_t;
pair_t p = {5, false};
pair_t q = {5, false};
double d = 2.5;
const int K = 6;
clock x;
int f(int v) { return v * 2 + 1; }
int g(int &r) { r = r + 1; return r; }
void h() { n = 9; }
void check(int v) { assert(v > 0); }
bool flag(bool v) { return v; }
int loops() {
  int s = 0;
  int i;
  for (i = 0; i < 4; i++) { s += a[i]; }
  while (s > 5) { s -= 3; }
  do { s++; } while (s < 0);
  for (j : int[1,3]) { s = s * 10 + j; }
  if (s > 100) s = s + 1; else s = 0;
  return s;
}
)";

TEST(ExpressionCompiler, IntegerExpressionsGiveTheirValues) {
  CompiledModel model(kDeclarations);
  struct Case {
    const char* text;
    int32_t value;
  };
  // Division and remainder truncate towards zero, so -7 / 2 is -3 and -7 % 4 is -3, while the
  // shift rounds down to -4. Over the empty range int[3,2] forall is true and exists is false. In
  // loops(), s goes to 10, down to 7 and 4, up to 5, then 51, 512 and 5123, and the last step
  // gives 5124. The cases share one model, so none may change its variables.
  const Case cases[] = {
      {"n + 2 * m", 3 - 14},
      {"m / 2", -3},
      {"m % 4", -3},
      {"(n << 2) | 1", 13},
      {"n ^ 5", 6},
      {"n & 6", 2},
      {"m >> 1", -4},
      {"n < 4 && b", 1},
      {"n > 4 || !b", 0},
      {"n >= 3", 1},
      {"n != 3", 0},
      {"-n", -3},
      {"n <? m", -7},
      {"n >? m", 3},
      {"a[2]", 3},
      {"a[n]", 4},
      {"c[4]", 0},
      {"i3", 4},
      {"p.x + K", 11},
      {"p == q", 1},
      {"p != q", 0},
      {"a == a", 1},
      {"b ? n : m", 3},
      {"!b ? n : m", -7},
      {"b ? a[0] : 8", 1},
      {"!b ? 8 : a[1]", 2},
      {"forall (i : int[0,3]) a[i] > 0", 1},
      {"forall (i : int[0,3]) a[i] > 1", 0},
      {"exists (i : int[0,3]) a[i] == 4", 1},
      {"exists (i : int[0,3]) a[i] == 5", 0},
      {"forall (i : int[3,2]) false", 1},
      {"exists (i : int[3,2]) true", 0},
      {"sum (i : int[0,3]) a[i]", 10},
      {"sum (i : int[1,1]) a[i]", 2},
      {"f(n)", 7},
      {"f(f(1))", 7},
      {"f(2) + f(3)", 12},
      {"flag(5)", 1},
      {"loops()", 5124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model.value(c.text), c.value);
  }
}

TEST(ExpressionCompiler, DoubleExpressions) {
  CompiledModel model(kDeclarations);
  EXPECT_DOUBLE_EQ(model.doubleValue("d * 2"), 5.0);
  EXPECT_DOUBLE_EQ(model.doubleValue("d + n"), 5.5);
  EXPECT_DOUBLE_EQ(model.doubleValue("sqrt(16.0)"), 4.0);
  EXPECT_DOUBLE_EQ(model.doubleValue("pow(d, 2)"), 6.25);
  EXPECT_DOUBLE_EQ(model.doubleValue("-d"), -2.5);
  EXPECT_EQ(model.value("d < 3.0"), 1);
  EXPECT_EQ(model.value("d != d"), 0);
  // compileDoubleValue sets this on the System, so compiling the expressions above is enough to
  // mark the whole model.
  EXPECT_TRUE(model.compiler->getSystem().usesFloatingPoint);
}

// An integer compared with a double is compared as a double, on whichever side it stands: read as
// an integer, d = 2.5 would equal 2.
TEST(ExpressionCompiler, IntegersComparedWithDoublesAreNotTruncated) {
  CompiledModel model(kDeclarations + std::string("int two = 2;\n"));
  struct Case {
    const char* text;
    int32_t value;
  };
  // One real operand is enough for compileEquality to compile both sides as doubles, so two == d
  // compares 2.0 with 2.5 and gives 0. A Boolean is converted in the same way, which makes b ==
  // 1.0 true.
  const Case cases[] = {
      {"two == d", 0}, {"d == two", 0}, {"two != d", 1},       {"d != two", 1},
      {"n == 3.0", 1}, {"n != 3.5", 1}, {"3.5 != n", 1},       {"n == 3.5", 0},
      {"b == 1.0", 1}, {"b != d", 1},   {"two + 0.5 == d", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model.value(c.text), c.value);
  }
}

// An integer meets a double as a double, on either side of an equality, and a conditional whose
// one branch names storage and whose other gives a double reads that storage as a double: a
// double variable's value, a clock's value.
TEST(ExpressionCompiler, DoublesMeetIntegersAndStorageAsDoubles) {
  CompiledModel model(kDeclarations);
  // x is clock 1, after t(0). The value 0.5 differs from that number, which is what x's cell
  // holds, so reading the cell instead of the clock would show.
  model.initialState().setClock(1, 0.5);
  struct Case {
    const char* text;
    double value;
  };
  // Storage in the else branch is loaded right after that branch's code, but in the then branch
  // the load sits past the else code and is reached by a jump. Each arrangement is therefore run
  // with the condition both true and false.
  const Case cases[] = {
      {"b ? d : 1.5", 2.5},    {"!b ? d : 1.5", 1.5},  {"b ? 1.5 : d", 1.5},
      {"!b ? 1.5 : d", 2.5},   {"b ? x : x + 1", 0.5}, {"!b ? x : x + 1", 1.5},
      {"!b ? x + 1 : x", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(model.doubleValue(c.text), c.value);
  }
  EXPECT_EQ(model.value("n == 3.0"), 1);
  EXPECT_EQ(model.value("n == 3.5"), 0);
  EXPECT_EQ(model.value("m != -7.0"), 0);
  EXPECT_EQ(model.value("2.5 == d"), 1);
}

TEST(ExpressionCompiler, MathFunctionCallsMarkTheExpression) {
  CompiledModel model(kDeclarations);
  System& system = model.compiler->getSystem();
  struct Case {
    const char* text;
    bool mathFunction;
  };
  const Case cases[] = {
      {"sqrt(16.0)", true}, {"pow(d, 2)", true}, {"fabs(d) + 1", true}, {"floor(x)", true},
      {"d * 2 + n", false}, {"x + 1.5", false},  {"n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared before each case, since a mark left by an earlier one would otherwise be read as
    // this one's.
    system.expressionUsesFloatingPoint = false;
    model.doubleValue(c.text);
    EXPECT_EQ(system.expressionUsesFloatingPoint, c.mathFunction);
  }
}

TEST(ExpressionCompiler, UpdatesChangeTheState) {
  CompiledModel model(kDeclarations);
  // The updates build on each other, so their order matters. A Boolean is stored through two
  // negations, which turns 7 into 1. In the loop n goes from 7 to 9 to 8, and m from -7 to -21 to
  // -10, truncated towards zero.
  model.apply("n = 12 - 5");
  EXPECT_EQ(model.read("n"), 7);
  model.apply("b = 0");
  EXPECT_EQ(model.read("b"), 0);
  model.apply("b = 7");
  EXPECT_EQ(model.read("b"), 1);
  for (const char* update : {"n += 2", "n -= 1", "m *= 3", "m /= 2"}) model.apply(update);
  EXPECT_EQ(model.read("n"), 8);
  EXPECT_EQ(model.read("m"), -10);
  EXPECT_EQ(model.value("n++"), 8);
  EXPECT_EQ(model.read("n"), 9);
  EXPECT_EQ(model.value("--n"), 8);
  model.apply("p = q");
  model.apply("p.f = 7");
  EXPECT_EQ(model.read("p.f"), 1);
  // n is 8 here, so the element written is a[1].
  model.apply("a[n - 7] = 40");
  EXPECT_EQ(model.read("a[1]"), 40);
  model.apply("c[5] = a[1]");
  EXPECT_EQ(model.read("c[5]"), 40);
  model.apply("h()");
  EXPECT_EQ(model.read("n"), 9);
  // g takes a reference, so the call returns -10 + 1 and also leaves -9 in m; an array element
  // works as the argument too.
  EXPECT_EQ(model.value("g(m)"), -9);
  EXPECT_EQ(model.read("m"), -9);
  EXPECT_EQ(model.value("g(a[3])"), 5);
  EXPECT_EQ(model.read("a[3]"), 5);
}

TEST(ExpressionCompiler, RunTimeErrorsCarryThePositionOfTheFailingExpression) {
  CompiledModel model(kDeclarations);
  model.apply("check(1)");
  EXPECT_EQ(messageOf<CannotEvaluateExpression>([&] { model.apply("check(0)"); }),
            "Assertion failure");
  // n is 3, so the divisor is 0 when the expression runs. The error must carry the position of the
  // whole division, which is why the parsed expression is kept for the comparison.
  const QELT::expression_t e = model.parse("n / (n - 3)");
  ObjectRef<Expression> compiled = model.compiler->makeRuntimeExpression(e);
  try {
    compiled->evaluate(*model.state);
    ADD_FAILURE() << "no error";
  } catch (const CannotEvaluateExpression& error) {
    EXPECT_EQ(error.getPosition(), e.getPosition());
  }
}

}  // namespace
}  // namespace compiler_test
